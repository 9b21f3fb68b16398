/*
 * Holds the state behind the task list, detail, composer and member picker sheets. A public method
 * checks its guards, updates the state, emits changed and starts a coroutine that holds the state
 * through a QPointer. The coroutine copies what it needs from the context before waiting, and
 * touches the state afterwards only if it still exists. The list and the picker number their loads
 * so that a late answer is dropped, while the detail and the composer use a busy flag to keep a
 * second write from starting.
 */
#include "features/internal/tasks/internal_task_states.h"

#include "core/providers/display_clock.h"
#include "core/utils/vietnam_time.h"
#include "shared/widgets/calendar_days.h"
#include "shared/widgets/write_guard.h"

#include <QUuid>
#include <boost/json/serialize.hpp>

#include <algorithm>

namespace vudar::internal {

namespace json = boost::json;

namespace {

// Boost.JSON strings hold UTF-8, so the length passed is in bytes, not characters: "Tiến" is 4
// characters but 6 bytes. Passing it explicitly also keeps text with an embedded null whole.
json::string jsonText(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

QString newLocalId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Reads the clock from the container so that a replaced clock provider takes effect here; a
// missing context or container falls back to the system clock.
std::shared_ptr<rt::Clock> clockOf(InternalTaskContext *context)
{
    if (context && context->container())
        return context->container()->container().read(displayClockSourceProvider);
    return rt::Clock::system();
}

} // namespace

QVariant InternalTaskRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &r = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return r.id;
    case TitleRole:
        return r.title;
    case SubtitleRole:
        return r.subtitle;
    case BadgeRole:
        return r.badge;
    case AvatarRole:
        return r.avatar;
    default:
        return {};
    }
}

QHash<int, QByteArray> InternalTaskRowsModel::roleNames() const
{
    return {{IdRole, "rowId"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {BadgeRole, "badge"}, {AvatarRole, "avatar"}};
}

void InternalTaskRowsModel::setRows(QList<Row> rows)
{
    // A reload that brings the same rows leaves the view's delegates in place.
    if (rows == m_rows)
        return;
    // A sheet's list is short and is read afresh as a whole.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// --- the list ---

InternalTasksSheetState::InternalTasksSheetState(QObject *parent) : QObject(parent), m_model(new InternalTaskRowsModel(this)) {}

// Starts the list over from its first page. Paging state is cleared along with the error, so a
// cursor from the old list cannot be used on the new one. Raising the generation makes any reload
// or further page still under way discard its answer.
void InternalTasksSheetState::reload()
{
    if (!m_context || (!m_context->loadTasks && !m_context->pagedTasks))
        return;
    m_status = QStringLiteral("loading");
    m_error.reset();
    m_cursor.reset();
    m_loadingMore = false;
    m_moreFailed = false;
    emit changed();
    runReload(QPointer<InternalTasksSheetState>(this), ++m_generation);
}

QString InternalTasksSheetState::footer() const
{
    // The footer exists only while there is another page to fetch, so an unpaged list or the last
    // page has none.
    if (m_status != u"listed" || !m_cursor)
        return {};
    if (m_loadingMore)
        return QStringLiteral("loading");
    return m_moreFailed ? QStringLiteral("failed") : QStringLiteral("idle");
}

QCoro::Task<> InternalTasksSheetState::runReload(QPointer<InternalTasksSheetState> self, qint64 generation)
{
    // The loaders are copied into this coroutine because the context may be deleted during the
    // wait, and a loader that is itself a coroutine lambda needs its captures to stay alive.
    const InternalTaskContext::LoadTasks load = self->m_context->loadTasks;
    const InternalTaskContext::PagedTasks paged = self->m_context->pagedTasks;
    InternalTaskContext::TaskPage page;
    std::optional<ApiFailure> failure;
    try {
        // Paging wins when both loaders are set.
        if (paged)
            page = co_await paged(std::nullopt);
        else
            page.tasks = co_await load();
    } catch (const ApiFailure &e) {
        failure = e;
    }
    // Checked before any member is touched: the sheet may be gone, or a newer reload may own the
    // status and rows.
    if (!self || self->m_generation != generation)
        co_return;
    if (failure) {
        self->m_error = failure;
        self->m_status = QStringLiteral("failed");
        emit self->changed();
        co_return;
    }
    // Without paging there is no cursor, which keeps the footer empty and makes loadMore do
    // nothing.
    self->m_cursor = paged ? page.cursor : std::nullopt;
    self->show(std::move(page.tasks));
}

// Replaces both the kept tasks and their rows. Empty parts are left out of the subtitle, so a task
// without an assignee or a deadline shows its status alone, with no stray separator. A progress of
// 40 gives the badge "40%".
void InternalTasksSheetState::show(QList<InternalTask> tasks)
{
    m_tasks = std::move(tasks);
    QList<InternalTaskRowsModel::Row> rows;
    for (const InternalTask &t : std::as_const(m_tasks)) {
        QStringList parts{internalTaskStatus(t.status)};
        if (!t.assigneeName.isEmpty())
            parts << t.assigneeName;
        if (t.dueAt)
            parts << VietnamTime::format(*t.dueAt, QStringLiteral("dd/MM HH:mm"));
        rows.append({t.id, t.title, parts.join(QStringLiteral(" · ")), QString::number(t.progress) + u'%', QString()});
    }
    m_model->setRows(std::move(rows));
    // Set after the rows, so whoever reacts to changed finds the model already filled.
    m_status = m_tasks.isEmpty() ? QStringLiteral("empty") : QStringLiteral("listed");
    emit changed();
}

void InternalTasksSheetState::loadMore()
{
    // The flag keeps one page from being requested twice, and the status test keeps a page from
    // being requested during a reload. An earlier failure does not block: calling again retries
    // the same cursor.
    if (!m_context || !m_context->pagedTasks || !m_cursor || m_loadingMore || m_status != u"listed")
        return;
    m_loadingMore = true;
    m_moreFailed = false;
    emit changed();
    // The generation is passed on without being raised, since a further page extends the current
    // list and does not replace it.
    runMore(QPointer<InternalTasksSheetState>(this), m_generation, *m_cursor);
}

QCoro::Task<> InternalTasksSheetState::runMore(QPointer<InternalTasksSheetState> self, qint64 generation, QString before)
{
    const InternalTaskContext::PagedTasks paged = self->m_context->pagedTasks;
    InternalTaskContext::TaskPage page;
    bool failed = false;
    try {
        page = co_await paged(before);
    } catch (const ApiFailure &) {
        failed = true;
    }
    // A reload since then owns the list.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_loadingMore = false;
    // The tasks and the cursor are left as they were, so the list stays usable and the page can be
    // asked for again.
    if (failed) {
        self->m_moreFailed = true;
        emit self->changed();
        co_return;
    }
    // Merges by id, because tasks may shift between pages while the user reads. With A, B, C
    // listed and a page of C, D, the newer C replaces the old one in its place and D is appended,
    // giving A, B, C, D.
    QList<InternalTask> merged = self->m_tasks;
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < merged.size(); ++i)
        position.insert(merged.at(i).id, i);
    for (InternalTask &t : page.tasks) {
        const auto at = position.constFind(t.id);
        if (at != position.constEnd()) {
            merged[*at] = std::move(t);
        } else {
            // Must come before the append: the size is still the index the task will get, and the
            // id is read before the task is moved away. Recording it also catches an id repeated
            // within the page.
            position.insert(t.id, merged.size());
            merged.append(std::move(t));
        }
    }
    // The last page brings no cursor, which ends the paging.
    self->m_cursor = page.cursor;
    self->show(std::move(merged));
}

void InternalTasksSheetState::create()
{
    // The creating flag stays set while the composer is open, so a second tap does not open
    // another.
    if (!canCreate() || m_creating)
        return;
    runCreate(QPointer<InternalTasksSheetState>(this));
}

QCoro::Task<> InternalTasksSheetState::runCreate(QPointer<InternalTasksSheetState> self)
{
    QPointer<InternalTaskContext> context = self->m_context;
    self->m_creating = true;
    const InternalTaskContext::CreateTask onCreate = context->onCreate;
    const bool created = co_await onCreate(self.data());
    if (!self)
        co_return;
    // Cleared whatever the outcome, so that a dismissed composer can be opened again.
    self->m_creating = false;
    if (!created || !context)
        co_return;
    // The list is read again instead of inserting the task, as its place and cursor come from the
    // loader. The opener's callback follows so that it can refresh its own view.
    self->reload();
    if (context->onChanged)
        context->onChanged();
}

void InternalTasksSheetState::open(const QString &taskId)
{
    for (const InternalTask &t : std::as_const(m_tasks))
        if (t.id == taskId) {
            // The task is passed by value, since a reload replaces m_tasks while the detail sheet
            // is open. An id no longer in the list opens nothing.
            runOpen(QPointer<InternalTasksSheetState>(this), t);
            return;
        }
}

QCoro::Task<> InternalTasksSheetState::runOpen(QPointer<InternalTasksSheetState> self, InternalTask task)
{
    QPointer<InternalTaskContext> context = self->m_context;
    const bool changed = co_await openInternalTaskDetail(self.data(), context->container(), context->transport(),
                                                         context->session(), std::move(task));
    // The context is tested apart from the state, because it belongs to the opener's view and can
    // go first.
    if (!changed || !self || !context)
        co_return;
    self->reload();
    if (context->onChanged)
        context->onChanged();
}

// --- the detail ---

const InternalTask &InternalTaskDetailState::task() const
{
    // An empty task stands in while there is no context, so the getters that QML binds to need no
    // null checks of their own.
    static const InternalTask none;
    return m_context && m_context->task ? *m_context->task : none;
}

void InternalTaskDetailState::setContext(InternalTaskContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    // The edits are copies of the saved values. Changing them leaves the context's task alone, and
    // they reach the server only through update.
    m_progress = task().progress;
    m_report = task().report;
    m_checked = task().checked;
    emit changed();
}

QString InternalTaskDetailState::summary() const
{
    const InternalTask &t = task();
    QStringList parts{internalTaskStatus(t.status)};
    const QString priority = internalTaskPriority(t.priority);
    if (!priority.isEmpty())
        parts << priority;
    if (!t.assigneeName.isEmpty())
        parts << t.assigneeName;
    if (t.dueAt)
        parts << VietnamTime::format(*t.dueAt, QStringLiteral("dd/MM/yyyy HH:mm"));
    return parts.join(QStringLiteral(" · "));
}

void InternalTaskDetailState::setProgress(double value)
{
    if (m_progress == value)
        return;
    m_progress = value;
    emit changed();
}

QString InternalTaskDetailState::progressLabel() const
{
    // Rounded in the same way as in bodyFor, so the label matches what is sent: 42.6 shows as 43%
    // and is sent as 43.
    return QStringLiteral("Tiến độ ") + QString::number(qRound(m_progress)) + u'%';
}

void InternalTaskDetailState::setReport(const QString &text)
{
    if (m_report == text)
        return;
    m_report = text;
    emit changed();
}

void InternalTaskDetailState::setComment(const QString &text)
{
    if (m_comment == text)
        return;
    m_comment = text;
    emit changed();
}

void InternalTaskDetailState::setChecked(int position, bool checked)
{
    // Refused while a write is running, so the ticks on screen do not drift from the ones just
    // sent.
    if (!canUpdate() || m_busy)
        return;
    if (checked)
        m_checked.insert(position);
    else
        m_checked.remove(position);
    emit changed();
}

json::object InternalTaskDetailState::bodyFor(const QString &value) const
{
    // A review decision has its own body: the verdict and the comment as its note, without
    // progress, report or checklist. Any other value is taken as a status and sends all of those
    // together.
    if (value == u"approved" || value == u"returned")
        return {{"decision", jsonText(value)}, {"note", jsonText(m_comment.trimmed())}};
    // Sorted so that the order does not depend on the container: ticks at 2 and 0 are sent as [0,
    // 2].
    QList<int> done(m_checked.cbegin(), m_checked.cend());
    std::sort(done.begin(), done.end());
    json::array positions;
    for (const int p : done)
        positions.push_back(p);
    return {{"status", jsonText(value)},
            {"progress", qRound(m_progress)},
            {"report", jsonText(m_report.trimmed())},
            {"checklist_done", std::move(positions)}};
}

void InternalTaskDetailState::update(const QString &value)
{
    // runUpdate dereferences the context and its task without testing them, so this guard is what
    // makes the call valid.
    if (m_busy || !m_context || !m_context->task)
        return;
    m_busy = true;
    m_error.reset();
    emit changed();
    runUpdate(QPointer<InternalTaskDetailState>(this), value);
}

QCoro::Task<> InternalTaskDetailState::runUpdate(QPointer<InternalTaskDetailState> self, QString value)
{
    QPointer<InternalTaskContext> context = self->m_context;
    // Transport, session and id are taken before the wait, as the write must be able to finish
    // after the sheet and its context are gone.
    const std::shared_ptr<InternalTaskTransport> transport = context->transport();
    const AuthSessionPtr session = context->session();
    const QString id = context->task->id;
    json::object body = self->bodyFor(value);
    bool ok = false;
    try {
        co_await widgets::guardWrite(transport->updateTask(session, id, std::move(body)));
        ok = true;
    } catch (const ApiFailure &e) {
        // The catch runs ahead of the check below, so it needs its own test that the state still
        // exists.
        if (self)
            self->m_error = e.message();
    }
    if (!self)
        co_return;
    self->m_busy = false;
    // Busy is cleared and announced before saved, so a handler that closes the sheet sees a
    // settled state. After a failure the edits remain and can be sent again.
    emit self->changed();
    if (ok)
        emit self->saved();
}

// --- the composer ---

InternalTaskComposerState::InternalTaskComposerState(QObject *parent) : QObject(parent), m_localId(newLocalId()) {}

void InternalTaskComposerState::setContext(InternalTaskContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    // The clock is taken from the context's container and feeds now(), and through it the date
    // limits and the picker's starting time.
    m_clock = clockOf(context);
    // Only the starting text comes from the message; the user may rewrite it, and body() still
    // sends the message id.
    if (context && context->related)
        m_description = context->related->text;
    emit changed();
}

QDateTime InternalTaskComposerState::now() const
{
    return m_clock->now();
}

QString InternalTaskComposerState::assigneeName() const
{
    return m_assignee ? m_assignee->name : QStringLiteral("Chọn người phụ trách");
}

QString InternalTaskComposerState::deadlineLabel() const
{
    return m_deadline ? VietnamTime::format(*m_deadline, QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("Chọn hạn hoàn thành");
}

QDate InternalTaskComposerState::firstDate() const
{
    // The day is counted in Vietnam, not on the device: at 18:30 UTC it is already 01:30 of the
    // next day there, and the earlier date must no longer be offered.
    return VietnamTime::wallClock(now()).date();
}

QDate InternalTaskComposerState::lastDate() const
{
    // The limit is 1 January five years ahead, so it moves only when the year changes: any day in
    // 2025 gives 1 January 2030.
    return QDate(firstDate().year() + 5, 1, 1);
}

QDate InternalTaskComposerState::baseDate() const
{
    // The picker reopens at the deadline already set, or at the present moment when there is none;
    // baseHour and baseMinute follow the same rule.
    return VietnamTime::wallClock(m_deadline.value_or(now())).date();
}

QString InternalTaskComposerState::firstDay() const
{
    return widgets::CalendarDays::text(firstDate());
}

QString InternalTaskComposerState::lastDay() const
{
    return widgets::CalendarDays::text(lastDate());
}

QString InternalTaskComposerState::baseDay() const
{
    return widgets::CalendarDays::text(baseDate());
}

int InternalTaskComposerState::baseHour() const
{
    return VietnamTime::wallClock(m_deadline.value_or(now())).time().hour();
}

int InternalTaskComposerState::baseMinute() const
{
    return VietnamTime::wallClock(m_deadline.value_or(now())).time().minute();
}

void InternalTaskComposerState::setDeadline(const QDate &date, int hour, int minute)
{
    // Day text that yields no valid date leaves the earlier deadline as it was.
    if (!date.isValid() || m_busy)
        return;
    // The wall-clock time is carried in a UTC-marked QDateTime so that the device's own zone and
    // daylight saving cannot shift it. fromWallClock then makes it a real instant: 09:00 in
    // Vietnam is 02:00 UTC.
    m_deadline = VietnamTime::fromWallClock(QDateTime(date, QTime(hour, minute), Qt::UTC));
    emit changed();
}

void InternalTaskComposerState::pickDeadline(const QString &day, int hour, int minute)
{
    setDeadline(widgets::CalendarDays::date(day), hour, minute);
}

void InternalTaskComposerState::clearDeadline()
{
    // With no deadline, body() leaves "due_at" out entirely.
    m_deadline.reset();
    emit changed();
}

void InternalTaskComposerState::setAssignee(const InternalMember &member)
{
    m_assignee = member;
    emit changed();
}

void InternalTaskComposerState::chooseAssignee()
{
    if (m_busy || !m_context)
        return;
    runChoose(QPointer<InternalTaskComposerState>(this));
}

QCoro::Task<> InternalTaskComposerState::runChoose(QPointer<InternalTaskComposerState> self)
{
    QPointer<InternalTaskContext> context = self->m_context;
    const std::optional<InternalMember> member =
        co_await pickInternalMember(self.data(), context->container(), context->transport(), context->session());
    // Dismissing the picker keeps the assignee chosen before.
    if (self && member)
        self->setAssignee(*member);
}

json::object InternalTaskComposerState::body() const
{
    json::array checklist;
    // One checklist item per line, with blank lines dropped: "a", an empty line and " b " give
    // ["a", "b"].
    for (const QString &line : m_checklistText.split(u'\n')) {
        const QString item = line.trimmed();
        if (!item.isEmpty())
            checklist.push_back(jsonText(item));
    }
    json::object b{{"title", jsonText(m_title.trimmed())},
                   {"description", jsonText(m_description.trimmed())},
                   {"assignee_id", jsonText(m_assignee ? m_assignee->id : QString())},
                   {"priority", jsonText(m_priority)}};
    // Sent in UTC with milliseconds and a literal Z, whatever zone the stored value carries.
    if (m_deadline)
        b["due_at"] = jsonText(m_deadline->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    b["checklist"] = std::move(checklist);
    if (m_context && m_context->related)
        b["chat_message_id"] = jsonText(m_context->related->id);
    return b;
}

void InternalTaskComposerState::create()
{
    if (m_busy || !m_context)
        return;
    // Checked in order and before busy is set, so a missing title is reported first and the form
    // stays editable. Spaces alone count as missing.
    if (m_title.trimmed().isEmpty()) {
        m_titleError = QStringLiteral("Nhập tiêu đề.");
        emit changed();
        return;
    }
    m_titleError.reset();
    if (!m_assignee) {
        m_error = QStringLiteral("Chọn người phụ trách công việc.");
        emit changed();
        return;
    }
    json::object b = body();
    // Taken before "local_id" is added, so it covers the task's fields alone. body() inserts them
    // in a fixed order, so equal fields give equal text. The first attempt has nothing to compare
    // with and uses the id made in the constructor.
    const QString fingerprint = QString::fromStdString(json::serialize(b));
    // An unchanged task keeps its local id across retries; a changed one is a new creation.
    if (m_fingerprint && *m_fingerprint != fingerprint)
        m_localId = newLocalId();
    m_fingerprint = fingerprint;
    b["local_id"] = jsonText(m_localId);
    m_error.reset();
    m_busy = true;
    emit changed();
    runCreate(QPointer<InternalTaskComposerState>(this), std::move(b));
}

QCoro::Task<> InternalTaskComposerState::runCreate(QPointer<InternalTaskComposerState> self, json::object body)
{
    QPointer<InternalTaskContext> context = self->m_context;
    // Held here so that the request can outlive the sheet; once it has answered, only the state is
    // used.
    const std::shared_ptr<InternalTaskTransport> transport = context->transport();
    const AuthSessionPtr session = context->session();
    std::optional<InternalTask> created;
    try {
        InternalTask task = co_await widgets::guardWrite(transport->createTask(session, std::move(body)));
        created = std::move(task);
    } catch (const ApiFailure &e) {
        if (self)
            self->m_error = e.message();
    }
    if (!self)
        co_return;
    self->m_busy = false;
    emit self->changed();
    // Carries an InternalTask, the type openInternalTaskComposer looks for in the sheet's result.
    if (created)
        emit self->created(QVariant::fromValue(*created));
}

// --- the member picker ---

InternalMemberPickerState::InternalMemberPickerState(QObject *parent) : QObject(parent), m_model(new InternalTaskRowsModel(this)) {}

void InternalMemberPickerState::componentComplete()
{
    // Runs once QML has assigned the initial properties, so the context can supply the clock. The
    // empty search then fills the list before anything is typed.
    if (!m_clock)
        m_clock = clockOf(m_context);
    search(QString());
}

void InternalMemberPickerState::searchChanged(const QString &text)
{
    // Typing restarts a 300 ms wait, so "a" quickly followed by "an" sends one search, for "an".
    m_timer.cancel();
    m_timer = m_clock->singleShot(std::chrono::milliseconds(300), [this, text] { search(text.trimmed()); });
}

void InternalMemberPickerState::search(const QString &text)
{
    if (!m_context)
        return;
    // The earlier members and rows are kept until an answer arrives.
    m_status = QStringLiteral("loading");
    emit changed();
    runSearch(QPointer<InternalMemberPickerState>(this), text, ++m_generation);
}

QCoro::Task<> InternalMemberPickerState::runSearch(QPointer<InternalMemberPickerState> self, QString text, qint64 generation)
{
    QPointer<InternalTaskContext> context = self->m_context;
    const std::shared_ptr<InternalTaskTransport> transport = context->transport();
    const AuthSessionPtr session = context->session();
    QList<InternalMember> members;
    std::optional<QString> failure;
    try {
        members = co_await transport->members(session, std::move(text));
    } catch (const ApiFailure &e) {
        // Held locally because it is not yet known whether this search is still the latest; a
        // stale failure must not replace newer results.
        failure = e.message();
    }
    // Only the latest search is shown.
    if (!self || self->m_generation != generation)
        co_return;
    if (failure) {
        self->m_error = *failure;
        self->m_status = QStringLiteral("failed");
        emit self->changed();
        co_return;
    }
    // Members and rows are stored together in the same order, which is what lets memberAt take a
    // row number from the view.
    self->m_members = members;
    QList<InternalTaskRowsModel::Row> rows;
    for (const InternalMember &m : members)
        rows.append({m.id, m.name, QString(), QString(), internalAvatarUrl(m.avatarUrl).value_or(QString())});
    self->m_model->setRows(std::move(rows));
    self->m_status = members.isEmpty() ? QStringLiteral("empty") : QStringLiteral("listed");
    emit self->changed();
}

QVariant InternalMemberPickerState::memberAt(int row) const
{
    // A row of -1 or one past the end gives an invalid value instead of reading outside the list.
    if (row < 0 || row >= m_members.size())
        return {};
    return QVariant::fromValue(m_members.at(row));
}

} // namespace vudar::internal
