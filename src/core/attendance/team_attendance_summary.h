#pragma once

// The staff attendance report of the ERP: a day of every employee in the viewer's scope, or the
// per-day counts of a month, strictly checked against what was asked.

#include "core/models/auth_session.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QDate>
#include <QHashFunctions>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

// One answer of the report, shared by the tile, the page and its rows; identity tells a reloaded
// answer from the one a view was drawn from.
using TeamSummaryReport = std::shared_ptr<const boost::json::object>;

struct TeamSummaryQuery {
    std::optional<qint64> branch;
    std::optional<qint64> cursor;
    // The day of a day report; the server's today when none.
    std::optional<QDate> date;
    // The first of the month of a month report.
    std::optional<QDate> month;
    AuthSessionPtr owner;
    // The owner's additional management branch, sent as the review branch.
    std::optional<qint64> selectedBranch;

    bool operator==(const TeamSummaryQuery &other) const
    {
        return branch == other.branch && cursor == other.cursor && date == other.date && month == other.month
            && owner == other.owner && selectedBranch == other.selectedBranch;
    }
};

inline size_t qHash(const TeamSummaryQuery &q, size_t seed = 0) noexcept
{
    return qHashMulti(seed, q.branch.value_or(-1), q.cursor.value_or(-1), q.date.value_or(QDate()),
                      q.month.value_or(QDate()), quintptr(q.owner.get()), q.selectedBranch.value_or(-1));
}

// Administrators, branch directors and regional recruitment heads of the company profile.
bool canViewTeamSummary(const AuthSession &session);
// The same signed-in session, still allowed, with the same role code.
bool isCurrentTeamViewer(const AuthSessionPtr &owner, const AuthSessionPtr &current);

// Throws "ERP trả về báo cáo chấm công không đúng bộ lọc." for a report that is not the one asked.
void validateTeamSummary(const boost::json::object &report, const TeamSummaryQuery &query);

namespace build {
QCoro::Task<TeamSummaryReport> teamSummary(rt::Ref ref, TeamSummaryQuery query);
}

// Nothing for another viewer, offline, another branch, and a refusal (403, 404).
inline const auto teamSummaryProvider
    = rt::FutureProvider<TeamSummaryReport>::family<TeamSummaryQuery>(build::teamSummary)
          .autoDispose();

} // namespace vudar
