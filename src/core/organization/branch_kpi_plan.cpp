/*
 * Reads a branch's KPI targets for one month and confirms that a saved target came back as sent.
 * BranchKpiPlan::parse checks the branch and period first, then the branch list, then both target
 * lists through one shared helper, and throws at the first breach. verifySave is the counterpart
 * after a write and throws a different type, so an unconfirmed save can be told from an unreadable
 * plan.
 */
#include "core/organization/branch_kpi_plan.h"

#include "core/management/management_json.h"
#include "core/network/api_failure.h"

#include <QRegularExpression>
#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

ApiFailure invalid()
{
    return ApiFailure(QStringLiteral("ERP trả về chỉ tiêu KPI chưa hợp lệ."));
}

// The seen ids belong to one call, so an id may occur once among the employees and again among the
// customers, but not twice in the same list. A target of 0 is valid; a negative one refuses the
// whole plan.
QList<BranchKpiTarget> targetsOf(const json::object &targets, std::string_view key)
{
    const json::value *list = member(targets, key);
    if (!list || !list->is_array())
        throw invalid();
    QList<BranchKpiTarget> out;
    QSet<qint64> seen;
    for (const json::value &value : list->get_array()) {
        if (!value.is_object())
            throw invalid();
        const json::object &entry = value.get_object();
        const std::optional<qint64> id = integer(entry, "id");
        const std::optional<QString> name = rawString(entry, "name");
        const std::optional<QString> revision = hexToken(entry, "revision");
        const std::optional<qint64> target = integer(entry, "target");
        if (!id || *id <= 0 || seen.contains(*id) || !name || name->trimmed().isEmpty() || !revision || !target || *target < 0)
            throw invalid();
        seen.insert(*id);
        out.push_back({*id, *name, *revision, *target});
    }
    return out;
}

} // namespace

// The whole text must match and nothing is trimmed: "2025-09" passes, "2025-9", "2025-13" and
// "2025-09 " don't. BranchKpiPlan::parse doesn't call this; it only compares the answer with the
// period it was given.
bool isBranchKpiPeriod(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{2}-(0[1-9]|1[0-2])")));
    return pattern.match(text).hasMatch();
}

BranchKpiPlan BranchKpiPlan::parse(const json::object &answer, std::optional<qint64> expectedBranch, const QString &period,
                                   bool singleBranch)
{
    BranchKpiPlan plan;
    const std::optional<qint64> branch = integer(answer, "branch_id");
    // Without an expected branch, any positive id is accepted here, but it must still appear in
    // the branch list checked below.
    if (!branch || *branch <= 0 || (expectedBranch && *branch != *expectedBranch) || rawString(answer, "period") != period)
        throw invalid();
    plan.branchId = *branch;
    plan.period = period;
    const json::value *branches = member(answer, "branches");
    if (!branches || !branches->is_array() || (singleBranch && branches->get_array().size() != 1))
        throw invalid();
    QSet<qint64> ids;
    for (const json::value &value : branches->get_array()) {
        const json::object &entry = map(&value);
        const std::optional<qint64> id = integer(entry, "id");
        const std::optional<QString> name = rawString(entry, "name");
        if (!value.is_object() || !id || *id <= 0 || ids.contains(*id) || !name || name->trimmed().isEmpty())
            throw invalid();
        ids.insert(*id);
        plan.branches.push_back({*id, *name});
    }
    // Together with the size check above, this means that with singleBranch the only listed branch
    // is the plan's own.
    if (!ids.contains(plan.branchId))
        throw invalid();
    const json::value *targets = member(answer, "targets");
    if (!targets || !targets->is_object())
        throw invalid();
    plan.employee = targetsOf(targets->get_object(), "employee");
    plan.customer = targetsOf(targets->get_object(), "customer");
    plan.supportsBatch = flag(answer, "supports_batch");
    return plan;
}

void BranchKpiPlan::verifySave(const json::object &item, qint64 branchId, qint64 targetId, const QString &period,
                               qint64 target, const QString &type)
{
    // The revision only has to be present and well formed, since a save may bring a new one. The
    // other fields must equal what was sent: a save of 50 answered with 40 throws.
    if (!hexToken(item, "revision") || integer(item, "branch_id") != branchId || rawString(item, "period") != period
        || rawString(item, "type") != type || integer(item, "id") != targetId || integer(item, "target") != target)
        throw BranchKpiWriteUnverified();
}

// The reference points into this plan and lasts no longer than it. The static empty list gives an
// unknown type something lasting to refer to.
const QList<BranchKpiTarget> &BranchKpiPlan::targets(const QString &type) const
{
    static const QList<BranchKpiTarget> none;
    if (type == u"employee")
        return employee;
    if (type == u"customer")
        return customer;
    return none;
}

} // namespace vudar
