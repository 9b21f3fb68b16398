/*
 * Runs the form that asks for a change to a worker's record: new identity card, move to another
 * company, or another recruiter. load() fetches the options, which decide the kinds and choices on
 * offer; the choose and pick methods fill the members, and send() checks them, builds the fields
 * and submits. ownsScope() gates this: once the session's scope or the access revision changes, or
 * the page goes, m_token is cancelled or the test fails, and answers still on their way are
 * dropped. m_busy lets one photo pick or submission run at a time and blocks edits meanwhile.
 */
#include "features/management/workers/worker_change_request_state.h"

#include "core/management/management_branch_selection.h"
#include "core/models/json_readers.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_clock.h"
#include "features/management/workers/worker_pages.h"
#include "features/management/workers/worker_values.h"
#include "runtime/navigator.h"
#include "shared/widgets/controls/file_dialog.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>

namespace vudar {

namespace json = boost::json;

namespace {

struct Kind {
    const char *key;
    const char *label;
};

// The key is looked up in the options' "allowed" object and also sent as request_type, so it must
// match the server's spelling. The table's order is the order in which kinds are offered.
constexpr Kind kindTable[] = {
    {"identity_update", "Đổi CCCD"},
    {"transfer", "Chuyển công ty"},
    {"source_change", "Đổi người tuyển"},
};

const QString required = QStringLiteral("Bắt buộc");

QString dayText(const std::optional<QDate> &day)
{
    return day ? day->toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("Chọn ngày");
}

QStringList photoExtensions()
{
    return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic")};
}

QString newToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

std::optional<QString> requiredText(const QString &text, int limit)
{
    // Blank text counts as missing. The limit, however, applies to the text as typed, outer spaces
    // included: with a limit of 5, "abc" followed by three spaces is refused.
    if (text.trimmed().isEmpty())
        return required;
    if (text.size() > limit)
        return QStringLiteral("Tối đa ") + QString::number(limit) + QStringLiteral(" ký tự.");
    return std::nullopt;
}

} // namespace

ManagementWorkerChangeRequestState::ManagementWorkerChangeRequestState(QObject *parent)
    : WorkerScreenState(parent),
      m_reason(new widgets::FormField(this)),
      m_cccd(new widgets::FormField(this)),
      m_issuePlace(new widgets::FormField(this)),
      m_submitToken(newToken())
{
    m_reason->setValidator([](const QString &text) { return requiredText(text, maxReason); });
    // Outer spaces are ignored here and trimmed again in fieldsToSend(), so what passes the check
    // is what is sent. The pattern is anchored: 13 digits do not pass for holding 12.
    m_cccd->setValidator([](const QString &text) -> std::optional<QString> {
        static const QRegularExpression twelve(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{12}")));
        if (!twelve.match(text.trimmed()).hasMatch())
            return QStringLiteral("Nhập đủ 12 chữ số.");
        return std::nullopt;
    });
    // An empty place is accepted, and fieldsToSend() then leaves it out.
    m_issuePlace->setValidator([](const QString &text) -> std::optional<QString> {
        if (text.size() > maxIssuePlace)
            return QStringLiteral("Tối đa ") + QString::number(maxIssuePlace) + QStringLiteral(" ký tự.");
        return std::nullopt;
    });
}

ManagementWorkerChangeRequestState::~ManagementWorkerChangeRequestState()
{
    m_shown = false;
    // A running request is abandoned with the page.
    m_token.cancel();
}

void ManagementWorkerChangeRequestState::setWorkerId(qint64 id)
{
    // The worker is fixed once the page is watching; the options and the submission both rely on
    // the same id.
    if (watching())
        return;
    m_workerId = id;
    emit changed();
}

void ManagementWorkerChangeRequestState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    // The access revision and session at the start. rebuild() and ownsScope() compare later values
    // of the revision with m_scope.
    m_scope = c.read(managementAccessRevisionProvider);
    m_lastSession = c.read(currentSessionProvider);
}

void ManagementWorkerChangeRequestState::started()
{
    // Starting again with options, an error or a running load at hand does not fetch anew.
    if (!m_options && !m_loading && !m_error)
        load();
}

void ManagementWorkerChangeRequestState::containerGone()
{
    m_shown = false;
    m_token.cancel();
}

bool ManagementWorkerChangeRequestState::ownsScope() const
{
    // The one test for whether the page may still act, repeated after the waits below. Cancelling
    // is final, as nothing here replaces m_token, so a scope that changes and then changes back
    // does not revive the page.
    return m_shown && !m_token.isCancelled() && providers() && accessRevisionNow(providers()) == m_scope
        && sameWorkerScope(m_session, providers()->read(currentSessionProvider));
}

void ManagementWorkerChangeRequestState::endScope()
{
    // For good: whatever runs now is dropped when it ends.
    m_token.cancel();
    // Cleared here because choosePhoto() and send() skip their own reset once the scope is lost.
    m_busy = false;
}

void ManagementWorkerChangeRequestState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr session = w.watch(currentSessionProvider);
    // A new session object alone does not end the page. Only when sameWorkerScope() finds it
    // differs in scope from m_session is the work dropped.
    if (session != m_lastSession) {
        m_lastSession = session;
        if (!sameWorkerScope(m_session, session))
            endScope();
    }
    if (w.watch(managementAccessRevisionProvider) != m_scope)
        endScope();
    // Announced on each rebuild, since body() depends on ownsScope() and may now give
    // ScopeChanged.
    emit changed();
}

void ManagementWorkerChangeRequestState::load()
{
    if (!container() || !m_session || !ownsScope())
        return;
    m_loading = true;
    m_error = nullptr;
    m_options.reset();
    emit changed();
    // The serial marks this load as the newest. If load 1 answers after load 2 has begun, its 1 no
    // longer equals m_serial and the answer is ignored.
    loadOptions(++m_serial);
}

QCoro::Task<> ManagementWorkerChangeRequestState::loadOptions(quint64 serial)
{
    QPointer<ManagementWorkerChangeRequestState> self(this);
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<json::object> options;
    std::exception_ptr error;
    try {
        options = co_await api->workerChangeOptions(m_session, m_workerId, m_token);
    } catch (...) {
        error = std::current_exception();
    }
    // Success and failure both pass this one check, so an error from an old load or a lost scope
    // does not reach the screen either.
    if (!self || self->m_serial != serial || !self->ownsScope())
        co_return;
    self->m_loading = false;
    self->m_error = error;
    self->m_options = std::move(options);
    emit self->changed();
}

void ManagementWorkerChangeRequestState::retry()
{
    if (!m_loading)
        load();
}

ManagementWorkerChangeRequestState::Body ManagementWorkerChangeRequestState::body() const
{
    // Tested first, because a load dropped with its scope leaves m_loading set and would otherwise
    // show as loading for good.
    if (!ownsScope())
        return Body::ScopeChanged;
    // Neither options nor an error means that no load has finished yet, which also covers the time
    // before the first one.
    if (m_loading || (!m_options && !m_error))
        return Body::Loading;
    if (m_error)
        return Body::Failed;
    return kindKeys().isEmpty() ? Body::Unavailable : Body::Form;
}

QVariant ManagementWorkerChangeRequestState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QString ManagementWorkerChangeRequestState::unavailableText() const
{
    const json::value *pending = m_options ? m_options->if_contains("has_pending_request") : nullptr;
    // Only a JSON true counts as pending; a missing or differently typed value leads to the
    // general text.
    if (pending && pending->is_bool() && pending->get_bool())
        return QStringLiteral("Hồ sơ đang có yêu cầu chờ xử lý.");
    return QStringLiteral("Hồ sơ chưa đủ điều kiện gửi yêu cầu. Kiểm tra giấy tờ gốc và kỳ làm việc trên ERP.");
}

QStringList ManagementWorkerChangeRequestState::kindKeys() const
{
    QStringList keys;
    if (!m_options)
        return keys;
    // A kind is offered only for a JSON true. A missing key, null, 1 or "true" leaves it out.
    const json::object &allowed = workerRecord(m_options->if_contains("allowed"));
    for (const Kind &kind : kindTable) {
        const json::value *value = allowed.if_contains(kind.key);
        if (value && value->is_bool() && value->get_bool())
            keys << QString::fromLatin1(kind.key);
    }
    return keys;
}

QStringList ManagementWorkerChangeRequestState::kinds() const
{
    QStringList labels;
    // Follows kindKeys(), so a label's index is the one chooseKind() expects. If only transfer and
    // source_change are allowed, index 0 is transfer, not the table's first row.
    for (const QString &key : kindKeys()) {
        for (const Kind &kind : kindTable) {
            if (key == QLatin1StringView(kind.key))
                labels << QString::fromUtf8(kind.label);
        }
    }
    return labels;
}

QList<ManagementWorkerChangeRequestState::Choice> ManagementWorkerChangeRequestState::choices(std::string_view key) const
{
    QList<Choice> list;
    if (!m_options)
        return list;
    // Built from m_options at each call, in the order of the rows. Indexes from the lists are
    // therefore valid as long as the options stay the same.
    for (const json::object *item : workerRows(m_options->if_contains(key))) {
        Choice choice{apiInt(item->if_contains("id")), workerText(*item, "name"), {}};
        // A row without a company_ids array gets an empty list. For a manager that means being
        // offered for no company.
        const json::value *companies = item->if_contains("company_ids");
        if (companies && companies->is_array()) {
            for (const json::value &id : companies->get_array())
                choice.companyIds.push_back(apiInt(id));
        }
        list.push_back(std::move(choice));
    }
    return list;
}

QList<ManagementWorkerChangeRequestState::Choice> ManagementWorkerChangeRequestState::offeredManagers() const
{
    QList<Choice> offered;
    if (!m_company)
        return offered;
    // With company 7 chosen, a manager listed for 3 and 7 is offered and one listed for 3 alone is
    // not. Before a company is chosen the list is empty.
    for (const Choice &manager : choices("managers")) {
        if (manager.companyIds.contains(*m_company))
            offered.push_back(manager);
    }
    return offered;
}

namespace {

QStringList namesOf(const auto &list)
{
    QStringList names;
    for (const auto &choice : list)
        names << choice.name;
    return names;
}

int indexOf(const auto &list, const std::optional<qint64> &id)
{
    // -1 stands for no selection, and also for an id the list does not hold. With duplicate ids
    // the first one is found.
    if (!id)
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == *id)
            return i;
    }
    return -1;
}

} // namespace

// Each names list and its index come from the same source list. Managers use the filtered one, so
// their index counts only those of the chosen company.
QStringList ManagementWorkerChangeRequestState::companies() const { return namesOf(choices("companies")); }
int ManagementWorkerChangeRequestState::companyIndex() const { return indexOf(choices("companies"), m_company); }
QStringList ManagementWorkerChangeRequestState::managers() const { return namesOf(offeredManagers()); }
int ManagementWorkerChangeRequestState::managerIndex() const { return indexOf(offeredManagers(), m_manager); }
QStringList ManagementWorkerChangeRequestState::recruiters() const { return namesOf(choices("recruiters")); }
int ManagementWorkerChangeRequestState::recruiterIndex() const { return indexOf(choices("recruiters"), m_recruiter); }

void ManagementWorkerChangeRequestState::chooseKind(int index)
{
    const QStringList keys = kindKeys();
    // The index refers to the allowed kinds, not to kindTable. Choosing the present kind again
    // also clears its fields.
    if (m_busy || !ownsScope() || index < 0 || index >= keys.size())
        return;
    // Everything of the former kind goes; the reason stays.
    m_kind = keys.at(index);
    m_company.reset();
    m_manager.reset();
    m_recruiter.reset();
    m_start.reset();
    m_end.reset();
    m_issue.reset();
    m_front.reset();
    m_back.reset();
    m_cccd->clear();
    m_issuePlace->clear();
    m_kindError.clear();
    m_companyError.clear();
    m_managerError.clear();
    m_recruiterError.clear();
    m_message.clear();
    emit changed();
}

void ManagementWorkerChangeRequestState::chooseCompany(int index)
{
    const QList<Choice> list = choices("companies");
    if (m_busy || !ownsScope() || index < 0 || index >= list.size())
        return;
    m_company = list.at(index).id;
    // Managers depend on the company, so the former one may not belong to the new list.
    m_manager.reset();
    m_companyError.clear();
    emit changed();
}

void ManagementWorkerChangeRequestState::chooseManager(int index)
{
    // The same filtered list that managers() shows. Looking the index up in the full list could
    // pick someone else.
    const QList<Choice> list = offeredManagers();
    if (m_busy || !ownsScope() || index < 0 || index >= list.size())
        return;
    m_manager = list.at(index).id;
    m_managerError.clear();
    emit changed();
}

void ManagementWorkerChangeRequestState::chooseRecruiter(int index)
{
    const QList<Choice> list = choices("recruiters");
    if (m_busy || !ownsScope() || index < 0 || index >= list.size())
        return;
    m_recruiter = list.at(index).id;
    m_recruiterError.clear();
    emit changed();
}

QDate ManagementWorkerChangeRequestState::today() const
{
    // The day is that of Vietnam, not of the device: 18:30 UTC on 1 March is already 2 March
    // there. Without a container the system clock is used.
    const QDateTime now = providers() ? providers()->read(managementClockProvider)->now() : QDateTime::currentDateTimeUtc();
    return VietnamTime::calendarDay(now).date();
}

std::optional<QDate> *ManagementWorkerChangeRequestState::dateOf(const QString &which)
{
    if (which == u"start")
        return &m_start;
    if (which == u"end")
        return &m_end;
    if (which == u"issue")
        return &m_issue;
    // An unknown name gives null, which pickDate() takes as a reason to ignore the call.
    return nullptr;
}

QString ManagementWorkerChangeRequestState::dateTo(const QString &which) const
{
    // An issue date cannot lie ahead.
    return which == u"issue" ? today().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("2099-12-31");
}

QString ManagementWorkerChangeRequestState::dateStart(const QString &which) const
{
    const std::optional<QDate> &day = which == u"start" ? m_start : which == u"end" ? m_end : m_issue;
    // A date not yet chosen starts at today, held to the last day that dateTo() allows.
    return (day ? *day : std::min(today(), QDate::fromString(dateTo(which), QStringLiteral("yyyy-MM-dd")))).toString(QStringLiteral("yyyy-MM-dd"));
}

void ManagementWorkerChangeRequestState::pickDate(const QString &which, const QString &day)
{
    std::optional<QDate> *target = dateOf(which);
    const QDate picked = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The range is checked here whatever the calendar offered, and both ends count as allowed.
    // Text that is not a yyyy-MM-dd date gives an invalid QDate and leaves the former date in
    // place.
    if (!target || m_busy || !ownsScope() || !picked.isValid() || picked < QDate(1900, 1, 1)
        || picked > QDate::fromString(dateTo(which), QStringLiteral("yyyy-MM-dd")))
        return;
    *target = picked;
    emit changed();
}

QString ManagementWorkerChangeRequestState::startText() const { return dayText(m_start); }
QString ManagementWorkerChangeRequestState::endText() const { return dayText(m_end); }
QString ManagementWorkerChangeRequestState::issueText() const { return dayText(m_issue); }

QString ManagementWorkerChangeRequestState::frontText() const
{
    return m_front ? QStringLiteral("Đã chọn ảnh mặt trước") : QStringLiteral("Chọn ảnh mặt trước");
}

QString ManagementWorkerChangeRequestState::backText() const
{
    return m_back ? QStringLiteral("Đã chọn ảnh mặt sau") : QStringLiteral("Chọn ảnh mặt sau");
}

void ManagementWorkerChangeRequestState::pickPhoto(bool front)
{
    choosePhoto(front);
}

QCoro::Task<> ManagementWorkerChangeRequestState::choosePhoto(bool front)
{
    if (m_busy || !ownsScope() || m_kind != u"identity_update")
        co_return;
    QPointer<ManagementWorkerChangeRequestState> self(this);
    // While this is set chooseKind() and send() do nothing, so the kind cannot change under a
    // photo being read.
    m_busy = true;
    m_message.clear();
    emit changed();
    const widgets::SingleFilePicker picker = providers()->read(widgets::filePickerProvider);
    const auto tooLarge = [] { return ApiFailure(QStringLiteral("Mỗi ảnh CCCD tối đa 8 MB.")); };
    try {
        const widgets::PickedFilePtr file = co_await picker(this, photoExtensions());
        if (self && self->ownsScope() && file) {
            // A reported length lets a large file be refused before reading. It is optional, so
            // the loop below counts the bytes itself as well.
            const std::optional<qint64> length = co_await file->length();
            if (!self || !self->ownsScope()) {
                file->cancel();
                co_return;
            }
            if (length && *length > maxPhotoBytes)
                throw tooLarge();
            // Kept as picked, in memory only: no resizing or re-encoding.
            QByteArray bytes;
            for (;;) {
                const QByteArray piece = co_await file->read();
                // Checked after each piece: the page can go or lose its scope between two reads,
                // and the rest of the file is then not wanted.
                if (!self || !self->ownsScope()) {
                    file->cancel();
                    co_return;
                }
                if (piece.isEmpty())
                    break;
                // Counted before appending, so a photo of exactly maxPhotoBytes is accepted and
                // one byte more is refused.
                if (bytes.size() + piece.size() > maxPhotoBytes) {
                    file->cancel();
                    throw tooLarge();
                }
                bytes.append(piece);
            }
            // The member is replaced only after the whole file has been read. A failed or
            // cancelled pick keeps the photo chosen before.
            if (front)
                self->m_front = std::move(bytes);
            else
                self->m_back = std::move(bytes);
        }
    } catch (const ApiFailure &failure) {
        if (self && self->ownsScope())
            self->m_message = failure.message();
    } catch (...) {
        if (self && self->ownsScope())
            self->m_message = QStringLiteral("Không chọn được ảnh CCCD.");
    }
    // Also reached when the user closes the dialog without a file, which just frees the page
    // again. After a lost scope endScope() has cleared m_busy already.
    if (self && self->ownsScope()) {
        self->m_busy = false;
        emit self->changed();
    }
}

bool ManagementWorkerChangeRequestState::validate()
{
    bool valid = true;
    // Sets or clears the error in one step, so a message from an earlier attempt goes away once
    // the value is there.
    const auto need = [&valid](bool present, QString &error) {
        error = present ? QString() : required;
        valid = valid && present;
    };
    need(!m_kind.isEmpty(), m_kindError);
    if (m_kind == u"identity_update") {
        // The field's validate() stands on the left so that it runs even when something before it
        // failed. With `valid` first, && would skip it and the field would not show its own error.
        valid = m_cccd->validate() && valid;
        valid = m_issuePlace->validate() && valid;
    }
    if (m_kind == u"transfer") {
        need(m_company.has_value(), m_companyError);
        need(m_manager.has_value(), m_managerError);
    }
    if (m_kind == u"source_change")
        need(m_recruiter.has_value(), m_recruiterError);
    // The reason is asked for with all kinds. Dates and photos are not checked here but in send(),
    // which reports them in m_message.
    valid = m_reason->validate() && valid;
    return valid;
}

QMap<QString, QString> ManagementWorkerChangeRequestState::fieldsToSend() const
{
    // Dereferences without a test. The dates, company, manager and recruiter used below must be
    // set, which validate() and the checks in send() ensure before the call.
    const auto day = [](const std::optional<QDate> &d) { return d->toString(QStringLiteral("yyyy-MM-dd")); };
    // A QMap keeps its keys sorted, so the same content is walked in the same order each time. The
    // digest in send() depends on that.
    QMap<QString, QString> fields{{QStringLiteral("branch_id"), QString::number(apiInt(m_options->if_contains("branch_id")))},
                                  {QStringLiteral("request_type"), m_kind},
                                  {QStringLiteral("note"), m_reason->text().trimmed()}};
    if (m_kind == u"identity_update") {
        fields.insert(QStringLiteral("new_cccd"), m_cccd->text().trimmed());
        // Optional values are left out when unset rather than sent empty.
        if (m_issue)
            fields.insert(QStringLiteral("issue_date"), day(m_issue));
        if (const QString place = m_issuePlace->text().trimmed(); !place.isEmpty())
            fields.insert(QStringLiteral("issue_place"), place);
    } else if (m_kind == u"transfer") {
        fields.insert(QStringLiteral("requested_start_date"), day(m_start));
        fields.insert(QStringLiteral("target_company_id"), QString::number(*m_company));
        fields.insert(QStringLiteral("target_manager_user_id"), QString::number(*m_manager));
        fields.insert(QStringLiteral("requested_end_date"), day(m_end));
    } else {
        fields.insert(QStringLiteral("requested_start_date"), day(m_start));
        fields.insert(QStringLiteral("target_source_user_id"), QString::number(*m_recruiter));
    }
    return fields;
}

void ManagementWorkerChangeRequestState::submit()
{
    send();
}

QCoro::Task<> ManagementWorkerChangeRequestState::send()
{
    if (!ownsScope() || m_busy || !m_options || !container())
        co_return;
    const bool valid = validate();
    // Emitted before the result is looked at, so that field errors set or cleared by validate()
    // show in either case.
    emit changed();
    if (!valid)
        co_return;
    const bool identity = m_kind == u"identity_update";
    if (identity && (!m_front || !m_back)) {
        m_message = QStringLiteral("Chọn đủ hai mặt CCCD.");
        emit changed();
        co_return;
    }
    // A change of recruiter needs only the start date; a transfer needs the end date too. This
    // comes before the comparison below, which dereferences both.
    if (!identity && (!m_start || (m_kind == u"transfer" && !m_end))) {
        m_message = QStringLiteral("Chọn đủ ngày cho yêu cầu.");
        emit changed();
        co_return;
    }
    // Strictly before: an end on 31 May with a start on 1 June passes, the same day for both does
    // not.
    if (m_kind == u"transfer" && !(*m_end < *m_start)) {
        m_message = QStringLiteral("Ngày làm cuối phải trước ngày bắt đầu công ty mới.");
        emit changed();
        co_return;
    }
    if (identity) {
        for (const QByteArray &photo : {*m_front, *m_back}) {
            // An empty file gets through choosePhoto() as a chosen photo, so the content is
            // checked here and not just its presence.
            if (photo.isEmpty() || photo.size() > maxPhotoBytes) {
                m_message = QStringLiteral("Ảnh CCCD trống hoặc vượt quá 8 MB.");
                emit changed();
                co_return;
            }
        }
    }
    QMap<QString, QString> fields = fieldsToSend();
    // The token names exactly what is sent: kept for a resend of the same, renewed for any change.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        for (const QString &part : {it.key(), it.value()}) {
            const QByteArray bytes = part.toUtf8();
            // The length in front keeps neighbouring parts apart. "ab" and "c" feed 2:ab1:c while
            // "a" and "bc" feed 1:a2:bc; without it both would feed abc and share a digest.
            digest.addData(QByteArray::number(bytes.size()) + ':');
            digest.addData(bytes);
        }
    }
    if (identity) {
        // Each photo goes in as a hash of fixed length, so no length prefix is needed. The order
        // matters: swapping front and back counts as a change.
        digest.addData(QCryptographicHash::hash(*m_front, QCryptographicHash::Sha256));
        digest.addData(QCryptographicHash::hash(*m_back, QCryptographicHash::Sha256));
    }
    const QByteArray sent = digest.result();
    // The first submission uses the token made in the constructor. Sending A, A again, B and then
    // A uses tokens 1, 1, 2 and 3, since only the last digest is remembered.
    if (m_sentDigest && *m_sentDigest != sent)
        m_submitToken = newToken();
    m_sentDigest = sent;
    // Added after the digest is taken, as the token is no part of the content it stands for.
    fields.insert(QStringLiteral("submit_token"), m_submitToken);

    QPointer<ManagementWorkerChangeRequestState> self(this);
    m_busy = true;
    m_message.clear();
    emit changed();
    const ErpManagementApiPtr api = container()->container().read(managementApiProvider);
    std::optional<QByteArray> back;
    std::optional<QByteArray> front;
    // Copies are handed over and the members kept, so a failed submission can be repeated without
    // picking the photos again. For the other kinds both stay unset.
    if (identity) {
        back = m_back;
        front = m_front;
    }
    // The back goes before the front in this call. Both have the same type, so a swap would
    // compile without notice.
    QCoro::Task<> write = api->submitWorkerChange(m_session, m_workerId, fields, m_token, std::move(back), std::move(front));
    try {
        co_await widgets::guardWrite(std::move(write), ApiFailure(QStringLiteral("Không gửi được yêu cầu.")));
        // If the scope was lost meanwhile, the route is not closed from here and the page stays on
        // ScopeChanged.
        if (self && self->ownsScope()) {
            self->m_busy = false;
            emit self->changed();
            rt::Navigator *navigator = rt::Navigator::of(self.data());
            const std::optional<rt::RouteId> route = rt::Navigator::routeOf(self.data());
            if (navigator && route)
                navigator->remove(*route, true);
        }
        co_return;
    } catch (const ApiFailure &failure) {
        // The form keeps its values, digest and token after a failure, so pressing send again
        // unchanged repeats the same request under the same token.
        if (self && self->ownsScope())
            self->m_message = failure.message();
    }
    if (self && self->ownsScope()) {
        self->m_busy = false;
        emit self->changed();
    }
}

} // namespace vudar
