/*
 * Fetches one record's logo and turns the outcome into an image, a failure or a placeholder. The
 * setters take the inputs before the watch begins; started() then fixes the session and branch and
 * queues load(). rebuild() holds the current session and branch against that fixed pair and lets
 * revoke() act on a mismatch, while load() makes the same comparison before and after its request.
 * body() derives what is drawn from m_revoked, m_failed and m_image, so a change to one of them
 * has to be followed by changed().
 */
#include "features/documents/record_logo_state.h"

#include "core/management/erp_management_api.h"
#include "core/management/management_branch_selection.h"
#include "core/management/management_scope.h"
#include "core/providers/auth_controller.h"
#include "features/documents/attachment_view_state.h"

#include <QPointer>

namespace vudar {

RecordLogoState::RecordLogoState(QObject *parent) : ScreenState(parent) {}

RecordLogoState::~RecordLogoState()
{
    m_mounted = false;
    if (m_token)
        m_token->cancel();
}

void RecordLogoState::setSessionValue(const QVariant &value)
{
    // Inputs are frozen while watched, so the session that sameScope() compares with cannot change
    // under a running view. A QVariant of another type gives a null session, which started()
    // replaces with the current one.
    if (watching())
        return;
    m_session = value.value<AuthSessionPtr>();
    emit changed();
}

void RecordLogoState::setRecordId(qint64 id)
{
    if (watching() || m_recordId == id)
        return;
    m_recordId = id;
    emit changed();
}

void RecordLogoState::setLogoPath(const QString &path)
{
    if (watching() || m_logoPath == path)
        return;
    m_logoPath = path;
    emit changed();
}

void RecordLogoState::setLegalEntity(bool value)
{
    if (watching() || m_legalEntity == value)
        return;
    m_legalEntity = value;
    emit changed();
}

std::optional<qint64> RecordLogoState::currentBranch() const
{
    rt::ProviderContainer *c = providers();
    return c ? additionalManagementBranchId(c->read(managementBranchSelectionProvider.notifier())->forOwner(m_session))
             : std::nullopt;
}

bool RecordLogoState::sameScope(const AuthSessionPtr &session) const
{
    if (m_revoked || !m_session || !session)
        return false;
    return currentBranch() == m_branch && sameManagementOwner(*m_session, session.get())
        && m_session->user().role == session->user().role
        && m_session->user().companyRoleCode == session->user().companyRoleCode;
}

bool RecordLogoState::sameOwner() const
{
    rt::ProviderContainer *c = providers();
    return c && sameScope(c->read(currentSessionProvider));
}

void RecordLogoState::started()
{
    rt::ProviderContainer &c = container()->container();
    m_mounted = true;
    if (!m_session)
        m_session = c.read(currentSessionProvider);
    // Read after the fallback above, because the selection is looked up for m_session.
    m_branch = additionalManagementBranchId(c.read(managementBranchSelectionProvider.notifier())->forOwner(m_session));
    // Once, when the watch has started.
    QMetaObject::invokeMethod(this, [this] { load(); }, Qt::QueuedConnection);
}

void RecordLogoState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    w.watch(managementBranchSelectionProvider);
    // Until started() has stored m_branch, the comparison would take a view opened in an
    // additional branch for one that had moved.
    if (m_mounted)
        revoke(current);
    emit changed();
}

void RecordLogoState::containerGone()
{
    m_mounted = false;
    if (m_token)
        m_token->cancel();
    m_image = QImage();
    emit changed();
}

void RecordLogoState::revoke(const AuthSessionPtr &session)
{
    if (m_revoked || sameScope(session))
        return;
    // Nothing resets this flag and sameScope() tests it first, so after a return to the old branch
    // load() and retry() still stop at once.
    m_revoked = true;
    if (m_token)
        m_token->cancel();
    m_image = QImage();
}

void RecordLogoState::retry()
{
    load();
}

QCoro::Task<> RecordLogoState::load()
{
    if (!m_mounted || !sameOwner())
        co_return;
    const rt::CancelToken token;
    // A retry cancels the request before it. m_image is left alone, so a logo already loaded stays
    // visible meanwhile.
    if (m_token)
        m_token->cancel();
    m_token = token;
    m_failed = false;
    emit changed();
    ManagementItem record;
    record.id = m_recordId;
    record.logoDownloadPath = m_logoPath;
    const ManagementModule module = m_legalEntity ? ManagementModule::legalEntities : ManagementModule::companies;
    const ErpManagementApiPtr api = providers()->read(managementApiProvider);
    QPointer<RecordLogoState> self(this);
    QByteArray bytes;
    bool failed = false;
    try {
        std::optional<rt::CancelToken> cancel = token;
        bytes = co_await api->recordLogo(m_session, module, record, cancel);
    } catch (...) {
        failed = true;
    }
    // The object may have been destroyed during the wait, so self is tested before any member is
    // touched. An outdated answer is dropped without setting m_failed.
    if (!self || !m_mounted || token.isCancelled() || !sameOwner())
        co_return;
    QImage image;
    if (!failed) {
        try {
            // A logo may declare a huge size: refused by its header, decoded no larger than the square needs.
            image = AttachmentViewState::decodeImage(bytes, decodedSide);
        } catch (...) {
            failed = true;
        }
    }
    if (failed) {
        m_failed = true;
    } else {
        m_image = std::move(image);
    }
    emit changed();
}

RecordLogoState::Body RecordLogoState::body() const
{
    // Comes first because revoke() clears the image without setting m_failed: a revoked logo would
    // otherwise look like one still loading.
    if (m_revoked || !sameOwner())
        return Body::Placeholder;
    if (m_failed)
        return Body::Failed;
    if (m_image.isNull())
        return Body::Loading;
    return Body::Image;
}

QString RecordLogoState::imageLabel() const
{
    return m_legalEntity ? QStringLiteral("Logo pháp nhân") : QStringLiteral("Logo khách hàng");
}

} // namespace vudar
