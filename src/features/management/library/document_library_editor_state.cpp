/*
 * Loads a management form from the ERP into m_form, lets the page edit a copy of its values, and
 * turns that copy back into one write request. Inputs such as mode and document id are set first;
 * starting() then records the session and access count, and started() queues the first load(). The
 * setters and choosers change the copy only while editable() holds. submitTask() validates, builds
 * the fields with requestFields(), streams a picked file if there is one, and closes the page on
 * success. Each coroutine asks validScope() again after a wait, because the session, the access or
 * the object itself may have gone meanwhile.
 */
#include "features/management/library/document_library_editor_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_json.h"
#include "core/models/json_readers.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/library/library_values.h"
#include "features/management/workers/worker_pages.h"
#include "runtime/navigator.h"
#include "runtime/timeout.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/write_guard.h"

#include <QPointer>

namespace vudar {

namespace json = boost::json;

// Handed to the file picker as its filter. Each entry has a row in contentTypeFor(); one added
// here without a row there would be sent as application/octet-stream.
const QStringList DocumentLibraryEditorState::extensions{
    QStringLiteral("pdf"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"),
    QStringLiteral("doc"),  QStringLiteral("docx"), QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("pptx"),
    QStringLiteral("zip"),  QStringLiteral("rar"),  QStringLiteral("7z")};

namespace {

const QString kRequired = QStringLiteral("Bắt buộc");

// True only for a JSON integer equal to 1. A missing key, the boolean true, the text "1" and the
// number 1.0 all give false, so a flag in another form reads as off.
bool isOne(const json::object &map, std::string_view key)
{
    const json::value *value = mjson::member(map, key);
    return value && (value->is_int64() || value->is_uint64()) && apiInt(*value) == 1;
}

// Looks up the part after the last dot, in lower case: "Report.PDF" gives "pdf" and so
// application/pdf. A name without a dot gives an empty extension, which matches no row and falls
// through to the generic type.
QByteArray contentTypeFor(const QString &fileName)
{
    static const std::pair<const char *, const char *> known[] = {
        {"pdf", "application/pdf"},
        {"jpg", "image/jpeg"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"webp", "image/webp"},
        {"doc", "application/msword"},
        {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"zip", "application/zip"},
        {"rar", "application/vnd.rar"},
        {"7z", "application/x-7z-compressed"},
    };
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    for (const auto &[ext, type] : known)
        if (extension == QLatin1StringView(ext))
            return type;
    return "application/octet-stream";
}

// Rejecting answers false, and submitTask() goes on only for an answer equal to true, so any other
// way out of the dialog leaves the folder alone.
rt::Route folderRemovalDialog()
{
    return rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                           {{QStringLiteral("title"), QStringLiteral("Xóa thư mục trống?")},
                            {QStringLiteral("text"), QStringLiteral("ERP sẽ giữ lại thư mục nếu còn tài liệu.")},
                            {QStringLiteral("acceptText"), QStringLiteral("Xóa thư mục")},
                            {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                            {QStringLiteral("rejectValue"), false},
                            {QStringLiteral("destructive"), true}},
                           QStringLiteral("management/library-folder-remove"));
}

// The part carries the local path and the expected length, not the bytes, so a file of up to 80
// MiB is not read into memory here. The length must be one that fileLength() has just accepted.
MultipartPart streamedPart(const widgets::PickedFile &file, qint64 length)
{
    MultipartPart part;
    part.name = QStringLiteral("document_file");
    part.fileName = file.name();
    part.contentType = contentTypeFor(file.name());
    part.streamPath = file.localPath();
    part.streamLength = length;
    return part;
}

} // namespace

DocumentLibraryEditorState::DocumentLibraryEditorState(QObject *parent)
    : ScreenState(parent), m_passwordField(new widgets::FormField(this))
{
    // The validator asks stepUp() each time it runs, not once at construction, so it follows the
    // form loaded at that moment. Without a step-up an empty password passes; with one, a password
    // of spaces alone is refused.
    m_passwordField->setValidator([this](const QString &text) -> std::optional<QString> {
        if (stepUp() && text.trimmed().isEmpty())
            return kRequired;
        return std::nullopt;
    });
}

// Cancels whatever load or write still carries this token. Coroutines that resume later find their
// QPointer null and stop before they touch a member.
DocumentLibraryEditorState::~DocumentLibraryEditorState()
{
    m_mounted = false;
    m_cancel.cancel();
}

// Ignored once the state is watching: the session is part of the scope that validScope() compares,
// so swapping it under a running editor would mix two owners.
void DocumentLibraryEditorState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void DocumentLibraryEditorState::setModeValue(int mode)
{
    // The range check comes before the cast, so a stray integer from QML keeps the current mode
    // and never becomes an enum value the switches do not know.
    if (watching() || mode < int(LibraryWriteMode::edit) || mode > int(LibraryWriteMode::folders))
        return;
    m_mode = LibraryWriteMode(mode);
    emit changed();
}

void DocumentLibraryEditorState::setDocumentId(qint64 id)
{
    if (watching())
        return;
    // Zero and negative ids mean no document: 0 or -3 stores nullopt, and documentId() then reads
    // 0. In edit mode that is what tells adding a document from changing one.
    m_documentId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

void DocumentLibraryEditorState::setVersionId(qint64 id)
{
    if (watching())
        return;
    m_versionId = id > 0 ? std::optional<qint64>(id) : std::nullopt;
    emit changed();
}

// The gate for every edit, load and write. It holds while the editor is mounted, not ended and not
// cancelled, the invalidation count equals the one taken in starting(), and the current session
// has the same worker scope as m_session. The container is tested before it is read, since it can
// be null.
bool DocumentLibraryEditorState::validScope() const
{
    rt::ProviderContainer *c = providers();
    return m_mounted && !m_ended && !m_cancel.isCancelled() && c && accessInvalidationsNow(c) == m_invalidations
        && sameWorkerScope(m_session, c->read(currentSessionProvider));
}

void DocumentLibraryEditorState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // A session given by the page wins; the current one is only the fallback. The invalidation
    // count is taken here, before the first load, because validScope() fails until it matches.
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_invalidations = accessInvalidationsNow(&c);
}

void DocumentLibraryEditorState::started()
{
    // Queued so that load() runs from the event loop, after the start-up calls have returned. With
    // this as the context object, Qt drops the call if the editor is destroyed first.
    QMetaObject::invokeMethod(this, [this] { load(std::nullopt); }, Qt::QueuedConnection);
}

// Watching both providers makes this run again when either moves. The revision is only the
// wake-up; validScope() decides whether access really changed. The m_ended test keeps end() from
// running twice.
void DocumentLibraryEditorState::rebuild(rt::ProviderWatcher &w)
{
    w.watch(currentSessionProvider);
    w.watch(managementAccessRevisionProvider);
    if (m_mounted && !m_ended && !validScope())
        end();
    emit changed();
}

// Unlike end(), this keeps the typed fields; validScope() is false from here on all the same, so
// body() reports Locked.
void DocumentLibraryEditorState::containerGone()
{
    m_mounted = false;
    m_cancel.cancel();
    emit changed();
}

// Final: nothing resets m_ended, and the cancelled token is not replaced. The password, texts,
// file and form are dropped so that nothing entered under the old access stays in the locked
// editor.
void DocumentLibraryEditorState::end()
{
    m_ended = true;
    m_cancel.cancel();
    m_passwordField->clear();
    m_name.clear();
    m_description.clear();
    m_file.reset();
    m_form.reset();
}

// The order matters. Locked comes first because end() also removes the form, which would otherwise
// read as Loading. Having neither form nor error counts as Loading too, which covers the gap
// between mounting and the queued first load.
DocumentLibraryEditorState::Body DocumentLibraryEditorState::body() const
{
    if (!validScope())
        return Body::Locked;
    if (m_loading || (!m_form && !m_loadError.isValid()))
        return Body::Loading;
    if (m_loadError.isValid())
        return Body::Failed;
    return Body::Form;
}

QString DocumentLibraryEditorState::title() const
{
    switch (m_mode) {
    case LibraryWriteMode::edit:
        return m_documentId ? QStringLiteral("Sửa tài liệu") : QStringLiteral("Thêm tài liệu");
    case LibraryWriteMode::remove:
        return QStringLiteral("Xóa tài liệu");
    case LibraryWriteMode::activate:
        return QStringLiteral("Đổi bản đang sử dụng");
    case LibraryWriteMode::folders:
        break;
    }
    return QStringLiteral("Quản lý thư mục");
}

QString DocumentLibraryEditorState::explanation() const
{
    if (m_mode == LibraryWriteMode::remove)
        return QStringLiteral("Tài liệu sẽ ẩn khỏi Kho. ERP giữ tệp và lịch sử để kiểm toán.");
    if (m_mode == LibraryWriteMode::activate)
        return QStringLiteral("Phiên bản được chọn sẽ trở thành bản đang sử dụng.");
    return {};
}

// Returns a shared empty object when no form is loaded, so callers can look up members without
// testing m_form. The reference must not be kept across a load, which replaces or resets the form.
const json::object &DocumentLibraryEditorState::document() const
{
    static const json::object none;
    return m_form ? mjson::map(*m_form, "document") : none;
}

QString DocumentLibraryEditorState::documentTitle() const
{
    return libraryText(mjson::member(document(), "title"));
}

QList<const json::object *> DocumentLibraryEditorState::rowsOf(std::string_view key) const
{
    return m_form ? mjson::maps(mjson::member(*m_form, key)) : QList<const json::object *>();
}

// The document's values, taken once: a form loaded again for another branch keeps what was typed.
void DocumentLibraryEditorState::fill()
{
    // Set before the early return, so a form without a document counts as filled too. Otherwise a
    // later branch load could overwrite what was typed for a new document.
    m_filled = true;
    const json::object &d = document();
    if (d.empty())
        return;
    m_name = libraryText(mjson::member(d, "title"));
    m_description = libraryText(mjson::member(d, "description"));
    m_category = libraryText(mjson::member(d, "category"));
    m_folderId = apiInt(mjson::member(d, "folder_id"));
    m_status = isOne(d, "status");
    m_featured = isOne(d, "is_featured");
    m_canPreview = isOne(d, "can_preview");
    m_canDownload = isOne(d, "can_download");
    const QString audience = libraryText(mjson::member(d, "audience_scope"));
    // An audience the form does not offer is not taken over. m_audience then stays unset, the
    // selector shows no choice, and requestFields() leaves audience_scope out.
    if (mjson::map(*m_form, "audiences").contains(audience.toStdString()))
        m_audience = audience;
}

// Fetches the form for a branch, or without naming one when it is nullopt. A failure drops the old
// form, so body() shows Failed and submitTask() refuses to start; retry() comes back here with
// nullopt.
QCoro::Task<> DocumentLibraryEditorState::load(std::optional<qint64> branch)
{
    if (!validScope())
        co_return;
    // Numbers the loads so that only the newest may store its answer. If load 1 is still waiting
    // when a branch choice starts load 2, the answer to 1 finds 1 != 2 and returns, leaving
    // m_loading set for load 2.
    const quint64 sequence = ++m_loadSequence;
    m_loading = true;
    m_loadError = {};
    emit changed();
    QPointer<DocumentLibraryEditorState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    std::optional<json::object> form;
    QVariant error;
    try {
        form = co_await api->documentLibraryManageForm(m_session, branch, m_cancel, m_documentId);
    } catch (...) {
        // Converted inside the handler, because std::current_exception() gives the exception only
        // while it is being handled.
        error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    // self is tested first: the other two conditions read members, which are gone if the editor
    // was destroyed during the wait.
    if (!self || sequence != m_loadSequence || !validScope())
        co_return;
    m_loading = false;
    if (form) {
        m_form = std::move(form);
        if (!m_filled)
            fill();
    } else {
        m_form.reset();
        m_loadError = error;
    }
    emit changed();
}

void DocumentLibraryEditorState::setName(const QString &text)
{
    if (!editable() || text == m_name)
        return;
    m_name = text;
    m_nameError.clear();
    emit changed();
}

void DocumentLibraryEditorState::setDescription(const QString &text)
{
    if (!editable() || text == m_description)
        return;
    // Keeps the first 5000 UTF-16 units: a pasted text of 5003 is stored as 5000, and changed()
    // lets the bound field read back the shortened value.
    m_description = text.left(5000);
    emit changed();
}

// Only a literal true asks for the password; a missing or differently typed value counts as no.
bool DocumentLibraryEditorState::stepUp() const
{
    const json::value *value = m_form ? mjson::member(*m_form, "requires_step_up") : nullptr;
    return value && value->is_bool() && value->get_bool();
}

// The default is the reverse of stepUp(): only a literal false locks the settings. The lock covers
// status, featured, preview, download and audience; name, description, category and folder stay
// editable.
bool DocumentLibraryEditorState::configurable() const
{
    const json::value *value = mjson::member(document(), "can_configure");
    return !(value && value->is_bool() && !value->get_bool());
}

void DocumentLibraryEditorState::setStatus(bool on)
{
    if (!editable() || !configurable() || on == m_status)
        return;
    m_status = on;
    emit changed();
}

void DocumentLibraryEditorState::setFeatured(bool on)
{
    if (!editable() || !configurable() || on == m_featured)
        return;
    m_featured = on;
    emit changed();
}

void DocumentLibraryEditorState::setCanPreview(bool on)
{
    if (!editable() || !configurable() || on == m_canPreview)
        return;
    m_canPreview = on;
    emit changed();
}

void DocumentLibraryEditorState::setCanDownload(bool on)
{
    if (!editable() || !configurable() || on == m_canDownload)
        return;
    m_canDownload = on;
    emit changed();
}

// An empty list means there is no branch to choose: the document already exists, the mode only
// confirms, or the form lists no branches. Otherwise id 0, the whole workspace, comes before the
// listed branches.
QVariantList DocumentLibraryEditorState::branchOptions() const
{
    QVariantList out;
    if (m_documentId || confirmMode() || rowsOf("branches").isEmpty())
        return out;
    out.push_back(libraryOption(qint64(0), QStringLiteral("Toàn Workspace")));
    return out + libraryRowOptions(rowsOf("branches"));
}

// Reads the branch from the loaded form, not from the last tap, so the selector shows the branch
// the other options belong to. The clamp shows the first entry when the branch is not listed.
int DocumentLibraryEditorState::branchIndex() const
{
    const qint64 branch = m_form ? apiInt(mjson::member(*m_form, "branch_id")) : 0;
    return std::max(0, libraryOptionIndex(branchOptions(), branch));
}

QVariantList DocumentLibraryEditorState::folderOptions() const
{
    const QVariantList first{libraryOption(qint64(0), folderMode() ? QStringLiteral("Tạo thư mục mới") : QStringLiteral("Không có thư mục"))};
    return first + libraryRowOptions(rowsOf("folders"));
}

int DocumentLibraryEditorState::folderIndex() const
{
    // A folder the form does not list shows as the first entry; the value stays.
    return std::max(0, libraryOptionIndex(folderOptions(), m_folderId));
}

QVariantList DocumentLibraryEditorState::categoryOptions() const
{
    return m_form ? libraryOptionsOf(mjson::map(*m_form, "categories")) : QVariantList();
}

int DocumentLibraryEditorState::categoryIndex() const
{
    return libraryOptionIndex(categoryOptions(), m_category);
}

QVariantList DocumentLibraryEditorState::audienceOptions() const
{
    return m_form ? libraryOptionsOf(mjson::map(*m_form, "audiences")) : QVariantList();
}

// Gives -1 while no audience is chosen and is not clamped like the branch and folder indexes, so
// an unset audience does not look like the first option.
int DocumentLibraryEditorState::audienceIndex() const
{
    return m_audience ? libraryOptionIndex(audienceOptions(), *m_audience) : -1;
}

QString DocumentLibraryEditorState::fileLabel() const
{
    if (m_file)
        return m_file->name();
    return m_documentId ? QStringLiteral("Chọn tệp phiên bản mới") : QStringLiteral("Chọn tệp");
}

QString DocumentLibraryEditorState::submitText() const
{
    if (m_busy)
        return QStringLiteral("Đang xử lý…");
    return confirmMode() ? QStringLiteral("Xác nhận") : QStringLiteral("Lưu thay đổi");
}

// Folder and audience are cleared before the load and stay cleared, since fill() does not run a
// second time; the name and the other typed values survive. Choosing the branch already loaded
// does nothing, which avoids losing those choices for no reason.
void DocumentLibraryEditorState::chooseBranch(qint64 branch)
{
    if (!editable() || !m_form || branch < 0 || branch == apiInt(mjson::member(*m_form, "branch_id")))
        return;
    m_folderId = 0;
    m_audience.reset();
    m_passwordField->clear();
    load(branch);
}

void DocumentLibraryEditorState::chooseFolder(qint64 folder)
{
    if (!editable())
        return;
    m_folderId = folder;
    // In folder mode the choice also selects what is being edited, so the row's values replace the
    // fields. Id 0, with no such row, gives a blank new folder: empty name, category "company",
    // active. In document mode only the folder id changes.
    if (folderMode()) {
        const json::object *chosen = nullptr;
        for (const json::object *row : rowsOf("folders"))
            if (apiInt(mjson::member(*row, "id")) == folder)
                chosen = row;
        m_name = chosen ? libraryText(mjson::member(*chosen, "name")) : QString();
        const QString category = chosen ? libraryText(mjson::member(*chosen, "category")) : QString();
        m_category = category.isEmpty() ? QStringLiteral("company") : category;
        m_status = !chosen || apiInt(mjson::member(*chosen, "status")) == 1;
        // A folder's audience is not copied from the row, so saving sends audience_scope only if
        // one is chosen after this.
        m_audience.reset();
    }
    emit changed();
}

void DocumentLibraryEditorState::chooseCategory(const QString &key)
{
    if (!editable())
        return;
    m_category = key;
    emit changed();
}

void DocumentLibraryEditorState::chooseAudience(const QString &key)
{
    if (!editable() || !configurable())
        return;
    m_audience = key;
    emit changed();
}

// Waits at most 20 seconds for the size. A timeout, an unknown size, 0 bytes or more than
// 83,886,080 bytes all end in the same ApiFailure, whose text callers can show as it is; other
// exceptions pass through unchanged.
QCoro::Task<qint64> DocumentLibraryEditorState::fileLength(widgets::PickedFilePtr file)
{
    const ApiFailure outside(QStringLiteral("Chọn tệp có dung lượng từ 1 byte đến 80 MB."));
    std::optional<qint64> length;
    try {
        length = co_await rt::withTimeout(file->length(), std::chrono::seconds(20));
    } catch (const rt::TimeoutException &) {
        throw outside;
    }
    if (!length || *length < 1 || *length > maxFileBytes)
        throw outside;
    co_return *length;
}

QCoro::Task<> DocumentLibraryEditorState::pickFileTask()
{
    if (!editable() || m_mode != LibraryWriteMode::edit)
        co_return;
    // Busy for the whole pick, so editable() refuses other edits and submitTask() refuses to send
    // until the dialog and the size check are done.
    m_busy = true;
    m_errorText.clear();
    emit changed();
    QPointer<DocumentLibraryEditorState> self(this);
    try {
        const widgets::SingleFilePicker picker = providers()->read(widgets::filePickerProvider);
        const widgets::PickedFilePtr file = co_await picker(this, extensions);
        if (self && file && validScope()) {
            co_await fileLength(file);
            // Stored only after the size check. Closing the dialog without a file, or picking one
            // that is refused, keeps the file chosen before.
            if (self && validScope())
                m_file = file;
        }
    } catch (const ApiFailure &failure) {
        if (self && validScope())
            m_errorText = failure.message();
    } catch (...) {
        if (self && validScope())
            m_errorText = QStringLiteral("Không đọc được tệp đã chọn.");
    }
    if (self && validScope()) {
        m_busy = false;
        emit changed();
    }
}

bool DocumentLibraryEditorState::validate()
{
    m_nameError = !confirmMode() && m_name.trimmed().isEmpty() ? kRequired : QString();
    // Run before the results are combined, so a missing name and a missing password are both
    // marked in one pass. Putting the call after && would skip it whenever the name is empty.
    const bool password = m_passwordField->validate();
    emit changed();
    return m_nameError.isEmpty() && password;
}

// Needs a loaded form, since the branch is read through m_form. Values are sent as text and flags
// as "1" or "0". Changing document 42 gives id "42" with document_save; a new document or folder
// goes out with id "0".
json::object DocumentLibraryEditorState::requestFields(bool removeFolder) const
{
    const auto str = [](const QString &text) { return json::string(text.toStdString()); };
    const auto flag = [](bool on) { return json::string(on ? "1" : "0"); };
    json::object fields;
    fields["branch_id"] = str(QString::number(apiInt(mjson::member(*m_form, "branch_id"))));
    fields["id"] = str(QString::number(folderMode() ? m_folderId : m_documentId.value_or(0)));
    const char *action = m_mode == LibraryWriteMode::remove ? "document_delete"
        : m_mode == LibraryWriteMode::activate             ? "version_activate"
        : folderMode()                                     ? (removeFolder ? "folder_delete" : "folder_save")
                                                           : "document_save";
    fields["action"] = action;
    if (const json::value *fingerprint = mjson::member(document(), "expected_fingerprint"); fingerprint && fingerprint->is_string())
        fields["expected_fingerprint"] = fingerprint->get_string();
    if (m_versionId)
        fields["version_id"] = str(QString::number(*m_versionId));
    if (!m_passwordField->isEmpty())
        fields["reauth_password"] = str(m_passwordField->text());
    // Confirmations and folder removal send only what identifies the target, plus the fingerprint
    // and password when present. None of the editable values below go with them.
    if (confirmMode() || removeFolder)
        return fields;
    fields["category"] = str(m_category);
    fields["status"] = flag(m_status);
    if (m_audience)
        fields["audience_scope"] = str(*m_audience);
    // A folder's text goes out as "name" and a document's as "title", though both are typed into
    // m_name. The return keeps document-only fields out of a folder save.
    if (folderMode()) {
        fields["name"] = str(m_name.trimmed());
        return fields;
    }
    fields["title"] = str(m_name.trimmed());
    fields["description"] = str(m_description.trimmed());
    fields["folder_id"] = str(QString::number(m_folderId));
    fields["is_featured"] = flag(m_featured);
    fields["can_preview"] = flag(m_canPreview);
    fields["can_download"] = flag(m_canDownload);
    return fields;
}

QCoro::Task<> DocumentLibraryEditorState::submitTask(bool removeFolder)
{
    // validate() stands last because it writes error texts: a call refused for another reason
    // leaves the fields unmarked. Folder removal passes through it too, so a required password is
    // asked for before the dialog opens.
    if (!validScope() || m_busy || !m_form || (removeFolder && !canRemoveFolder()) || !validate())
        co_return;
    // Only a new document needs a file. With an existing one the file is optional, and without it
    // the values alone are sent.
    if (m_mode == LibraryWriteMode::edit && !m_documentId && !m_file) {
        m_errorText = QStringLiteral("Chọn một tệp tài liệu.");
        emit changed();
        co_return;
    }
    QPointer<DocumentLibraryEditorState> self(this);
    if (removeFolder) {
        rt::Navigator *navigator = rt::Navigator::of(this);
        if (!navigator)
            co_return;
        QVariant answer;
        try {
            answer = co_await navigator->showDialog(folderRemovalDialog());
        } catch (...) {
        }
        // m_busy is not yet set while the dialog is open, so another submit or pick may have
        // started meanwhile; it is tested again here. If the dialog threw, answer is still an
        // invalid QVariant, which is not true, and nothing is removed.
        if (!self || !validScope() || answer != QVariant(true) || m_busy)
            co_return;
    }
    // Built before the password field is cleared below; the other way round reauth_password would
    // be missing. The file is held in a local, so the upload no longer depends on m_file, which
    // end() may reset.
    json::object fields = requestFields(removeFolder);
    const widgets::PickedFilePtr file = m_mode == LibraryWriteMode::edit ? m_file : nullptr;
    // The password goes with this one attempt and is kept nowhere.
    m_passwordField->clear();
    m_busy = true;
    m_errorText.clear();
    emit changed();
    std::optional<QString> message;
    try {
        std::optional<MultipartPart> part;
        if (file) {
            // The file may have changed since it was picked; the send checks the length again.
            const qint64 length = co_await fileLength(file);
            // The part is streamed from a path, so a file without one cannot be sent. This is not
            // an ApiFailure, so the user sees the general save error.
            if (file->localPath().isEmpty())
                throw std::runtime_error("the picked file has no local path");
            part = streamedPart(*file, length);
        }
        // Measuring the file was a wait, so the scope is tested again before anything is sent. If
        // it has ended, message stays empty.
        if (self && validScope()) {
            const ErpManagementApiPtr api = providers()->read(managementApiProvider);
            message = co_await widgets::guardWrite(api->documentLibraryWrite(m_session, fields, m_cancel, part),
                                                   ApiFailure(QStringLiteral("Không lưu được thay đổi.")));
        }
    } catch (const ApiFailure &failure) {
        if (self && validScope())
            m_errorText = failure.message();
    } catch (...) {
        if (self && validScope())
            m_errorText = QStringLiteral("Không lưu được thay đổi.");
    }
    // Reached after success and failure alike, since both handlers fall through to it, so the
    // password leaves this coroutine's copy before any signal is emitted.
    fields.erase("reauth_password");
    if (!self || !validScope())
        co_return;
    m_busy = false;
    emit changed();
    // Without a message the page stays open with its fields and the error text. The password field
    // is already empty, so a retry under step-up needs it typed again.
    if (message) {
        emit finished(*message);
        closeLibraryPage(this, *message);
    }
}

} // namespace vudar
