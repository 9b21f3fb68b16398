/*
 * Drives the paged list of a company's recruitment needs and guards its one unconfirmed creation.
 * The branch is taken at the start; each rebuild compares it and the session with the current
 * ones, drops a stale pending request and loads the page. Adding passes the pending request to the
 * dialog, which hands back what to keep through keepPending. Adding and opening a need both wait
 * for the other view to finish and then invalidate the page. The routes at the end carry the
 * inputs to the list and the detail.
 */
#include "features/management/organization/recruitment_needs_state.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/management_pages.h"
#include "features/management/organization/recruitment_need_editor.h"
#include "features/management/organization/organization_routes.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

ManagementRecruitmentNeedsState::ManagementRecruitmentNeedsState(QObject *parent) : WorkerScreenState(parent) {}

void ManagementRecruitmentNeedsState::setCompanyId(qint64 id)
{
    // The company is part of the key the page loads under, so it cannot change while the list is
    // watching.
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
    // Has to be in place before rebuild compares it: with an additional branch selected, an unset
    // value would count as a change and lock the list for good.
    m_openedBranch = c.read(recruitment::recruitmentBranch);
}

bool ManagementRecruitmentNeedsState::inScope(rt::ProviderContainer &c) const
{
    // Reads the providers instead of relying on m_lost alone, since the branch or session may have
    // moved with no rebuild yet to record it.
    return !m_lost && c.read(recruitment::recruitmentBranch) == m_openedBranch
        && sameWorkerScope(m_session, c.read(currentSessionProvider));
}

// A return to the foreground moves the revision too; only the moves that re-check access (or a
// change of hands) drop the request, since its id alone keeps a lost answer from making a second
// need.
void ManagementRecruitmentNeedsState::dropStalePending(rt::ProviderContainer &c, qint64 revision)
{
    // With a request built at revision 4 and 1 invalidation, revision 5 with 1 invalidation keeps
    // it and revision 5 with 2 drops it.
    if (!m_pending || m_pending->revision == revision)
        return;
    if (c.read(managementAccessRevisionProvider.notifier())->invalidations() != m_pending->invalidations)
        m_pending.reset();
}

void ManagementRecruitmentNeedsState::rebuild(rt::ProviderWatcher &w)
{
    rt::ProviderContainer &c = *providers();
    // Session and branch are both watched before the test below, whose short circuit would
    // otherwise skip the second watch.
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    const std::optional<qint64> branch = w.watch(recruitment::recruitmentBranch);
    // For good: a lost list is closed and opened again.
    if (!sameWorkerScope(m_session, current) || branch != m_openedBranch)
        m_lost = true;
    const bool allowed = !m_lost;
    m_revision = w.watch(managementAccessRevisionProvider);
    // Done before changed is emitted, so that addText already speaks for the request that is left.
    if (allowed)
        dropStalePending(c, m_revision);
    else
        m_pending.reset();
    const bool online = w.watch(recruitment::online);

    std::optional<rt::AsyncValue<std::optional<ManagementRecruitmentNeeds>>> value;
    // The page number is part of the key, so each page is a load of its own. A lost list leaves
    // the value empty and gets the Locked body.
    if (allowed)
        value = w.watch(recruitment::needs(recruitment::NeedsKey{m_companyId, m_session, m_page}));
    m_body = recruitmentBody(allowed, online, value, m_error, m_needs);
    emit changed();
}

QVariant ManagementRecruitmentNeedsState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QString ManagementRecruitmentNeedsState::addText() const
{
    // The permission comes with the loaded page, so the button is hidden while a page loads. A
    // pending request does not bring it back without canCreate.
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
        // Joins what is known: "Tạm dừng", 3 and "Hà Nội" give "Tạm dừng · 3 người · Hà Nội";
        // without quantity and location the status stands alone.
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

NeedAccessBinding ManagementRecruitmentNeedsState::binding() const
{
    rt::ProviderContainer *c = providers();
    return NeedAccessBinding{m_revision, c ? c->read(managementAccessRevisionProvider.notifier())->invalidations() : 0};
}

void ManagementRecruitmentNeedsState::retry()
{
    if (providers())
        providers()->invalidate(recruitment::needs(recruitment::NeedsKey{m_companyId, m_session, m_page}));
}

void ManagementRecruitmentNeedsState::add()
{
    addNeed();
}

QCoro::Task<> ManagementRecruitmentNeedsState::addNeed()
{
    // Checked again here because QML can call add whatever the button shows.
    if (m_lost || !m_needs || !m_needs->canCreate || !providers())
        co_return;
    QPointer<ManagementRecruitmentNeedsState> self(this);
    // Taken before the wait, so the page loaded again is the one the dialog was opened from, even
    // if m_page has moved.
    const recruitment::NeedsKey key{m_companyId, m_session, m_page};
    // The dialog gets a copy of the pending request and a guarded pointer to this list; changes to
    // the request come back through keepPending.
    co_await openNeedEditor(this, container(), m_session, m_companyId, binding(), std::nullopt, false, m_pending, self);
    if (self && self->providers())
        self->providers()->invalidate(recruitment::needs(key));
}

void ManagementRecruitmentNeedsState::open(qint64 needId)
{
    openNeed(needId);
}

QCoro::Task<> ManagementRecruitmentNeedsState::openNeed(qint64 needId)
{
    if (m_lost || !providers())
        co_return;
    QPointer<ManagementRecruitmentNeedsState> self(this);
    const recruitment::NeedsKey key{m_companyId, m_session, m_page};
    // Hands over the branch the list opened with, not the one selected now, so a detail opened
    // after a switch locks as well.
    co_await pushManagementPage(this, recruitmentNeedRoute(container(), m_session, m_companyId, needId, m_openedBranch));
    if (self && self->providers())
        self->providers()->invalidate(recruitment::needs(key));
}

void ManagementRecruitmentNeedsState::previousPage()
{
    // Needs no loaded page: two quick calls on page 3 reach page 1, where a third does nothing.
    if (!previousEnabled() || !watching())
        return;
    --m_page;
    // m_page is a plain member that no provider announces, so the rebuild has to be asked for.
    rebuildNow();
}

void ManagementRecruitmentNeedsState::nextPage()
{
    // While the next page loads m_needs is empty, which makes nextEnabled false and keeps a second
    // click from skipping a page nobody has seen.
    if (!nextEnabled() || !watching())
        return;
    ++m_page;
    rebuildNow();
}

void ManagementRecruitmentNeedsState::keepPending(std::optional<PendingNeedRequest> request, qint64 revision,
                                                  qint64 invalidations)
{
    rt::ProviderContainer *c = providers();
    // A list that is no longer watching or has changed hands must not take in a request made under
    // the earlier session or branch.
    if (!c || !inScope(*c))
        return;
    // A dialog bound at revision 4 with 1 invalidation may still hand back at revision 5 with 1,
    // but not at revision 5 with 2.
    if (!NeedAccessBinding{revision, invalidations}.holdsAt(c->read(managementAccessRevisionProvider),
                                                           c->read(managementAccessRevisionProvider.notifier())->invalidations()))
        return;
    // The comparison covers id, revision, invalidations and values, so handing back the same
    // request again does not refresh the screen.
    if (m_pending != request) {
        m_pending = std::move(request);
        emit changed();
    }
}

rt::Route recruitmentNeedRoute(rt::ContainerHandle *handle, const AuthSessionPtr &session, qint64 companyId, qint64 needId,
                               std::optional<qint64> branch)
{
    // The home branch travels as an invalid variant, which the detail's setOpenedBranch turns back
    // into none; a 0 would be read as a branch id.
    return rt::Route::page(managementViewUrl("RecruitmentNeedPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(handle)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("companyId"), companyId},
                            {QStringLiteral("needId"), needId},
                            {QStringLiteral("openedBranch"), branch ? QVariant(*branch) : QVariant()}},
                           QStringLiteral("management/recruitment-need/") + QString::number(needId));
}

rt::Route recruitmentNeedsRoute(rt::ContainerHandle *container, const AuthSessionPtr &session, const ManagementItem &customer)
{
    // No branch is passed: the list reads the current one itself in starting.
    return rt::Route::page(managementViewUrl("RecruitmentNeedsPage.qml"),
                           {{QStringLiteral("container"), QVariant::fromValue(container)},
                            {QStringLiteral("session"), QVariant::fromValue(session)},
                            {QStringLiteral("companyId"), customer.id},
                            {QStringLiteral("companyTitle"), customer.title}},
                           QStringLiteral("management/recruitment-needs/") + QString::number(customer.id));
}

} // namespace vudar
