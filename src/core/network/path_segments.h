#pragma once

#include <QString>
#include <QStringList>

namespace vudar {

// Building request paths from values that come from outside (a link, a push, a server answer).
// Such a value must never change which resource a request reaches: identifiers are checked with an
// anchored pattern first, and every segment is percent-encoded, so a "/", "?" or "#" inside a
// value stays part of that one segment; the allow-list refuses a value that decodes to a dot segment.

// The value as one path segment: everything but the unreserved characters (RFC 3986) is
// percent-encoded, and "." and ".." are encoded too so they cannot act as dot segments.
QString pathSegment(const QString &value);

// "/" followed by the encoded segments joined with "/".
QString joinPathSegments(const QStringList &segments);

// A positive decimal identifier without sign, blanks or leading zero, of at most `maxDigits` digits.
bool isPositiveDecimalId(const QString &text, int maxDigits = 18);

} // namespace vudar
