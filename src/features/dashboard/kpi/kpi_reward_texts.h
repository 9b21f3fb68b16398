#pragma once

// The texts and small judgements of the KPI reward views, as plain functions of the answers.

#include "core/repositories/kpi_reward_repository.h"
#include "features/dashboard/kpi/kpi_config.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <boost/json/object.hpp>

#include <exception>
#include <vector>

namespace vudar {

// Today's Vietnam day, by month, for every company and employee.
KpiRewardQuery currentKpiRewardQuery(const QDateTime &now = QDateTime::currentDateTimeUtc());

// The figures of a ranking row (or, with `summary`, of the totals) joined by " · ".
QString kpiRankingLine(const boost::json::object &row, bool summary = false);

// The five reconciliation statuses in menu order, and the label of any status ("Chưa xác định"
// for one outside them).
const QStringList &kpiReconcileStatuses();
QString kpiReconcileStatusLabel(const QString &status);

struct KpiRowText {
    QString title;
    QString subtitle;
};
KpiRowText kpiConfigRowText(KpiConfigKind kind, const boost::json::object &item, const boost::json::object &options);

// What a record in that status offers to someone who may decide it, in order.
QStringList kpiReconcileActions(const QString &status, bool hasMatches);
QString kpiReconcileActionLabel(const QString &action);

// The editor's message for a failed save.
QString kpiEditorFailureText(KpiConfigKind kind, std::exception_ptr error);

// The ranking rows in the shown order: the personal scope keeps only the owner's own row; the
// most verified first, ties by name.
std::vector<boost::json::object> kpiRankingRows(const boost::json::object &data, const QString &ownerEmployee);

// The summary's "scope" when it is a text.
std::optional<QString> kpiScope(const boost::json::object &summary);

} // namespace vudar
