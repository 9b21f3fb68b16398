/*
 * Percent-encodes values one segment at a time, so only the "/" added in joining separates them,
 * and checks decimal identifiers.
 */
#include "core/network/path_segments.h"

#include <QUrl>

namespace vudar {

QString pathSegment(const QString &value)
{
    if (value == u"." || value == u"..")
        return value == u"." ? QStringLiteral("%2E") : QStringLiteral("%2E%2E");
    // toPercentEncoding leaves only ALPHA / DIGIT / "-" / "." / "_" / "~" as they are.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString joinPathSegments(const QStringList &segments)
{
    // The list {"a/b", ".."} becomes "/a%2Fb/%2E%2E"; an empty list gives an empty path.
    QString path;
    for (const QString &segment : segments)
        path += u'/' + pathSegment(segment);
    return path;
}

bool isPositiveDecimalId(const QString &text, int maxDigits)
{
    if (text.isEmpty() || text.size() > maxDigits || text.front() == u'0')
        return false;
    // Compared with the ASCII range because QChar::isDigit would also accept digits of other
    // scripts.
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace vudar
