/*
 * Shows and saves the weekly schedule of one officer or of a batch. OfficerScheduleState watches
 * the session, connectivity, access revision and API, picks the body of the screen and, once data
 * has arrived, creates an OfficerScheduleFormState with that data and a save callback. The form
 * edits a draft, has it confirmed through an OfficerScheduleConfirmState and awaits the callback.
 * After a single save, or a failure that puts the shown data in doubt, it asks the screen to
 * reload, which replaces the form. A form built for an older access revision can no longer save.
 */
#include "features/management/officers/officer_schedule_state.h"

#include "core/attendance/attendance_calendar_date.h"
#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/officers/officer_schedule_providers.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vudar {

namespace {

QString dayLabel(const QString &wireDate)
{
    // A date that has no label is shown as it was received, so the sentence around it keeps its
    // date.
    return attendanceCalendarDateLabel(wireDate).value_or(wireDate);
}

QString weekText(const OfficerWeeklySchedule &week)
{
    // The days make the first line and the shifts the second: weekdays 1 and 7 with one shift from
    // 08:00 to 12:00 give "Thứ 2 · Chủ nhật" above "08:00–12:00".
    QStringList days, shifts;
    for (const int day : week.weekdays)
        days << officerScheduleDayLabel(day);
    for (const AttendanceShift &shift : week.shifts)
        shifts << shift.start + u'–' + shift.end;
    return days.join(QStringLiteral(" · ")) + u'\n' + shifts.join(QStringLiteral(" · "));
}

rt::Route confirmDialog(QObject *confirmation)
{
    return rt::Route::page(managementViewUrl("OfficerScheduleConfirmDialog.qml"),
                           {{QStringLiteral("confirmation"), QVariant::fromValue(confirmation)}},
                           QStringLiteral("management/officer-schedule-confirm"));
}

rt::Route discardDialog()
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Thoát chỉnh sửa lịch?")},
                            {QStringLiteral("text"), QStringLiteral("Các thay đổi lịch làm việc chưa được lưu.")},
                            {QStringLiteral("acceptText"), QStringLiteral("Bỏ chỉnh sửa")},
                            {QStringLiteral("rejectText"), QStringLiteral("Tiếp tục chỉnh sửa")},
                            {QStringLiteral("rejectValue"), false},
                            {QStringLiteral("destructive"), true}},
                           QStringLiteral("management/officer-schedule-discard"));
}

} // namespace

rt::Route officerScheduleRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, qint64 profileId,
                               const QString &officerTitle)
{
    return rt::Route::page(managementViewUrl("ManagementOfficerAttendanceScheduleScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("profileId"), profileId},
                            {QStringLiteral("officerTitle"), officerTitle}},
                           QStringLiteral("management/officer-schedule"));
}

rt::Route officerScheduleBatchRoute(rt::ContainerHandle *container, const AuthSessionPtr &session,
                                    const QList<std::pair<qint64, QString>> &targets)
{
    QVariantList list;
    // setTargets reads the same two keys back; a key renamed on one side only would give id 0 or
    // an empty name there.
    for (const auto &[id, name] : targets)
        list.push_back(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return rt::Route::page(managementViewUrl("ManagementOfficerAttendanceScheduleBatchScreen.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("targets"), list}},
                           QStringLiteral("management/batch-schedule"));
}

QString officerScheduleDayLabel(int day)
{
    // Days run from 1 for Monday to 7 for Sunday, and Vietnamese counts Monday as the second day,
    // hence the plus one: day 1 is "Thứ 2", day 6 is "Thứ 7", and Sunday has a name of its own.
    return day == 7 ? QStringLiteral("Chủ nhật") : QStringLiteral("Thứ ") + QString::number(day + 1);
}

// The form.

OfficerScheduleFormState::OfficerScheduleFormState(OfficerScheduleState *screen, Inputs inputs)
    : QObject(screen), m_screen(screen), m_in(std::move(inputs))
{
    // One officer starts from its override, or follows the branch; a batch chooses first.
    const std::optional<OfficerWeeklySchedule> own = m_in.single ? m_in.single->overrideSchedule : std::nullopt;
    // For a batch m_inherit is not set here, and while it is empty saveNow does nothing and
    // hasUnsavedChanges is false.
    if (m_in.single)
        m_inherit = !own.has_value();
    // An officer who follows the branch still gets the branch's days and shifts as the draft, so
    // switching to an own schedule starts from them. The reference may point into own, which
    // therefore has to live as long as it is used.
    const OfficerWeeklySchedule &original = own ? *own : branch();
    m_weekdays = original.weekdays;
    // Keys come from a counter, not from the index, so a row keeps its key when an earlier row is
    // removed.
    for (const AttendanceShift &shift : original.shifts)
        m_shifts.append(ShiftEntry{m_nextKey++, shift.start, shift.end});
}

OfficerScheduleFormState::~OfficerScheduleFormState()
{
    // The form can be replaced while a save is running, and its request is then cancelled with it.
    if (m_cancel)
        m_cancel->cancel();
}

QList<ManagementOfficerAttendanceSchedule> OfficerScheduleFormState::plans() const
{
    // One of the two inputs must be set, since without a batch the single one is dereferenced
    // untested. rebuild keeps this rule by creating a form only for Body::Form, which needs a
    // loaded value.
    return m_in.batch ? m_in.batch->targets : QList<ManagementOfficerAttendanceSchedule>{*m_in.single};
}

const OfficerWeeklySchedule &OfficerScheduleFormState::branch() const
{
    return m_in.single ? m_in.single->branchSchedule : m_in.batch->branchSchedule();
}

QString OfficerScheduleFormState::nextEffectiveDate() const
{
    return m_in.single ? m_in.single->nextEffectiveDate : m_in.batch->nextEffectiveDate;
}

QString OfficerScheduleFormState::effectiveText() const
{
    return QStringLiteral("Thay đổi áp dụng từ ") + dayLabel(nextEffectiveDate()) + QStringLiteral(" (giờ Việt Nam).");
}

QString OfficerScheduleFormState::branchText() const
{
    return weekText(branch());
}

QString OfficerScheduleFormState::overrideText() const
{
    if (!m_in.single || !m_in.single->overrideEffectiveDate)
        return {};
    return QStringLiteral("Lịch riêng từ ") + dayLabel(*m_in.single->overrideEffectiveDate);
}

QString OfficerScheduleFormState::overrideCountText() const
{
    if (!m_in.batch)
        return {};
    qsizetype own = 0;
    for (const ManagementOfficerAttendanceSchedule &target : m_in.batch->targets)
        own += target.overrideSchedule ? 1 : 0;
    // With no own schedule in the batch the text is empty, not a sentence about zero.
    return own ? QString::number(own) + QStringLiteral(" hồ sơ đang có lịch riêng trong kỳ sắp tới.") : QString();
}

QVariantList OfficerScheduleFormState::weekdays() const
{
    QVariantList out;
    for (int day = 1; day <= 7; ++day)
        out.push_back(QVariantMap{{QStringLiteral("day"), day},
                                  {QStringLiteral("label"), officerScheduleDayLabel(day)},
                                  {QStringLiteral("selected"), m_weekdays.contains(day)}});
    return out;
}

QVariantList OfficerScheduleFormState::shifts() const
{
    QVariantList out;
    for (qsizetype i = 0; i < m_shifts.size(); ++i) {
        const QString number = QString::number(i + 1);
        // Labels count from 1 while the setters take indexes from 0. The last remaining shift is
        // not removable, the same limit that removeShift enforces.
        out.push_back(QVariantMap{{QStringLiteral("key"), m_shifts.at(i).key},
                                  {QStringLiteral("start"), m_shifts.at(i).start},
                                  {QStringLiteral("end"), m_shifts.at(i).end},
                                  {QStringLiteral("startLabel"), QStringLiteral("Ca ") + number + QStringLiteral(" · Bắt đầu")},
                                  {QStringLiteral("endLabel"), QStringLiteral("Ca ") + number + QStringLiteral(" · Kết thúc")},
                                  {QStringLiteral("removeText"), QStringLiteral("Bỏ ca ") + number},
                                  {QStringLiteral("removable"), m_shifts.size() > 1}});
    }
    return out;
}

QString OfficerScheduleFormState::saveText() const
{
    if (m_saving)
        return QStringLiteral("Đang lưu…");
    return batch() ? QStringLiteral("Áp dụng lịch") : QStringLiteral("Lưu lịch làm việc");
}

void OfficerScheduleFormState::setInherit(bool inherit)
{
    // Edits are refused while saving, because saveNow has already copied the draft that the dialog
    // and the request are about.
    if (m_saving || m_inherit == inherit)
        return;
    m_inherit = inherit;
    emit changed();
}

void OfficerScheduleFormState::toggleWeekday(int day)
{
    if (m_saving || day < 1 || day > 7)
        return;
    // removeOne tells whether the day was there, so it serves as test and removal at once. An
    // added day goes to the end, and draft puts the list in order.
    if (!m_weekdays.removeOne(day))
        m_weekdays.append(day);
    emit changed();
}

void OfficerScheduleFormState::setShiftStart(int index, const QString &text)
{
    if (m_saving || index < 0 || index >= m_shifts.size())
        return;
    // No signal is sent for typed text; draft reads m_shifts directly, so the next save or leave
    // check sees it.
    m_shifts[index].start = text;
}

void OfficerScheduleFormState::setShiftEnd(int index, const QString &text)
{
    if (m_saving || index < 0 || index >= m_shifts.size())
        return;
    m_shifts[index].end = text;
}

void OfficerScheduleFormState::addShift()
{
    if (m_saving || !canAddShift())
        return;
    m_shifts.append(ShiftEntry{m_nextKey++, {}, {}});
    emit shiftsChanged();
}

void OfficerScheduleFormState::removeShift(int index)
{
    // The form keeps at least one shift row, and the index is checked because it comes from the
    // view.
    if (m_saving || m_shifts.size() <= 1 || index < 0 || index >= m_shifts.size())
        return;
    m_shifts.removeAt(index);
    emit shiftsChanged();
}

std::optional<OfficerWeeklySchedule> OfficerScheduleFormState::draft() const
{
    // nullopt stands for following the branch. An undecided batch would get a schedule from here,
    // so both callers that use the draft test m_inherit first.
    if (m_inherit.value_or(false))
        return std::nullopt;
    OfficerWeeklySchedule schedule;
    schedule.weekdays = m_weekdays;
    // Weekdays are held in the order they were switched on; sorting keeps that order out of the
    // comparison and the request, so 5 and then 2 goes out as 2, 5.
    std::sort(schedule.weekdays.begin(), schedule.weekdays.end());
    for (const ShiftEntry &entry : m_shifts)
        schedule.shifts.append(AttendanceShift{entry.start.trimmed(), entry.end.trimmed()});
    return schedule;
}

bool OfficerScheduleFormState::matchesCurrent(const std::optional<OfficerWeeklySchedule> &draft) const
{
    // In a batch a single officer whose plan differs is enough to make the draft a change.
    for (const ManagementOfficerAttendanceSchedule &plan : plans()) {
        if (!plan.holds(draft))
            return false;
    }
    return true;
}

bool OfficerScheduleFormState::hasUnsavedChanges() const
{
    return m_inherit.has_value() && !matchesCurrent(draft());
}

bool OfficerScheduleFormState::isCurrent() const
{
    // The form stands for the access revision it was built with, so a newer revision ends it even
    // if the schedule itself is the same.
    return m_screen && m_screen->isCurrentFor(m_in.revision);
}

void OfficerScheduleFormState::showSnackBar(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(m_screen.data()))
        bars->show(text);
}

QCoro::Task<> OfficerScheduleFormState::saveNow()
{
    if (!isCurrent() || m_saving || !m_inherit)
        co_return;
    // This copy is what gets validated, compared, confirmed and sent, so the request matches what
    // the user agreed to.
    const std::optional<OfficerWeeklySchedule> schedule = draft();
    if (schedule && !schedule->isValid()) {
        m_message = QStringLiteral("Chọn ngày làm việc và nhập ca theo HH:mm, theo thứ tự và không trùng giờ.");
        emit changed();
        co_return;
    }
    if (matchesCurrent(schedule)) {
        m_message = QStringLiteral("Chưa có thay đổi để lưu.");
        emit changed();
        co_return;
    }
    const QString dateLabel = dayLabel(nextEffectiveDate());
    // Looked up before m_saving is set, so that a missing navigator leaves the form open for
    // editing.
    rt::Navigator *navigator = rt::Navigator::of(m_screen.data());
    if (!navigator)
        co_return;
    if (auto *item = qobject_cast<QQuickItem *>(m_screen->parent()))
        item->forceActiveFocus();
    m_saving = true;
    m_message.clear();
    emit changed();

    QStringList lines;
    if (batch())
        lines << QStringLiteral("Áp dụng cho ") + QString::number(m_in.names.size())
                     + QStringLiteral(" hồ sơ đã chọn, thay thế lịch riêng hiện có từ ngày hiệu lực.");
    lines << QStringLiteral("Lịch mới áp dụng từ ") + dateLabel
                 + QStringLiteral(" theo giờ Việt Nam. Giờ làm hôm nay và lịch sử chấm công giữ nguyên.");
    if (batch())
        lines << m_in.names;
    auto *confirmation = new OfficerScheduleConfirmState(
        this, schedule ? QStringLiteral("Lưu lịch riêng?") : QStringLiteral("Dùng lịch chi nhánh?"), lines.join(u'\n'));
    // The confirmation has no parent, so it is handed to the QML engine, which may collect it once
    // nothing in QML refers to it. From then on held is null.
    QQmlEngine::setObjectOwnership(confirmation, QQmlEngine::JavaScriptOwnership);
    QPointer<OfficerScheduleConfirmState> held(confirmation);
    QPointer<OfficerScheduleFormState> self(this);
    QVariant answer;
    try {
        // A dialog that fails leaves the answer empty, which counts as a refusal below.
        answer = co_await navigator->showDialog(confirmDialog(confirmation));
    } catch (...) {
    }
    // The form may have been replaced and deleted while the dialog was open, so no member is used
    // before this test.
    if (!self)
        co_return;
    // A yes is not enough by itself: the confirmation must still exist and still be allowed, so an
    // answer given after the session, access or connection has changed sends nothing.
    const bool go = held && held->allowed() && answer == QVariant(true);
    if (go) {
        rt::CancelToken cancel;
        m_cancel = cancel;
        try {
            // The callback returns the date found in the server's answer, and the snack bar names
            // that one, not the date the dialog showed.
            const QString applied = co_await m_in.save(schedule, cancel);
            if (self && isCurrent()) {
                if (batch()) {
                    showSnackBar(QStringLiteral("Đã xác nhận lịch cho ") + QString::number(m_in.names.size()) + QStringLiteral(" hồ sơ từ ")
                                 + dayLabel(applied) + u'.');
                    m_cancel.reset();
                    m_saving = false;
                    // A finished batch closes the whole screen with true, so the return skips the
                    // shared ending. A single save stays open and reloads instead.
                    m_screen->close(true);
                    co_return;
                }
                showSnackBar(QStringLiteral("Đã xác nhận lịch áp dụng từ ") + dayLabel(applied) + u'.');
                // The reload can replace this form at once, but replaceForm deletes it through the
                // event loop, so the rest of this function still has its object.
                m_screen->reload();
            }
        } catch (const ApiFailure &failure) {
            // A failure that arrives once the form is no longer current is dropped, as its message
            // would belong to a state the screen has left.
            if (self && isCurrent())
                fail(failure);
        }
    }
    if (!self)
        co_return;
    m_cancel.reset();
    m_saving = false;
    emit changed();
}

void OfficerScheduleFormState::fail(const ApiFailure &failure)
{
    const std::optional<int> status = failure.statusCode();
    // Only a plain refusal, such as a 422, keeps the draft and shows its message in the form. With
    // no status, or with 500 and above, the write may have gone through, so the schedule is loaded
    // again to find out; a 409 or a denied access means the form rests on outdated data.
    if (status && *status < 500 && !isManagementAccessDenied(failure) && *status != 409) {
        m_message = failure.message();
        return;
    }
    if (isManagementAccessDenied(failure))
        showSnackBar(QStringLiteral("Quyền quản lý lịch đã thay đổi."));
    else if (status == 409)
        showSnackBar(QStringLiteral("Lịch đã thay đổi trên ERP. Đang tải lại."));
    else
        showSnackBar(QStringLiteral("Chưa xác nhận lưu. Đang tải lại lịch để kiểm tra."));
    m_screen->reload();
}

QCoro::Task<> OfficerScheduleFormState::confirmDiscard()
{
    // m_discardOpen keeps a second attempt to leave from stacking another dialog on the first.
    if (!isCurrent() || m_saving || m_discardOpen || !hasUnsavedChanges())
        co_return;
    rt::Navigator *navigator = rt::Navigator::of(m_screen.data());
    if (!navigator)
        co_return;
    m_discardOpen = true;
    QPointer<OfficerScheduleFormState> self(this);
    QVariant answer;
    try {
        answer = co_await navigator->showDialog(discardDialog());
    } catch (...) {
    }
    if (!self)
        co_return;
    m_discardOpen = false;
    // The screen and the saving flag are tested again, since both can change while the dialog is
    // open. The empty result tells the opener that no change was confirmed.
    if (answer == QVariant(true) && m_screen && m_screen->shown() && !m_saving)
        m_screen->close({});
}

// The confirmation.

OfficerScheduleConfirmState::OfficerScheduleConfirmState(OfficerScheduleFormState *form, QString title, QString text)
    : QObject(nullptr), m_form(form), m_title(std::move(title)), m_text(std::move(text))
{
    // screenMoved arrives after a rebuild or when the form is replaced, destroyed when the form is
    // gone; either way check decides whether the open dialog may still go on.
    connect(form, &OfficerScheduleFormState::screenMoved, this, &OfficerScheduleConfirmState::check);
    connect(form, &QObject::destroyed, this, &OfficerScheduleConfirmState::check);
}

void OfficerScheduleConfirmState::check()
{
    // This goes one way: once stale, the dialog stays refused even if the connection or the
    // session comes back.
    if (m_stale || (m_form && m_form->isCurrent()))
        return;
    m_stale = true;
    emit changed();
}

bool OfficerScheduleConfirmState::allowed() const
{
    // The form is asked again besides m_stale, so a change that no signal has reported yet already
    // counts.
    return !m_stale && m_form && m_form->isCurrent();
}

QString OfficerScheduleConfirmState::title() const
{
    return allowed() ? m_title : QStringLiteral("Không thể tiếp tục");
}

QString OfficerScheduleConfirmState::text() const
{
    return allowed() ? m_text : QStringLiteral("Phiên, quyền hoặc kết nối đã thay đổi. Hãy kiểm tra lại lịch.");
}

// The screen.

OfficerScheduleState::OfficerScheduleState(QObject *parent) : ScreenState(Life{.guardsPop = true}, parent) {}

OfficerScheduleState::~OfficerScheduleState()
{
    m_mounted = false;
}

void OfficerScheduleState::setSessionValue(const QVariant &value)
{
    setSession(value.value<AuthSessionPtr>());
}

void OfficerScheduleState::setSession(AuthSessionPtr session)
{
    // The provider keys are built from the inputs in rebuild and again in reload, so the setters
    // ignore changes once watching has begun; otherwise the two keys could drift apart.
    if (watching())
        return;
    m_owner = std::move(session);
    emit changed();
}

void OfficerScheduleState::setProfileId(qint64 id)
{
    if (watching() || m_profileId == id)
        return;
    m_profileId = id;
    emit changed();
}

void OfficerScheduleState::setOfficerTitle(const QString &title)
{
    if (watching() || m_officerTitle == title)
        return;
    m_officerTitle = title;
    emit changed();
}

void OfficerScheduleState::setBatch(bool batch)
{
    if (watching() || m_batch == batch)
        return;
    m_batch = batch;
    emit changed();
}

QVariantList OfficerScheduleState::targets() const
{
    QVariantList out;
    for (const auto &[id, name] : m_targets)
        out.push_back(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}});
    return out;
}

void OfficerScheduleState::setTargets(const QVariantList &targets)
{
    QList<std::pair<qint64, QString>> list;
    for (const QVariant &target : targets) {
        const QVariantMap map = target.toMap();
        list.append({map.value(QStringLiteral("id")).toLongLong(), map.value(QStringLiteral("name")).toString()});
    }
    setTargetList(list);
}

void OfficerScheduleState::setTargetList(const QList<std::pair<qint64, QString>> &targets)
{
    if (watching())
        return;
    m_targets = targets;
    emit changed();
}

QString OfficerScheduleState::screenTitle() const
{
    return m_batch ? QStringLiteral("Áp lịch cho nhiều nhân sự") : QStringLiteral("Lịch làm việc nhân sự");
}

QString OfficerScheduleState::notice() const
{
    switch (m_body) {
    case Body::Locked:
        return m_batch ? QStringLiteral("Phiên hoặc quyền đã thay đổi. Hãy chọn lại hồ sơ.")
                       : QStringLiteral("Phiên tài khoản đã thay đổi. Hãy mở lại hồ sơ.");
    case Body::Offline:
        return m_batch ? QStringLiteral("Cần kết nối để kiểm tra lịch và phạm vi chi nhánh.")
                       : QStringLiteral("Cần kết nối để xem và sửa lịch làm việc.");
    default:
        return {};
    }
}

QVariant OfficerScheduleState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

void OfficerScheduleState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // An owner given by the opener is kept. Otherwise the session at the start becomes the owner,
    // and a later session is compared with it, not taken over.
    if (!m_owner)
        m_owner = c.read(currentSessionProvider);
}

void OfficerScheduleState::containerGone()
{
    // Cleared before the form is replaced, so that an open confirmation, told by screenMoved,
    // finds the form no longer current and turns stale.
    m_mounted = false;
    replaceForm(nullptr);
    emit changed();
}

namespace {

OfficerScheduleBatchKey batchKey(const AuthSessionPtr &owner, const QList<std::pair<qint64, QString>> &targets)
{
    // Officers are keyed by id, so a repeated id is kept once with its last name: 3 A, 5 B, 3 C
    // gives 3 C and 5 B.
    OfficerScheduleBatchKey key{owner, {}};
    for (const auto &[id, name] : targets)
        key.profiles.insert(id, name);
    return key;
}

// The date from which the saved schedule applies.
QCoro::Task<QString> saveSingle(ErpManagementApiPtr api, AuthSessionPtr owner, ManagementOfficerAttendanceSchedule shown,
                                std::optional<OfficerWeeklySchedule> draft, rt::CancelToken cancel)
{
    // The parameters are taken by value, so they live in the coroutine's frame and do not depend
    // on the callback or the form while the request runs.
    const ManagementOfficerAttendanceSchedule saved = co_await api->updateOfficerAttendanceSchedule(owner, shown, std::move(draft), cancel);
    // An answer without an override date, as when no own schedule is left, falls back to the next
    // effective date.
    co_return saved.overrideEffectiveDate.value_or(saved.nextEffectiveDate);
}

QCoro::Task<QString> applyBatch(ErpManagementApiPtr api, AuthSessionPtr owner, ManagementOfficerAttendanceScheduleBatch preview,
                                std::optional<OfficerWeeklySchedule> draft, rt::CancelToken cancel)
{
    const ManagementOfficerAttendanceScheduleBatch applied
        = co_await api->applyOfficerScheduleBatch(owner, preview, std::move(draft), cancel);
    co_return applied.nextEffectiveDate;
}

} // namespace

void OfficerScheduleState::rebuild(rt::ProviderWatcher &w)
{
    // These four watches come before any branch, so a change in one of them runs rebuild again
    // whichever body is shown.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const bool online = !knownOffline(w.watch(connectivityProvider));
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const ErpManagementApiPtr api = w.watch(managementApiProvider);
    // What an earlier pass loaded is dropped first, so the body and the form key follow from this
    // pass alone.
    m_error = nullptr;
    m_single.reset();
    m_preview.reset();
    // The owner is checked before the connection, and both before a schedule provider is watched,
    // so a locked or offline screen starts no load.
    if (!sameWorkerScope(m_owner, current)) {
        m_body = Body::Locked;
    } else if (!online) {
        m_body = Body::Offline;
    } else if (m_batch) {
        const auto value = w.watch(officerScheduleBatchProvider(batchKey(m_owner, m_targets)));
        // While the provider is loading, a value it may still hold is left aside, so a reload
        // takes the form away until fresh data is there. A finished load that gave nullopt also
        // shows as loading.
        if (value.hasError())
            m_error = value.error();
        else if (!value.isLoading() && value.value())
            m_preview = *value.value();
        m_body = m_error ? Body::Failed : m_preview ? Body::Form : Body::Loading;
    } else {
        const auto value = w.watch(officerScheduleProvider(OfficerScheduleKey{m_owner, m_profileId}));
        if (value.hasError())
            m_error = value.error();
        else if (!value.isLoading() && value.value())
            m_single = *value.value();
        m_body = m_error ? Body::Failed : m_single ? Body::Form : Body::Loading;
    }
    const QString key = m_body == Body::Form ? formKey() : QString();
    // With an unchanged key the form stays, and with it the user's draft. Outside Body::Form the
    // key is empty, which removes the form; if there was none, replaceForm returns at once.
    if (key != m_formKey || !m_form) {
        m_formKey = key;
        OfficerScheduleFormState *fresh = nullptr;
        if (!key.isEmpty()) {
            OfficerScheduleFormState::Inputs in;
            in.revision = revision;
            in.single = m_single;
            in.batch = m_preview;
            if (m_batch) {
                in.title = QString::number(m_targets.size()) + QStringLiteral(" nhân sự cùng chi nhánh");
                for (const auto &target : m_targets)
                    in.names << target.second;
                // The callback holds its own copies of the owner and of the data the form was
                // built from, so a save refers to what the user saw even if the screen has moved
                // on.
                in.save = [api, owner = m_owner, preview = *m_preview](std::optional<OfficerWeeklySchedule> draft,
                                                                        rt::CancelToken cancel) {
                    return applyBatch(api, owner, preview, std::move(draft), cancel);
                };
            } else {
                in.title = m_officerTitle;
                in.save = [api, owner = m_owner, shown = *m_single](std::optional<OfficerWeeklySchedule> draft,
                                                                     rt::CancelToken cancel) {
                    return saveSingle(api, owner, shown, std::move(draft), cancel);
                };
            }
            fresh = new OfficerScheduleFormState(this, std::move(in));
        }
        replaceForm(fresh);
    }
    emit changed();
    // Sent on each rebuild that leaves a form, not just for a new one, because an open
    // confirmation uses it to check whether it may still go on.
    if (m_form)
        emit m_form->screenMoved();
}

QString OfficerScheduleState::formKey() const
{
    // Branch 12 at revision r7 gives 12/r7. This may be called only in Body::Form, since without a
    // single schedule the preview is dereferenced untested.
    if (m_single)
        return QString::number(m_single->branchId) + u'/' + m_single->revision;
    // The revisions are joined in target order, so a change to one officer is enough for a new
    // key: 12/2024-05-01/r1:r4 becomes 12/2024-05-01/r1:r5.
    QStringList revisions;
    for (const ManagementOfficerAttendanceSchedule &target : m_preview->targets)
        revisions << target.revision;
    return QString::number(m_preview->branchId) + u'/' + m_preview->nextEffectiveDate + u'/' + revisions.join(u':');
}

void OfficerScheduleState::replaceForm(OfficerScheduleFormState *form)
{
    if (m_form == form)
        return;
    // The new form is in place and announced before the old one is told and deleted, so the view
    // can let go of it first. deleteLater is needed because the old form may be the caller, as
    // when its own save asked for the reload.
    OfficerScheduleFormState *old = m_form;
    m_form = form;
    emit formChanged();
    if (old) {
        // The confirmation of the old form cannot go on any more.
        emit old->screenMoved();
        old->deleteLater();
    }
}

bool OfficerScheduleState::isCurrentFor(qint64 revision) const
{
    rt::ProviderContainer *c = providers();
    if (!m_mounted || !c)
        return false;
    // A connection known to be lost also ends the form's validity, so saving stops even though the
    // revision and session still match.
    return c->read(managementAccessRevisionProvider) == revision && !knownOffline(c->read(connectivityProvider))
        && sameWorkerScope(m_owner, c->read(currentSessionProvider));
}

void OfficerScheduleState::reload()
{
    rt::ProviderContainer *c = providers();
    if (!c)
        return;
    // The entry is found by its key, so the key is built from the same fields as in rebuild; a
    // different key would leave the watched entry untouched.
    if (m_batch)
        c->invalidate(officerScheduleBatchProvider(batchKey(m_owner, m_targets)));
    else
        c->invalidate(officerScheduleProvider(OfficerScheduleKey{m_owner, m_profileId}));
}

bool OfficerScheduleState::mayLeave() const
{
    // Leaving is refused during a save as well; confirmDiscard then returns at once and no dialog
    // appears.
    if (!m_form || (!m_form->saving() && !m_form->hasUnsavedChanges()))
        return true;
    QPointer<OfficerScheduleFormState> form(m_form);
    // The dialog is opened from the event loop, after the caller has had its answer. The form may
    // have been replaced by then, hence the guarded pointer.
    QMetaObject::invokeMethod(
        m_form, [form] { if (form) form->confirmDiscard(); }, Qt::QueuedConnection);
    return false;
}

void OfficerScheduleState::requestBack()
{
    if (mayLeave())
        close({});
}

void OfficerScheduleState::close(QVariant result)
{
    // The result is stored and announced even when no navigator or route is found; only the
    // removal depends on them.
    m_result = result;
    emit finished(result);
    rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    if (navigator && route)
        navigator->remove(*route, result);
}

} // namespace vudar
