#pragma once

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "runtime/clock.h"
#include "runtime/provider.h"
#include "runtime/shared.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <boost/json/object.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vudar {

// The backend's published version record ("/app-version"). Read, then not used by this edition.
struct AppUpdateInfo {
    QString version;
    // 0 when absent, none when unparsable.
    std::optional<qint64> build = 0;
    std::optional<qint64> minimumBuild = 0;
    bool forceUpdate = false;
    QString storeUrl;
    QString directUrl;
    QString releaseNotes;
    QString sha256;
    std::optional<qint64> bytes = 0;

    static AppUpdateInfo fromJson(const boost::json::object &map);
    bool operator==(const AppUpdateInfo &) const = default;
};

// An update that a store gateway verified. This edition has no store to verify one.
struct VerifiedUpdate {
    AppUpdateInfo info;
};

// Where the phone editions learn whether a verified update waits in their store. On this desktop
// there is none: the desktop's own update check is a different component.
class StoreUpdateGateway {
public:
    explicit StoreUpdateGateway(AppConfig config) : m_config(std::move(config)) {}
    QCoro::Task<std::optional<VerifiedUpdate>> available() const;

private:
    AppConfig m_config;
};

struct AppUpdateServiceOptions {
    // Checks closer together than this answer from the last one.
    std::chrono::seconds interval{900};
    std::chrono::milliseconds versionLimit{9000};
    std::chrono::milliseconds gatewayLimit{12000};
    // The system clock when empty.
    std::shared_ptr<rt::Clock> clock;
};

// Whether a verified update should be offered; asked after start-up, after each sign-in and on
// every return to the foreground. The version record is requested at most once per interval and
// concurrent callers share one request; the gateway then never reports an update, so nothing is
// ever shown. One per REST client (a new client starts the rhythm afresh). UI thread only.
class AppUpdateService {
public:
    using Options = AppUpdateServiceOptions;
    using VersionFetcher = std::function<QCoro::Task<AppUpdateInfo>()>;

    AppUpdateService(AppConfig config, std::shared_ptr<ApiClient> client, Options options = {});

    QCoro::Task<std::optional<VerifiedUpdate>> check();
    // Runs the check unless one is being presented; would offer a verified update while `context`
    // still exists. A failure of the check is passed on.
    QCoro::Task<> presentIfNeeded(QPointer<QObject> context);

    // GET "/app-version" for "android" without the session, within 8 s each way.
    static VersionFetcher versionFetcher(std::shared_ptr<ApiClient> client);

private:
    struct State;
    static QCoro::Task<std::optional<VerifiedUpdate>> fetch(std::shared_ptr<State> state);
    static QCoro::Task<> forgetWhenDone(std::shared_ptr<State> state, rt::Shared<std::optional<VerifiedUpdate>> check);
    static QCoro::Task<> presentNow(std::shared_ptr<State> state, QPointer<QObject> context);
    static QCoro::Task<std::optional<VerifiedUpdate>> checkNow(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};

namespace build {
std::shared_ptr<AppUpdateService> appUpdateService(rt::Ref &ref);
} // namespace build

inline const rt::Provider<std::shared_ptr<AppUpdateService>> appUpdateServiceProvider{build::appUpdateService};

} // namespace vudar
