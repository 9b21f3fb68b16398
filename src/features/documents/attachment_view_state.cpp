/*
 * Reads one file into memory and shows it as a picture, text or rendered PDF pages, only while
 * session, branch, connection and access revision still allow it. The setters describe the file
 * before the state is watched; starting() then records the session, branch and revision that later
 * checks compare against. load() fetches by form() and decodes, while rebuild() drops the content
 * when one of those conditions changes and reloadWhenDue() reads it again. Each load has its own
 * serial, and a resumed coroutine must pass isCurrent() before it touches the state. body()
 * applies the same conditions to choose what is visible.
 */
#include "features/documents/attachment_view_state.h"

#include "core/documents/office_text_preview.h"
#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/network/api_failure.h"
#include "core/providers/auth_controller.h"
#include "core/providers/connectivity.h"
#include "core/workers/worker_scope.h"
#include "runtime/app_lifecycle.h"
#include "runtime/method_channel.h"
#include "runtime/navigator.h"
#include "runtime/timeout.h"
#include "shared/widgets/panels/panels.h"

#include <QBuffer>
#include <QImageReader>
#include <QQmlEngine>
#include <QStringDecoder>

#include <cmath>

namespace vudar {

namespace {

constexpr qint64 maxPixels = 24'000'000;
// Bounds the encoded picture of one PDF page, before it is decoded.
constexpr qint64 maxPageImageBytes = 2'097'152;
// Without a limit, a renderer that never answers would leave m_rendering set and block further
// page changes.
constexpr auto pageTimeLimit = std::chrono::seconds(18);

QString unreadable()
{
    return QStringLiteral("Không thể đọc nội dung của tệp này.");
}

QString pdfFailure()
{
    return QStringLiteral("Không thể xem trước tệp PDF này.");
}

QVariant panelError(const QString &message)
{
    return widgets::PanelError::from(ApiFailure(message)).toVariant();
}

} // namespace

AttachmentViewState::AttachmentViewState(QObject *parent) : ScreenState(parent) {}

// The lifecycle object outlives this state, so its connections are cut before the members their
// handlers use are destroyed. Cancelling tells a read still under way that nobody waits for it.
AttachmentViewState::~AttachmentViewState()
{
    m_shown = false;
    for (const QMetaObject::Connection &c : std::as_const(m_foreground))
        disconnect(c);
    if (m_token)
        m_token->cancel();
}

void AttachmentViewState::setSessionValue(const QVariant &value)
{
    // What is read cannot change once the state is being watched, because a load in progress keeps
    // using these members.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void AttachmentViewState::setOwnerId(qint64 id)
{
    // The library form's owner is its record's.
    if (watching() || m_grant || m_ownerId == id)
        return;
    m_ownerId = id;
    emit changed();
}

QVariantMap AttachmentViewState::attachmentValue() const
{
    return {{QStringLiteral("id"), m_attachment.id},
            {QStringLiteral("name"), m_attachment.name},
            {QStringLiteral("mimeType"), m_attachment.mimeType},
            {QStringLiteral("size"), m_attachment.fileSize ? QVariant(*m_attachment.fileSize) : QVariant()},
            {QStringLiteral("path"), m_attachment.downloadPath}};
}

void AttachmentViewState::setAttachmentValue(const QVariantMap &value)
{
    // A library record takes precedence: set before the record, these values are overwritten by
    // it, and set after, they are ignored, so the two properties may arrive in either order.
    if (watching() || m_grant)
        return;
    ManagementAttachment a;
    a.id = value.value(QStringLiteral("id")).toLongLong();
    a.name = value.value(QStringLiteral("name")).toString();
    a.mimeType = value.value(QStringLiteral("mimeType")).toString().toLower();
    const QVariant size = value.value(QStringLiteral("size"));
    // An unknown size stays empty instead of turning into 0, which would claim an empty file.
    if (size.isValid() && !size.isNull())
        a.fileSize = size.toLongLong();
    a.downloadPath = value.value(QStringLiteral("path")).toString();
    m_attachment = std::move(a);
    emit changed();
}

void AttachmentViewState::setAttendanceEvidence(bool value)
{
    if (watching() || m_evidence == value)
        return;
    m_evidence = value;
    emit changed();
}

void AttachmentViewState::setDocumentScope(int scope)
{
    if (watching() || documentScope() == scope)
        return;
    // A number outside the range of the enumeration means no scope, and form() then moves on to a
    // support attachment unless another form applies.
    if (scope >= int(ManagementDocumentScope::legal) && scope <= int(ManagementDocumentScope::appendix))
        m_scope = ManagementDocumentScope(scope);
    else
        m_scope.reset();
    emit changed();
}

QVariantMap AttachmentViewState::libraryRecord() const
{
    if (!m_grant)
        return {};
    return {{QStringLiteral("id"), m_grant->id},           {QStringLiteral("mimeType"), m_grant->mimeType},
            {QStringLiteral("name"), m_grant->name},       {QStringLiteral("sha256"), m_grant->sha256},
            {QStringLiteral("size"), m_grant->size},       {QStringLiteral("versionId"), m_grant->versionId}};
}

void AttachmentViewState::setLibraryRecord(const QVariantMap &value)
{
    if (watching())
        return;
    if (value.isEmpty()) {
        m_grant.reset();
    } else {
        ManagementDownloadGrant grant;
        grant.id = value.value(QStringLiteral("id")).toLongLong();
        grant.mimeType = value.value(QStringLiteral("mimeType")).toString();
        grant.name = value.value(QStringLiteral("name")).toString();
        grant.sha256 = value.value(QStringLiteral("sha256")).toString();
        grant.size = value.value(QStringLiteral("size")).toLongLong();
        grant.versionId = value.value(QStringLiteral("versionId")).toLongLong();
        m_grant = grant;
        // The library form's owner and file come from its record.
        m_ownerId = grant.id;
        m_attachment = ErpManagementApi::documentLibraryAttachment(grant);
    }
    emit changed();
}

void AttachmentViewState::setTemplateArchive(bool value)
{
    if (watching() || m_templateArchive == value)
        return;
    m_templateArchive = value;
    emit changed();
}

void AttachmentViewState::setIdentityValue(const QVariant &value)
{
    if (watching() || m_grant)
        return;
    // A value of another type, undefined included, clears the identity.
    if (value.canConvert<ManagementOfficerIdentity>())
        m_identity = value.value<ManagementOfficerIdentity>();
    else
        m_identity.reset();
    emit changed();
}

void AttachmentViewState::setIdentitySide(int side)
{
    if (watching() || identitySideValue() == side)
        return;
    if (side == int(ManagementIdentitySide::front) || side == int(ManagementIdentitySide::back))
        m_side = ManagementIdentitySide(side);
    else
        m_side.reset();
    emit changed();
}

void AttachmentViewState::setWorker(bool value)
{
    if (watching() || m_worker == value)
        return;
    m_worker = value;
    emit changed();
}

rt::ContainerHandle *AttachmentViewState::nearestContainer(QObject *from) const
{
    for (const QObject *o = from; o;) {
        if (auto *handle = o->property("container").value<rt::ContainerHandle *>()) {
            // Handed to QML by a call, it would otherwise become the engine's to delete.
            QQmlEngine::setObjectOwnership(handle, QQmlEngine::CppOwnership);
            return handle;
        }
        // An item's visual parent is tried before its object parent, as the two can differ in QML;
        // objects that are no items are followed through their object parent.
        const auto *item = qobject_cast<const QQuickItem *>(o);
        o = item && item->parentItem() ? item->parentItem() : o->parent();
    }
    return nullptr;
}

AttachmentViewState::Form AttachmentViewState::form() const
{
    // The order decides when several inputs are set. An identity counts only together with a side,
    // so an identity without one falls through to the forms below.
    if (m_identity && m_side)
        return Form::IdentityCard;
    if (m_grant)
        return Form::Library;
    if (m_evidence)
        return Form::Evidence;
    if (m_scope)
        return Form::RecordDocument;
    return Form::Support;
}

QString AttachmentViewState::offlineText() const
{
    if (form() == Form::Library)
        return QStringLiteral("Kết nối mạng để kiểm tra lại quyền tải tài liệu.");
    if (form() == Form::IdentityCard)
        return QStringLiteral("Kết nối mạng để kiểm tra lại quyền xem ảnh CCCD.");
    return QStringLiteral("Kết nối mạng để kiểm tra lại quyền xem minh chứng chấm công.");
}

AuthSessionPtr AttachmentViewState::currentSession() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(currentSessionProvider) : nullptr;
}

std::optional<qint64> AttachmentViewState::currentBranch() const
{
    rt::ProviderContainer *c = providers();
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(m_session))
             : std::nullopt;
}

bool AttachmentViewState::inScope() const
{
    // The recorded branch matters only to branch-bound forms. The session is compared in any case,
    // so a change of user takes the content out of scope.
    return !m_locked && (!branchBound() || currentBranch() == m_libraryBranch)
        && sameWorkerScope(m_session, currentSession());
}

bool AttachmentViewState::offline() const
{
    rt::ProviderContainer *c = providers();
    // Without a container the connection cannot be known, and the file is treated as offline.
    return !c || knownOffline(c->read(connectivityProvider));
}

qint64 AttachmentViewState::revisionNow() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider) : -1;
}

qint64 AttachmentViewState::invalidationsNow() const
{
    rt::ProviderContainer *c = providers();
    return c ? c->read(managementAccessRevisionProvider.notifier())->invalidations() : -1;
}

bool AttachmentViewState::isCurrent(quint64 serial) const
{
    // Asked after each wait, before a result is used. The serial turns away answers to an earlier
    // load, and the remaining checks turn away answers that arrive after the view was hidden or
    // its access changed.
    return m_shown && m_visible && m_token && serial == m_currentSerial && inScope() && (!needsNetwork() || !offline())
        && revisionNow() == m_accessRevision;
}

bool AttachmentViewState::isTopRoute() const
{
    const rt::Navigator *navigator = rt::Navigator::of(this);
    const std::optional<rt::RouteId> route = rt::Navigator::routeOf(this);
    // A view outside any navigator counts as the top one, otherwise its reloads would wait for
    // ever.
    return !navigator || !route || navigator->isCurrent(*route);
}

void AttachmentViewState::starting(rt::ProviderContainer &c)
{
    m_shown = true;
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    // These snapshots are what inScope(), isCurrent() and rebuild() compare with; taken later, a
    // change in between would go unnoticed.
    m_libraryBranch = currentBranch();
    m_accessRevision = c.read(managementAccessRevisionProvider);
    m_invalidations = c.read(managementAccessRevisionProvider.notifier())->invalidations();
    m_wasOffline = needsNetwork() && knownOffline(c.read(connectivityProvider));
    // Only identity cards depend on the window's state; the other forms stay visible in the
    // background.
    m_visible = form() != Form::IdentityCard || inForeground();
}

bool AttachmentViewState::inForeground()
{
    const rt::AppLifecycle &lifecycle = rt::AppLifecycle::instance();
    return lifecycle.state() == rt::AppLifecycleState::resumed && lifecycle.windowActive();
}

// A card's side leaves memory as soon as the window is minimised, hidden or no longer the active
// one, and is read again on the return.
void AttachmentViewState::followForeground()
{
    const bool now = inForeground();
    // The lifecycle state and the window's activity are signalled separately, so one switch may
    // call this twice; the second call finds nothing changed.
    if (!m_shown || now == m_visible)
        return;
    m_visible = now;
    if (!now) {
        // Clearing discards the content, so the flag is what makes the return read it again even
        // if the access revision has not moved.
        m_reloadPending = true;
        clear();
        emit changed();
        emit imageChanged();
        return;
    }
    emit changed();
    // After the access revision has taken the return, so that one read serves both.
    QMetaObject::invokeMethod(this, [this] { reloadWhenDue(); }, Qt::QueuedConnection);
}

void AttachmentViewState::containerGone()
{
    m_shown = false;
    for (const QMetaObject::Connection &c : std::as_const(m_foreground))
        disconnect(c);
    m_foreground.clear();
    clear();
}

void AttachmentViewState::started()
{
    // A reload held back because another route covers this one gets its next chance when the
    // navigator's depth changes.
    if (rt::Navigator *navigator = rt::Navigator::of(this))
        m_routeChanges = connect(navigator, &rt::Navigator::depthChanged, this, [this] { reloadWhenDue(); });
    // The emptiness check prevents a second set of connections if the state is started again.
    if (form() == Form::IdentityCard && m_foreground.isEmpty()) {
        rt::AppLifecycle *lifecycle = &rt::AppLifecycle::instance();
        m_foreground << connect(lifecycle, &rt::AppLifecycle::stateChanged, this, [this] { followForeground(); })
                     << connect(lifecycle, &rt::AppLifecycle::windowActiveChanged, this, [this] { followForeground(); });
    }
    // Nothing can be read yet, so the first load is left to reloadWhenDue() once the connection or
    // the window is back.
    if (m_wasOffline || !m_visible)
        m_reloadPending = true;
    else
        load();
}

void AttachmentViewState::rebuild(rt::ProviderWatcher &w)
{
    // The providers are watched ahead of the early return, so the dependencies are registered on
    // each run, whatever state the view is in.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const qint64 revision = w.watch(managementAccessRevisionProvider);
    w.watch(managementBranchSelectionProvider);
    const bool isOffline = knownOffline(w.watch(connectivityProvider)) && needsNetwork();
    if (!m_shown)
        return;
    if (branchBound() && !m_locked && currentBranch() != m_libraryBranch) {
        // The lock holds after a return to the former branch: the ids match again, but inScope()
        // still fails on m_locked.
        m_locked = true;
        clear();
    }
    if (!sameWorkerScope(m_session, current)) {
        if (form() == Form::Library)
            m_locked = true;
        if (needsNetwork())
            m_reloadPending = true;
        clear();
    }
    // Acts only on the step from online to offline. On the way back the pending flag is still set,
    // and the call at the end starts the reload.
    if (isOffline && !m_wasOffline) {
        m_reloadPending = true;
        clear();
    }
    m_wasOffline = isOffline;
    if (revision != m_accessRevision) {
        // The revision can move without an invalidation, and a file already read is then kept. If
        // revision 4 becomes 5 this way, 5 is simply adopted. Otherwise the content goes and
        // m_accessRevision stays 4, so reloadWhenDue() sees the difference and loads. A read still
        // under way is restarted too, because isCurrent() would refuse its answer.
        const qint64 invalidations = invalidationsNow();
        if (invalidations != m_invalidations || !m_fileRead)
            clear();
        else
            m_accessRevision = revision;
        m_invalidations = invalidations;
    }
    emit changed();
    emit imageChanged();
    reloadWhenDue();
}

// A reload waits until the view is in scope, online and the top route again.
void AttachmentViewState::reloadWhenDue()
{
    if (!m_shown || !m_visible || !inScope() || (needsNetwork() && offline()) || !isTopRoute())
        return;
    const qint64 revision = revisionNow();
    if (revision == m_accessRevision && !m_reloadPending)
        return;
    // Both are settled before load() emits its signals, so a further trigger finds nothing due and
    // does not start a second read.
    m_accessRevision = revision;
    m_reloadPending = false;
    load();
}

// Drops the content and makes any running coroutine stale: without a token isCurrent() fails, even
// though the serial is unchanged. It emits nothing, so callers whose view stays on screen have to
// signal the change.
void AttachmentViewState::clear()
{
    m_fileRead = false;
    if (m_token)
        m_token->cancel();
    m_token.reset();
    m_image = QImage();
    m_text.clear();
    m_previewing = false;
    m_error = {};
    m_pdfBytes.clear();
    m_rendering = false;
    m_page = 0;
    m_pageCount = 0;
}

void AttachmentViewState::showImage(QImage image)
{
    m_image = std::move(image);
    emit imageChanged();
}

QImage AttachmentViewState::decodeImage(const QByteArray &bytes, int longestSide)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size is taken from the header, so an oversized picture is refused before memory is spent
    // on its pixels. A format that cannot tell its size counts as unreadable.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw std::runtime_error("unreadable picture");
    // 6000 x 4000 is exactly 24,000,000 and passes; one more column does not. The product is
    // formed in 64 bits so that large sides cannot overflow it. As an ApiFailure this text reaches
    // the reader, unlike the plain runtime errors here.
    if (qint64(size.width()) * size.height() > maxPixels)
        throw ApiFailure(QStringLiteral("Ảnh quá lớn để xem trước."));
    const double scale = double(longestSide) / std::max(size.width(), size.height());
    // Pictures are only ever reduced. For a longest side of 1000, 4000 x 1 has a scale of 0.25 and
    // becomes 1000 x 1, since the lower bound keeps the height from rounding to 0.
    if (scale < 1)
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    QImage image = reader.read();
    if (image.isNull())
        throw std::runtime_error("unreadable picture");
    return image;
}

QCoro::Task<QByteArray> AttachmentViewState::readFile(ErpManagementApiPtr api, std::optional<rt::CancelToken> cancel)
{
    // The optionals dereferenced below are set because form() returns a case only after testing
    // the matching one.
    switch (form()) {
    case Form::Library:
        co_return co_await api->documentTemplateArchiveDownload(m_session, *m_grant, cancel);
    case Form::RecordDocument:
        co_return co_await api->recordDocument(m_session, *m_scope, m_ownerId, m_attachment, cancel, false);
    case Form::Evidence:
        co_return co_await api->attendanceEvidence(m_session, m_ownerId, m_attachment, cancel);
    case Form::IdentityCard:
        if (m_worker)
            co_return co_await api->workerIdentityImage(m_session, m_identity->id, *m_side, cancel);
        co_return co_await api->officerIdentityImage(m_session, *m_identity, *m_side, cancel);
    case Form::Support:
        break;
    }
    co_return co_await api->attachment(m_session, m_ownerId, m_attachment, cancel, false);
}

QCoro::Task<> AttachmentViewState::load()
{
    if (!m_shown || !m_visible || !sameWorkerScope(m_session, currentSession()) || (needsNetwork() && offline()))
        co_return;
    // Cancels the previous read and empties the view before the new token is stored; done
    // afterwards, it would cancel the new read.
    clear();
    const rt::CancelToken token;
    m_token = token;
    const quint64 serial = ++m_tokenSerial;
    m_currentSerial = serial;
    emit changed();
    emit imageChanged();
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    QPointer<AttachmentViewState> self(this);
    QByteArray bytes;
    std::exception_ptr failure;
    try {
        std::optional<rt::CancelToken> cancel = token;
        bytes = co_await readFile(api, cancel);
    } catch (...) {
        // Kept for later, so that an error from a cancelled or outdated read is dropped by the
        // check below instead of being shown.
        failure = std::current_exception();
    }
    if (!self || !isCurrent(serial))
        co_return;
    const std::optional<OfficePreviewKind> kind = picture() ? std::nullopt : m_attachment.officeKind();
    if (!failure) {
        // Marks that the bytes arrived, not that they could be decoded; title() and rebuild() rely
        // on it.
        m_fileRead = true;
        try {
            if (picture()) {
                showImage(decodeImage(bytes));
            } else if (m_attachment.isPdf()) {
                // Kept whole, since each page change sends the document to the renderer again.
                m_pdfBytes = bytes;
            } else if (!kind) {
                // Stateless, so a character cut off at the end of the file is an error instead of
                // waiting for more input.
                QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                QString text = utf8.decode(bytes);
                // The decoder replaces bad bytes rather than stopping, so without this check a
                // binary file would appear as garbled text.
                if (utf8.hasError())
                    throw std::runtime_error("not UTF-8");
                m_text = std::move(text);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Office files are converted away from this thread, which means another wait and another check
    // of isCurrent(). The bytes are moved, as nothing below needs them.
    if (!failure && kind && !m_attachment.isPdf()) {
        m_previewing = true;
        emit changed();
        QString text;
        try {
            text = co_await officeTextPreviewInBackground(std::move(bytes), *kind);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !isCurrent(serial))
            co_return;
        m_previewing = false;
        m_text = std::move(text);
    }
    if (failure) {
        const widgets::PanelError error = widgets::PanelError::from(failure);
        // Only an ApiFailure shows its own message; decoding errors are replaced by the general
        // text for an unreadable file.
        m_error = error.apiFailure ? error.toVariant() : panelError(unreadable());
        emit changed();
        co_return;
    }
    emit changed();
    if (!picture() && m_attachment.isPdf())
        co_await renderPdf(0);
}

// Pages count from 0. The page number, page count and picture change together and only on success,
// so the controls keep describing the picture on show while the next one is rendered.
QCoro::Task<> AttachmentViewState::renderPdf(int page)
{
    const quint64 serial = m_currentSerial;
    if (m_pdfBytes.isEmpty() || !isCurrent(serial) || m_rendering)
        co_return;
    m_rendering = true;
    emit changed();
    QPointer<AttachmentViewState> self(this);
    const QVariantMap arguments{{QStringLiteral("bytes"), m_pdfBytes}, {QStringLiteral("page"), page}};
    rt::MethodChannel channel(QStringLiteral("vn.zoviri.vudar/management_pdf"));
    QVariant answer;
    bool answered = false;
    try {
        QCoro::Task<QVariant> call = channel.invoke(QStringLiteral("renderPage"), arguments);
        answer = co_await rt::withTimeout(std::move(call), pageTimeLimit);
        // A timeout or a failed call leaves this false and ends in the same PDF message as an
        // unusable answer.
        answered = true;
    } catch (...) {
    }
    // m_rendering is left alone here: clear() has already reset it, and a newer render may have
    // set it again.
    if (!self || !isCurrent(serial))
        co_return;
    QImage image;
    int pages = 0;
    if (answered) {
        const QVariantMap map = answer.toMap();
        const QVariant bytes = map.value(QStringLiteral("image"));
        const QVariant count = map.value(QStringLiteral("pages"));
        // The type is tested because toInt() would also accept a text or a fraction as a page
        // count.
        const bool integral = count.typeId() == QMetaType::Int || count.typeId() == QMetaType::LongLong;
        if (bytes.typeId() == QMetaType::QByteArray && integral) {
            const QByteArray encoded = bytes.toByteArray();
            pages = count.toInt();
            // The count must go beyond the requested index, so page 2 needs a document of at least
            // 3 pages.
            if (!encoded.isEmpty() && encoded.size() <= maxPageImageBytes && count.toLongLong() > page) {
                try {
                    image = decodeImage(encoded);
                } catch (...) {
                }
            }
        }
    }
    if (image.isNull()) {
        // The former picture remains in memory, but body() tests the error first and shows the
        // failure until clear() removes it.
        m_error = panelError(pdfFailure());
    } else {
        m_page = page;
        m_pageCount = pages;
        showImage(std::move(image));
    }
    m_rendering = false;
    emit changed();
}

void AttachmentViewState::retry()
{
    clear();
    load();
}

void AttachmentViewState::previousPage()
{
    if (m_page >= 1 && !m_rendering)
        renderPdf(m_page - 1);
}

void AttachmentViewState::nextPage()
{
    // Before the first page is rendered the count is 0 and 0 < -1 fails, so nothing is requested.
    if (m_page < m_pageCount - 1 && !m_rendering)
        renderPdf(m_page + 1);
}

AttachmentViewState::Body AttachmentViewState::body() const
{
    // The order matters: lost scope, a hidden window, a missing connection and an outdated
    // revision are tested before any content, so a file still in memory is not shown under them.
    if (!inScope())
        return Body::Locked;
    if (!m_visible)
        return Body::Hidden;
    if (needsNetwork() && offline())
        return Body::Offline;
    if (revisionNow() != m_accessRevision)
        return Body::Pending;
    if (m_error.isValid())
        return Body::Failed;
    if (!m_image.isNull())
        return Body::Image;
    // A PDF without a picture is still waiting for its first page and must not fall through to an
    // empty text view.
    if (m_fileRead && !m_pdfBytes.isEmpty())
        return Body::Loading;
    if (m_fileRead && !picture() && !m_previewing)
        return Body::Text;
    return Body::Loading;
}

QString AttachmentViewState::title() const
{
    const Body b = body();
    // In these states the file's own name is withheld along with its content; evidence keeps the
    // neutral title until it has been read.
    const bool waiting = b == Body::Locked || b == Body::Hidden || b == Body::Offline || b == Body::Pending;
    if (waiting || (m_evidence && !m_fileRead))
        return QStringLiteral("Xem tệp");
    if (form() == Form::IdentityCard)
        return QStringLiteral("CCCD ") + identitySide::label(*m_side).toLower();
    if (m_attachment.name.isEmpty())
        return QStringLiteral("Xem tệp");
    return m_attachment.name;
}

// The picture.

AttachmentImage::AttachmentImage(QQuickItem *parent) : QQuickItem(parent)
{
    // Qt Quick calls updatePaintNode() only for items that have this flag.
    setFlag(ItemHasContents, true);
}

void AttachmentImage::setSource(AttachmentViewState *source)
{
    if (m_source == source)
        return;
    // Without this, the previous source would go on triggering repaints of this item.
    disconnect(m_connection);
    m_source = source;
    if (source)
        m_connection = connect(source, &AttachmentViewState::imageChanged, this, [this] { update(); });
    emit sourceChanged();
    update();
}

void AttachmentImage::setImage(const QImage &image)
{
    m_image = image;
    emit sourceChanged();
    update();
}

QSGNode *AttachmentImage::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    // A source takes precedence over an image set directly, even while the source has no picture.
    return m_node.update(this, old, m_source ? m_source->image() : m_image, false);
}

void AttachmentImage::geometryChange(const QRectF &now, const QRectF &before)
{
    QQuickItem::geometryChange(now, before);
    // The node is laid out for the item's size; a mere move is covered by the item's transform and
    // needs no repaint.
    if (now.size() != before.size())
        update();
}

} // namespace vudar
