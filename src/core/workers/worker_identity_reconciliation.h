#pragma once

// One page of the cases where a worker record and the worker's identity document name different
// owning branches, accepted only when the whole answer holds together.

#include <QList>
#include <QMap>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>

namespace vudar {

enum class WorkerIdentityClassification { missingWorkerOwner, missingDocumentOwner, missingBoth, conflictingOwner };

namespace workerIdentityClassification {
const QList<WorkerIdentityClassification> &all();
QString wireValue(WorkerIdentityClassification classification);
QString label(WorkerIdentityClassification classification);
std::optional<WorkerIdentityClassification> fromWire(const QString &value);
} // namespace workerIdentityClassification

struct WorkerIdentityCase {
    WorkerIdentityClassification classification = WorkerIdentityClassification::missingWorkerOwner;
    std::optional<qint64> documentBranchId;
    qint64 documentId = 0;
    std::optional<qint64> workerBranchId;
    qint64 workerId = 0;
    bool operator==(const WorkerIdentityCase &) const = default;
};

struct WorkerIdentityReconciliationPage {
    static constexpr qint64 maxId = 999'999'999'999'999'999;
    static constexpr int pageSize = 25;

    QList<WorkerIdentityCase> cases;
    QMap<WorkerIdentityClassification, qint64> counts;
    qint64 total = 0;
    std::optional<qint64> nextBeforeId;

    // Throws "Dữ liệu đối soát từ ERP không hợp lệ." unless every rule of the page holds.
    static WorkerIdentityReconciliationPage parse(const boost::json::object &answer, std::optional<qint64> beforeId,
                                                  std::optional<WorkerIdentityClassification> classification);
};

} // namespace vudar
