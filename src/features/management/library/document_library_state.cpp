/*
 * Backs a screen that shows either a paged list or, when m_documentId is above zero, one document
 * with its versions. rebuild() watches the session, branch, connectivity and access revision,
 * turns the owner's catalogue into m_grant and queues loadContent(), which starts the coroutine
 * loads. Each load takes a sequence number before it suspends and stores its answer only while
 * that number stands and canView() holds. Page number, search text and cursor stack must be
 * changed before a load is called, because the load reads them at once. Session and document id
 * can be set only before watching starts.
 */
#include "features/management/library/document_library_state.h"

#include "core/management/management_branch_selection.h"
#include "core/management/management_catalog_provider.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/utils/vietnam_time.h"
#include "core/workers/worker_scope.h"
#include "features/management/library/library_pages.h"
#include "features/management/library/library_values.h"
#include "features/management/management_pages.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QPointer>

namespace vudar {

QString libraryWriteModeText(LibraryWriteMode mode)
{
    // Indexed by the enum's value, so the order must follow LibraryWriteMode; a value added there
    // without a name here would read past the array. The second word differs from its enumerator:
    // remove gives "LibraryWriteMode.delete".
    static const char *const names[] = {"edit", "delete", "activate", "folders"};
    return QStringLiteral("LibraryWriteMode.") + QLatin1StringView(names[int(mode)]);
}

LibraryGrant LibraryGrant::from(const ManagementAccessCatalog &catalog)
{
    // Filled by position as manage, templates, view. All three are bools, so a swapped pair would
    // still compile.
    return {catalog.documentLibraryManage, catalog.documentLibraryTemplates, catalog.modules.contains(ManagementModule::documentLibrary)};
}

bool sameLibraryOwner(const AuthSessionPtr &owner, const AuthSessionPtr &current)
{
    // The null test comes first because canManageBranchKpi() needs a session to look at; signed
    // out therefore means not the owner.
    return current && sameWorkerScope(owner, current) && canManageBranchKpi(*current);
}

QVariantList documentLibraryRows(const DocumentLibraryPage &page)
{
    QVariantList out;
    for (const DocumentLibraryRecord &r : page.items) {
        QStringList parts;
        // An empty part is left out so that the separator only stands between two texts: with no
        // folder, the subtitle is the category alone.
        for (const QString &part : {r.categoryLabel, r.folderName})
            if (!part.isEmpty())
                parts << part;
        out.push_back(QVariantMap{{QStringLiteral("id"), r.id},
                                  {QStringLiteral("title"), r.title},
                                  {QStringLiteral("subtitle"), parts.join(QStringLiteral(" · "))}});
    }
    return out;
}

namespace {

AuthSessionPtr signedIn(rt::ProviderContainer *c)
{
    // A missing container reads as signed out, which makes allowed() false.
    return c ? c->read(currentSessionProvider) : nullptr;
}

QVariant failureOf(std::exception_ptr error)
{
    return widgets::PanelError::from(error).toVariant();
}

} // namespace

DocumentLibraryState::DocumentLibraryState(QObject *parent) : ScreenState(parent) {}

DocumentLibraryState::~DocumentLibraryState()
{
    m_mounted = false;
}

void DocumentLibraryState::setSessionValue(const QVariant &value)
{
    // The opened branch, the grant and the loads all hang on this session, so it is fixed once
    // watching has begun.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void DocumentLibraryState::setDocumentId(qint64 id)
{
    if (watching() || m_documentId == id)
        return;
    // A negative id falls back to 0, the list form.
    m_documentId = std::max<qint64>(0, id);
    emit changed();
}

std::optional<qint64> DocumentLibraryState::branchNow() const
{
    rt::ProviderContainer *c = providers();
    // With no container the answer is empty, which can equal an empty m_openedBranch; allowed()
    // still refuses then, because signedIn() gives null.
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(m_session)) : std::nullopt;
}

bool DocumentLibraryState::sameBranch() const
{
    return branchNow() == m_openedBranch;
}

bool DocumentLibraryState::allowed() const
{
    // Branch and session are read from the providers at each call, so a change refuses actions at
    // once, even before rebuild() has run and closed the screen.
    return m_mounted && !m_closed && sameBranch() && sameLibraryOwner(m_session, signedIn(providers()));
}

bool DocumentLibraryState::online() const
{
    return providers() && !knownOffline(providers()->read(connectivityProvider));
}

void DocumentLibraryState::starting(rt::ProviderContainer &c)
{
    m_mounted = true;
    // A session given through the property wins; the signed-in one is only the fallback. It must
    // be settled before the next line, which asks for that owner's branch.
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    m_openedBranch = additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
}

void DocumentLibraryState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // Watched only so that a change triggers a rebuild; sameBranch() reads the value itself.
    w.watch(managementBranchSelectionProvider);
    const bool offline = knownOffline(w.watch(connectivityProvider));
    w.watch(managementAccessRevisionProvider);
    // This has to precede the catalogue part: close() makes allowed() false, so a closed screen
    // neither watches the catalogue nor gets a new grant.
    if (m_mounted && !m_closed && (!sameLibraryOwner(m_session, current) || !sameBranch()))
        close();
    // The grant of the owner's catalogue, shared by the owner's library screens; each new one
    // (a reload, a new revision, a return online) reads the screen's content again.
    if (allowed() && !offline) {
        const auto catalogue = w.watch(managementConfigurationCatalogProvider(ManagementSessionKey{m_session}));
        m_grantLoading = catalogue.isLoading();
        // An error is reported only when nothing is loading, so a retry after a failure shows
        // Loading and not the old error.
        m_grantError = !m_grantLoading && catalogue.hasError() ? failureOf(catalogue.error()) : QVariant();
        const std::optional<ManagementAccessCatalog> *value = catalogue.valueOrNull();
        m_grant.reset();
        // Two kinds of emptiness are kept apart. No value yet leaves m_grant empty, which body()
        // shows as Loading; a value holding no catalogue becomes a grant with every right false,
        // which body() shows as NoAccess.
        if (!m_grantLoading && !m_grantError.isValid() && value)
            m_grant = *value ? LibraryGrant::from(**value) : LibraryGrant{};
        if (m_grantLoading || m_grantError.isValid()) {
            // Loading or failing arms the flag again, so the next good grant reads the content
            // once. A rebuild for another reason, with the grant already shown, loads nothing.
            m_grantShown = false;
        } else if (m_grant && !m_grantShown) {
            m_grantShown = true;
            // Queued so that the load starts after this rebuild has ended. The rights may change
            // in between, which is why loadContent() asks canView() again.
            QMetaObject::invokeMethod(this, [this] { loadContent(); }, Qt::QueuedConnection);
        }
    }
    emit changed();
}

void DocumentLibraryState::containerGone()
{
    m_mounted = false;
    // Moving the three numbers on makes loads still waiting for an answer drop it.
    ++m_pageSequence;
    ++m_detailSequence;
    ++m_versionsSequence;
    emit changed();
}

void DocumentLibraryState::close()
{
    m_closed = true;
    ++m_pageSequence;
    ++m_detailSequence;
    ++m_versionsSequence;
    m_grant.reset();
    m_page.reset();
    m_detail.reset();
    m_versions.reset();
}

DocumentLibraryState::Body DocumentLibraryState::body() const
{
    // The order of the tests matters. Once the owner, connectivity, loading and error cases are
    // gone, canView() can fail only because the grant is missing (still Loading) or lacks the view
    // right (NoAccess).
    if (!allowed())
        return Body::Locked;
    if (!online())
        return Body::Offline;
    if (m_grantLoading)
        return Body::Loading;
    if (m_grantError.isValid())
        return Body::Failed;
    if (!canView())
        return m_grant ? Body::NoAccess : Body::Loading;
    return m_documentId > 0 ? Body::Detail : Body::List;
}

QString DocumentLibraryState::title() const
{
    return m_documentId > 0 ? QStringLiteral("Chi tiết tài liệu") : QStringLiteral("Kho tài liệu");
}

bool DocumentLibraryState::canView() const
{
    return allowed() && online() && !m_grantLoading && m_grant && m_grant->view;
}

bool DocumentLibraryState::canManage() const
{
    // canView() has proved that m_grant is set, so it can be read here.
    return canView() && m_grant->manage;
}

bool DocumentLibraryState::canOpenTemplates() const
{
    return m_documentId == 0 && canManage() && m_grant->templates;
}

QString DocumentLibraryState::manageTooltip() const
{
    return m_documentId > 0 ? QStringLiteral("Thao tác tài liệu") : QStringLiteral("Quản lý Kho tài liệu");
}

QVariantList DocumentLibraryState::manageActions() const
{
    if (!canManage())
        return {};
    // The mode travels as its enum index, the same number manage() takes back. Activation is not
    // on this menu, since it needs a version to go with it.
    const auto action = [](LibraryWriteMode mode, const char *text) {
        return QVariantMap{{QStringLiteral("mode"), int(mode)}, {QStringLiteral("text"), QString::fromUtf8(text)}};
    };
    if (m_documentId > 0)
        return {action(LibraryWriteMode::edit, "Sửa tài liệu"), action(LibraryWriteMode::remove, "Xóa tài liệu")};
    return {action(LibraryWriteMode::edit, "Thêm tài liệu"), action(LibraryWriteMode::folders, "Quản lý thư mục")};
}

QString DocumentLibraryState::size(qint64 bytes)
{
    // The limits are 1024 and 1048576: 1023 gives "1023 byte", 1536 gives "1.5 KB" and 1048576
    // gives "1.0 MB". One byte less than that is still KB and rounds to "1024.0 KB".
    if (bytes > 1048575)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" byte");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QVariantList DocumentLibraryState::rows() const
{
    return m_page ? documentLibraryRows(*m_page) : QVariantList();
}

QString DocumentLibraryState::pageText() const
{
    return QStringLiteral("Trang %1/%2").arg(m_page ? m_page->page : m_pageNumber).arg(totalPages());
}

QVariantList DocumentLibraryState::fields() const
{
    QVariantList out;
    if (!m_detail)
        return out;
    // Empty values get no row. The file size always has one, because size() never returns an empty
    // text.
    const auto add = [&out](const char *label, const QString &value) {
        if (!value.isEmpty())
            out.push_back(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(label)}, {QStringLiteral("value"), value}});
    };
    add("Danh mục", m_detail->categoryLabel);
    add("Thư mục", m_detail->folderName);
    add("Tên tệp", m_detail->originalName);
    add("Dung lượng", size(m_detail->fileSize));
    add("Phiên bản", m_detail->versionLabel);
    add("Người tải lên", m_detail->uploaderName);
    return out;
}

QVariantList DocumentLibraryState::versions() const
{
    QVariantList out;
    if (!m_versions)
        return out;
    const bool manage = canManage();
    for (const DocumentLibraryVersion &v : m_versions->versions) {
        QStringList lines;
        if (v.isCurrent)
            lines << QStringLiteral("Đang sử dụng");
        if (!v.isAvailable)
            lines << QStringLiteral("Tệp không khả dụng");
        if (!v.originalName.isEmpty())
            lines << v.originalName;
        lines << size(v.fileSize);
        // A time that can't be parsed shows as a dash, so the line keeps its place in the
        // subtitle.
        const std::optional<QDateTime> created = parseApiTime(v.createdAt);
        lines << (created ? VietnamTime::format(*created, QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—"));
        if (!v.changeNote.isEmpty())
            lines << v.changeNote;
        const QString number = QString::number(v.versionNo);
        // A version without a label is named by its number, as in "Phiên bản 3". It can be
        // restored only by a manager, while its file is available and it isn't already the current
        // one.
        out.push_back(QVariantMap{{QStringLiteral("versionId"), v.versionId},
                                  {QStringLiteral("title"), v.versionLabel.isEmpty() ? QStringLiteral("Phiên bản ") + number : v.versionLabel},
                                  {QStringLiteral("subtitle"), lines.join(u'\n')},
                                  {QStringLiteral("restorable"), manage && v.isAvailable && !v.isCurrent},
                                  {QStringLiteral("restoreTooltip"), QStringLiteral("Dùng phiên bản ") + number}});
    }
    return out;
}

void DocumentLibraryState::loadContent()
{
    if (!canView())
        return;
    if (m_documentId == 0) {
        loadPage();
        return;
    }
    loadDetail();
    // Hidden history isn't fetched; toggleHistory() loads it when it is opened. The cursors are
    // kept here, so a refresh reads the same history page again.
    if (m_historyVisible)
        loadVersions();
}

// Each load drops its answer when a newer load, a closing or a lost grant came meanwhile.
QCoro::Task<> DocumentLibraryState::loadPage()
{
    if (!canView())
        co_return;
    // If two searches take numbers 5 and 6, the answer to 5 finds m_pageSequence at 6 and is
    // dropped, whichever arrives first.
    const quint64 sequence = ++m_pageSequence;
    // With neither page nor error set, listPart() reports Loading.
    m_page.reset();
    m_listError = {};
    emit changed();
    // The screen may be destroyed during the await, so self has to be tested before any member is
    // touched afterwards.
    QPointer<DocumentLibraryState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        DocumentLibraryPage page = co_await api->documentLibraryPage(m_session, std::nullopt, m_pageNumber, m_search);
        if (!self || sequence != m_pageSequence || !canView())
            co_return;
        m_page = std::move(page);
        // Past the last page the ERP answers with the last one, which the pager then shows.
        m_pageNumber = m_page->page;
    } catch (...) {
        if (!self || sequence != m_pageSequence || !canView())
            co_return;
        m_listError = failureOf(std::current_exception());
    }
    emit changed();
}

QCoro::Task<> DocumentLibraryState::loadDetail()
{
    if (!canView())
        co_return;
    const quint64 sequence = ++m_detailSequence;
    m_detail.reset();
    m_detailError = {};
    emit changed();
    QPointer<DocumentLibraryState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        DocumentLibraryRecord detail = co_await api->documentLibraryDetail(m_session, m_documentId);
        if (!self || sequence != m_detailSequence || !canView())
            co_return;
        m_detail = std::move(detail);
    } catch (...) {
        if (!self || sequence != m_detailSequence || !canView())
            co_return;
        m_detailError = failureOf(std::current_exception());
    }
    emit changed();
}

QCoro::Task<> DocumentLibraryState::loadVersions()
{
    if (!canView() || m_documentId == 0)
        co_return;
    const quint64 sequence = ++m_versionsSequence;
    // An empty stack asks for the newest versions. Otherwise the last cursor names the page: with
    // [40, 20] the request passes 20.
    const std::optional<qint64> before = m_cursors.isEmpty() ? std::nullopt : std::optional<qint64>(m_cursors.constLast());
    m_versions.reset();
    m_historyError = {};
    emit changed();
    QPointer<DocumentLibraryState> self(this);
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    try {
        DocumentVersionPage versions = co_await api->documentLibraryVersions(m_session, m_documentId, before);
        if (!self || sequence != m_versionsSequence || !canView())
            co_return;
        m_versions = std::move(versions);
    } catch (...) {
        if (!self || sequence != m_versionsSequence || !canView())
            co_return;
        m_historyError = failureOf(std::current_exception());
    }
    emit changed();
}

void DocumentLibraryState::searchFor(const QString &text)
{
    // Cut first and trimmed afterwards, so leading spaces count towards the limit of 160.
    const QString trimmed = text.left(searchLimit).trimmed();
    if (trimmed == m_search || !canView())
        return;
    m_search = trimmed;
    // A new search may have fewer pages than the old one, so it starts from the first.
    m_pageNumber = 1;
    loadPage();
}

void DocumentLibraryState::previousPage()
{
    // loadPage() clears m_page before it first suspends, so a second press during loading ends
    // here and can't skip a page.
    if (!m_page || m_page->page <= 1)
        return;
    m_pageNumber = m_page->page - 1;
    loadPage();
}

void DocumentLibraryState::nextPage()
{
    if (!m_page || m_page->page >= m_page->totalPages)
        return;
    m_pageNumber = m_page->page + 1;
    loadPage();
}

void DocumentLibraryState::open(int index)
{
    // The index comes from the view and may be stale once m_page was cleared or replaced.
    if (m_page && index >= 0 && index < m_page->items.size())
        openDocument(m_page->items.at(index).id);
}

bool DocumentLibraryState::openDocument(qint64 id)
{
    // An id below 1 is refused, because 0 would open the list form.
    if (!allowed() || !online() || !m_grant || !m_grant->view || id < 1)
        return false;
    pushManagementPage(this, documentLibraryRoute(container(), m_session, id));
    return true;
}

void DocumentLibraryState::toggleHistory()
{
    if (!canView())
        return;
    m_historyVisible = !m_historyVisible;
    // loadVersions() emits changed() itself, so only hiding has to do it here.
    if (m_historyVisible)
        loadVersions();
    else
        emit changed();
}

void DocumentLibraryState::newerVersions()
{
    if (m_cursors.isEmpty() || !canView())
        return;
    // Dropping the last cursor goes one page back: [40, 20] becomes [40], and [40] becomes the
    // newest page.
    m_cursors.removeLast();
    loadVersions();
}

void DocumentLibraryState::olderVersions()
{
    if (!hasOlder() || !canView())
        return;
    // The cursor must be copied before loadVersions() clears m_versions. That clearing also makes
    // hasOlder() false, so a second press can't push the same cursor twice.
    m_cursors.push_back(*m_versions->nextBeforeVersion);
    loadVersions();
}

void DocumentLibraryState::reload()
{
    if (!allowed() || !online())
        return;
    // Every library screen of the owner awaits this grant, so they all read again.
    providers()->invalidate(managementConfigurationCatalogProvider(ManagementSessionKey{m_session}));
}

QCoro::Task<> DocumentLibraryState::manageTask(int value, qint64 version)
{
    // The number comes from QML, so its range is checked before the cast to the enum.
    if (value < int(LibraryWriteMode::edit) || value > int(LibraryWriteMode::folders) || !sameBranch() || m_closed || !m_grant
        || !m_grant->manage)
        co_return;
    const LibraryWriteMode mode = LibraryWriteMode(value);
    QPointer<DocumentLibraryState> self(this);
    std::optional<qint64> documentId;
    // The list form passes no id, which is how the edit mode serves for adding a document.
    if (m_documentId > 0)
        documentId = m_documentId;
    std::optional<qint64> activated;
    if (mode == LibraryWriteMode::activate)
        activated = version;
    const auto route = documentLibraryEditorRoute(container(), m_session, mode, documentId, activated);
    const QVariant result = co_await pushManagementPage(this, route);
    // Only a text result counts as a finished write, and it is the message to show. Leaving the
    // editor any other way reloads nothing.
    if (!self || !m_mounted || !sameBranch() || m_closed || result.typeId() != QMetaType::QString)
        co_return;
    if (rt::SnackBars *bars = rt::SnackBars::of(this))
        bars->show(result.toString(), std::chrono::seconds(4));
    if (mode == LibraryWriteMode::remove) {
        // The reload comes first, for the owner's other library screens; this page then closes,
        // because its document is gone.
        reload();
        closeLibraryPage(this, {});
        co_return;
    }
    // A write can change the versions, so old cursors may no longer fit and the history starts
    // again at its newest page.
    m_cursors.clear();
    reload();
}

QCoro::Task<> DocumentLibraryState::templatesTask()
{
    if (!sameBranch() || m_closed || !m_grant || !m_grant->templates)
        co_return;
    QPointer<DocumentLibraryState> self(this);
    const QVariant result = co_await pushManagementPage(this, documentTemplatesRoute(container(), m_session, std::nullopt, false, std::nullopt));
    bool ok = false;
    const qint64 id = result.toLongLong(&ok);
    // The templates screen returns a document id when a draft was issued; an empty result or an id
    // below 1 opens nothing.
    if (self && m_mounted && result.isValid() && ok && id >= 1)
        openDocument(id);
}

} // namespace vudar
