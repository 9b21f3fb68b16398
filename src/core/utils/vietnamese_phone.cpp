/*
 * Reduces a typed phone number to its ASCII digits and accepts the result only as a whole national
 * mobile number, so letters and punctuation are dropped rather than refused.
 */
#include "core/utils/vietnamese_phone.h"

#include <QRegularExpression>

namespace vudar {

std::optional<QString> VietnamesePhone::normalize(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits += c;
    }
    // "+84 912 345 678" leaves 84912345678, which becomes 0912345678.
    if (digits.size() == 11 && digits.startsWith(u"84"))
        digits.replace(0, 2, QStringLiteral("0"));

    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("0(?:3|5|7|8|9)[0-9]{8}")));
    if (!mobile.match(digits).hasMatch())
        return std::nullopt;
    return digits;
}

} // namespace vudar
