/*
 * Drives the detail of one recruitment need. The inputs are set before watching begins; after that
 * each rebuild compares the session and branch with the opening ones, watches the need and turns
 * the result into a body, an error or a record. Editing and pausing share one coroutine, which
 * opens the dialog for the record on show and loads the need again once the dialog is done.
 */
#include "features/management/organization/recruitment_need_state.h"

#include "core/management/management_branch_selection.h"
#include "core/providers/auth_controller.h"
#include "core/workers/worker_scope.h"
#include "features/management/organization/recruitment_need_editor.h"
#include "features/management/organization/recruitment_need_providers.h"
#include "shared/widgets/panels/panels.h"

namespace vudar {

ManagementRecruitmentNeedState::ManagementRecruitmentNeedState(QObject *parent) : WorkerScreenState(parent) {}

void ManagementRecruitmentNeedState::setCompanyId(qint64 id)
{
    // Company, need and session form the provider key, so the inputs stay fixed while watching.
    if (watching() || m_companyId == id)
        return;
    m_companyId = id;
    emit inputsChanged();
}

void ManagementRecruitmentNeedState::setNeedId(qint64 id)
{
    if (watching() || m_needId == id)
        return;
    m_needId = id;
    emit inputsChanged();
}

void ManagementRecruitmentNeedState::setOpenedBranch(const QVariant &branch)
{
    if (watching())
        return;
    bool ok = false;
    const qint64 id = branch.toLongLong(&ok);
    // A value that is null or does not convert becomes none, the home branch: 7 gives 7, an empty
    // variant or the text "abc" gives none.
    m_openedBranch = branch.isValid() && !branch.isNull() && ok ? std::optional<qint64>(id) : std::nullopt;
    emit inputsChanged();
}

void ManagementRecruitmentNeedState::rebuild(rt::ProviderWatcher &w)
{
    const AuthSessionPtr current = w.watch(currentSessionProvider);
    // For good, as the list.
    if (!sameWorkerScope(m_session, current) || w.watch(recruitment::recruitmentBranch) != m_openedBranch)
        m_lost = true;
    const bool online = w.watch(recruitment::online);
    std::optional<rt::AsyncValue<std::optional<ManagementRecruitmentNeed>>> value;
    // Once lost, the need is not watched and the value stays empty; the body is then Locked and
    // m_need is cleared, which hides edit and pause too.
    if (!m_lost)
        value = w.watch(recruitment::need(recruitment::NeedKey{m_companyId, m_needId, m_session}));
    m_body = recruitmentBody(!m_lost, online, value, m_error, m_need);
    emit changed();
}

QVariant ManagementRecruitmentNeedState::error() const
{
    return m_error ? widgets::PanelError::from(m_error).toVariant() : QVariant();
}

QVariantList ManagementRecruitmentNeedState::lines() const
{
    QVariantList rows;
    if (!m_need)
        return rows;
    for (const RecruitmentNeedField &entry : recruitmentNeedFields) {
        const QString value = m_need->field(entry.key);
        if (entry.key == u"title" || value.isEmpty())
            continue;
        rows.push_back(QVariantMap{{QStringLiteral("label"), entry.label}, {QStringLiteral("value"), value}});
    }
    return rows;
}

void ManagementRecruitmentNeedState::retry()
{
    if (providers())
        providers()->invalidate(recruitment::need(recruitment::NeedKey{m_companyId, m_needId, m_session}));
}

void ManagementRecruitmentNeedState::edit()
{
    if (editShown())
        openEditor(false);
}

void ManagementRecruitmentNeedState::pauseNeed()
{
    if (pauseShown())
        openEditor(true);
}

QCoro::Task<> ManagementRecruitmentNeedState::openEditor(bool pause)
{
    rt::ProviderContainer *c = providers();
    if (m_lost || !c || !m_need)
        co_return;
    const recruitment::NeedKey key{m_companyId, m_needId, m_session};
    // Only the very need that is shown.
    const rt::AsyncValue<std::optional<ManagementRecruitmentNeed>> now = c->read(recruitment::need(key));
    // A reload under way, a failed one or a record that differs from the one on show stops here,
    // so the dialog cannot start from fields that have since changed.
    if (now.isLoading() || now.hasError() || now.value() != m_need)
        co_return;
    // Read at the click, because this class keeps no revision from its rebuilds.
    const NeedAccessBinding binding{c->read(managementAccessRevisionProvider),
                                    c->read(managementAccessRevisionProvider.notifier())->invalidations()};
    // The screen may be destroyed while the dialog is open, so members are out of reach after the
    // wait until this pointer is checked.
    QPointer<ManagementRecruitmentNeedState> self(this);
    co_await openNeedEditor(this, container(), m_session, m_companyId, binding, m_need, pause, std::nullopt, nullptr);
    // The dialog's result is not looked at: the need loads again even after a plain close.
    if (self && self->providers())
        self->providers()->invalidate(recruitment::need(key));
}

} // namespace vudar
