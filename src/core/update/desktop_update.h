#pragma once

#include "core/config/app_config.h"
#include "core/network/api_client_transport.h"
#include "core/update/desktop_update_manifest.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

namespace vudar {

// What the desktop update check needs from its surroundings. Production values by default; tests
// point the manifest at a loopback server and replace the browser.
struct DesktopUpdateOptions {
    // Not an aggregate: GCC 12 destroys twice an aggregate built for a default argument of a
    // call inside co_await.
    DesktopUpdateOptions() = default;

    QUrl manifestUri = DesktopUpdateManifest::address();
    TransferLimits limits{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(8)};
    // Opens an address in the system's web browser; false when nothing opened it.
    std::function<bool(const QUrl &address)> openInBrowser = defaultBrowser();
    // Whether the Windows installer that the manifest names runs on this system.
    bool installerRunsHere = installerRunsOnThisSystem();

    static std::function<bool(const QUrl &address)> defaultBrowser();
    static bool installerRunsOnThisSystem();
};

// The options the application's update check runs with.
inline const rt::Provider<DesktopUpdateOptions> desktopUpdateOptionsProvider{[](rt::Ref &) { return DesktopUpdateOptions(); }};

// The side rail's update button. Reads the published manifest with a client of its own (no
// session, no redirects), and when it names a build newer than `config`'s version code, offers
// the installer's download in the browser with its SHA-256 digest to compare; on a system the
// installer does not run on, says so instead. Otherwise a snack bar tells that this is the newest
// version, or, for any failure, to try again later. `context` is an object shown in the
// application frame (the shell); once it is gone, nothing more is shown. Never throws.
QCoro::Task<void> checkDesktopUpdate(QPointer<QObject> context, AppConfig config, DesktopUpdateOptions options = {});

// The texts the check shows.
namespace desktop_update {
inline const QString latestText = QStringLiteral("Bạn đang dùng phiên bản mới nhất.");
inline const QString failedText = QStringLiteral("Chưa thể kiểm tra cập nhật. Hãy thử lại sau.");
inline const QString noInstallerText =
    QStringLiteral("Bản cập nhật này chỉ có bộ cài cho Windows, chưa có cho hệ điều hành bạn đang dùng.");
QString dialogTitle(const QString &version);
QString installerDetails(const QString &sha256);
} // namespace desktop_update

} // namespace vudar
