#pragma once

#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "core/network/read_through_cache.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/errors.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

namespace vudar {

// An attempt to change a map that must stay as it was read.
class UnsupportedOperation : public rt::Exception {
public:
    using Exception::Exception;
};

// A cached answer handed out read-only, with the time it was stored, so that a screen can tell a
// stale dashboard from a live one and say so.
class OfflineDataMap {
public:
    OfflineDataMap(boost::json::object answer, QDateTime cachedAt);

    const QDateTime &cachedAt() const { return m_cachedAt; }
    const boost::json::object &object() const { return *m_answer; }
    const boost::json::value *find(std::string_view key) const { return m_answer->if_contains(key); }
    // std::out_of_range for an absent key.
    const boost::json::value &at(std::string_view key) const { return m_answer->at(key); }
    bool contains(std::string_view key) const { return m_answer->contains(key); }
    QStringList keys() const;
    // The same snapshot, as providers compare values.
    bool operator==(const OfflineDataMap &) const = default;
    qsizetype size() const { return qsizetype(m_answer->size()); }

    // Always throw UnsupportedOperation "Read-only cached response".
    [[noreturn]] void set(std::string_view key, boost::json::value value);
    [[noreturn]] void remove(std::string_view key);

private:
    std::shared_ptr<const boost::json::object> m_answer;
    QDateTime m_cachedAt;
};

// The dashboard's figures: the live map, or an OfflineDataMap when they come from a snapshot.
using DashboardFigures = std::variant<boost::json::object, OfflineDataMap>;

struct StaffAnalyticsQuery {
    int days = 30;
    std::optional<QString> channelId;
    std::optional<QString> source;
    std::optional<QString> userId;
};

// Dashboard and analytics figures, the notification feeds and marking notifications read. The
// dashboard and the feeds go through the read-through cache; on the company backend the feed joins
// the general notifications with the branch internal ones. UI thread only.
class InsightsRepository {
public:
    InsightsRepository(std::shared_ptr<ApiClient> client, std::shared_ptr<LocalDatabase> database,
                       std::optional<SecureTokenStore> store, ReadThroughCache::Options cacheOptions = {});

    // `scope` is "workspace" when the capabilities grant the workspace read scope, else "personal".
    QCoro::Task<DashboardFigures> dashboard(int days, QString scope) const;
    QCoro::Task<boost::json::object> leadAnalytics(int days, QString scope) const;
    QCoro::Task<boost::json::object> staffAnalytics(StaffAnalyticsQuery query) const;

    QCoro::Task<NotificationFeed> notifications(AuthSessionPtr session) const;
    QCoro::Task<> markNotificationRead(QString id, AuthSessionPtr session) const;
    QCoro::Task<> markAllNotificationsRead(AuthSessionPtr session) const;

    // The company profile with the user in workspace "1".
    static bool supportsInternalFeed(const AuthSession *session);
    // The server id of an "internal:" id of 1 to 19 digits without a leading zero.
    static std::optional<QString> internalNotificationNumber(const QString &id);

private:
    static QCoro::Task<DashboardFigures> dashboardNow(InsightsRepository self, int days, QString scope);
    static QCoro::Task<boost::json::object> leadAnalyticsNow(InsightsRepository self, int days, QString scope);
    static QCoro::Task<boost::json::object> staffAnalyticsNow(InsightsRepository self, StaffAnalyticsQuery query);
    static QCoro::Task<NotificationFeed> readNotifications(InsightsRepository self, bool internal);
    static QCoro::Task<NotificationFeed> notificationsNow(InsightsRepository self, AuthSessionPtr session);
    static QCoro::Task<> markReadNow(InsightsRepository self, QString id, AuthSessionPtr session);
    static QCoro::Task<> markAllReadNow(InsightsRepository self, AuthSessionPtr session);
    static QCoro::Task<> postBound(std::shared_ptr<ApiClient> client, QString path, AuthSessionPtr session);

    std::shared_ptr<ApiClient> m_client;
    ReadThroughCache m_cache;
};

} // namespace vudar
