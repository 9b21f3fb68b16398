/*
 * Drives one screen that is a catalogue of templates, a form for one template, or a form that
 * issues a draft document for a worker. load() fetches a JSON object into m_data; the accessors
 * build rows and options from it, and fill() copies the template into the editable fields.
 * allowed() compares the present access revision with m_revision, so a change locks the screen
 * until revalidate() adopts the new revision and loads again. submitTask() validates, builds the
 * request, writes it and closes with a result id, which openTask() on the catalogue below
 * receives. The setup properties can be set only before watching starts.
 */
#include "features/management/library/document_templates_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_json.h"
#include "core/models/json_readers.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "features/management/library/library_pages.h"
#include "features/management/library/library_values.h"
#include "features/management/management_pages.h"
#include "features/management/workers/worker_pages.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

namespace vudar {

namespace json = boost::json;

namespace {

const QString kRequired = QStringLiteral("Vui lòng nhập nội dung.");

bool trueFlag(const json::object &map, std::string_view key)
{
    // Only a real JSON true counts; a missing member, a number or a text is false.
    const json::value *value = mjson::member(map, key);
    return value && value->is_bool() && value->get_bool();
}

// The viewer's library form over an issued archive: it downloads the file and checks it.
rt::Route archiveViewRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, const ManagementDownloadGrant &grant)
{
    const QVariantMap record{{QStringLiteral("id"), grant.id},         {QStringLiteral("mimeType"), grant.mimeType},
                             {QStringLiteral("name"), grant.name},     {QStringLiteral("sha256"), grant.sha256},
                             {QStringLiteral("size"), grant.size},     {QStringLiteral("versionId"), grant.versionId}};
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("libraryRecord"), record},
                            {QStringLiteral("templateArchive"), true}},
                           QStringLiteral("management/template-archive"));
}

} // namespace

DocumentTemplatesState::DocumentTemplatesState(QObject *parent)
    : ScreenState(parent), m_passwordField(new widgets::FormField(this))
{
    // passwordShown() is asked at each validation, so a password that becomes required later needs
    // no new validator. Trimming serves only the emptiness test; the text is sent as typed.
    m_passwordField->setValidator([this](const QString &text) -> std::optional<QString> {
        if (passwordShown() && text.trimmed().isEmpty())
            return kRequired;
        return std::nullopt;
    });
}

DocumentTemplatesState::~DocumentTemplatesState()
{
    m_mounted = false;
    // The same token went into the API calls, so requests still running are told to stop.
    m_cancel.cancel();
}

void DocumentTemplatesState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void DocumentTemplatesState::setTemplateId(qint64 id)
{
    if (watching())
        return;
    // Zero or less means no template, unlike the branch below, where 0 is a real choice.
    m_templateId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void DocumentTemplatesState::setCreate(bool on)
{
    if (watching())
        return;
    m_create = on;
    emit changed();
}

void DocumentTemplatesState::setInitialBranchValue(qint64 branch)
{
    if (watching())
        return;
    // Branch 0 stands for the whole system and is kept; only a negative number means that none was
    // given.
    m_initialBranch = branch >= 0 ? std::optional<qint64>(branch) : std::nullopt;
    emit changed();
}

std::optional<qint64> DocumentTemplatesState::revisionNow() const
{
    // Without a container this is empty, which never equals m_revision, so allowed() fails.
    return providers() ? std::optional<qint64>(accessRevisionNow(providers())) : std::nullopt;
}

bool DocumentTemplatesState::online() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

bool DocumentTemplatesState::sameScope() const
{
    rt::ProviderContainer *c = providers();
    // The invalidation count has to stay as starting() recorded it. revalidate() doesn't update
    // it, so an explicit invalidation, unlike a plain revision change, ends this scope for the
    // screen's life.
    return m_mounted && c && !m_cancel.isCancelled() && accessInvalidationsNow(c) == m_explicitRevision
        && sameWorkerScope(m_session, c->read(currentSessionProvider));
}

bool DocumentTemplatesState::allowed() const
{
    // Stricter than sameScope(): being offline or having a newer revision also refuses, but both
    // can pass, since revalidate() catches up with the revision.
    return sameScope() && online() && revisionNow() == m_revision;
}

void DocumentTemplatesState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_revision = accessRevisionNow(&c);
    // Two copies with separate jobs: m_seenRevision moves as soon as rebuild() notices a change,
    // m_revision only when revalidate() runs. In between allowed() is false and the body is
    // Locked.
    m_seenRevision = m_revision;
    m_explicitRevision = accessInvalidationsNow(&c);
    // Recorded before the first rebuild, so that starting online isn't taken for a return online.
    m_wasOffline = knownOffline(c.read(connectivityProvider));
}

void DocumentTemplatesState::started()
{
    QMetaObject::invokeMethod(this, [this] { load(); }, Qt::QueuedConnection);
}

void DocumentTemplatesState::rebuild(rt::ProviderWatcher &w)
{
    w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    // True only on the step from offline to online; staying online gives false.
    const bool backOnline = m_wasOffline && !offline;
    m_wasOffline = offline;
    if (m_mounted && (revision != m_seenRevision || backOnline)) {
        // Updated at once, not in the queued call, so another rebuild before that call runs
        // doesn't queue a second one for the same revision.
        m_seenRevision = revision;
        QMetaObject::invokeMethod(this, [this] { revalidate(); }, Qt::QueuedConnection);
    }
    emit changed();
}

void DocumentTemplatesState::containerGone()
{
    m_mounted = false;
    m_cancel.cancel();
    emit changed();
}

// A fresh snapshot: the form is read again and overwritten only when the template's version moved.
void DocumentTemplatesState::revalidate()
{
    if (!m_mounted)
        return;
    if (sameScope() && online())
        m_passwordField->clear();
    // From here allowed() can pass again. A write or archive request begun earlier kept the old
    // number and so sees that the screen has moved on.
    m_revision = accessRevisionNow(providers());
    m_issuing = false;
    // A running search will drop its answer, and with it the step that clears m_searching, so the
    // search state is reset by hand here.
    ++m_searchSequence;
    m_searchStarted = false;
    m_searching = false;
    m_workers.reset();
    m_searchError = {};
    m_chosenWorker.reset();
    m_message.clear();
    // m_filled is left set, so text typed into the form survives if the template's version is
    // unchanged.
    load();
}

QCoro::Task<> DocumentTemplatesState::load()
{
    const quint64 sequence = ++m_loadSequence;
    // Without data and without an error the body is Loading.
    m_data.reset();
    m_error = {};
    emit changed();
    if (!sameScope())
        co_return;
    QPointer<DocumentTemplatesState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<json::object> data;
    QVariant error;
    try {
        data = co_await api->documentTemplateData(m_session, m_branchFilter, m_cancel, m_templateId);
    } catch (...) {
        error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    // A newer load or a lost scope discards both the data and the error.
    if (!self || sequence != m_loadSequence || !sameScope())
        co_return;
    m_data = std::move(data);
    m_error = error;
    // The catalogue has no fields to fill.
    if (m_data && !catalog())
        fill();
    emit changed();
}

const json::object *DocumentTemplatesState::templateObject() const
{
    const json::value *value = m_data ? mjson::member(*m_data, "template") : nullptr;
    // The pointer leads into m_data and dies when m_data is replaced, so it must not be kept
    // across a load or an await.
    return value && value->is_object() ? &value->get_object() : nullptr;
}

void DocumentTemplatesState::fill()
{
    const json::object *t = templateObject();
    // A new template has no version; the empty value then compares equal on later loads, which
    // keeps what was typed.
    const std::optional<qint64> version = t ? std::optional<qint64>(apiInt(mjson::member(*t, "version_no"))) : std::nullopt;
    // With version 3 seen, a load that brings 3 leaves the fields alone, while one that brings 4
    // overwrites them and sets the message below.
    if (m_filled && version == m_seenVersion)
        return;
    // No message on the first fill, nor after reload(), which clears m_filled to get a plain
    // overwrite.
    if (m_filled)
        m_message = QStringLiteral("Mẫu đã có phiên bản mới. App đã tải lại nội dung từ ERP.");
    m_seenVersion = version;
    m_name = t ? libraryText(mjson::member(*t, "name")) : QString();
    m_html = t ? libraryText(mjson::member(*t, "content_html")) : QString();
    const json::object &categories = mjson::map(*m_data, "categories");
    const QString group = t ? libraryText(mjson::member(*t, "group_key")) : QString();
    // A group that the categories don't contain would leave the selector without a match, so the
    // first category takes its place, or an empty key when there are none.
    if (categories.contains(group.toStdString()))
        m_groupKey = group;
    else
        m_groupKey = categories.empty() ? QString() : QString::fromUtf8(categories.begin()->key().data(), qsizetype(categories.begin()->key().size()));
    // A new template starts enabled; an existing one is enabled only with status 1.
    m_enabled = !t || apiInt(mjson::member(*t, "status")) == 1;
    // The branch handed over by the opening screen wins over the one in the answer.
    m_templateBranch = m_initialBranch ? m_initialBranch : std::optional<qint64>(apiInt(mjson::member(*m_data, "branch_id")));
    m_filled = true;
}

DocumentTemplatesState::Body DocumentTemplatesState::body() const
{
    if (!allowed())
        return Body::Locked;
    // Tested before the data, because a failed load leaves m_data empty and would otherwise look
    // like Loading.
    if (m_error.isValid())
        return Body::Failed;
    if (!m_data)
        return Body::Loading;
    return catalog() ? Body::Catalog : Body::Form;
}

QString DocumentTemplatesState::title() const
{
    if (catalog())
        return QStringLiteral("Mẫu biểu");
    if (m_issuing)
        return QStringLiteral("Tạo tài liệu nháp");
    return m_create ? QStringLiteral("Thêm mẫu biểu") : QStringLiteral("Chỉnh sửa mẫu biểu");
}

QList<const json::object *> DocumentTemplatesState::rows(std::string_view key) const
{
    // These pointers also lead into m_data and last only as long as it does.
    return m_data ? mjson::maps(mjson::member(*m_data, key)) : QList<const json::object *>();
}

QVariantList DocumentTemplatesState::branchOptions() const
{
    QVariantList out;
    // An existing template offers no branch choice; writeRequest() then sends the branch from the
    // loaded data.
    if (rows("branches").isEmpty() || (!catalog() && !m_create))
        return out;
    out.push_back(libraryOption(qint64(0), catalog() ? QStringLiteral("Tất cả chi nhánh") : QStringLiteral("Mẫu cấp toàn hệ thống")));
    return out + libraryRowOptions(rows("branches"));
}

int DocumentTemplatesState::branchIndex() const
{
    // The catalogue marks the branch its data was loaded for, the form the branch picked for the
    // template.
    const qint64 initial = catalog() ? (m_data ? apiInt(mjson::member(*m_data, "branch_id")) : 0) : m_templateBranch.value_or(0);
    return libraryOptionIndex(branchOptions(), initial);
}

QVariantList DocumentTemplatesState::templateRows() const
{
    QVariantList out;
    // Branch 0 is named here beforehand, so that system-wide templates find a name in the lookup
    // below.
    QMap<qint64, QString> branches{{0, QStringLiteral("Toàn hệ thống")}};
    for (const json::object *row : rows("branches"))
        branches.insert(apiInt(mjson::member(*row, "id")), libraryText(mjson::member(*row, "name")));
    for (const json::object *row : rows("templates")) {
        QString subtitle = QStringLiteral("Phiên bản ") + libraryText(mjson::member(*row, "version_no")) + QStringLiteral(" · ")
            + (apiInt(mjson::member(*row, "status")) == 1 ? QStringLiteral("Đang dùng") : QStringLiteral("Đã tắt"));
        const json::value *branch = mjson::member(*row, "branch_id");
        // A row without branch_id, or with an id outside the branch rows, simply gets no branch
        // text.
        if (branch && branches.contains(apiInt(*branch)))
            subtitle += QStringLiteral(" · ") + branches.value(apiInt(*branch));
        out.push_back(QVariantMap{{QStringLiteral("title"), libraryText(mjson::member(*row, "name"))},
                                  {QStringLiteral("subtitle"), subtitle},
                                  {QStringLiteral("openable"), apiInt(mjson::member(*row, "id")) >= 1}});
    }
    return out;
}

QVariantList DocumentTemplatesState::issuanceRows() const
{
    QVariantList out;
    const bool archives = m_data && trueFlag(*m_data, "archive_enabled");
    for (const json::object *row : rows("issuances")) {
        const qint64 document = apiInt(mjson::member(*row, "catalog_document_id"));
        const qint64 archive = apiInt(mjson::member(*row, "archive_download_id"));
        // An archive is offered only when there is no catalogue document to open. Document 12 with
        // archive 7 gives openable and archive 0; no document gives archive 7, if archives are
        // enabled. archiveTask() takes 0 as nothing to open.
        out.push_back(QVariantMap{{QStringLiteral("title"), libraryText(mjson::member(*row, "title"))},
                                  {QStringLiteral("subtitle"), libraryText(mjson::member(*row, "issue_code")) + QStringLiteral(" · ")
                                                                   + libraryText(mjson::member(*row, "issued_at"))},
                                  {QStringLiteral("openable"), document >= 1},
                                  {QStringLiteral("archive"), document < 1 && archives && archive > 0 ? archive : qint64(0)}});
    }
    return out;
}

void DocumentTemplatesState::setName(const QString &text)
{
    if (m_busy || text == m_name)
        return;
    // The name is cut to 180 characters; its error goes away on editing and returns only with the
    // next validate().
    m_name = text.left(180);
    m_nameError.clear();
    emit changed();
}

void DocumentTemplatesState::setHtml(const QString &text)
{
    if (m_busy || text == m_html)
        return;
    m_html = text;
    m_htmlError.clear();
    emit changed();
}

void DocumentTemplatesState::setWorkerQuery(const QString &text)
{
    if (m_busy || text == m_workerQuery)
        return;
    m_workerQuery = text.left(120);
    // A changed query discards the search and the choice.
    ++m_searchSequence;
    m_searchStarted = false;
    m_searching = false;
    m_workers.reset();
    m_searchError = {};
    // Without this, a draft could be issued for a worker picked under another query; submitTask()
    // refuses to issue while no worker is chosen.
    m_chosenWorker.reset();
    emit changed();
}

void DocumentTemplatesState::setEnabled(bool on)
{
    if (m_busy || on == m_enabled)
        return;
    m_enabled = on;
    emit changed();
}

QVariantList DocumentTemplatesState::groupOptions() const
{
    return m_data ? libraryOptionsOf(mjson::map(*m_data, "categories")) : QVariantList();
}

int DocumentTemplatesState::groupIndex() const
{
    return libraryOptionIndex(groupOptions(), m_groupKey);
}

QVariantList DocumentTemplatesState::placeholders() const
{
    return {libraryOption(QStringLiteral("ho_ten"), QStringLiteral("Họ và tên")), libraryOption(QStringLiteral("cccd"), QStringLiteral("CCCD")),
            libraryOption(QStringLiteral("cong_ty_lam_viec"), QStringLiteral("Công ty làm việc")),
            libraryOption(QStringLiteral("ngay_hien_tai"), QStringLiteral("Ngày lập"))};
}

QVariantList DocumentTemplatesState::versionRows() const
{
    QVariantList out;
    for (const json::object *row : rows("versions"))
        out.push_back(QVariantMap{{QStringLiteral("title"), QStringLiteral("Phiên bản ") + libraryText(mjson::member(*row, "version_no"))},
                                  {QStringLiteral("subtitle"), libraryText(mjson::member(*row, "created_at"))}});
    return out;
}

bool DocumentTemplatesState::passwordShown() const
{
    // Either the data asks for a password or an earlier write was answered with status 428.
    // Nothing here clears m_stepUp, so the field then stays for the life of the screen.
    return m_stepUp || (m_data && trueFlag(*m_data, "requires_step_up"));
}

QString DocumentTemplatesState::submitText() const
{
    if (m_busy)
        return QStringLiteral("Đang xử lý…");
    return m_issuing ? QStringLiteral("Tạo bản nháp DOCX") : QStringLiteral("Lưu mẫu");
}

bool DocumentTemplatesState::canToggleIssuing() const
{
    const json::object *t = templateObject();
    // templateObject() found a template, so m_data is set and can be read.
    return t && apiInt(mjson::member(*t, "status")) == 1 && trueFlag(*m_data, "can_issue");
}

QString DocumentTemplatesState::templateName() const
{
    const json::object *t = templateObject();
    return t ? libraryText(mjson::member(*t, "name")) : QString();
}

DocumentTemplatesState::Search DocumentTemplatesState::search() const
{
    // The tests go from the outside in: not started, running, failed, and only then whether the
    // answer holds any workers.
    if (!m_searchStarted)
        return Search::None;
    if (m_searching)
        return Search::Running;
    if (m_searchError.isValid())
        return Search::Failed;
    return !m_workers || mjson::maps(mjson::member(*m_workers, "workers")).isEmpty() ? Search::Empty : Search::Found;
}

QVariantList DocumentTemplatesState::workerOptions() const
{
    QVariantList out;
    if (m_workers)
        for (const json::object *row : mjson::maps(mjson::member(*m_workers, "workers"))) {
            const qint64 id = apiInt(mjson::member(*row, "id"));
            // The id is part of the label so that workers with the same name can be told apart.
            out.push_back(libraryOption(id, libraryText(mjson::member(*row, "full_name")) + QStringLiteral(" · #") + QString::number(id)));
        }
    return out;
}

int DocumentTemplatesState::workerIndex() const
{
    return m_chosenWorker ? libraryOptionIndex(workerOptions(), *m_chosenWorker) : -1;
}

void DocumentTemplatesState::reload()
{
    if (!allowed() || m_busy)
        return;
    // Makes fill() overwrite the fields even when the version is the same, so unsaved edits are
    // lost here, unlike in revalidate().
    m_filled = false;
    m_message.clear();
    load();
}

void DocumentTemplatesState::chooseBranch(qint64 branch)
{
    if (m_busy || branch < 0)
        return;
    // On the catalogue a branch is a filter and needs a new load; on a new template it is just a
    // field. When an existing template is edited, the call does nothing.
    if (catalog()) {
        m_branchFilter = branch;
        reload();
        return;
    }
    if (m_create) {
        m_templateBranch = branch;
        emit changed();
    }
}

void DocumentTemplatesState::chooseGroup(const QString &key)
{
    if (m_busy)
        return;
    m_groupKey = key;
    emit changed();
}

void DocumentTemplatesState::chooseWorker(qint64 worker)
{
    if (m_busy)
        return;
    m_chosenWorker = worker;
    emit changed();
}

int DocumentTemplatesState::insertPlaceholder(const QString &key, int selectionStart, int selectionEnd)
{
    const QString token = QStringLiteral("{{") + key + QStringLiteral("}}");
    if (m_busy)
        return selectionEnd;
    int start = selectionStart;
    int end = selectionEnd;
    // A negative bound means there is no selection, and the token goes to the end of the text.
    if (start < 0 || end < 0) {
        start = end = int(m_html.size());
    } else {
        start = std::min<int>(std::min(start, end), int(m_html.size()));
        // Uses the parameters, since start was overwritten on the line above. In "abcdef" a
        // backward selection from 4 to 2 gives start 2 and end 4; inserting {{cccd}} yields
        // "ab{{cccd}}ef" and returns 10, the place just after the token.
        end = std::min<int>(std::max(selectionStart, selectionEnd), int(m_html.size()));
    }
    m_html.replace(start, end - start, token);
    m_htmlError.clear();
    emit changed();
    return start + int(token.size());
}

void DocumentTemplatesState::toggleIssuing()
{
    if (m_busy || !canToggleIssuing())
        return;
    // A password typed for saving isn't carried over to issuing, or the other way round.
    m_passwordField->clear();
    m_issuing = !m_issuing;
    m_message.clear();
    emit changed();
    // Entering issue mode for the first time searches with the query as it stands; later switches
    // keep the result already found.
    if (m_issuing && !m_searchStarted)
        findWorkersTask();
}

QCoro::Task<> DocumentTemplatesState::findWorkersTask()
{
    if (!allowed() || m_busy || !m_data || !m_templateId)
        co_return;
    const quint64 sequence = ++m_searchSequence;
    m_chosenWorker.reset();
    m_searchStarted = true;
    m_searching = true;
    m_workers.reset();
    m_searchError = {};
    emit changed();
    QPointer<DocumentTemplatesState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<json::object> workers;
    QVariant error;
    try {
        // The same call that loads the template, here with its branch and a worker query; the
        // answer goes to m_workers and leaves m_data alone.
        workers = co_await api->documentTemplateData(m_session, apiInt(mjson::member(*m_data, "branch_id")), m_cancel, m_templateId,
                                                     m_workerQuery.trimmed());
    } catch (...) {
        error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    // When the number has moved, whoever moved it has already set m_searching, so a dropped answer
    // mustn't touch it.
    if (!self || sequence != m_searchSequence || !sameScope())
        co_return;
    m_searching = false;
    m_workers = std::move(workers);
    m_searchError = error;
    emit changed();
}

bool DocumentTemplatesState::validate()
{
    // Issuing sends neither name nor markup, so they are checked only when the template is saved.
    m_nameError = !m_issuing && m_name.trimmed().isEmpty() ? kRequired : QString();
    m_htmlError = !m_issuing && m_html.trimmed().isEmpty() ? kRequired : QString();
    // Validated on its own line, not inside the final condition, so that all errors show together
    // and a bad name doesn't hide a missing password.
    const bool password = m_passwordField->validate();
    emit changed();
    return m_nameError.isEmpty() && m_htmlError.isEmpty() && password;
}

json::object DocumentTemplatesState::writeRequest() const
{
    const auto str = [](const QString &text) { return json::string(text.toStdString()); };
    // Only a new template takes the branch chosen on the form.
    const qint64 branch = m_create ? m_templateBranch.value_or(0) : apiInt(mjson::member(*m_data, "branch_id"));
    // A new template is sent with id "0". Ids and the branch go out as texts, not as JSON numbers.
    const QString id = QString::number(m_templateId.value_or(0));
    json::object body;
    body["action"] = m_issuing ? "generate_document" : "template_save";
    body["branch_id"] = str(QString::number(branch));
    body["id"] = str(id);
    body["template_id"] = str(id);
    // The version that was loaded goes along with the write; a new template has none to send.
    if (const json::object *t = templateObject())
        body["expected_version"] = str(libraryText(mjson::member(*t, "version_no")));
    if (!m_issuing) {
        body["template_name"] = str(m_name.trimmed());
        body["group_key"] = str(m_groupKey);
        // As typed: the ERP renders the markup, this screen only carries it.
        body["content_html"] = str(m_html);
        body["status_present"] = "1";
        body["status"] = m_enabled ? "1" : "0";
    } else {
        // submitTask() has made sure that a worker is chosen before it gets here.
        body["worker_id"] = str(QString::number(m_chosenWorker.value_or(0)));
    }
    if (!m_passwordField->isEmpty())
        body["reauth_password"] = str(m_passwordField->text());
    return body;
}

void DocumentTemplatesState::closeWith(qint64 result)
{
    // Signalled before the page is closed, so listeners get the id while the screen is still up.
    emit finished(result);
    closeLibraryPage(this, result);
}

QCoro::Task<> DocumentTemplatesState::submitTask()
{
    // validate() stands last because it sets the visible errors; a call refused for another reason
    // leaves the form as it is.
    if (!allowed() || m_busy || !m_data || catalog() || (m_issuing && !m_chosenWorker) || !validate())
        co_return;
    // Revision, request and mode are copied before the await, because revalidate() may change
    // m_revision, m_issuing and the fields while the write is running.
    const qint64 revision = m_revision;
    const json::object body = writeRequest();
    const bool issuing = m_issuing;
    // Set before the await, so a second press returns at the check above and the setters refuse
    // changes until the answer is in.
    m_busy = true;
    m_message.clear();
    emit changed();
    QPointer<DocumentTemplatesState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<qint64> result;
    bool succeeded = false;
    try {
        result = co_await widgets::guardWrite(api->documentTemplateWrite(m_session, body, m_cancel),
                                              ApiFailure(QStringLiteral("Không thể lưu mẫu biểu. Vui lòng thử lại.")));
        succeeded = true;
    } catch (const ApiFailure &failure) {
        if (self && allowed() && m_revision == revision) {
            m_message = failure.message();
            // Status 428 brings up the password field, and the next validate() then requires it.
            if (failure.statusCode() == 428)
                m_stepUp = true;
        }
    }
    if (!self || !m_mounted)
        co_return;
    // Cleared after success and failure alike, so each attempt needs the password typed again.
    m_passwordField->clear();
    // Released even when the revision has moved, or the form would stay blocked after
    // revalidate().
    m_busy = false;
    emit changed();
    if (!succeeded)
        co_return;
    // An issued draft exists on the ERP whatever the window did meanwhile: while the scope holds,
    // its id still closes the screen, or issuing again would make a second one.
    if (issuing && result && sameScope()) {
        closeWith(*result);
        co_return;
    }
    // After a save the page closes only if nothing changed meanwhile; otherwise it stays open with
    // the data revalidate() loads. A write without an id closes with 0, which openTask() takes as
    // a saved template.
    if (allowed() && m_revision == revision)
        closeWith(result.value_or(0));
}

QCoro::Task<> DocumentTemplatesState::openTask(bool create, int index)
{
    if (!allowed() || !catalog())
        co_return;
    std::optional<qint64> id;
    if (!create) {
        const QList<const json::object *> templates = rows("templates");
        if (index < 0 || index >= templates.size() || apiInt(mjson::member(*templates.at(index), "id")) < 1)
            co_return;
        // The id is copied out because the row pointer may not outlive the await below.
        id = apiInt(mjson::member(*templates.at(index), "id"));
    }
    QPointer<DocumentTemplatesState> self(this);
    const QVariant result = co_await pushManagementPage(this, documentTemplatesRoute(container(), m_session, id, create, m_branchFilter));
    bool ok = false;
    const qint64 value = result.toLongLong(&ok);
    // Leaving the form without a result changes nothing on the catalogue.
    if (!self || !m_mounted || !allowed() || !result.isValid() || !ok)
        co_return;
    // Below 1 a template was saved, so the list is read again. A real id is a document that was
    // issued, so the catalogue closes too and hands it on: 57 from the form becomes 57 for the
    // library list, whose templatesTask() opens document 57.
    if (value < 1) {
        reload();
        if (rt::SnackBars *bars = rt::SnackBars::of(this))
            bars->show(QStringLiteral("Đã lưu mẫu biểu."), std::chrono::seconds(4));
        co_return;
    }
    closeWith(value);
}

void DocumentTemplatesState::openIssuance(int index)
{
    const QList<const json::object *> issuances = rows("issuances");
    if (!allowed() || index < 0 || index >= issuances.size())
        return;
    const qint64 document = apiInt(mjson::member(*issuances.at(index), "catalog_document_id"));
    // An issuance without a catalogue document has nothing to open here; archiveTask() serves
    // those.
    if (document > 0)
        closeWith(document);
}

QCoro::Task<> DocumentTemplatesState::archiveTask(int index)
{
    // Built from the displayed rows, so the conditions for offering an archive are the same ones
    // that allow opening it.
    const QVariantList issued = issuanceRows();
    if (!allowed() || m_archiveOpening || index < 0 || index >= issued.size())
        co_return;
    const qint64 id = issued.at(index).toMap().value(QStringLiteral("archive")).toLongLong();
    if (id <= 0)
        co_return;
    const qint64 revision = m_revision;
    // Held until the viewer page has closed, since its push is awaited below; a second archive
    // can't be opened in the meantime.
    m_archiveOpening = id;
    emit changed();
    QPointer<DocumentTemplatesState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<QString> failure;
    try {
        const ManagementDownloadGrant grant = co_await api->documentTemplateArchive(m_session, id, m_cancel);
        // The grant may arrive after the screen was locked or moved to a new revision; no viewer
        // is opened then.
        if (self && m_mounted && allowed() && m_revision == revision) {
            co_await pushManagementPage(this, archiveViewRoute(container(), m_session, grant));
        }
    } catch (const ApiFailure &error) {
        // The text is kept in a local until self has been tested, because showing it needs the
        // screen to be alive.
        failure = error.message();
    } catch (...) {
        failure = QStringLiteral("Không thể mở bản lưu. Vui lòng thử lại.");
    }
    if (!self)
        co_return;
    if (failure && m_mounted && allowed() && m_revision == revision)
        if (rt::SnackBars *bars = rt::SnackBars::of(this))
            bars->show(*failure, std::chrono::seconds(4));
    // Reached on success, on failure and after a revision change, so that archives can be opened
    // again.
    m_archiveOpening.reset();
    emit changed();
}

} // namespace vudar
