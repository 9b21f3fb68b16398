#pragma once

// The overview's card of today's attendance: the counts of the team summary's day report for the
// whole company (an administrator of the company workspace) or the director's branch. It shows
// nothing at all whenever the report is missing, failed or not plausible.

#include "core/attendance/team_attendance_summary.h"
#include "core/management/management_branch_selection.h"
#include "core/models/mobile_capabilities.h"
#include "features/dashboard/cards/dashboard_card_state.h"
#include "runtime/container_handle.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vudar {

// Today's first page of the viewer's scope, or nothing when the viewer may not see the card.
std::optional<TeamSummaryQuery> dashboardAttendanceQuery(const AuthSessionPtr &owner,
                                                         const std::optional<MobileCapabilities> &capabilities,
                                                         const std::optional<ManagementBranchChoice> &selection);

// The card's query for the signed-in session as the container now holds it.
std::optional<TeamSummaryQuery> dashboardAttendanceQuery(rt::ProviderContainer &c, const AuthSessionPtr &session);

// Loads the card's report again and waits for it; never fails.
QCoro::Task<> refreshDashboardAttendanceSummary(QPointer<rt::ContainerHandle> container, AuthSessionPtr session);

// What the card shows of a report: nothing, or the scope line and the four chips.
struct DashboardAttendanceFigures {
    QString line;
    QStringList chips;
};
std::optional<DashboardAttendanceFigures> dashboardAttendanceFigures(const boost::json::object &report, bool director);

class DashboardAttendanceState : public DashboardCardState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // Asking again while the figures shown stay, under a progress bar.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString line READ line NOTIFY changed)
    Q_PROPERTY(QStringList chips READ chips NOTIFY changed)

public:
    using DashboardCardState::DashboardCardState;

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    bool shown() const { return m_figures.has_value(); }
    QString line() const { return m_figures ? m_figures->line : QString(); }
    QStringList chips() const { return m_figures ? m_figures->chips : QStringList(); }

protected:
    void rebuild(rt::ProviderWatcher &w) override;

private:
    bool m_loading = false;
    bool m_refreshing = false;
    qint64 m_invalidations = 0;
    std::optional<DashboardAttendanceFigures> m_figures;
};

} // namespace vudar
