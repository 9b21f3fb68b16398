/*
 * Backs two screens: the paged list of documents attached to one management record, and the picker
 * that names the contract a new document belongs to. Both fix their session and branch around
 * start-up, then compare them with the live providers in rebuild and after waits, since a change
 * of either must lock the screen. A sequence number lets just the newest load write its result,
 * and an access revision handed back by the caller ties an action to the state it was offered
 * under. Properties are set before watching starts; from then on the setters do nothing. Adding a
 * document runs from attach through the officer or contract path, the latter asking the picker
 * when the record is not itself the target.
 */
#include "features/documents/management_documents_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/utils/vietnam_time.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/documents/management_file_upload_state.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

namespace {

// Resolves the branch against the session given, not the signed-in one, so a view opened under
// another session compares like with like. No container gives no branch.
std::optional<qint64> branchFor(rt::ProviderContainer *c, const AuthSessionPtr &session)
{
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(session)) : std::nullopt;
}

AuthSessionPtr signedIn(rt::ProviderContainer *c)
{
    return c ? c->read(currentSessionProvider) : nullptr;
}

// Without a container this gives -1, so a caller always has a number to compare.
qint64 revisionOf(rt::ProviderContainer *c)
{
    return c ? c->read(managementAccessRevisionProvider) : -1;
}

// The value comes from QML as a plain int, so the range is checked before the cast. The check
// leans on legal being the first enumerator and appendix the last; a scope added outside that span
// would be refused here.
std::optional<ManagementDocumentScope> scopeFrom(int value)
{
    if (value < int(ManagementDocumentScope::legal) || value > int(ManagementDocumentScope::appendix))
        return std::nullopt;
    return ManagementDocumentScope(value);
}

// 5 March 2024 gives "05/03/2024"; a missing date gives an empty string.
QString day(const std::optional<QDate> &date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

// The documents.

ManagementDocumentsState::ManagementDocumentsState(QObject *parent) : ScreenState(parent) {}

ManagementDocumentsState::~ManagementDocumentsState()
{
    m_mounted = false;
}

// Ignored once watching, because starting has by then derived the register branch from the session
// and a swap would leave the two out of step.
void ManagementDocumentsState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

// A value that is not a ManagementItem leaves the current record in place.
void ManagementDocumentsState::setRecordValue(const QVariant &value)
{
    if (watching() || !value.canConvert<ManagementItem>())
        return;
    m_record = value.value<ManagementItem>();
    emit changed();
}

void ManagementDocumentsState::setScopeValue(int scope)
{
    if (watching())
        return;
    // An index out of range keeps the former scope, though changed is still emitted.
    if (const std::optional<ManagementDocumentScope> s = scopeFrom(scope))
        m_scope = *s;
    emit changed();
}

std::optional<qint64> ManagementDocumentsState::selectedBranch() const
{
    return branchFor(providers(), m_session);
}

// The test repeated after each wait: still mounted, not revoked, the branch still the one taken at
// start, and the signed-in session still of the same worker scope as the opener's.
bool ManagementDocumentsState::sameOwner() const
{
    return m_mounted && !m_revoked && selectedBranch() == m_registerBranch && sameWorkerScope(m_session, signedIn(providers()));
}

// The caller passes the revision it was showing when the user acted. If access has moved from 7 to
// 8 since, an action offered at 7 is refused even though the owner is unchanged.
bool ManagementDocumentsState::canOpenAt(qint64 revision) const
{
    return sameOwner() && revision == revisionOf(providers());
}

qint64 ManagementDocumentsState::revision() const
{
    return revisionOf(providers());
}

// Officers carry an explicit upload grant, which may be withdrawn while the screen is open. Other
// scopes go by the record's size limit, where 0 means that nothing may be attached.
bool ManagementDocumentsState::canAttach() const
{
    if (m_scope == ManagementDocumentScope::officer)
        return m_officerUpload.has_value();
    return m_record.contractDocumentUploadMaxBytes >= 1;
}

void ManagementDocumentsState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // The session has to be settled first, since the branch below is looked up for it.
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_registerBranch = branchFor(&c, m_session);
    // Kept apart from the record because addOfficerDocument replaces it with a fresh one after
    // each upload form, while the record stays as it was handed in.
    m_officerUpload = m_record.officerDocumentUpload;
    // Taken as the baseline, so that rebuild reloads for a later revision and not for the one
    // already current.
    m_seenRevision = c.read(managementAccessRevisionProvider);
}

void ManagementDocumentsState::started()
{
    // Queued, so loading begins from the event loop once start-up has returned. With this object
    // as context, the call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(this, [this] { load(1); }, Qt::QueuedConnection);
}

void ManagementDocumentsState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // The value is not used here; watching it makes a branch change run rebuild, and
    // selectedBranch then reads the new choice.
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // Checked before the revision, so a change that alters both locks the screen and does not
    // queue a reload.
    if (m_mounted && !m_revoked && (!sameWorkerScope(m_session, current) || selectedBranch() != m_registerBranch))
        revoke();
    if (m_mounted && !m_revoked && revision != m_seenRevision) {
        // Stored before the reload is queued, so further rebuilds at the same revision do not
        // queue another. The page is read when the call runs, which keeps the user on the page
        // they were viewing.
        m_seenRevision = revision;
        QMetaObject::invokeMethod(this, [this] { load(m_page); }, Qt::QueuedConnection);
    }
    emit changed();
}

void ManagementDocumentsState::containerGone()
{
    m_mounted = false;
    // Moving the sequence on makes an answer still under way fail its check when it arrives.
    ++m_sequence;
    m_documents.reset();
    emit changed();
}

// Drops all that was read under the former owner, along with the upload grant. The lock stays even
// if the old branch is selected again, as rebuild does not lift it.
void ManagementDocumentsState::revoke()
{
    m_revoked = true;
    ++m_sequence;
    m_documents.reset();
    m_error = {};
    m_officerUpload.reset();
}

// The order matters: a lock hides everything else, and an error comes before loading because a
// failed load also leaves the documents empty.
ManagementDocumentsState::Body ManagementDocumentsState::body() const
{
    if (m_revoked || !sameWorkerScope(m_session, signedIn(providers())))
        return Body::Locked;
    if (m_error.isValid())
        return Body::Failed;
    if (!m_documents)
        return Body::Loading;
    return Body::List;
}

// Gives one row per document without skipping any, so a row's index is also the index that
// openDocument and remove expect.
QVariantList ManagementDocumentsState::rows() const
{
    QVariantList out;
    if (!m_documents)
        return out;
    for (const ManagementProtectedDocument &d : m_documents->documents) {
        const QString name = d.attachment.name;
        // The title falls back to the file name, then to a fixed word. Title "Lease" with file
        // "a.pdf" shows the file name on the second line; with no title, "a.pdf" becomes the title
        // and is not repeated.
        const QString title = !d.title.isEmpty() ? d.title : !name.isEmpty() ? name : QStringLiteral("Tài liệu");
        QStringList lines;
        if (!d.title.isEmpty() && !name.isEmpty() && name != d.title)
            lines << name;
        if (d.createdAt)
            lines << VietnamTime::format(*d.createdAt, QStringLiteral("dd/MM/yyyy HH:mm"));
        if (d.effectiveDate)
            lines << QStringLiteral("Hiệu lực từ ") + day(d.effectiveDate);
        if (d.expiryDate)
            lines << QStringLiteral("Hết hạn ") + day(d.expiryDate);
        const bool previewable = d.attachment.canPreview();
        // The row is still listed when its type cannot be previewed, and openDocument refuses such
        // a document itself.
        if (!previewable)
            lines << QStringLiteral("Định dạng tệp chưa được hỗ trợ.");
        out.push_back(QVariantMap{{QStringLiteral("title"), title},
                                  {QStringLiteral("subtitle"), lines.join(u'\n')},
                                  {QStringLiteral("pdf"), d.attachment.mimeType == u"application/pdf"},
                                  {QStringLiteral("removable"), d.removeFingerprint.has_value()},
                                  {QStringLiteral("previewable"), previewable}});
    }
    return out;
}

// Clears the list before asking, so the body shows Loading at once. When the owner no longer
// matches it returns without touching any state.
QCoro::Task<> ManagementDocumentsState::load(qint64 page)
{
    if (!sameOwner())
        co_return;
    // Each call takes its own number. If page 2 is asked for as number 5 and page 3 as number 6, a
    // late answer to 5 no longer equals the member and is dropped.
    const quint64 sequence = ++m_sequence;
    m_page = page;
    m_documents.reset();
    m_error = {};
    emit changed();
    QPointer<ManagementDocumentsState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        ManagementProtectedDocuments documents = co_await api->recordDocuments(m_session, m_scope, m_record.id, page);
        // The pointer is tested first because the object may have been destroyed during the wait,
        // and the other two tests read its members. A superseded call leaves without emitting, as
        // the newer one reports for itself.
        if (!self || !sameOwner() || sequence != m_sequence)
            co_return;
        m_documents = std::move(documents);
    } catch (const ApiFailure &failure) {
        if (!self || !sameOwner() || sequence != m_sequence)
            co_return;
        m_error = widgets::PanelError::from(failure).toVariant();
    } catch (...) {
        if (!self || !sameOwner() || sequence != m_sequence)
            co_return;
        m_error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    emit changed();
}

void ManagementDocumentsState::previousPage()
{
    if (m_page > 1)
        load(m_page - 1);
}

void ManagementDocumentsState::nextPage()
{
    if (hasMore())
        load(m_page + 1);
}

// Checks index, owner and revision together, since the list may have been replaced between drawing
// the row and the tap.
void ManagementDocumentsState::openDocument(int index, qint64 revision)
{
    if (!m_documents || index < 0 || index >= m_documents->documents.size() || !canOpenAt(revision))
        return;
    // A reference is enough here: nothing suspends before its fields are copied into the map.
    const ManagementAttachment &a = m_documents->documents.at(index).attachment;
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!a.canPreview() || !navigator)
        return;
    // These keys are the ones the viewer's attachment property reads; an unknown size travels as
    // an invalid QVariant, not as 0.
    const QVariantMap attachment{{QStringLiteral("id"), a.id},
                                 {QStringLiteral("name"), a.name},
                                 {QStringLiteral("mimeType"), a.mimeType},
                                 {QStringLiteral("size"), a.fileSize ? QVariant(*a.fileSize) : QVariant()},
                                 {QStringLiteral("path"), a.downloadPath}};
    navigator->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                                    {{QStringLiteral("container"), QVariant::fromValue(container())},
                                     {QStringLiteral("session"), QVariant::fromValue(m_session)},
                                     {QStringLiteral("ownerId"), m_record.id},
                                     {QStringLiteral("attachment"), attachment},
                                     {QStringLiteral("documentScope"), int(m_scope)}},
                                    QStringLiteral("management/document")));
}

// The flag stays up across the whole form, so a second tap cannot open another one. It is lowered
// only if this object outlived the wait.
QCoro::Task<> ManagementDocumentsState::attach(qint64 revision)
{
    if (!canOpenAt(revision) || !canAttach() || m_adding)
        co_return;
    m_adding = true;
    QPointer<ManagementDocumentsState> self(this);
    if (m_scope == ManagementDocumentScope::officer)
        co_await addOfficerDocument();
    else
        co_await addContractDocument(revision);
    if (self)
        m_adding = false;
}

QCoro::Task<> ManagementDocumentsState::addOfficerDocument()
{
    QPointer<ManagementDocumentsState> self(this);
    // The grant is dereferenced without a test, so callers must have passed canAttach first, as
    // attach does.
    const ManagementFileUploadOptions options = ManagementFileUploadOptions::officerDocument(m_session, *m_officerUpload, m_registerBranch);
    const bool stored = co_await openManagementFileUpload(this, QPointer<rt::ContainerHandle>(container()), options);
    if (!self || !sameOwner())
        co_return;
    // The form moved the upload's revision, or the right went: read the officer again.
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    // The right is read again whether or not a file was stored. An ApiFailure leaves it empty, and
    // canAttach then answers false for officers.
    std::optional<ManagementOfficerDocumentUpload> upload;
    try {
        const ManagementItem officer = co_await api->itemDetail(m_session, ManagementModule::officers, m_record.id);
        upload = officer.officerDocumentUpload;
    } catch (const ApiFailure &) {
        upload.reset();
    }
    if (!self || !sameOwner())
        co_return;
    m_officerUpload = upload;
    emit changed();
    // Back to page 1 only when a file was stored; a cancelled form leaves the list as it is.
    if (stored)
        load(1);
}

// Settles the target contract first, then opens the upload form for it. A contract or an appendix
// is its own target; any other scope asks the user through the picker.
QCoro::Task<> ManagementDocumentsState::addContractDocument(qint64 revision)
{
    QPointer<ManagementDocumentsState> self(this);
    DocumentContractChoice choice;
    if (m_scope == ManagementDocumentScope::contract || m_scope == ManagementDocumentScope::appendix) {
        choice = {revisionOf(providers()), ManagementDocumentContract::forRegister(m_scope, m_record.id, m_record.title, m_registerBranch)};
    } else {
        rt::Navigator *navigator = rt::Navigator::of(this);
        if (!navigator)
            co_return;
        QPointer<rt::Navigator> guard(navigator);
        rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/DocumentContractPicker.qml")),
                                          {{QStringLiteral("container"), QVariant::fromValue(container())},
                                           {QStringLiteral("session"), QVariant::fromValue(m_session)},
                                           {QStringLiteral("scope"), int(m_scope)},
                                           {QStringLiteral("recordId"), m_record.id},
                                           {QStringLiteral("branch"), m_registerBranch.value_or(-1)}},
                                          QStringLiteral("management/document-contract"));
        QVariant answer;
        try {
            answer = co_await guard->push(std::move(route));
        } catch (...) {
        }
        // A picker closed without a choice, or one that threw, leaves an answer that does not
        // convert, which ends the upload quietly.
        if (!self || !answer.canConvert<DocumentContractChoice>())
            co_return;
        choice = answer.value<DocumentContractChoice>();
    }
    Q_UNUSED(revision);
    // The choice carries the revision it was made under; if access moved while the picker was
    // closing, the chosen contract is no longer used.
    if (!self || !canOpenAt(choice.revision))
        co_return;
    const ManagementFileUploadOptions options = ManagementFileUploadOptions::contractDocument(
        m_session, choice.target, m_record.contractDocumentUploadMaxBytes, m_registerBranch);
    const bool stored = co_await openManagementFileUpload(this, QPointer<rt::ContainerHandle>(container()), options);
    if (self && stored && sameOwner())
        load(1);
}

// Asks for confirmation, removes the document and reloads. Access is tested before the dialog,
// after it and after the request, because each wait gives it time to change.
QCoro::Task<> ManagementDocumentsState::remove(int index, qint64 revision)
{
    if (!canOpenAt(revision) || m_removing || !m_documents || index < 0 || index >= m_documents->documents.size())
        co_return;
    // Copied, not referenced: a reload during the dialog resets the list, and a reference into it
    // would dangle.
    const ManagementProtectedDocument document = m_documents->documents.at(index);
    rt::Navigator *navigator = rt::Navigator::of(this);
    if (!navigator)
        co_return;
    m_removing = true;
    emit changed();
    QPointer<ManagementDocumentsState> self(this);
    QPointer<rt::Navigator> guard(navigator);
    const QString shown = document.title.isEmpty() ? document.attachment.name : document.title;
    rt::Route dialog = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Widgets/AppDialog.qml")),
                                       {{QStringLiteral("title"), QStringLiteral("Gỡ tài liệu đính kèm?")},
                                        {QStringLiteral("text"), shown},
                                        {QStringLiteral("acceptText"), QStringLiteral("Gỡ tài liệu")},
                                        {QStringLiteral("rejectText"), QStringLiteral("Hủy")},
                                        {QStringLiteral("rejectValue"), false},
                                        {QStringLiteral("destructive"), true}},
                                       QStringLiteral("management/document-remove"));
    QVariant answer;
    try {
        answer = co_await guard->showDialog(std::move(dialog));
    } catch (...) {
    }
    if (!self)
        co_return;
    // Only an explicit true removes the document. The cancel button's false, a dismissal without a
    // value and a dialog that threw all count as no.
    if (answer == QVariant(true) && canOpenAt(revision)) {
        const ErpManagementApiPtr api = providers()->read(managementApiProvider);
        // Empty means success; otherwise it holds the message to show.
        std::optional<QString> refusal;
        try {
            co_await api->removeContractDocument(m_session, m_scope, m_record.id, document, m_registerBranch);
        } catch (const ApiFailure &failure) {
            refusal = failure.message();
        } catch (...) {
            refusal = QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");
        }
        // If the revision moved meanwhile, both the message and this reload are skipped; rebuild
        // queues its own reload for a new revision.
        if (self && m_mounted && canOpenAt(revision)) {
            rt::SnackBars *bars = rt::SnackBars::of(this);
            if (bars)
                bars->show(refusal.value_or(QStringLiteral("Đã gỡ tài liệu.")), std::chrono::seconds(4));
            // A refusal rereads the page the user was on; a removal starts over from page 1.
            if (refusal)
                load(m_page);
            else
                load(1);
        }
    }
    // Runs on the cancelled and refused paths too, so that the button works again, and does not
    // depend on the owner still matching.
    if (self && m_mounted) {
        m_removing = false;
        emit changed();
    }
}

// The picker.

DocumentContractPickerState::DocumentContractPickerState(QObject *parent) : ScreenState(parent) {}

DocumentContractPickerState::~DocumentContractPickerState()
{
    m_mounted = false;
}

void DocumentContractPickerState::setSessionValue(const QVariant &value)
{
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void DocumentContractPickerState::setScopeValue(int scope)
{
    if (watching())
        return;
    if (const std::optional<ManagementDocumentScope> s = scopeFrom(scope))
        m_scope = *s;
    emit changed();
}

void DocumentContractPickerState::setRecordId(qint64 id)
{
    if (watching() || m_recordId == id)
        return;
    m_recordId = id;
    emit changed();
}

// The opener's branch crosses QML as a number: 12 stays 12, and -1 becomes none.
void DocumentContractPickerState::setBranchValue(qint64 branch)
{
    if (watching())
        return;
    m_branch = branch >= 0 ? std::optional<qint64>(branch) : std::nullopt;
    emit changed();
}

// Compares with the branch handed in by the opener, not one read at start, so a switch made before
// the picker came up also locks it.
bool DocumentContractPickerState::sameOwner() const
{
    return m_mounted && !m_revoked && branchFor(providers(), m_session) == m_branch
        && sameWorkerScope(m_session, signedIn(providers()));
}

qint64 DocumentContractPickerState::revision() const
{
    return revisionOf(providers());
}

void DocumentContractPickerState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_seenRevision = c.read(managementAccessRevisionProvider);
}

void DocumentContractPickerState::started()
{
    QMetaObject::invokeMethod(this, [this] { load(1); }, Qt::QueuedConnection);
}

void DocumentContractPickerState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    // The same lasting lock as in the documents list: contracts read for the former owner are
    // dropped, and the sequence moves on so that a late answer cannot bring them back.
    if (m_mounted && !m_revoked && (!sameWorkerScope(m_session, current) || branchFor(providers(), m_session) != m_branch)) {
        m_revoked = true;
        ++m_sequence;
        m_contracts.reset();
        m_error = {};
    }
    if (m_mounted && !m_revoked && revision != m_seenRevision) {
        m_seenRevision = revision;
        QMetaObject::invokeMethod(this, [this] { load(m_page); }, Qt::QueuedConnection);
    }
    emit changed();
}

void DocumentContractPickerState::containerGone()
{
    m_mounted = false;
    ++m_sequence;
    emit changed();
}

// Loading is tested before the error and goes by its own flag, because load keeps the previous
// contracts until the new page arrives.
DocumentContractPickerState::Body DocumentContractPickerState::body() const
{
    if (!sameOwner())
        return Body::Locked;
    if (m_loading || (!m_contracts && !m_error.isValid()))
        return Body::Loading;
    if (m_error.isValid())
        return Body::Failed;
    return Body::List;
}

// Rows follow the order of the contracts, so a row's index can be passed to choose.
QVariantList DocumentContractPickerState::rows() const
{
    QVariantList out;
    if (!m_contracts)
        return out;
    for (const ManagementDocumentContract &c : m_contracts->contracts)
        out.push_back(QVariantMap{{QStringLiteral("name"), c.displayName()},
                                  {QStringLiteral("kind"), c.isAppendix ? QStringLiteral("Phụ lục") : QStringLiteral("Hợp đồng")}});
    return out;
}

QCoro::Task<> DocumentContractPickerState::load(qint64 page)
{
    if (!sameOwner())
        co_return;
    const quint64 sequence = ++m_sequence;
    m_page = page;
    m_loading = true;
    m_error = {};
    emit changed();
    QPointer<DocumentContractPickerState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    // Result and error wait in locals until the check below, so a superseded load changes no
    // member.
    std::optional<ManagementDocumentContracts> contracts;
    QVariant error;
    try {
        contracts = co_await api->recordDocumentContracts(m_session, m_scope, m_recordId, page);
    } catch (...) {
        error = widgets::PanelError::from(std::current_exception()).toVariant();
    }
    // A superseded call leaves the loading flag up on purpose: the newer load still needs it and
    // lowers it when it ends.
    if (!self || sequence != m_sequence || !sameOwner())
        co_return;
    m_loading = false;
    if (contracts) {
        m_contracts = std::move(contracts);
    } else {
        m_error = error;
    }
    emit changed();
}

void DocumentContractPickerState::previousPage()
{
    if (m_page > 1)
        load(m_page - 1);
}

void DocumentContractPickerState::nextPage()
{
    if (hasMore())
        load(m_page + 1);
}

// Returns the contract together with the revision it was chosen under, which addContractDocument
// checks again. A changed owner, an outdated revision or an index out of range gives an invalid
// value, which the opener takes as no choice.
QVariant DocumentContractPickerState::choose(int index, qint64 revision) const
{
    if (!sameOwner() || revision != revisionOf(providers()) || !m_contracts || index < 0 || index >= m_contracts->contracts.size())
        return {};
    return QVariant::fromValue(DocumentContractChoice{revision, m_contracts->contracts.at(index)});
}

} // namespace vudar
