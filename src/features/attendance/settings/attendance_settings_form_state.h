/*
 * Keeps the edited values beside the settings they were taken from and offers both to QML. The
 * properties that can move share the one signal changed, so a single emit makes bindings read them
 * again. The screen creates the object over loaded settings, calls hostChanged after its own flags
 * move, and calls retire before it lets the object go. Rows of shifts, days off and offices live
 * in models held by value here, while longer work runs as coroutines that may still be suspended
 * when the screen has moved on.
 */
#pragma once

// The draft of one branch's attendance settings as the form edits it: weekdays, shifts, days off,
// notification roles and office areas, whether it differs from what the ERP holds, its checks
// before saving, and the confirmations before edits are thrown away. It never talks to the ERP:
// the screen saves, reloads and switches branch for it.

#include "features/attendance/settings/attendance_settings_form_models.h"
#include "features/attendance/settings/attendance_settings_screen_state.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <set>

namespace vudar {

// One object covers one pair of branch id and fingerprint. If branch 7 is read again with an equal
// fingerprint, the screen keeps this object and its draft; a different fingerprint or branch makes
// it retire this one and build another. Properties marked CONSTANT are not read again by bindings,
// so their values have to hold for that whole lifetime.
class AttendanceSettingsFormState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings screen")
    Q_PROPERTY(QStringList branchNames READ branchNames CONSTANT)
    Q_PROPERTY(int branchIndex READ branchIndex NOTIFY changed)
    Q_PROPERTY(int branchFieldVersion READ branchFieldVersion NOTIFY changed)
    Q_PROPERTY(bool branchChoiceEnabled READ branchChoiceEnabled NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine CONSTANT)
    Q_PROPERTY(bool showRoles READ showRoles CONSTANT)
    Q_PROPERTY(bool directorNotified READ directorNotified NOTIFY changed)
    Q_PROPERTY(bool headNotified READ headNotified NOTIFY changed)
    Q_PROPERTY(QString directorRoleLabel READ directorRoleLabel CONSTANT)
    Q_PROPERTY(QString headRoleLabel READ headRoleLabel CONSTANT)
    Q_PROPERTY(int weekdays READ weekdays NOTIFY changed)
    Q_PROPERTY(bool showDaysOff READ showDaysOff CONSTANT)
    Q_PROPERTY(bool canAddShift READ canAddShift NOTIFY changed)
    Q_PROPERTY(int shiftCount READ shiftCount NOTIFY changed)
    Q_PROPERTY(int officeCount READ officeCount NOTIFY changed)
    Q_PROPERTY(bool canAddOffice READ canAddOffice NOTIFY changed)
    Q_PROPERTY(QString messageLine READ messageLine NOTIFY changed)
    Q_PROPERTY(bool showReload READ showReload NOTIFY changed)
    Q_PROPERTY(bool reloadEnabled READ reloadEnabled NOTIFY changed)
    Q_PROPERTY(QString saveText READ saveText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled READ saveEnabled NOTIFY changed)
    Q_PROPERTY(bool locked READ locked NOTIFY changed)
    Q_PROPERTY(bool locating READ locating NOTIFY changed)
    Q_PROPERTY(bool hasUnsavedChanges READ hasUnsavedChanges NOTIFY changed)
    Q_PROPERTY(vudar::ShiftDraftModel *shifts READ shifts CONSTANT)
    Q_PROPERTY(vudar::DayOffModel *daysOff READ daysOff CONSTANT)
    Q_PROPERTY(vudar::OfficeDraftModel *offices READ offices CONSTANT)

public:
    AttendanceSettingsFormState(AttendanceSettingsScreenState *screen, AttendanceSettingsPtr settings);

    // The screen compares this pointer with its own by identity before it saves, switches branch
    // or locates, so an equal copy of the settings would be turned away.
    const AttendanceSettingsPtr &settings() const { return m_settings; }
    // A newer object of the same branch and fingerprint: the draft stays.
    void setSettings(AttendanceSettingsPtr settings) { m_settings = std::move(settings); }
    // The screen's flags moved.
    void hostChanged();
    // The screen dropped this form; whatever still runs for it is ignored.
    void retire();

    QStringList branchNames() const;
    int branchIndex() const;
    int branchFieldVersion() const { return m_branchFieldVersion; }
    // A single branch leaves nothing to choose, so 1 disables the field while 0 or 3 leave it to
    // locked().
    bool branchChoiceEnabled() const { return !locked() && m_settings->branches.size() != 1; }
    QString statusLine() const;
    // Tests whether a role set exists, not whether it has entries: an empty set still shows the
    // roles, with none chosen.
    bool showRoles() const { return m_notificationRoles.has_value(); }
    bool directorNotified() const;
    bool headNotified() const;
    QString directorRoleLabel() const { return attendanceNotificationRoleLabel(AttendanceNotificationRole::director); }
    QString headRoleLabel() const { return attendanceNotificationRoleLabel(AttendanceNotificationRole::recruitmentHead); }
    int weekdays() const;
    bool showDaysOff() const { return m_hasDaysOff; }
    // At most six shifts: with 5 rows another may be added, with 6 no longer.
    bool canAddShift() const { return m_shifts.rowCount() < 6; }
    int shiftCount() const { return m_shifts.rowCount(); }
    int officeCount() const { return m_offices.rowCount(); }
    // The same kind of ceiling for office areas: 19 rows still allow one more, 20 do not.
    bool canAddOffice() const { return m_offices.rowCount() < 20; }
    QString messageLine() const;
    bool showReload() const;
    bool reloadEnabled() const;
    QString saveText() const;
    bool saveEnabled() const;
    bool locked() const;
    bool locating() const { return m_locatingDraft != nullptr; }
    bool hasUnsavedChanges() const;
    // The models are members, so these pointers are valid just as long as the form itself.
    ShiftDraftModel *shifts() { return &m_shifts; }
    DayOffModel *daysOff() { return &m_daysOff; }
    OfficeDraftModel *offices() { return &m_offices; }
    const QMap<qint64, AttendanceOfficeAction> &officeActions() const { return m_officeActions; }
    QString message() const { return m_message; }

    QList<AttendanceShift> currentShifts() const;
    // Back: true when the page may close now; otherwise the leave confirmation runs.
    bool mayLeave();

    Q_INVOKABLE void setWeekday(int weekday, bool on);
    Q_INVOKABLE void setRole(int role, bool on);
    Q_INVOKABLE void addShift();
    Q_INVOKABLE void removeShift(int row);
    Q_INVOKABLE void setShiftStart(int row, const QString &text);
    Q_INVOKABLE void setShiftEnd(int row, const QString &text);
    // Whether the day-off picker may open now, and the day it starts on.
    Q_INVOKABLE bool mayPickDayOff() const;
    Q_INVOKABLE QString today() const;
    Q_INVOKABLE void addDayOff(const QString &day);
    Q_INVOKABLE void removeDayOff(const QString &day);
    Q_INVOKABLE void addOffice();
    Q_INVOKABLE void setOfficeEnabled(int row, bool on);
    Q_INVOKABLE void setOfficeRadius(int row, const QString &text);
    Q_INVOKABLE void setOfficeAccuracy(int row, const QString &text);
    // "disable", "clear" or "archive", after a confirmation.
    Q_INVOKABLE void officeAction(int row, const QString &action);
    Q_INVOKABLE void viewOfficeMap(int row);
    Q_INVOKABLE void editOffice(int row);
    Q_INVOKABLE void fillOfficeLocation(int row);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void chooseBranch(int index);
    Q_INVOKABLE void reload();

    QCoro::Task<> submitNow();
    QCoro::Task<> selectBranchNow(qint64 id);
    QCoro::Task<> confirmExit();
    QCoro::Task<> reloadNow();
    // The draft and the action are taken by value because the coroutine frame must own them across
    // a suspension. A row number would not do here, since rows can shift while a dialog or request
    // is open.
    QCoro::Task<> deactivateOffice(OfficeDraftPtr draft, QString action);
    QCoro::Task<> editOfficeCoordinates(OfficeDraftPtr draft, std::optional<OfficePoint> proposed);
    QCoro::Task<> fillOfficeLocationNow(OfficeDraftPtr draft);

    // Whether a fix may be accepted for the area, given now.
    static bool acceptableFix(const OfficeDraft &draft, const AttendancePositionFix &position, const QDateTime &now);

signals:
    void changed();

private:
    // False once the form is retired or the screen is destroyed; a coroutine has to ask again
    // after every suspension, because either can happen while it waits.
    bool shown() const { return !m_retired && m_screen; }
    bool canLocate() const;
    // Covers the branch and exit dialogs; the coordinates dialog has a flag of its own that does
    // not count here.
    bool anyDialogOpen() const { return m_branchDialogOpen || m_exitDialogOpen; }
    bool onTopOfNavigation() const;
    std::optional<QList<AttendanceOffice>> parsedOffices() const;
    QCoro::Task<bool> ask(QString title, QString text, QString keep, QString proceed);
    void refresh();
    void officeRowChanged(const OfficeDraftPtr &draft);

    // Not an owning pointer: it turns null by itself when the screen is destroyed, which shown()
    // relies on.
    QPointer<AttendanceSettingsScreenState> m_screen;
    AttendanceSettingsPtr m_settings;
    bool m_retired = false;

    std::set<int> m_days;
    ShiftDraftModel m_shifts;
    OfficeDraftModel m_offices;
    // No value and an empty set mean different things: without a value the roles are not offered
    // at all.
    std::optional<std::set<AttendanceNotificationRole>> m_notificationRoles;
    bool m_hasDaysOff = false;
    DayOffModel m_daysOff;
    QString m_message;
    int m_branchFieldVersion = 0;
    bool m_branchDialogOpen = false;
    bool m_exitDialogOpen = false;
    bool m_coordinatesDialogOpen = false;
    // Doubles as the flag behind locating(): null means that no position is being looked up.
    OfficeDraftPtr m_locatingDraft;
    // Holds at most one action per key, so a second insert under the same key replaces the first.
    QMap<qint64, AttendanceOfficeAction> m_officeActions;
    bool m_lastUnsaved = false;
    QPointer<QObject> m_retiredDialog;
};

} // namespace vudar
