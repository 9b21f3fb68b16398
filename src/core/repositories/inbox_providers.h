#pragma once

// The inbox list's providers: first pages keyed by the query, the filter options, and who may
// open the distribution settings.

#include "core/models/mobile_capabilities.h"
#include "core/repositories/inbox_repository.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>

namespace vudar {

inline size_t qHash(const ConversationQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.channelIds, q.createdToday, q.filter, q.ownerIds, q.phone, q.priority, q.readState,
                      q.reply, q.search, q.slaOverdue, q.stageIds);
}

// "workspace" when the verified capabilities grant reading the whole workspace, else "assigned"
// (also while they are not known).
QString inboxReadScope(const std::optional<MobileCapabilities> &capabilities);

namespace build {
QCoro::Task<ConversationPage> conversations(rt::Ref ref, ConversationQuery query);
QCoro::Task<InboxFilterOptions> inboxFilterOptions(rt::Ref ref);
bool assignmentSettingsAccess(rt::Ref &ref);
} // namespace build

// The first page of a query, in the read scope of the capabilities.
inline const auto conversationsProvider =
    rt::FutureProvider<ConversationPage>::family<ConversationQuery>(build::conversations).autoDispose();

inline const auto inboxFilterOptionsProvider =
    rt::FutureProvider<InboxFilterOptions>(build::inboxFilterOptions).autoDispose();

// A signed-in branch director while a branch CRM scope is set; anyone else whose capabilities
// grant managing the automatic distribution. False without a session.
inline const rt::Provider<bool> assignmentSettingsAccessProvider{build::assignmentSettingsAccess};

} // namespace vudar
