#pragma once

// What an officer's four tabs add to the record detail, worked out from the record alone: the
// tabs, the rewritten profile fields, the tiles of each tab with what a tap runs, the account
// card and the identity card. The detail binds them and runs the taps.

#include "core/management/management_documents.h"
#include "core/management/management_records.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace vudar {

// One tile of an officer tab. A tile without a key only informs: no chevron, no tap. Its menu
// entries carry the key each of them runs as their value.
struct OfficerTile {
    QString key;
    QString icon;
    QString title;
    QString subtitle;
    QList<ManagementChoice> menu;
    QString menuTip;
    QVariantMap toVariant() const;
};

// The tab labels, in tab order.
const QStringList &officerSectionLabels();

// An employee or a vendor: the "Loại hồ sơ" row, else the subtitle, says "vendor".
bool isOfficerVendor(const ManagementItem &item);
// The profile fields as shown: without "Loại hồ sơ", "Mã" named "Mã nhân sự", and for a vendor
// the start of the partnership, "Chưa cập nhật" when the record has none.
QList<ManagementChoice> officerProfileFields(const ManagementItem &item);
// The officer's attendance day of `now` in Vietnam; none without a positive employee id.
std::optional<SmartAttendanceTarget> officerAttendanceTarget(const ManagementItem &item, const QDateTime &now);

OfficerTile officerActivityTile(const ManagementOfficerAccountActivity &activity);
OfficerTile officerOffboardTile(const ManagementOfficerOffboardLock &lock);

// The tiles of the profile tab below the vendor entry, of the documents tab above the documents
// tile, and of the bank tab.
QList<OfficerTile> officerProfileTiles(const ManagementItem &item, const QDateTime &now);
QList<OfficerTile> officerDocumentTiles(const ManagementItem &item);
OfficerTile officerBankTile(const ManagementItem &item);
// The account card's rows, in order; `session` is the page's, for the company-scope right.
QList<OfficerTile> officerAccountTiles(const AuthSession &session, const ManagementItem &item);

// The identity card's texts: the number with its stars as bullets, the sides to view, and the
// sides that take a new image with their button labels.
struct OfficerIdentityCardView {
    QString maskedNumber;
    QList<ManagementIdentitySide> viewSides;
    bool editable = false;
    QList<std::pair<ManagementIdentitySide, QString>> replaceSides;
    QVariantMap toVariant() const;
};
OfficerIdentityCardView officerIdentityCard(const ManagementOfficerIdentity &identity);

} // namespace vudar
