#pragma once

// Header only: the program reads links from its command line and from other starts before the
// application library is loaded, and checks them the same way the library does.

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QUrl>

#include <optional>

namespace vudar {

// A link given as UTF-8 text from outside the process: an absolute address of at most `maxBytes`
// bytes, valid UTF-8 without control characters, that parses strictly. None for anything else.
inline std::optional<QUrl> parseLinkText(QByteArrayView utf8, qsizetype maxBytes)
{
    if (utf8.isEmpty() || utf8.size() > maxBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(utf8);
    // Broken UTF-8 decodes to replacement characters and so does not come back the same.
    if (text.toUtf8() != utf8)
        return std::nullopt;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    }
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

} // namespace vudar
