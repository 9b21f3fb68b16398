/*
 * Derives the phone, stage, time and source values that the leads views show from a lead's raw
 * fields. The functions keep no state between calls; where a field is missing they return either
 * an empty optional or a fixed Vietnamese text.
 */
#include "features/vudar/lead_facts.h"

#include "core/utils/vietnamese_phone.h"

namespace vudar::leads {

std::optional<QString> leadIdentityPhone(const Lead &lead)
{
    if (!lead->phone)
        return std::nullopt;
    const std::optional<QString> normal = VietnamesePhone::normalize(*lead->phone);
    // The stored text must equal its normalised form exactly; a number that normalising would
    // alter is refused, not corrected.
    if (!normal || *normal != *lead->phone)
        return std::nullopt;
    return normal;
}

QString maskedLeadPhone(const QString &phone)
{
    // For example, "0912345678" becomes "0912 *** 678". Below seven characters the two ends would
    // overlap, so pass a number from leadIdentityPhone.
    return phone.left(4) + QStringLiteral(" *** ") + phone.right(3);
}

QString contactLabel(LeadContactAction action)
{
    return action == LeadContactAction::call ? QStringLiteral("Gọi điện") : QStringLiteral("Mở Zalo");
}

std::optional<LeadContactAction> contactActionNamed(const QString &name)
{
    // The match is exact and case-sensitive: "Call" gives no action.
    if (name == u"call")
        return LeadContactAction::call;
    if (name == u"zalo")
        return LeadContactAction::zalo;
    return std::nullopt;
}

QUrl contactLink(LeadContactAction action, const QString &phone)
{
    QUrl url;
    if (action == LeadContactAction::call) {
        url.setScheme(QStringLiteral("tel"));
        url.setPath(phone);
        return url;
    }
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("zalo.me"));
    // The slash is required because a URL with a host needs an absolute path; the tel form has no
    // host and takes the bare number.
    url.setPath(QLatin1Char('/') + phone);
    return url;
}

std::optional<QColor> stageColor(const std::optional<LeadStage> &stage)
{
    if (!stage)
        return std::nullopt;
    static const QRgb colours[] = {0x1976D2, 0x6A45B1, 0xBD670E, 0x087F8C, 0xB33B75,
                                   0x6F6C19, 0x228449, 0x795548, 0xAC4148};
    // The stage id is the index, so ids must run from 0 to 8 and the table must keep their order:
    // id 2 gives 0xBD670E. fromRgb ignores the alpha bits, so these values come out opaque.
    return QColor::fromRgb(colours[int(stage->id())]);
}

QString stageLabel(const LeadData &lead)
{
    if (lead.stage)
        return lead.stage->label();
    if (lead.stageName && !lead.stageName->isEmpty())
        return *lead.stageName;
    return QStringLiteral("Chưa rõ giai đoạn");
}

QString stageText(const LeadData &lead)
{
    if (lead.stageName && !lead.stageName->isEmpty())
        return *lead.stageName;
    if (lead.stage)
        return lead.stage->label();
    return QStringLiteral("Chưa rõ giai đoạn");
}

std::optional<QDateTime> shownTime(const LeadData &lead)
{
    // An update time at or before the epoch counts as unknown: 0 ms falls through to the creation
    // time, 1 ms is used.
    if (lead.updatedAt.toMSecsSinceEpoch() >= 1)
        return lead.updatedAt;
    if (lead.createdAt && lead.createdAt->isValid())
        return lead.createdAt;
    return std::nullopt;
}

QString sourceText(const LeadData &lead)
{
    // Trimming first makes a name of blanks count as missing.
    const QString source = lead.sourceName.value_or(QString()).trimmed();
    return source.isEmpty() ? QStringLiteral("Chưa rõ nguồn") : source;
}

} // namespace vudar::leads
