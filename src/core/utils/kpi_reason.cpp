#include "core/utils/kpi_reason.h"

#include <QRegularExpression>

namespace vudar {

std::optional<QString> validateKpiReason(const QString &text)
{
    const QString reason = text.trimmed();
    // Code points, not UTF-16 units: an emoji is one character to the user and to the server.
    qsizetype length = 0;
    for (qsizetype i = 0; i < reason.size(); ++i) {
        if (!(reason.at(i).isLowSurrogate() && i > 0 && reason.at(i - 1).isHighSurrogate()))
            ++length;
    }
    if (length < 3 || length > 250)
        return QStringLiteral("Nhập lý do từ 3 đến 250 ký tự.");

    // Twelve digits however they are grouped are an identity card number, which must not be stored
    // in a reason. Separators include every Unicode blank, as typed on phones.
    static const QRegularExpression identityNumber(QStringLiteral("(?:[0-9][\\s\\x{FEFF}.-]*){12}"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
    if (identityNumber.match(reason).hasMatch())
        return QStringLiteral("Không nhập số CCCD trong lý do.");
    return std::nullopt;
}

} // namespace vudar
