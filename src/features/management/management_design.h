#pragma once

// What every management page shares: how each module looks (title, subtitle, icon, accent), the
// noun of one of its records, how a status value is labelled, and what the error view shows.

#include "core/management/management_json.h"
#include "core/management/management_module.h"
#include "shared/widgets/panels/panels.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vudar {

struct ManagementModuleDesign {
    QString title;
    QString subtitle;
    // A name of AppIcons.
    QString icon;
    QColor accent;
};

ManagementModuleDesign managementDesign(ManagementModule module);
// "hồ sơ nhân sự", "khách hàng" …: one record of the module, in titles and buttons.
QString recordNoun(ManagementModule module);
// The label of the first option whose value is the status; the status itself when none is.
QString managementStatusLabel(const QString &status, const QList<ManagementChoice> &options);
// Officer screens show an unclassified status as not yet set.
QString managementStaffStatusLabel(const QString &label);

// Which list modules the home opens as a list of records (workers and the library have pages of
// their own).
bool isManagementRecordModule(ManagementModule module);
std::optional<ManagementModule> managementModuleFromInt(int value);

// The management error view: a refusal (403) is a lock without a retry; anything else while the
// connection is known to be down reads as the offline notice.
struct ManagementErrorView {
    bool locked = false;
    widgets::PanelError error;
};
ManagementErrorView managementErrorView(const widgets::PanelError &error, bool offline);
ManagementErrorView managementErrorView(const std::exception_ptr &error, bool offline);

// The same for QML, and the module designs.
class ManagementViews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ManagementViews(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static bool errorLocked(const QVariant &error);
    // The error to show: the offline notice in place of any non-refusal while offline.
    Q_INVOKABLE static QVariant shownError(const QVariant &error, bool offline);
    static QString lockedText() { return QStringLiteral("Bạn chưa có quyền truy cập mục này trong phạm vi hiện tại."); }
    Q_INVOKABLE static QString lockedMessage() { return lockedText(); }
    Q_INVOKABLE static QString sessionChangedMessage()
    {
        return QStringLiteral("Phiên tài khoản đã thay đổi. Hãy mở lại mục Quản lý.");
    }
};

} // namespace vudar
