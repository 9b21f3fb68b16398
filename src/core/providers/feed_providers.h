#pragma once

// The feeds that screens watch for server data, and the request to open a lead on the leads
// screen. Each feed is released once no screen watches it; screens reload one by invalidating it
// (a whole family at once where a refresh concerns every key).

#include "core/models/app_notification.h"
#include "core/models/lead.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/insights_repository.h"
#include "core/repositories/lead_repository.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace vudar {

inline size_t qHash(const ConversationQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.channelIds, q.createdToday, q.filter, q.ownerIds, q.phone, q.priority, q.readState,
                      q.reply, q.search, q.slaOverdue, q.stageIds);
}

struct LeadListKey {
    bool createdToday = false;
    LeadPhoneFilter phoneFilter = LeadPhoneFilter::all;
    QString readScope;
    QString search;
    bool operator==(const LeadListKey &) const = default;
};

inline size_t qHash(const LeadListKey &k, size_t seed = 0) noexcept
{
    return qHashMulti(seed, k.createdToday, k.phoneFilter.key(), k.readScope, k.search);
}

// The read scope of lists and reports: "workspace" for a user who may read the whole workspace,
// otherwise `narrow` ("assigned" for conversations, "personal" for reports).
QString feedReadScope(rt::Ref &ref, const QString &narrow);

// The dashboard's figures as one map, and when they come from a snapshot, its time.
struct DashboardFeed {
    boost::json::object map;
    std::optional<QDateTime> snapshotAt;
    bool operator==(const DashboardFeed &) const = default;
};

namespace build {
QCoro::Task<ConversationPage> conversations(rt::Ref ref, ConversationQuery query);
QCoro::Task<LeadPage> vudar(rt::Ref ref, LeadListKey key);
QCoro::Task<DashboardFeed> dashboard(rt::Ref ref, int days);
QCoro::Task<NotificationFeed> notifications(rt::Ref ref);
} // namespace build

inline const auto conversationsProvider =
    rt::FutureProvider<ConversationPage>::family<ConversationQuery>(build::conversations).autoDispose();
inline const auto vudarProvider = rt::FutureProvider<LeadPage>::family<LeadListKey>(build::vudar).autoDispose();
// Keyed by the number of days the figures cover.
inline const auto dashboardProvider = rt::FutureProvider<DashboardFeed>::family<int>(build::dashboard).autoDispose();
// A branch director gets an empty feed without a request.
inline const auto notificationsProvider = rt::FutureProvider<NotificationFeed>(build::notifications).autoDispose();

// A lead that another screen asked the leads screen to open. Any change of principal drops it.
class LeadNavigationController : public rt::ProviderNotifier<std::optional<QString>> {
public:
    // Blanks only clear the request.
    void open(const QString &id);
    // The id, cleared in the same step.
    std::optional<QString> take();

protected:
    std::optional<QString> build(rt::Ref &ref) override;
};

inline const rt::NotifierProvider<LeadNavigationController> leadNavigationProvider;

} // namespace vudar
