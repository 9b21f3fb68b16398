/*
 * Builds the addresses of the manifest and its installer, and turns a manifest body into a checked
 * value. tryParse moves from JSON syntax to member types to text patterns, and only then derives
 * the installer address from the checked version and build and compares the body's url with it.
 * Failing at one step gives none, so a partly filled manifest is not returned.
 */
#include "core/update/desktop_update_manifest.h"

#include "core/config/backend_profile.h"
#include "core/utils/json_text.h"

#include <QRegularExpression>
#include <boost/json/parse.hpp>

namespace vudar {

namespace {

// The slash at the end lets file names be appended directly.
const QString kFolder = QStringLiteral("/downloads/desktop/voriz-group/");

bool matches(const QRegularExpression &pattern, const QString &text)
{
    // hasMatch() is also true for a match inside a longer text; the whole text is covered only
    // because the callers' patterns are anchored.
    return pattern.match(text).hasMatch();
}

// Null for a missing member and for one that is not a string, so "version": 5 is refused like no
// version.
const boost::json::string *textMember(const boost::json::object &map, std::string_view key)
{
    const boost::json::value *value = map.if_contains(key);
    return value ? value->if_string() : nullptr;
}

// Equal to the expected address as addresses compare: the port 443 may be written out, nothing
// else may differ (no user information, query or fragment).
bool isExpectedInstaller(const QUrl &address, const QUrl &expected)
{
    return address.isValid() && address.scheme() == expected.scheme() && address.userInfo().isEmpty()
        && address.host() == expected.host() && address.port(443) == 443
        && address.path(QUrl::FullyEncoded) == expected.path(QUrl::FullyEncoded) && !address.hasQuery()
        && !address.hasFragment();
}

} // namespace

QUrl DesktopUpdateManifest::address()
{
    QUrl url = BackendProfile::company.origin();
    url.setPath(kFolder + QStringLiteral("windows-latest.json"));
    return url;
}

QUrl DesktopUpdateManifest::expectedInstallerUri(const QString &version, qint64 build)
{
    QUrl url = BackendProfile::company.origin();
    // Version 1.4.0 and build 57 give "VORIZ-GROUP-1.4.0-57-windows-x64.exe". The second arg()
    // scans the text already filled in, so version must hold no % marker; tryParse ensures that
    // with its pattern before calling.
    url.setPath(kFolder + QStringLiteral("VORIZ-GROUP-%1-%2-windows-x64.exe").arg(version).arg(build));
    return url;
}

std::optional<DesktopUpdateManifest> DesktopUpdateManifest::tryParse(const QByteArray &body)
{
    static const QRegularExpression versionPattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+")));
    static const QRegularExpression digestPattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-fA-F0-9]{64}")));

    boost::system::error_code error;
    // This overload reports bad JSON through error instead of throwing, and text after the
    // document is an error too.
    const boost::json::value document = boost::json::parse(std::string_view(body.constData(), std::size_t(body.size())), error);
    const boost::json::object *map = error ? nullptr : document.if_object();
    if (!map)
        return std::nullopt;

    // A real or a number too large for a 64-bit integer is not a version code.
    const boost::json::value *build = map->if_contains("build");
    const boost::json::string *version = textMember(*map, "version");
    const boost::json::string *digest = textMember(*map, "sha256");
    if (!build || !build->is_int64() || !version || !digest)
        return std::nullopt;

    DesktopUpdateManifest manifest;
    manifest.build = build->as_int64();
    manifest.version = QString::fromUtf8(version->data(), qsizetype(version->size()));
    manifest.sha256 = QString::fromUtf8(digest->data(), qsizetype(digest->size()));
    // Has to precede the address check, because both version and build go into the expected path.
    if (!matches(versionPattern, manifest.version) || !matches(digestPattern, manifest.sha256))
        return std::nullopt;

    const boost::json::value *url = map->if_contains("url");
    // A missing url becomes "null", which has no scheme and so fails the comparison below.
    const QString urlText = url ? jsonTextForm(*url) : QStringLiteral("null");
    const QUrl expected = expectedInstallerUri(manifest.version, manifest.build);
    if (!isExpectedInstaller(QUrl(urlText, QUrl::StrictMode), expected))
        return std::nullopt;
    // Stores the derived address, not the body's spelling, which may have written out port 443.
    manifest.installerUri = expected;
    return manifest;
}

} // namespace vudar
