#include "features/management/organization/recruitment_needs_state.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

ManagementRecruitmentNeedsState::ManagementRecruitmentNeedsState(QObject *parent) : WorkerScreenState(parent) {}

void ManagementRecruitmentNeedsState::setCompanyId(qint64 id)
{
    if (watching() || m_companyId == id)
        return;
    m_companyId = id;
    emit inputsChanged();
}

void ManagementRecruitmentNeedsState::setCompanyTitle(const QString &title)
{
    if (watching() || m_companyTitle == title)
        return;
    m_companyTitle = title;
    emit inputsChanged();
}

void ManagementRecruitmentNeedsState::starting(rt::ProviderContainer &c)
{
    m_openedBranch = c.read(recruitment::recruitmentBranch);
}

bool ManagementRecruitmentNeedsState::inScope(rt::ProviderContainer &c) const
{
    return !m_lost && c.read(recruitment::recruitmentBranch) == m_openedBranch
        && sameWorkerScope(m_session, c.read(currentSessionProvider));
}

// A return to the foreground moves the revision too; only the moves that re-check access (or a
// change of hands) drop the request, since its id alone keeps a lost answer from making a second
// need.
void ManagementRecruitmentNeedsState::dropStalePending(rt::ProviderContainer &c, qint64 revision)
{
    if (!m_pending || m_pending->revision == revision)
        return;
    if (c.read(managementAccessRevisionProvider.notifier())->invalidations() != m_pending->invalidations)
        m_pending.reset();
}

void ManagementRecruitmentNeedsState::rebuild(rt::ProviderWatcher &w)
{
    rt::ProviderContainer &c = *providers();
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const std::optional<qint64> branch = w.watch(recruitment::recruitmentBranch);
    // For good: a lost list is closed and opened again.
    if (!sameWorkerScope(m_session, current) || branch != m_openedBranch)
        m_lost = true;
    const bool allowed = !m_lost;
    m_revision = w.watch(managementAccessRevisionProvider);
    if (allowed)
        dropStalePending(c, m_revision);
    else
        m_pending.reset();
    const bool online = w.watch(recruitment::online);

    m_needs.reset();
    m_error = nullptr;
    std::optional<rt::AsyncValue<std::optional<ManagementRecruitmentNeeds>>> value;
    if (allowed)
        value = w.watch(recruitment::needs(recruitment::NeedsKey{m_companyId, m_session, m_page}));
    if (!allowed) {
        m_body = Body::Locked;
    } else if (!online) {
        m_body = Body::Offline;
    } else if (value->isLoading()) {
        m_body = Body::Loading;
    } else if (value->hasError()) {
        m_error = value->error();
        m_body = Body::Failed;
    } else if (value->value()) {
        m_needs = value->value();
        m_body = Body::Page;
    } else {
        m_body = Body::Unavailable;
    }
    emit changed();
}

QVariant ManagementRecruitmentNeedsState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QString ManagementRecruitmentNeedsState::addText() const
{
    if (!m_needs || !m_needs->canCreate)
        return {};
    return m_pending ? QStringLiteral("Xác nhận nhu cầu đang chờ") : QStringLiteral("Thêm nhu cầu");
}

QVariantList ManagementRecruitmentNeedsState::cards() const
{
    QVariantList rows;
    if (!m_needs)
        return rows;
    for (const ManagementRecruitmentNeed &need : m_needs->items) {
        QStringList line{need.status};
        if (need.quantity)
            line << QString::number(*need.quantity) + QStringLiteral(" người");
        const QString location = need.field(QStringLiteral("location"));
        if (!location.isEmpty())
            line << location;
        rows.push_back(QVariantMap{{QStringLiteral("id"), need.id},
                                   {QStringLiteral("title"), need.field(QStringLiteral("title"))},
                                   {QStringLiteral("subtitle"), line.join(QStringLiteral(" · "))}});
    }
    return rows;
}

void ManagementRecruitmentNeedsState::retry()
{
    if (providers())
        providers()->invalidate(recruitment::needs(recruitment::NeedsKey{m_companyId, m_session, m_page}));
}

void ManagementRecruitmentNeedsState::previousPage()
{
    if (!previousEnabled() || !watching())
        return;
    --m_page;
    rebuildNow();
}

void ManagementRecruitmentNeedsState::nextPage()
{
    if (!nextEnabled() || !watching())
        return;
    ++m_page;
    rebuildNow();
}

void ManagementRecruitmentNeedsState::keepPending(std::optional<PendingNeedRequest> request, qint64 revision,
                                                  qint64 invalidations)
{
    rt::ProviderContainer *c = providers();
    if (!c || !inScope(*c))
        return;
    if (c->read(managementAccessRevisionProvider) != revision
        && c->read(managementAccessRevisionProvider.notifier())->invalidations() != invalidations)
        return;
    if (m_pending != request) {
        m_pending = std::move(request);
        emit changed();
    }
}

} // namespace vudar
