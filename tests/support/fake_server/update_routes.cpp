// What the update checks read: the version record of the phone editions (the current build, so it offers
// nothing) and the desktop installer manifest, which names a newer Windows installer, so that the desktop
// check says that none exists for this system.

#include "core/update/desktop_update_manifest.h"
#include "support/fake_server/routes.h"

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

constexpr qint64 kCurrentBuild = 63;
constexpr qint64 kPublishedBuild = 64;
const QString kPublishedVersion = QStringLiteral("1.1.23");

} // namespace

void installUpdateRoutes(DemoServer &server)
{
    server.open("GET", DemoServer::api(QStringLiteral("/app-version")), [](const RecordedRequest &, const QRegularExpressionMatch &) {
        return DemoServer::ok(json::object{{"version", "1.1.22"},
                                           {"build", kCurrentBuild},
                                           {"minimum_build", 1},
                                           {"force_update", false}});
    });
    server.open("GET", QRegularExpression::escape(DesktopUpdateManifest::address().path()), [](const RecordedRequest &, const QRegularExpressionMatch &) {
        const QUrl installer = DesktopUpdateManifest::expectedInstallerUri(kPublishedVersion, kPublishedBuild);
        return Response::json(json::object{{"build", kPublishedBuild},
                                           {"version", kPublishedVersion.toStdString()},
                                           {"sha256", std::string(64, 'c')},
                                           {"url", installer.toString().toStdString()}});
    });
}

} // namespace vudar::testing::demo
