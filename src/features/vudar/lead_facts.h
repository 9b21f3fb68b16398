#pragma once

#include "core/models/lead.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace vudar::leads {

// The number a lead may be called or found on Zalo with: its phone only when it is already in the
// national ten-digit form, so a record built any other way offers no contact at all.
std::optional<QString> leadIdentityPhone(const Lead &lead);
// The first four and the last three characters around " *** ".
QString maskedLeadPhone(const QString &phone);

// The two ways of reaching a lead's phone, in this order.
enum class LeadContactAction { call, zalo };
QString contactLabel(LeadContactAction action);
// "call" or "zalo" as QML names them.
std::optional<LeadContactAction> contactActionNamed(const QString &name);
// "tel:" and the number, or the Zalo profile page of the number.
QUrl contactLink(LeadContactAction action, const QString &phone);

// Which read a lead's detail belongs to: every detail read, sheet and contact started under one
// and is dropped when the current one differs.
struct DetailReadScope {
    std::optional<QString> generation;
    QString principal;
    QString readScope;
    bool operator==(const DetailReadScope &) const = default;
};

// The stage's own colour, opaque; none for a lead without a stage.
std::optional<QColor> stageColor(const std::optional<LeadStage> &stage);
// The stage's label, else the lead's stage name, else "Chưa rõ giai đoạn".
QString stageLabel(const LeadData &lead);
// The detail's stage text: the lead's stage name first.
QString stageText(const LeadData &lead);
// The lead's activity time, else its creation time; none when neither is known.
std::optional<QDateTime> shownTime(const LeadData &lead);
QString sourceText(const LeadData &lead);

} // namespace vudar::leads
