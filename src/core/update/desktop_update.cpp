/*
 * Checks for a newer desktop build and offers its installer. checkDesktopUpdate fetches the
 * manifest, compares its build with the running one, and then shows a snack bar, a notice that
 * this system has no installer, or an offer whose acceptance opens the browser. The shell can
 * disappear during a wait, so the context travels as a QPointer and is tested again before
 * something is shown.
 */
#include "core/update/desktop_update.h"

#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QNetworkAccessManager>

#include <memory>

namespace vudar {

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "vudar.update")

constexpr std::chrono::milliseconds kSnackBarDuration{4000};

const QUrl kOfferDialog(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/DesktopUpdateDialog.qml"));
const QUrl kPlainDialog(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml"));

void showSnackBar(const QPointer<QObject> &context, const QString &text)
{
    // With the context gone, or no snack bars found for it, the text is silently dropped.
    if (rt::SnackBars *bars = context ? rt::SnackBars::of(context) : nullptr)
        bars->show(text, kSnackBarDuration);
}

// Gives none both for an answer that is not a success and for a body that tryParse refuses; the
// difference is visible only in the log.
QCoro::Task<std::optional<DesktopUpdateManifest>> fetchManifest(QUrl address, TransferLimits limits)
{
    // Its own client: nothing of the session (credentials, application headers) goes with it.
    auto client = std::make_unique<QNetworkAccessManager>();
    OutgoingRequest request;
    request.request = QNetworkRequest(address);
    applyBaseRequestSettings(request.request);
    request.method = "GET";
    request.limits = limits;
    // The client has no parent and is owned by this coroutine, so it lives through the transfer
    // and is destroyed when the coroutine ends, before the caller shows anything.
    const Transmission answer = co_await transmit(client.get(), std::move(request));
    // A redirect is an answer like any other that is not a success.
    if (!answer.accepted()) {
        qCInfo(lcUpdate) << "The update manifest could not be read:" << answer.status.value_or(0) << answer.networkError;
        co_return std::nullopt;
    }
    std::optional<DesktopUpdateManifest> manifest = DesktopUpdateManifest::tryParse(answer.body);
    if (!manifest)
        qCInfo(lcUpdate) << "Unsupported desktop update manifest";
    co_return manifest;
}

// The offer of a newer installer: true when the user wants it downloaded.
QCoro::Task<bool> offerInstaller(QPointer<QObject> context, DesktopUpdateManifest manifest)
{
    rt::Navigator *navigator = context ? rt::Navigator::of(context) : nullptr;
    // The caller takes this false as a declined offer, so the check ends here without a message.
    if (!navigator)
        co_return false;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), desktop_update::dialogTitle(manifest.version));
    properties.insert(QStringLiteral("details"), desktop_update::installerDetails(manifest.sha256));
    rt::Route route = rt::Route::page(kOfferDialog, std::move(properties));
    const QVariant answer = co_await navigator->showDialog(std::move(route));
    // Only a real boolean true is consent. A dialog closed without an answer gives an invalid
    // QVariant, and the type test also refuses a string such as "true", which toBool() alone would
    // convert.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<void> sayNoInstaller(QPointer<QObject> context, DesktopUpdateManifest manifest)
{
    rt::Navigator *navigator = context ? rt::Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), desktop_update::dialogTitle(manifest.version));
    properties.insert(QStringLiteral("text"), desktop_update::noInstallerText);
    properties.insert(QStringLiteral("acceptText"), QStringLiteral("Đóng"));
    rt::Route route = rt::Route::page(kPlainDialog, std::move(properties));
    co_await navigator->showDialog(std::move(route));
}

} // namespace

std::function<bool(const QUrl &)> DesktopUpdateOptions::defaultBrowser()
{
    return [](const QUrl &address) { return QDesktopServices::openUrl(address); };
}

// Decided when the program is built, by its target platform, not by a test at run time.
bool DesktopUpdateOptions::installerRunsOnThisSystem()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString desktop_update::dialogTitle(const QString &version)
{
    return QStringLiteral("Có bản cập nhật ") + version;
}

QString desktop_update::installerDetails(const QString &sha256)
{
    return QStringLiteral("Bộ cài Windows x64\nSHA-256\n") + sha256;
}

// The parameters are taken by value because the coroutine goes on after the caller's expression
// has ended; references could dangle across the waits.
QCoro::Task<void> checkDesktopUpdate(QPointer<QObject> context, AppConfig config, DesktopUpdateOptions options)
{
    std::optional<DesktopUpdateManifest> manifest;
    try {
        manifest = co_await fetchManifest(options.manifestUri, options.limits);
    } catch (const std::exception &e) {
        // The exception stops here and leaves manifest empty, so a throw takes the same branch
        // below as an unreadable manifest.
        qCWarning(lcUpdate) << "The update check failed:" << e.what();
    }
    // The client is closed by now; a shell that went away hears nothing.
    if (!context)
        co_return;
    if (!manifest) {
        showSnackBar(context, desktop_update::failedText);
        co_return;
    }
    // An equal build counts as the newest: with version code 120, manifests for 119 and 120 both
    // end here and 121 goes on to the offer. The version text plays no part in the comparison.
    if (manifest->build <= config.versionCode()) {
        showSnackBar(context, desktop_update::latestText);
        co_return;
    }
    try {
        // Tested before the offer, so a system that cannot run the installer is told so and its
        // browser is not opened.
        if (!options.installerRunsHere) {
            co_await sayNoInstaller(context, *manifest);
            co_return;
        }
        const bool download = co_await offerInstaller(context, *manifest);
        // Declining is a normal end, so no failure text follows.
        if (!download)
            co_return;
        // The browser downloads the installer; the digest shown lets the user check the file.
        if (options.openInBrowser(manifest->installerUri))
            co_return;
        qCInfo(lcUpdate) << "Cannot open public desktop download";
    } catch (const std::exception &e) {
        qCWarning(lcUpdate) << "The update offer failed:" << e.what();
    }
    // Reached only when the browser did not open the address or the offer threw; the other
    // outcomes have returned above.
    showSnackBar(context, desktop_update::failedText);
}

} // namespace vudar
