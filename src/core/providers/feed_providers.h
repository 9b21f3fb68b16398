#pragma once

// The feeds: one page, list or report of one repository each, kept while a screen watches it and
// rebuilt with the repository (so with every change of principal) or when a screen invalidates it.

#include "core/models/app_notification.h"
#include "core/models/chat_message.h"
#include "core/models/lead.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/insights_repository.h"
#include "core/repositories/lead_repository.h"
#include "runtime/provider.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <vector>

namespace vudar {

inline size_t qHash(const ConversationQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.channelIds, q.createdToday, q.filter, q.ownerIds, q.phone, q.priority, q.readState,
                      q.reply, q.search, q.slaOverdue, q.stageIds);
}

// The lead list's key.
struct LeadListQuery {
    bool createdToday = false;
    LeadPhoneFilter phoneFilter = LeadPhoneFilter::all;
    QString readScope;
    QString search;
    bool operator==(const LeadListQuery &) const = default;
};

inline size_t qHash(const LeadListQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.createdToday, int(q.phoneFilter.id()), q.readScope, q.search);
}

struct StaffAnalyticsKey {
    std::optional<QString> channelId;
    int days = 30;
    std::optional<QString> source;
    std::optional<QString> userId;
    bool operator==(const StaffAnalyticsKey &) const = default;
};

inline size_t qHash(const StaffAnalyticsKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.channelId.value_or(QString()), k.channelId.has_value(), k.days,
                      k.source.value_or(QString()), k.source.has_value(), k.userId.value_or(QString()),
                      k.userId.has_value());
}

namespace build {
QCoro::Task<ConversationPage> conversations(rt::Ref ref, ConversationQuery query);
QCoro::Task<ChatMessagesPage> messages(rt::Ref ref, QString conversationId);
QCoro::Task<QList<ChatMessage>> conversationNotes(rt::Ref ref, QString conversationId);
QCoro::Task<InboxFilterOptions> inboxFilterOptions(rt::Ref ref);
QCoro::Task<std::vector<boost::json::object>> employees(rt::Ref ref);
QCoro::Task<LeadPage> vudar(rt::Ref ref, LeadListQuery query);
QCoro::Task<boost::json::object> lead360(rt::Ref ref, QString conversationId);
QCoro::Task<DashboardFigures> dashboard(rt::Ref ref, int days);
QCoro::Task<boost::json::object> leadAnalytics(rt::Ref ref, int days);
QCoro::Task<boost::json::object> staffAnalytics(rt::Ref ref, StaffAnalyticsKey key);
QCoro::Task<NotificationFeed> notifications(rt::Ref ref);
} // namespace build

inline const auto conversationsProvider =
    rt::FutureProvider<ConversationPage>::family<ConversationQuery>(build::conversations).autoDispose();
inline const auto messagesProvider = rt::FutureProvider<ChatMessagesPage>::family<QString>(build::messages).autoDispose();
inline const auto conversationNotesProvider =
    rt::FutureProvider<QList<ChatMessage>>::family<QString>(build::conversationNotes).autoDispose();
inline const auto inboxFilterOptionsProvider =
    rt::FutureProvider<InboxFilterOptions>(build::inboxFilterOptions).autoDispose();
inline const auto employeesProvider = rt::FutureProvider<std::vector<boost::json::object>>(build::employees).autoDispose();
inline const auto vudarProvider = rt::FutureProvider<LeadPage>::family<LeadListQuery>(build::vudar).autoDispose();
inline const auto lead360Provider = rt::FutureProvider<boost::json::object>::family<QString>(build::lead360).autoDispose();
inline const auto dashboardProvider = rt::FutureProvider<DashboardFigures>::family<int>(build::dashboard).autoDispose();
inline const auto leadAnalyticsProvider =
    rt::FutureProvider<boost::json::object>::family<int>(build::leadAnalytics).autoDispose();
inline const auto staffAnalyticsProvider =
    rt::FutureProvider<boost::json::object>::family<StaffAnalyticsKey>(build::staffAnalytics).autoDispose();
// A branch director's feed is empty: the branch has a bell of its own.
inline const auto notificationsProvider = rt::FutureProvider<NotificationFeed>(build::notifications).autoDispose();

} // namespace vudar
