#pragma once

// The texts a worker section shows: the title and subtitle of each row by section, the month's
// attendance tiles and the income policy cards. Pure functions of the section key and its answer.

#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

namespace vudar {

struct WorkerRowSummary {
    QString title;
    QString subtitle;
    bool isEmpty() const { return title.isEmpty() && subtitle.isEmpty(); }
};

struct WorkerSectionTile {
    QString icon;
    QString title;
    QString subtitle;
};

WorkerRowSummary workerRowSummary(const QString &section, const boost::json::object &row);
// At most two: the month's figures, then the unlinked attendance id.
QList<WorkerSectionTile> workerAttendanceSummary(const boost::json::object &answer);
// One card per policy object, in order.
QList<WorkerRowSummary> workerIncomePolicies(const boost::json::value *policies);

} // namespace vudar
