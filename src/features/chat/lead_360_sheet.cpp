/*
 * Shows and edits the lead profile of one conversation in a sheet, with a smaller dialog for
 * scheduling follow-ups. A provider watcher drives the sheet: each new state goes to build, which
 * passes loaded JSON to show, and that refills the list models. Writes go through LeadRepository
 * and then invalidate lead360Provider, so the lists are filled from a new read and not from local
 * edits. The sheet can close with a suggestion's text as its result, which
 * ChatScreenState::showLead360 puts into the composer. setRoute has to run before the sheet or the
 * dialog can close itself.
 */
#include "features/chat/lead_360_sheet.h"
#include "shared/widgets/frame/route_lifetime.h"

#include "features/chat/chat_screen_state.h"

#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/display_clock.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/repository_providers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QQmlEngine>

namespace vudar::chat {

namespace json = boost::json;

namespace {

// Each row pairs the stored code with its label. The row number is the index shared by
// stageLabels, stageIndex and chooseStage, so one reordering carries through all three. "new" must
// stay first, because stageIndex falls back to 0 and chooseStage to "new". Codes are read as
// Latin-1 and must stay ASCII.
const char *const kStages[][2] = {{"new", "Lead mới"},           {"consulted", "Đã tư vấn"},   {"phone_captured", "Có SĐT"},
                                  {"appointment", "Hẹn nhận việc"}, {"arrived", "Đã đến"},       {"working", "Đang đi làm"},
                                  {"follow_up", "Cần chăm sóc lại"}, {"rejected", "Từ chối"},    {"unsuitable", "Không phù hợp"}};

// A missing key or a value of another type yields one shared empty object, so callers can chain
// lookups without null checks. Otherwise the reference points into `data` and lives only as long
// as it does.
const json::object &mapOf(const json::object &data, std::string_view key)
{
    static const json::object empty;
    const json::value *v = data.if_contains(key);
    return v && v->is_object() ? v->get_object() : empty;
}

// The pointers refer into `data`, so the result must not outlive it. Items that are not objects
// are skipped, so the size can be smaller than the JSON array's.
std::vector<const json::object *> listOf(const json::object &data, std::string_view key)
{
    std::vector<const json::object *> out;
    const json::value *v = data.if_contains(key);
    if (!v || !v->is_array())
        return out;
    for (const json::value &item : v->get_array()) {
        if (item.is_object())
            out.push_back(&item.get_object());
    }
    return out;
}

// A missing key and a JSON null both give an empty string, which is what lets orElse supply the
// fallback text.
QString textOf(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    return v && !v->is_null() ? jsonTextForm(*v) : QString();
}

QString orElse(const QString &text, const QString &fallback)
{
    return text.isEmpty() ? fallback : text;
}

} // namespace

QVariant Lead360ListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, rows past the end and child indexes, so at() below cannot go out of
    // range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Lead360Row &r = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return r.key;
    case TitleRole:
    case Qt::DisplayRole:
        return r.title;
    case SubtitleRole:
        return r.subtitle;
    case DetailRole:
        return r.detail;
    case FlagRole:
        return r.flag;
    default:
        return {};
    }
}

QHash<int, QByteArray> Lead360ListModel::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {DetailRole, "detail"}, {FlagRole, "flag"}};
}

void Lead360ListModel::setRows(QList<Lead360Row> rows)
{
    // A reset makes views rebuild and lose their place. Every reload calls this for all lists, so
    // unchanged rows are left alone.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

Lead360SheetState::Lead360SheetState(rt::ProviderContainer *container, Conversation conversation, QObject *parent)
    : QObject(parent), m_container(container), m_conversation(std::move(conversation)),
      m_name(m_conversation->customerName), m_jobNeed(new widgets::FormField(this)),
      m_company(new widgets::FormField(this)), m_location(new widgets::FormField(this)),
      m_shift(new widgets::FormField(this)), m_salary(new widgets::FormField(this)), m_facts(new Lead360ListModel(this)),
      m_suggestions(new Lead360ListModel(this)), m_jobs(new Lead360ListModel(this)),
      m_followups(new Lead360ListModel(this)), m_reviews(new Lead360ListModel(this)), m_sources(new Lead360ListModel(this))
{
    // Watching starts last, because build reaches the form fields and list models created above.
    m_watcher = std::make_unique<rt::ProviderWatcher>(*m_container, [this](rt::ProviderWatcher &w) { build(w); });
    m_watcher->start();
}

Lead360SheetState::~Lead360SheetState()
{
    // The callback captures `this`, so the watcher goes first, before the members it would use are
    // destroyed.
    m_watcher.reset();
}

void Lead360SheetState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
    // The QML engine owns this object and may keep it until garbage collection. Dropping the
    // watcher when the route goes stops further rebuilds for a sheet nobody sees.
    widgets::onRouteGone(this, m_navigator, route, [this] { m_watcher.reset(); });
}

QStringList Lead360SheetState::stageLabels() const
{
    QStringList out;
    for (const auto &s : kStages)
        out << QString::fromUtf8(s[1]);
    return out;
}

// A stage code missing from the table shows as the first row, but m_stage keeps the code that was
// loaded.
int Lead360SheetState::stageIndex() const
{
    for (int i = 0; i < int(std::size(kStages)); ++i) {
        if (m_stage == QLatin1String(kStages[i][0]))
            return i;
    }
    return 0;
}

void Lead360SheetState::chooseStage(int index)
{
    if (!m_canEdit || m_saving)
        return;
    // Changes only the local choice; nothing is sent before save(). An index outside the table,
    // such as -1, selects "new".
    m_stage = index >= 0 && index < int(std::size(kStages)) ? QString::fromLatin1(kStages[index][0]) : QStringLiteral("new");
    emit changed();
}

QString Lead360SheetState::followupLabel(const QString &status)
{
    static const QHash<QString, QString> labels{{u"pending"_qs, u"Chờ xử lý"_qs},   {u"viewed"_qs, u"Đã xem"_qs},
                                                {u"contacted"_qs, u"Đã liên hệ"_qs}, {u"completed"_qs, u"Hoàn thành"_qs},
                                                {u"overdue"_qs, u"Quá hạn"_qs},     {u"cancelled"_qs, u"Đã hủy"_qs}};
    // An unknown status is shown as its raw code instead of a blank.
    return labels.value(status, status);
}

void Lead360SheetState::build(rt::ProviderWatcher &w)
{
    const rt::AsyncValue<json::object> state = w.watch(lead360Provider(m_conversation->id));
    // The value is tested before the error, so a state holding both still shows its data.
    if (const json::object *data = state.valueOrNull()) {
        m_status = QStringLiteral("data");
        show(*data);
    } else if (state.hasError()) {
        m_status = QStringLiteral("error");
        m_error = widgets::PanelError::from(state.error()).toVariant();
    } else {
        m_status = QStringLiteral("loading");
    }
    emit changed();
}

void Lead360SheetState::show(const json::object &data)
{
    const json::object &contact = mapOf(data, "contact");
    const json::object &facts = mapOf(data, "facts");
    const json::object &profile = mapOf(data, "profile");
    // Read on every load, so the right to edit can change while the sheet is open.
    m_canEdit = apiBool(mapOf(data, "permissions").if_contains("edit"));
    // The form is filled from the first load only. Later loads, such as the one after a follow-up
    // changes, would otherwise overwrite what the user has typed but not saved.
    if (!m_initialised) {
        m_initialised = true;
        m_stage = orElse(textOf(profile, "lead_stage"), QStringLiteral("new"));
        m_version = apiInt(profile.if_contains("version"), 0);
        m_jobNeed->setText(textOf(profile, "job_need"));
        m_location->setText(textOf(profile, "preferred_location"));
        m_shift->setText(textOf(profile, "preferred_shift"));
        m_salary->setText(textOf(profile, "expected_salary"));
        m_company->setText(textOf(profile, "interested_company"));
    }
    // Unlike the form, the header is refreshed by each load. With neither phone nor owner it reads
    // "Chưa có SĐT • Chưa phân công".
    m_name = orElse(textOf(contact, "name"), m_conversation->customerName);
    m_contactLine = orElse(textOf(contact, "phone"), QStringLiteral("Chưa có SĐT")) + QStringLiteral(" • ")
                    + orElse(textOf(contact, "owner_name"), QStringLiteral("Chưa phân công"));
    const std::size_t duplicates = listOf(data, "possible_duplicates").size();
    m_duplicates = duplicates ? QString::number(duplicates) + QStringLiteral(" hồ sơ có cùng SĐT") : QString();

    m_facts->setRows({{{}, QStringLiteral("SĐT: ") + orElse(textOf(facts, "phone_normalized"), QStringLiteral("Chưa nhận diện"))},
                      {{}, QStringLiteral("Tuổi: ") + orElse(textOf(facts, "age_value"), QStringLiteral("Chưa có"))},
                      {{}, QStringLiteral("Khu vực: ") + orElse(textOf(facts, "preferred_location"), QStringLiteral("Chưa có"))},
                      {{}, QStringLiteral("Ca làm: ") + orElse(textOf(facts, "preferred_shift"), QStringLiteral("Chưa có"))}});
    // The size test is needed because resize would pad a shorter list with null pointers, which
    // the loops below dereference. Twelve entries become eight; three stay three.
    const auto firstEight = [](std::vector<const json::object *> list) {
        if (list.size() > 8)
            list.resize(8);
        return list;
    };
    QList<Lead360Row> rows;
    // The suggestion's full body goes into `detail`, the field useSuggestion returns as the
    // sheet's result.
    for (const json::object *s : firstEight(listOf(data, "suggestions")))
        rows.append({{}, orElse(textOf(*s, "title"), QStringLiteral("Gợi ý")), textOf(*s, "reason"), textOf(*s, "body")});
    m_suggestions->setRows(std::move(rows));
    rows = {};
    for (const json::object *j : firstEight(listOf(data, "job_matches")))
        rows.append({{}, orElse(textOf(*j, "title"), QStringLiteral("Công việc")),
                     textOf(*j, "company") + QStringLiteral(" • ") + textOf(*j, "location"), textOf(*j, "salary")});
    m_jobs->setRows(std::move(rows));
    rows = {};
    for (const json::object *f : firstEight(listOf(data, "followups"))) {
        const QString status = textOf(*f, "status");
        // These are the only rows with a key, the id that identifies the follow-up in an update.
        // `detail` keeps the raw status while the subtitle carries its label. The flag is true
        // while the follow-up is neither completed nor cancelled, so "overdue" sets it. A missing
        // due time is passed on as JSON null.
        rows.append({textOf(*f, "id"), orElse(textOf(*f, "title"), QStringLiteral("Chăm sóc Lead")),
                     VietnamTime::formatApi(f->contains("due_at") ? f->at("due_at") : json::value(nullptr))
                         + QStringLiteral(" • ") + followupLabel(status),
                     status, status != u"completed" && status != u"cancelled"});
    }
    m_followups->setRows(std::move(rows));
    rows = {};
    // In this list the flag marks critical severity, not an open item as in the follow-ups.
    for (const json::object *r : firstEight(listOf(data, "quality_reviews")))
        rows.append({{}, orElse(textOf(*r, "summary"), QStringLiteral("Cần kiểm tra")), textOf(*r, "evidence_text"), {},
                     textOf(*r, "severity") == u"critical"});
    m_reviews->setRows(std::move(rows));
    rows = {};
    // Sources are not cut to eight, and entries with a blank channel name are left out.
    for (const json::object *s : listOf(data, "sources")) {
        const QString name = textOf(*s, "channel_name");
        if (!name.trimmed().isEmpty())
            rows.append({{}, name});
    }
    m_sources->setRows(std::move(rows));
}

void Lead360SheetState::snack(const QString &text) const
{
    if (rt::SnackBars *bars = rt::SnackBars::of(m_navigator.data()))
        bars->showText(text);
}

void Lead360SheetState::refresh()
{
    // Only marks the data stale; the new state comes back through build, and the form keeps what
    // was typed.
    m_container->invalidate(lead360Provider(m_conversation->id));
}

void Lead360SheetState::close()
{
    if (m_navigator && m_route)
        m_navigator->remove(*m_route);
}

void Lead360SheetState::useSuggestion(int row)
{
    // The row number comes from outside the model, so it is checked against the current list,
    // which a reload may have shortened.
    if (row < 0 || row >= m_suggestions->rowCount() || !m_navigator || !m_route)
        return;
    m_navigator->remove(*m_route, m_suggestions->rows().at(row).detail);
}

void Lead360SheetState::save()
{
    if (m_saving || !m_canEdit)
        return;
    saveNow();
}

QCoro::Task<> Lead360SheetState::saveNow()
{
    QPointer<Lead360SheetState> self(this);
    bool confirmed = false;
    // These two stages record something that happened in reality, so the user must vouch for it
    // first. `confirmed` is sent as true only after that answer, and as false for the other
    // stages.
    if (m_stage == u"arrived" || m_stage == u"working") {
        // Without a navigator the question cannot be asked, so nothing is saved.
        if (!m_navigator)
            co_return;
        const QString text = m_stage == u"working" ? QStringLiteral("Chỉ ghi nhận “Đang đi làm” khi đã xác minh thực tế.")
                                                   : QStringLiteral("Chỉ ghi nhận “Đã đến” khi đã xác minh thực tế.");
        rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                           {{QStringLiteral("title"), QStringLiteral("Xác nhận dữ liệu thực tế")},
                                            {QStringLiteral("text"), text},
                                            {QStringLiteral("acceptText"), QStringLiteral("Đã xác minh")},
                                            {QStringLiteral("rejectText"), QStringLiteral("Hủy")}});
        const QVariant answer = co_await m_navigator->showDialog(std::move(dialog));
        // m_saving is set only after the dialog, so two saves can both be waiting here. The second
        // to be accepted finds it set and stops.
        if (!self || answer != QVariant(true) || m_saving)
            co_return;
        confirmed = true;
    }
    m_saving = true;
    emit changed();
    json::object body;
    // Every save from this sheet carries the version it first loaded; the server decides.
    body["version"] = m_version;
    body["lead_stage"] = m_stage.toStdString();
    // Fields are sent trimmed, and a cleared one goes out as an empty string instead of being left
    // out of the body.
    body["job_need"] = m_jobNeed->text().trimmed().toStdString();
    body["preferred_location"] = m_location->text().trimmed().toStdString();
    body["preferred_shift"] = m_shift->text().trimmed().toStdString();
    body["expected_salary"] = m_salary->text().trimmed().toStdString();
    body["interested_company"] = m_company->text().trimmed().toStdString();
    body["confirmed"] = confirmed;
    body["reason"] = "Cập nhật từ DEZUR UVODE Android";
    // Repository and id are copied into the coroutine, so the request does not depend on the sheet
    // staying alive.
    const LeadRepository repository = m_container->read(leadRepositoryProvider);
    const QString id = m_conversation->id;
    try {
        co_await repository.saveLead360(id, std::move(body));
        // The container is reached through this object, so it may be used only while `self` is
        // set. The analytics are invalidated as well, because they are read through a provider of
        // their own.
        if (self) {
            m_container->invalidate(lead360Provider(id));
            m_container->invalidate(leadAnalyticsProvider);
            snack(QStringLiteral("Đã đồng bộ hồ sơ Lead 360°."));
        }
    } catch (...) {
        if (self)
            snack(rt::errorMessage(std::current_exception()));
    }
    if (!self)
        co_return;
    // Reached after success and failure alike, so the form is usable again and a failed save can
    // be repeated with the same text.
    m_saving = false;
    emit changed();
}

void Lead360SheetState::setFollowupStatus(const QString &id, const QString &status)
{
    if (!m_canEdit)
        return;
    statusNow(id, status);
}

// The arguments are taken by value because the caller's strings may be gone before the request
// ends. The conversation id is copied for the same reason.
QCoro::Task<> Lead360SheetState::statusNow(QString id, QString status)
{
    QPointer<Lead360SheetState> self(this);
    const LeadRepository repository = m_container->read(leadRepositoryProvider);
    const QString conversationId = m_conversation->id;
    try {
        co_await widgets::guardWrite(repository.updateFollowup(conversationId, id, status));
    } catch (...) {
        // The schedule is read again either way, so what is shown is the server's.
        if (self)
            snack(rt::errorMessage(std::current_exception()));
    }
    if (self)
        m_container->invalidate(lead360Provider(conversationId));
}

void Lead360SheetState::addFollowup()
{
    if (!m_canEdit || !m_navigator)
        return;
    addFollowupNow();
}

QCoro::Task<> Lead360SheetState::addFollowupNow()
{
    QPointer<Lead360SheetState> self(this);
    const QDateTime now = m_container->read(displayClockSourceProvider)->now().toUTC();
    // Created without a parent and handed to the QML engine below, which may delete it once
    // nothing refers to it; hence the QPointer.
    QPointer<FollowupDialogState> dialog = new FollowupDialogState(m_container, m_conversation->id, now);
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/FollowupDialog.qml")),
                                      {{QStringLiteral("dialog"), QVariant::fromValue(dialog.data())}});
    // The id has to be read before the route is moved into showDialog. Without it the dialog could
    // not close itself.
    dialog->setRoute(route.id, m_navigator);
    co_await m_navigator->showDialog(std::move(route));
}

FollowupDialogState::FollowupDialogState(rt::ProviderContainer *container, QString conversationId, QDateTime nowUtc,
                                         QObject *parent)
    : QObject(parent), m_container(container), m_conversationId(std::move(conversationId)),
      m_title(new widgets::FormField(this))
{
    // m_due holds Vietnam wall-clock time in a QDateTime marked as UTC, so no local zone shifts
    // it. At 03:00 UTC the wall clock reads 10:00, and the default due time is 10:00 the next day.
    // createNow turns it back into a real instant with fromWallClock.
    const QDateTime wall = VietnamTime::wallClock(nowUtc);
    m_today = wall.date();
    m_due = wall.addSecs(24 * 3600);
    m_title->setText(QStringLiteral("Chăm sóc lại Lead"));
}

void FollowupDialogState::setRoute(rt::RouteId route, QPointer<rt::Navigator> navigator)
{
    m_route = route;
    m_navigator = std::move(navigator);
}

QString FollowupDialogState::dueText() const
{
    // Formatted without conversion, because m_due is already wall-clock time.
    return m_due.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

void FollowupDialogState::setDue(const QDate &day, const QTime &time)
{
    // An invalid day or time leaves the previous due time in place.
    if (!day.isValid() || !time.isValid())
        return;
    // Seconds are dropped, so 14:30:45 becomes 14:30. The UTC mark follows the constructor's
    // convention and must stay for fromWallClock to get the same kind of value.
    m_due = QDateTime(day, QTime(time.hour(), time.minute()), Qt::UTC);
    emit changed();
}

void FollowupDialogState::pickDue(const QString &day, int hour, int minute)
{
    const QDate picked = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // Both limits are inclusive. An unreadable day is refused here; an impossible hour such as 24
    // makes an invalid QTime, which setDue refuses.
    if (m_saving || !picked.isValid() || picked < firstDay() || picked > lastDay())
        return;
    setDue(picked, QTime(hour, minute));
}

void FollowupDialogState::cancel()
{
    // Ignored while a request is running, so the dialog cannot be dismissed before its outcome is
    // known. The result is false here and true after a follow-up was created.
    if (!m_saving && m_navigator && m_route)
        m_navigator->remove(*m_route, false);
}

void FollowupDialogState::create()
{
    if (m_saving)
        return;
    // A blank title counts as cancelling: the dialog closes without an error and nothing is
    // created.
    if (m_title->text().trimmed().isEmpty()) {
        cancel();
        return;
    }
    createNow();
}

QCoro::Task<> FollowupDialogState::createNow()
{
    QPointer<FollowupDialogState> self(this);
    // Set before the first wait, so create(), pickDue() and cancel() are all held off until the
    // request ends.
    m_saving = true;
    m_error.clear();
    emit changed();
    const LeadRepository repository = m_container->read(leadRepositoryProvider);
    const QString id = m_conversationId;
    try {
        co_await widgets::guardWrite(repository.createFollowup(id, VietnamTime::fromWallClock(m_due), m_title->text().trimmed()));
        if (!self)
            co_return;
        m_container->invalidate(lead360Provider(id));
        // Saving stays set while the dialog closes, so a quick second press creates nothing.
        if (m_navigator && m_route) {
            m_navigator->remove(*m_route, true);
            co_return;
        }
        // Reached only when there is no route to close; the dialog then has to become usable
        // again.
        m_saving = false;
        emit changed();
        co_return;
    } catch (...) {
        // The dialog stays open with the error, and the title and due time are kept for another
        // try.
        if (self)
            m_error = rt::errorMessage(std::current_exception());
    }
    if (!self)
        co_return;
    m_saving = false;
    emit changed();
}

QCoro::Task<std::optional<QString>> showLead360Sheet(QPointer<rt::Navigator> navigator, rt::ProviderContainer *container,
                                                     Conversation conversation)
{
    if (!navigator || !container)
        co_return std::nullopt;
    // Has no parent; the QML engine takes ownership on the next line. The wait below can outlast
    // the object, and nothing after it uses `state`.
    QPointer<Lead360SheetState> state = new Lead360SheetState(container, std::move(conversation));
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Chat/Lead360Sheet.qml")),
                                      {{QStringLiteral("sheet"), QVariant::fromValue(state.data())}});
    state->setRoute(route.id, navigator);
    rt::SheetOptions options;
    options.heightFraction = 0.94;
    const QVariant result = co_await navigator->showModalBottomSheet(std::move(route), options);
    // Only a string counts as a chosen suggestion. A result of another type, or none, means the
    // sheet was simply closed.
    if (result.typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<> ChatScreenState::showLead360(QPointer<ChatScreenState> self)
{
    rt::Navigator *navigator = rt::Navigator::of(self.data());
    if (!navigator || !self->container())
        co_return;
    const std::optional<QString> text =
        co_await showLead360Sheet(navigator, &self->container()->container(), self->conversation());
    if (!text || !self || self->m_closed)
        co_return;
    // The suggestion replaces the whole composer text. Marking it as edited keeps a draft read
    // that finishes late in restoreChat from overwriting it.
    self->m_draftEdited = true;
    self->setComposer(*text);
    emit self->stateChanged();
    // setComposer is followed by an explicit write, as in restoreFailedDraft, so the suggestion is
    // also stored as the draft.
    co_await persistDraft(self, *text);
}

} // namespace vudar::chat
