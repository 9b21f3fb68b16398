/*
 * Checks one page of the reconciliation answer and turns it into typed cases, or throws an
 * ApiFailure at the first thing that does not fit. The parser checks the total, the next-page id
 * and the counts per classification first, then the items, which it holds against the request's
 * bound and filter and against those counts. One table ties each classification to its wire name
 * and its label, and the lookups in both directions go through it.
 */
#include "core/workers/worker_identity_reconciliation.h"

#include "core/network/api_failure.h"

#include <limits>

namespace vudar {

namespace json = boost::json;

namespace {

// One row of the table: `wire` is the name in the server's JSON, `label` the UTF-8 text to show.
struct Kind {
    WorkerIdentityClassification value;
    const char *wire;
    const char *label;
};

// A new classification needs a row here and an entry in all(), which parse() uses to read the
// counts.
const Kind kinds[] = {
    {WorkerIdentityClassification::missingWorkerOwner, "missing_worker_owner", "Thiếu chi nhánh hồ sơ"},
    {WorkerIdentityClassification::missingDocumentOwner, "missing_document_owner", "Thiếu chi nhánh tài liệu"},
    {WorkerIdentityClassification::missingBoth, "missing_both", "Thiếu cả hai chi nhánh"},
    {WorkerIdentityClassification::conflictingOwner, "conflicting_owner", "Chi nhánh không khớp"},
};

const Kind &kindOf(WorkerIdentityClassification classification)
{
    for (const Kind &kind : kinds) {
        if (kind.value == classification)
            return kind;
    }
    // A value without a row falls back to the first one, so the reference is valid for any input.
    return kinds[0];
}

// A JSON integer; a number written as text or with a fraction does not count.
std::optional<qint64> integer(const json::value *value)
{
    if (value && value->is_int64())
        return value->get_int64();
    // A larger unsigned value is refused rather than converted to a negative number.
    if (value && value->is_uint64() && value->get_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

bool isId(const std::optional<qint64> &value)
{
    return value && *value >= 1 && *value <= WorkerIdentityReconciliationPage::maxId;
}

// Absent, null or an id.
bool optionalId(const json::object &item, std::string_view key, std::optional<qint64> *out)
{
    // True with `out` untouched when the member is absent or null. Any other value must be an id;
    // a false result leaves `out` of no use, and parse() then drops the whole page.
    const json::value *value = item.if_contains(key);
    if (!value || value->is_null())
        return true;
    *out = integer(value);
    return isId(*out);
}

} // namespace

const QList<WorkerIdentityClassification> &workerIdentityClassification::all()
{
    static const QList<WorkerIdentityClassification> list{
        WorkerIdentityClassification::missingWorkerOwner, WorkerIdentityClassification::missingDocumentOwner,
        WorkerIdentityClassification::missingBoth, WorkerIdentityClassification::conflictingOwner};
    return list;
}

QString workerIdentityClassification::wireValue(WorkerIdentityClassification classification)
{
    return QString::fromLatin1(kindOf(classification).wire);
}

QString workerIdentityClassification::label(WorkerIdentityClassification classification)
{
    return QString::fromUtf8(kindOf(classification).label);
}

std::optional<WorkerIdentityClassification> workerIdentityClassification::fromWire(const QString &value)
{
    // The match is exact, case included; an unknown name gives nothing, unlike the fallback of
    // kindOf().
    for (const Kind &kind : kinds) {
        if (value == QLatin1StringView(kind.wire))
            return kind.value;
    }
    return std::nullopt;
}

WorkerIdentityReconciliationPage WorkerIdentityReconciliationPage::parse(
    const json::object &answer, std::optional<qint64> beforeId, std::optional<WorkerIdentityClassification> classification)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("Dữ liệu đối soát từ ERP không hợp lệ.")); };
    const json::value *items = answer.if_contains("items");
    const json::value *counts = answer.if_contains("counts");
    // The total is required: absent, null or fractional gives no value and fails the check below.
    const std::optional<qint64> total = integer(answer.if_contains("total"));
    if (!items || !items->is_array() || items->get_array().size() > pageSize || !counts || !counts->is_object() || !total
        || *total < 0)
        throw invalid();
    WorkerIdentityReconciliationPage page;
    page.total = *total;
    const json::value *next = answer.if_contains("next_before_id");
    // Absent or null means that no further page is announced.
    if (next && !next->is_null()) {
        page.nextBeforeId = integer(next);
        if (!isId(page.nextBeforeId))
            throw invalid();
    }
    // Taken off what is left of the total rather than summed: four counts of up to the total
    // each would pass the largest 64-bit integer.
    qint64 left = *total;
    for (const WorkerIdentityClassification kind : workerIdentityClassification::all()) {
        const std::optional<qint64> count =
            integer(counts->get_object().if_contains(workerIdentityClassification::wireValue(kind).toStdString()));
        // With a total of 10, counts of 4, 3, 2 and 1 leave 6, 3, 1 and 0. A 5 in third place
        // would be refused, as only 3 are left.
        if (!count || *count < 0 || *count > *total || *count > left)
            throw invalid();
        page.counts.insert(kind, *count);
        left -= *count;
    }
    // The counts must add up to the total exactly, so a classification missing from all() would
    // show up here as a rest.
    if (left != 0)
        throw invalid();
    // Document ids must fall strictly from item to item, starting below `beforeId` when it is
    // given. That rules out duplicates and items repeated from the page before.
    std::optional<qint64> bound = beforeId;
    for (const json::value &value : items->get_array()) {
        if (!value.is_object())
            throw invalid();
        const json::object &item = value.get_object();
        WorkerIdentityCase entry;
        const std::optional<qint64> documentId = integer(item.if_contains("document_id"));
        const std::optional<qint64> workerId = integer(item.if_contains("worker_id"));
        if (!isId(documentId) || !isId(workerId) || (bound && *documentId >= *bound)
            || !optionalId(item, "worker_branch_id", &entry.workerBranchId)
            || !optionalId(item, "document_branch_id", &entry.documentBranchId))
            throw invalid();
        const json::value *wire = item.if_contains("classification");
        const std::optional<WorkerIdentityClassification> kind = wire && wire->is_string()
            ? workerIdentityClassification::fromWire(QString::fromUtf8(wire->get_string().data(), qsizetype(wire->get_string().size())))
            : std::nullopt;
        // With a filter, one item of another classification refuses the whole page.
        if (!kind || (classification && *kind != *classification))
            throw invalid();
        entry.classification = *kind;
        entry.documentId = *documentId;
        entry.workerId = *workerId;
        page.cases.push_back(entry);
        bound = *documentId;
    }
    // The counts cover every classification even when the items are filtered, so a filtered page
    // is held to the count of its own kind: with 3 such cases of 10 in total, a fourth item is
    // refused.
    const qint64 ceiling = classification ? page.counts.value(*classification) : *total;
    if (page.cases.size() > ceiling)
        throw invalid();
    // A next id is accepted only after a full page and must be the id of its last item, so that
    // the following page starts right below it.
    if (page.nextBeforeId && (page.cases.size() != pageSize || page.cases.constLast().documentId != *page.nextBeforeId))
        throw invalid();
    return page;
}

} // namespace vudar
