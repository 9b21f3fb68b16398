#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace vudar {

// The small JSON document that the firm publishes next to its desktop installers, as the update
// check accepts it: every member checked strictly, the installer address exactly the expected one.
struct DesktopUpdateManifest {
    qint64 build = 0;
    QString version;
    QString sha256;
    QUrl installerUri;

    // Where the manifest is published: on the company backend's host over HTTPS.
    static QUrl address();
    // The one installer address a manifest may name for that version and build.
    static QUrl expectedInstallerUri(const QString &version, qint64 build);
    // None unless the body is a JSON object whose "build" is an integer, "version" three dotted
    // numbers, "sha256" 64 hexadecimal digits and "url" (as text) the expected installer address.
    static std::optional<DesktopUpdateManifest> tryParse(const QByteArray &body);

    bool operator==(const DesktopUpdateManifest &) const = default;
};

} // namespace vudar
