/*
 * Holds the editable draft of one branch's attendance settings, together with the dialogs and
 * location lookups that act on it. The constructor copies the loaded settings into models and
 * sets; setters change the copy and call refresh(), which updates the office cards, remembers
 * whether anything is unsaved and emits changed(). m_settings serves as the baseline, so the
 * unsaved state comes from comparison and not from a dirty flag. Work that waits for a dialog or
 * the GPS runs as a coroutine, which checks after the wait that the form and the draft are still
 * there before it changes a draft. Saving validates the draft and hands the changes to the screen.
 */
#include "features/attendance/settings/attendance_settings_form_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"
#include "features/attendance/settings/office_coordinates_dialog_state.h"
#include "runtime/app_lifecycle.h"
#include "runtime/navigator.h"

#include <QQuickItem>

#include <cmath>

namespace vudar {

namespace {

const QUrl dialogPage(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml"));
const QUrl coordinatesPage(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/OfficeCoordinatesDialog.qml"));

QString inaccurateText()
{
    return QStringLiteral("Vị trí GPS chưa đủ chính xác. Hãy thử lại tại văn phòng.");
}

} // namespace

// The screen becomes the QObject parent, so the form goes with it at the latest. The body reads
// m_settings because the parameter has been moved from.
AttendanceSettingsFormState::AttendanceSettingsFormState(AttendanceSettingsScreenState *screen,
                                                         AttendanceSettingsPtr settings)
    : QObject(screen), m_screen(screen), m_settings(std::move(settings))
{
    m_days = std::set<int>(m_settings->weekdays.cbegin(), m_settings->weekdays.cend());
    QList<ShiftDraftPtr> shifts;
    for (const AttendanceShift &s : m_settings->shifts)
        shifts.append(std::make_shared<ShiftDraft>(ShiftDraft{s.start, s.end}));
    m_shifts.setRows(std::move(shifts));
    QList<OfficeDraftPtr> offices;
    for (const AttendanceOffice &o : m_settings->offices)
        offices.append(std::make_shared<OfficeDraft>(OfficeDraft::fromOffice(o, m_settings->extendedAccuracy)));
    m_offices.setRows(std::move(offices));
    m_notificationRoles = m_settings->notificationRoles;
    // No list and an empty list differ: without a list, days off can't be edited and none are sent
    // on save.
    m_hasDaysOff = m_settings->daysOff.has_value();
    if (m_settings->daysOff)
        m_daysOff.setDays(*m_settings->daysOff);
    // Has to come last, as it compares the finished drafts with the settings.
    hostChanged();
}

// The flag is set at once, while deletion waits for the event loop, so code still running in this
// object can finish.
void AttendanceSettingsFormState::retire()
{
    m_retired = true;
    deleteLater();
}

// Brings everything that depends on the screen or the drafts up to date. The located draft's row
// is looked up anew each time because cards above it may have gone. m_lastUnsaved is set before
// changed() goes out, so a text setter called from a slot compares with the current state.
void AttendanceSettingsFormState::hostChanged()
{
    const int locatingRow = m_locatingDraft ? m_offices.indexOf(m_locatingDraft) : -1;
    m_offices.setContext(OfficeCardContext{m_settings->canToggleOffices, m_settings->officeControls, locked(), locatingRow});
    m_lastUnsaved = hasUnsavedChanges();
    emit changed();
}

void AttendanceSettingsFormState::refresh()
{
    hostChanged();
}

// A form whose screen is gone counts as locked, which makes the setters testing this do nothing.
bool AttendanceSettingsFormState::locked() const
{
    return !m_screen || m_screen->locked();
}

bool AttendanceSettingsFormState::canLocate() const
{
    return shown() && m_screen->canLocate(m_settings);
}

QStringList AttendanceSettingsFormState::branchNames() const
{
    QStringList names;
    for (const AttendanceSettingsBranch &b : m_settings->branches)
        names.append(b.name);
    return names;
}

// Gives -1 when the current branch is not among the listed ones.
int AttendanceSettingsFormState::branchIndex() const
{
    for (qsizetype i = 0; i < m_settings->branches.size(); ++i)
        if (m_settings->branches[i].id == m_settings->branchId)
            return int(i);
    return -1;
}

QString AttendanceSettingsFormState::statusLine() const
{
    if (m_settings->enabled)
        return QStringLiteral("GPS đang bật ở chi nhánh.");
    if (m_settings->configured)
        return QStringLiteral("Cấu hình đã lưu · GPS đang tắt.");
    return QStringLiteral("Chưa lưu cấu hình chi nhánh.");
}

// False both when the role is off and when the settings carry no roles at all; in the second case
// setRole() does nothing either.
bool AttendanceSettingsFormState::directorNotified() const
{
    return m_notificationRoles && m_notificationRoles->count(AttendanceNotificationRole::director);
}

bool AttendanceSettingsFormState::headNotified() const
{
    return m_notificationRoles && m_notificationRoles->count(AttendanceNotificationRole::recruitmentHead);
}

// This order matches the number setRole() takes: 0 for the first label, 1 for the second.
QStringList AttendanceSettingsFormState::roleLabels() const
{
    return {attendanceNotificationRoleLabel(AttendanceNotificationRole::director),
            attendanceNotificationRoleLabel(AttendanceNotificationRole::recruitmentHead)};
}

// Bit d stands for weekday d, and bit 0 stays unused for days 1 to 7: days 1, 3 and 5 give 2 + 8 +
// 32 = 42.
int AttendanceSettingsFormState::weekdays() const
{
    int mask = 0;
    for (int d : m_days)
        mask |= 1 << d;
    return mask;
}

// The form's own message hides the screen's notice until it is emptied, which a location lookup
// does at its start and a submit does by passing validation.
QString AttendanceSettingsFormState::messageLine() const
{
    if (!m_message.isEmpty())
        return m_message;
    return m_screen ? m_screen->notice() : QString();
}

bool AttendanceSettingsFormState::showReload() const
{
    return m_screen && m_screen->draftKept();
}

bool AttendanceSettingsFormState::reloadEnabled() const
{
    return m_screen && m_screen->online();
}

// Being locked reads as a running save only while online; locked and offline keeps the normal
// caption.
QString AttendanceSettingsFormState::saveText() const
{
    return locked() && m_screen && m_screen->online() ? QStringLiteral("Đang lưu…") : QStringLiteral("Lưu cấu hình");
}

bool AttendanceSettingsFormState::saveEnabled() const
{
    return !locked() && !m_locatingDraft && !showReload();
}

// Trims on the way out, so " 08:00 " compares and saves as "08:00" while the draft keeps the text
// as typed.
QList<AttendanceShift> AttendanceSettingsFormState::currentShifts() const
{
    QList<AttendanceShift> shifts;
    for (const ShiftDraftPtr &d : m_shifts.rows())
        shifts.append(AttendanceShift{d->start.trimmed(), d->end.trimmed()});
    return shifts;
}

// All or nothing: one area that doesn't parse gives nullopt, so no caller works on a partial list.
// Having no areas is still a result, an empty list.
std::optional<QList<AttendanceOffice>> AttendanceSettingsFormState::parsedOffices() const
{
    QList<AttendanceOffice> offices;
    for (const OfficeDraftPtr &d : m_offices.rows()) {
        const std::optional<AttendanceOffice> o = d->parse();
        if (!o)
            return std::nullopt;
        offices.append(*o);
    }
    return offices;
}

// Since drafts are compared with the loaded settings, typing the old value back leaves nothing
// unsaved. A pending office action counts by itself, whatever the drafts hold.
bool AttendanceSettingsFormState::hasUnsavedChanges() const
{
    if (!m_officeActions.isEmpty())
        return true;
    // Sets on both sides make order and repeats irrelevant: stored 3, 1, 1 equals drafted 1, 3.
    if (m_days != std::set<int>(m_settings->weekdays.cbegin(), m_settings->weekdays.cend()))
        return true;
    // Lists here, so the same shifts in another order are a change.
    if (currentShifts() != m_settings->shifts)
        return true;
    // An invalid area counts as a change: it cannot equal anything stored.
    const std::optional<QList<AttendanceOffice>> offices = parsedOffices();
    if (!offices || *offices != m_settings->offices)
        return true;
    if (m_notificationRoles != m_settings->notificationRoles)
        return true;
    // Keeps three states apart: no list, an empty list and a filled one. The sets ignore the order
    // of the stored days.
    const std::optional<std::set<QString>> stored
        = m_settings->daysOff ? std::optional(std::set<QString>(m_settings->daysOff->cbegin(), m_settings->daysOff->cend()))
                              : std::nullopt;
    const std::optional<std::set<QString>> drafted
        = m_hasDaysOff ? std::optional(std::set<QString>(m_daysOff.days().cbegin(), m_daysOff.days().cend())) : std::nullopt;
    return stored != drafted;
}

void AttendanceSettingsFormState::setWeekday(int weekday, bool on)
{
    if (locked() || weekday < 1 || weekday > 7)
        return;
    if (on)
        m_days.insert(weekday);
    else
        m_days.erase(weekday);
    refresh();
}

void AttendanceSettingsFormState::setRole(int role, bool on)
{
    if (locked() || !m_notificationRoles || role < 0 || role > 1)
        return;
    const auto r = role == 0 ? AttendanceNotificationRole::director : AttendanceNotificationRole::recruitmentHead;
    if (on)
        m_notificationRoles->insert(r);
    else
        m_notificationRoles->erase(r);
    refresh();
}

void AttendanceSettingsFormState::addShift()
{
    if (locked() || !canAddShift())
        return;
    m_shifts.append(std::make_shared<ShiftDraft>());
    refresh();
}

void AttendanceSettingsFormState::removeShift(int row)
{
    // Same limit as RemovableRole. A row outside the list is left to removeAt(), which ignores it.
    if (locked() || m_shifts.rowCount() < 2)
        return;
    m_shifts.removeAt(row);
    refresh();
}

void AttendanceSettingsFormState::setShiftStart(int row, const QString &text)
{
    if (const ShiftDraftPtr d = m_shifts.at(row); d && !locked()) {
        d->start = text;
        // Only a flip of the unsaved state redraws the form: typing keeps the field as it is.
        if (hasUnsavedChanges() != m_lastUnsaved)
            refresh();
    }
}

void AttendanceSettingsFormState::setShiftEnd(int row, const QString &text)
{
    if (const ShiftDraftPtr d = m_shifts.at(row); d && !locked()) {
        d->end = text;
        // With 17:00 stored, typing 17:0 flips the state and refreshes once, 17: refreshes
        // nothing, and 17:00 flips it back.
        if (hasUnsavedChanges() != m_lastUnsaved)
            refresh();
    }
}

bool AttendanceSettingsFormState::mayPickDayOff() const
{
    return shown() && !m_branchDialogOpen && !locked() && m_hasDaysOff;
}

// Starts from the UTC clock, so the device's own time zone has no part in the result.
QString AttendanceSettingsFormState::today() const
{
    return attendanceCalendarDate(VietnamTime::calendarDay(QDateTime::currentDateTimeUtc()));
}

void AttendanceSettingsFormState::addDayOff(const QString &day)
{
    // The day must exist and have this layout, on which DayOffModel rests its order and labels:
    // 2031-02-30 is refused.
    if (!mayPickDayOff() || !QDate::fromString(day, QStringLiteral("yyyy-MM-dd")).isValid())
        return;
    if (m_daysOff.insert(day))
        refresh();
}

void AttendanceSettingsFormState::removeDayOff(const QString &day)
{
    if (locked() || !m_hasDaysOff)
        return;
    if (m_daysOff.remove(day))
        refresh();
}

void AttendanceSettingsFormState::addOffice()
{
    if (locked() || !canAddOffice())
        return;
    m_offices.append(std::make_shared<OfficeDraft>(OfficeDraft::added(m_settings->extendedAccuracy)));
    refresh();
}

void AttendanceSettingsFormState::officeRowChanged(const OfficeDraftPtr &draft)
{
    m_offices.rowChanged(m_offices.indexOf(draft));
}

void AttendanceSettingsFormState::setOfficeEnabled(int row, bool on)
{
    const OfficeDraftPtr d = m_offices.at(row);
    // An area without a position can't be switched here, neither on nor off.
    if (!d || locked() || !m_settings->canToggleOffices || !d->hasPosition())
        return;
    d->enabled = on;
    // The draft was written behind the model's back. refresh() alone announces the office rows
    // only if the context changed.
    officeRowChanged(d);
    refresh();
}

void AttendanceSettingsFormState::setOfficeRadius(int row, const QString &text)
{
    if (const OfficeDraftPtr d = m_offices.at(row); d && !locked()) {
        // Kept raw, valid or not, and without officeRowChanged(): the field being typed in already
        // shows it.
        d->radius = text;
        if (hasUnsavedChanges() != m_lastUnsaved)
            refresh();
    }
}

void AttendanceSettingsFormState::setOfficeAccuracy(int row, const QString &text)
{
    if (const OfficeDraftPtr d = m_offices.at(row); d && !locked()) {
        d->accuracy = text;
        if (hasUnsavedChanges() != m_lastUnsaved)
            refresh();
    }
}

// Shows a dialog with two choices and gives true only on an explicit yes. A missing navigator, a
// dialog that throws and one closed without a result all give false, so callers keep things as
// they are. The texts are taken by value because a reference could dangle once the coroutine
// suspends.
QCoro::Task<bool> AttendanceSettingsFormState::ask(QString title, QString text, QString keep, QString proceed)
{
    rt::Navigator *navigator = rt::Navigator::of(m_screen ? static_cast<QObject *>(m_screen.data()) : this);
    if (!navigator)
        co_return false;
    QVariantMap properties{{QStringLiteral("title"), title},
                           {QStringLiteral("text"), text},
                           {QStringLiteral("rejectText"), keep},
                           {QStringLiteral("acceptText"), proceed}};
    rt::Route route = rt::Route::page(dialogPage, std::move(properties));
    // From here on only locals are used, so the form may be deleted while the dialog is open.
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    co_return answer.isValid() && answer.toBool();
}

void AttendanceSettingsFormState::officeAction(int row, const QString &action)
{
    if (const OfficeDraftPtr d = m_offices.at(row); d && !locked())
        deactivateOffice(d, action);
}

// Asks first, then drops, archives, clears or switches off the area. It holds the draft and not
// its row, as rows can move while the question is open.
QCoro::Task<> AttendanceSettingsFormState::deactivateOffice(OfficeDraftPtr draft, QString action)
{
    const int row = m_offices.indexOf(draft);
    if (row < 0 || locked())
        co_return;
    const QString verb = action == u"clear" ? QStringLiteral("Xóa vị trí")
        : action == u"archive"              ? QStringLiteral("Xóa khu vực")
        : draft->id                         ? QStringLiteral("Vô hiệu hóa")
                                            : QStringLiteral("Bỏ khu vực");
    const QString title = verb + QStringLiteral(" · Khu vực ") + QString::number(row + 1) + u'?';
    const QString text = draft->id ? QStringLiteral("Lịch sử chấm công của khu vực được giữ lại.") : QString();
    QPointer<AttendanceSettingsFormState> self(this);
    QCoro::Task<bool> asking = ask(title, text, QStringLiteral("Hủy"), verb);
    const bool yes = co_await std::move(asking);
    // self comes first since the form may be gone, and the rest because it may have been hidden or
    // locked during the wait.
    if (!self || !yes || !self->shown() || self->locked())
        co_return;
    const int now = self->m_offices.indexOf(draft);
    if (now < 0)
        co_return;
    // m_officeActions is keyed by id, so for an area without one there is nothing to record.
    if (!draft->id) {
        self->m_offices.removeAt(now);
    } else if (action == u"archive" && self->m_settings->officeControls) {
        // The card leaves the list, so this entry is what tells the save that the area was
        // archived.
        self->m_officeActions.insert(*draft->id, AttendanceOfficeAction::archive);
        self->m_offices.removeAt(now);
    } else if (action == u"clear" && self->m_settings->officeControls) {
        // Clearing also switches the area off. Resetting positionChanged takes back a point chosen
        // but not yet saved, so the card reads as having no position.
        draft->enabled = false;
        draft->latitude.reset();
        draft->longitude.reset();
        draft->positionChanged = false;
        self->m_officeActions.insert(*draft->id, AttendanceOfficeAction::clearPosition);
        self->officeRowChanged(draft);
    } else {
        // The position stays, and no action is recorded.
        draft->enabled = false;
        self->officeRowChanged(draft);
    }
    self->refresh();
}

void AttendanceSettingsFormState::viewOfficeMap(int row)
{
    const OfficeDraftPtr d = m_offices.at(row);
    if (!d || locked() || !d->mapQuery || !m_screen)
        return;
    QPointer<AttendanceSettingsFormState> self(this);
    // The lambda captures nothing on purpose: captures would live in a lambda object that is gone
    // after this statement, while parameters are copied into the coroutine's own frame.
    [](QPointer<AttendanceSettingsFormState> self, QUrl address) -> QCoro::Task<> {
        QCoro::Task<bool> opening = self->m_screen->previewOfficeMap(address);
        const bool opened = co_await std::move(opening);
        if (self && !opened) {
            self->m_message = QStringLiteral("Không mở được Google Maps.");
            self->refresh();
        }
    }(self, officeMapUrl(*d->mapQuery));
}

void AttendanceSettingsFormState::editOffice(int row)
{
    if (const OfficeDraftPtr d = m_offices.at(row); d && !m_locatingDraft)
        editOfficeCoordinates(d, std::nullopt);
}

// Opens the coordinates dialog filled with the proposed point or, failing that, the draft's own,
// and takes the answer only if the draft's position is unchanged since.
QCoro::Task<> AttendanceSettingsFormState::editOfficeCoordinates(OfficeDraftPtr draft, std::optional<OfficePoint> proposed)
{
    if (!shown() || anyDialogOpen() || m_coordinatesDialogOpen || locked() || !canLocate() || m_offices.indexOf(draft) < 0)
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(m_screen.data());
    if (!navigator)
        co_return;
    // Kept to notice, after the wait, a position that was changed or cleared while the dialog was
    // open.
    const std::optional<double> latitude = draft->latitude;
    const std::optional<double> longitude = draft->longitude;
    QString text;
    if (proposed)
        text = officePointText(*proposed);
    else if (draft->hasPosition())
        text = plainCoordinate(*latitude) + QStringLiteral(", ") + plainCoordinate(*longitude);
    bool ok = false;
    // Text that is no whole number makes the dialog use 100 and leaves the draft alone: " 120 "
    // gives 120, "12a" gives 100.
    const int radius = draft->radius.trimmed().toInt(&ok);
    QPointer<AttendanceSettingsFormState> self(this);
    QPointer<AttendanceSettingsScreenState> screen = m_screen;
    // The callbacks hold QPointers, so a call after the form or the screen has gone answers false.
    // The screen as parent frees the dialog along with itself.
    auto *dialog = new OfficeCoordinatesDialogState(
        text, ok ? radius : 100, [screen] { return screen && screen->scopeCurrent(); },
        [self] { return self && self->shown() && self->canLocate(); },
        [screen](QUrl address) -> QCoro::Task<bool> {
            // The outer lambda is no coroutine and only hands on a task, so its capture is read
            // before anything suspends. The inner one wraps a plain false as a task.
            if (!screen)
                return [](QUrl) -> QCoro::Task<bool> { co_return false; }(address);
            return screen->previewOfficeMap(address);
        },
        m_screen.data());
    // Blocks a second coordinates dialog and a new location lookup until the answer is in.
    m_coordinatesDialogOpen = true;
    QVariant answer;
    rt::Route route = rt::Route::page(coordinatesPage, {{QStringLiteral("dialog"), QVariant::fromValue(dialog)}});
    try {
        answer = co_await navigator->showDialog(std::move(route));
    } catch (...) {
    }
    dialog->close();
    // A closed dialog may still be drawn on its way out: the previous one goes now.
    delete m_retiredDialog.data();
    m_retiredDialog = dialog;
    if (!self)
        co_return;
    self->m_coordinatesDialogOpen = false;
    const QVariantList point = answer.toList();
    // A dialog closed without an answer gives an empty list and ends here. The conditions from
    // before the wait are tested again, as each may have changed meanwhile.
    if (point.size() != 2 || !self->shown() || self->locked() || self->anyDialogOpen() || !self->canLocate()
        || !self->m_screen->scopeCurrent() || self->m_offices.indexOf(draft) < 0 || draft->latitude != latitude
        || draft->longitude != longitude)
        co_return;
    draft->latitude = point[0].toDouble();
    draft->longitude = point[1].toDouble();
    draft->positionChanged = true;
    // A new point takes back a pending clear; otherwise the save would carry both a position and
    // the order to remove it.
    if (draft->id)
        self->m_officeActions.remove(*draft->id);
    self->m_message = QStringLiteral("Đã chọn tọa độ. Chọn Lưu cấu hình để áp dụng.");
    self->officeRowChanged(draft);
    self->refresh();
}

// Lets a finished lookup tell whether another page has come to lie over the form while it ran.
bool AttendanceSettingsFormState::onTopOfNavigation() const
{
    rt::Navigator *navigator = m_screen ? rt::Navigator::of(m_screen.data()) : nullptr;
    const std::optional<rt::RouteId> route = m_screen ? rt::Navigator::routeOf(m_screen.data()) : std::nullopt;
    // Outside a navigator (a test of the state alone) there is nothing above the form.
    return !navigator || !route || navigator->isCurrent(*route);
}

// Decides whether a fix is good enough to propose for this draft. With a limit of 35, an accuracy
// of 35 passes and 35.1 fails; a draft without a valid accuracy has no limit to test against and
// refuses every fix.
bool AttendanceSettingsFormState::acceptableFix(const OfficeDraft &draft, const AttendancePositionFix &position,
                                                const QDateTime &now)
{
    const std::optional<int> limit = draft.validAccuracy();
    if (!validOfficeCoordinates(position.latitude, position.longitude) || !limit)
        return false;
    // The finite test is needed because NaN compares false both ways and would slip through the
    // two range tests.
    if (!std::isfinite(position.accuracy) || position.accuracy <= 0 || position.accuracy > *limit)
        return false;
    if (!position.timestamp.isValid())
        return false;
    // Positive for a fix from the past. One stamped 12:00:00 is accepted from 11:59:55 to
    // 12:00:20, so a clock running slightly behind is tolerated.
    const qint64 age = position.timestamp.msecsTo(now);
    return age >= -5000 && age <= 20000 && !position.mocked;
}

void AttendanceSettingsFormState::fillOfficeLocation(int row)
{
    if (const OfficeDraftPtr d = m_offices.at(row))
        fillOfficeLocationNow(d);
}

// Looks up the device's position for one area and offers it in the coordinates dialog; the draft's
// position stays as it is until the user confirms there. Only one lookup runs at a time, and it
// starts only while the app is resumed.
QCoro::Task<> AttendanceSettingsFormState::fillOfficeLocationNow(OfficeDraftPtr draft)
{
    if (m_locatingDraft || anyDialogOpen() || m_coordinatesDialogOpen || !canLocate()
        || rt::AppLifecycle::instance().state() != rt::AppLifecycleState::resumed)
        co_return;
    const std::optional<double> latitude = draft->latitude;
    const std::optional<double> longitude = draft->longitude;
    // Set before refresh(), so the card shows as locating and saving is disabled at once.
    m_locatingDraft = draft;
    m_message.clear();
    refresh();
    QPointer<AttendanceSettingsFormState> self(this);
    // Tells whether the result is still wanted. It goes to locateOffice() and is run again after
    // the wait; the QPointer and the copied coordinates let it be called even when the form has
    // gone.
    std::function<bool()> currentDraft = [self, draft, latitude, longitude] {
        return self && self->shown() && !self->anyDialogOpen() && !self->m_coordinatesDialogOpen
            && self->onTopOfNavigation() && self->canLocate() && self->m_offices.indexOf(draft) >= 0
            && draft->latitude == latitude && draft->longitude == longitude;
    };
    std::optional<AttendancePositionFix> position;
    QString failure;
    try {
        QCoro::Task<AttendancePositionFix> fix = m_screen->locateOffice(m_settings, currentDraft);
        position = co_await std::move(fix);
    } catch (const ApiFailure &f) {
        failure = f.message();
    } catch (...) {
        failure = QStringLiteral("Chưa lấy được vị trí. Hãy thử lại.");
    }
    if (!self)
        co_return;
    // A lookup that is no longer wanted ends without a message or a dialog, but must still release
    // m_locatingDraft.
    const bool current = currentDraft();
    self->m_locatingDraft = nullptr;
    if (current) {
        if (!position)
            self->m_message = failure;
        else if (!acceptableFix(*draft, *position, QDateTime::currentDateTimeUtc()))
            self->m_message = inaccurateText();
    }
    self->refresh();
    // Comes after the lookup is marked as finished. The fix is judged once more against the
    // current time, and editOfficeCoordinates() makes its own checks, since slots of changed()
    // have run in between.
    if (current && position && acceptableFix(*draft, *position, QDateTime::currentDateTimeUtc()))
        self->editOfficeCoordinates(draft, OfficePoint{position->latitude, position->longitude});
}

void AttendanceSettingsFormState::submit()
{
    // A QCoro task starts at once and runs on when the returned object is dropped, so a plain slot
    // can launch it and return.
    submitNow();
}

QCoro::Task<> AttendanceSettingsFormState::submitNow()
{
    if (!shown() || locked() || m_branchDialogOpen || m_locatingDraft)
        co_return;
    QString message;
    const std::optional<QList<AttendanceOffice>> offices = parsedOffices();
    bool unplaced = false;
    // Only an area without an id must have a position; a stored one may lack it, for instance
    // after clearing.
    for (const OfficeDraftPtr &d : m_offices.rows())
        unplaced = unplaced || (!d->id && !d->hasPosition());
    // The first failing check decides the message. The missing position is tested before the parse
    // result, so it isn't reported as a radius or accuracy problem.
    if (m_days.empty())
        message = QStringLiteral("Chọn ít nhất một ngày làm việc.");
    else if (!areValidAttendanceShifts(currentShifts()))
        message = QStringLiteral("Nhập giờ dạng HH:mm. Các ca phải theo thứ tự và không trùng nhau.");
    else if (unplaced)
        message = QStringLiteral("Chọn vị trí cho từng khu vực văn phòng.");
    else if (!offices)
        message = QStringLiteral("Kiểm tra bán kính 100–150 m và sai số tối đa ")
            + (m_settings->extendedAccuracy ? QStringLiteral("50–200") : QStringLiteral("1–35")) + QStringLiteral(" m.");
    // Stored even when empty, which wipes the message of an earlier attempt.
    m_message = message;
    refresh();
    if (!message.isEmpty())
        co_return;
    // Takes the keyboard focus away from a text field before the save starts.
    if (m_screen)
        if (auto *item = qobject_cast<QQuickItem *>(m_screen->parent()))
            item->forceActiveFocus();
    AttendanceSettingsChanges changes;
    changes.weekdays = QList<int>(m_days.cbegin(), m_days.cend());
    changes.shifts = currentShifts();
    // Has a value here: a failed parse set a message and returned above.
    changes.offices = *offices;
    changes.notificationRoles = m_notificationRoles;
    if (m_hasDaysOff) {
        // The drafted days are sorted and distinct, so the stored ones are brought into the same
        // form: stored b, a, a equals drafted a, b. Days off are sent only if they differ.
        const QStringList stored = [&] {
            QStringList s = m_settings->daysOff.value_or(QStringList());
            std::sort(s.begin(), s.end());
            s.erase(std::unique(s.begin(), s.end()), s.end());
            return s;
        }();
        if (stored != m_daysOff.days())
            changes.daysOff = m_daysOff.days();
    }
    for (auto it = m_officeActions.cbegin(); it != m_officeActions.cend(); ++it)
        changes.officeActions.append({it.key(), it.value()});
    const bool unsaved = hasUnsavedChanges();
    // A submit without changes is not stopped here; the flag tells the screen about it.
    QCoro::Task<> saving = m_screen->submit(m_settings, std::move(changes), unsaved);
    co_await std::move(saving);
}

void AttendanceSettingsFormState::chooseBranch(int index)
{
    if (index < 0 || index >= m_settings->branches.size())
        return;
    selectBranchNow(m_settings->branches[index].id);
}

// Switches at once when nothing is unsaved and otherwise asks first, since the drafts would be
// lost.
QCoro::Task<> AttendanceSettingsFormState::selectBranchNow(qint64 id)
{
    if (!shown() || locked() || m_branchDialogOpen || id == m_settings->branchId)
        co_return;
    if (!hasUnsavedChanges()) {
        m_screen->selectBranch(m_settings, id);
        co_return;
    }
    // While set, another branch choice, a submit and picking a day off are refused.
    m_branchDialogOpen = true;
    refresh();
    QPointer<AttendanceSettingsFormState> self(this);
    QCoro::Task<bool> asking = ask(QStringLiteral("Đổi chi nhánh?"), QStringLiteral("Đổi chi nhánh sẽ bỏ các chỉnh sửa chấm công chưa lưu."),
                                   QStringLiteral("Tiếp tục chỉnh sửa"), QStringLiteral("Đổi chi nhánh"));
    const bool yes = co_await std::move(asking);
    if (!self || !self->shown())
        co_return;
    self->m_branchDialogOpen = false;
    if (yes && !self->locked()) {
        self->m_screen->selectBranch(self->m_settings, id);
    } else {
        // The user stays, so branchIndex() is the same as before; the counter gives the page a
        // value that did change.
        ++self->m_branchFieldVersion;
    }
    // selectBranch() could end this form's life, so self is tested once more.
    if (self)
        self->refresh();
}

// Answers at once and can't wait for the user: with unsaved edits it returns false and
// confirmExit() asks, closing the page itself on a yes. While locked it refuses without asking.
bool AttendanceSettingsFormState::mayLeave()
{
    if (!locked() && !hasUnsavedChanges())
        return true;
    confirmExit();
    return false;
}

QCoro::Task<> AttendanceSettingsFormState::confirmExit()
{
    if (!shown() || locked() || anyDialogOpen() || !hasUnsavedChanges())
        co_return;
    m_exitDialogOpen = true;
    QPointer<AttendanceSettingsFormState> self(this);
    QCoro::Task<bool> asking = ask(QStringLiteral("Thoát cấu hình chấm công?"), QStringLiteral("Các chỉnh sửa chưa lưu sẽ bị bỏ."),
                                   QStringLiteral("Tiếp tục chỉnh sửa"), QStringLiteral("Bỏ thay đổi"));
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    // Reset before the answer is used, so after a refusal the form can ask again.
    self->m_exitDialogOpen = false;
    if (yes && self->shown() && !self->locked())
        self->m_screen->closePage();
}

void AttendanceSettingsFormState::reload()
{
    reloadNow();
}

// Asks only when there are edits to lose.
QCoro::Task<> AttendanceSettingsFormState::reloadNow()
{
    if (!shown())
        co_return;
    QPointer<AttendanceSettingsFormState> self(this);
    if (hasUnsavedChanges()) {
        QCoro::Task<bool> asking = ask(QStringLiteral("Tải cấu hình mới?"), QStringLiteral("Thay đổi trong bản nháp sẽ bị bỏ."),
                                       QStringLiteral("Giữ bản nháp"), QStringLiteral("Tải lại"));
        const bool yes = co_await std::move(asking);
        if (!self || !yes)
            co_return;
    }
    // Reached with or without a question, so both conditions are tested after any wait: the
    // connection may have dropped while the dialog was open.
    if (self->shown() && self->m_screen->online())
        self->m_screen->reloadShown();
}

} // namespace vudar
