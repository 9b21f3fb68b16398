#pragma once

// A branch's monthly KPI targets as the ERP gives them, strictly checked, and the check that one
// saved target is the one asked for.

#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <utility>

namespace vudar {

struct BranchKpiTarget {
    qint64 id = 0;
    QString name;
    QString revision;
    qint64 target = 0;
    bool operator==(const BranchKpiTarget &) const = default;
};

// One target of a batch save: as loaded, its type and the new value.
struct BranchKpiChange {
    BranchKpiTarget original;
    QString type;
    qint64 value = 0;
};

struct BranchKpiPlan {
    qint64 branchId = 0;
    QString period;
    // In answer order.
    QList<std::pair<qint64, QString>> branches;
    QList<BranchKpiTarget> employee;
    QList<BranchKpiTarget> customer;
    bool supportsBatch = false;

    // Throws "ERP trả về chỉ tiêu KPI chưa hợp lệ.".
    static BranchKpiPlan parse(const boost::json::object &answer, std::optional<qint64> expectedBranch, const QString &period,
                               bool singleBranch);
    // Throws BranchKpiWriteUnverified unless the item states exactly this save.
    static void verifySave(const boost::json::object &item, qint64 branchId, qint64 targetId, const QString &period,
                           qint64 target, const QString &type);
    // "employee" or "customer"; any other type has none.
    const QList<BranchKpiTarget> &targets(const QString &type) const;
};

// A month of 2000 to 2099, "yyyy-MM".
bool isBranchKpiPeriod(const QString &text);

} // namespace vudar
