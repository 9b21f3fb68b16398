// The branch KPI targets, and the recruitment ranking and overview read from them.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"

#include <QRegularExpression>
#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// Inclusive upper bound for one target. Both save methods test it before sending, so 100000 is
// accepted and 100001 is refused.
constexpr qint64 maxKpiTarget = 100000;

// A session without a role code yields an empty string and so is not a director. Trimming and
// lowercasing let " Branch_Director " match as well.
bool isBranchDirectorRole(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(QString()).trimmed().toLower() == u"branch_director";
}

} // namespace

// Gate that the KPI reads and saves run before they build a request. Permission is tested first,
// so a session without the right gets the 403 whatever else is wrong with its arguments.
void ErpManagementApi::requireBranchKpi(const AuthSessionPtr &session, const QString &period,
                                        std::optional<qint64> branchId) const
{
    if (!session || !canManageBranchKpi(*session))
        throw ApiFailure(QStringLiteral("Chưa được cấp quyền cấu hình KPI."), 403);
    const std::optional<qint64> selected = selectedManagementBranch(session);
    // Only two known and different ids conflict: with branch 3 selected, a plan loaded for branch
    // 4 is refused. If either id is absent there is nothing to compare.
    if (selected && branchId && *selected != *branchId)
        throw ApiFailure(QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."));
    // An absent branch is legal here and simply skips the range test; a present id must be at
    // least 1.
    if (!isBranchKpiPeriod(period) || (branchId && *branchId <= 0))
        throw ApiFailure(QStringLiteral("Chi nhánh hoặc tháng KPI không hợp lệ."));
}

QCoro::Task<BranchKpiPlan> ErpManagementApi::branchKpiTargets(AuthSessionPtr session, QString period,
                                                              std::optional<qint64> branchId)
{
    requireBranchKpi(session, period, branchId);
    // The caller's branch wins over the selected one. When neither exists no branch_id is sent,
    // and the parser receives the same empty value.
    const std::optional<qint64> used = branchId ? branchId : selectedManagementBranch(session);
    ManagementCall call;
    call.query = {{QStringLiteral("period"), period}};
    if (used)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*used)});
    const json::object data = co_await request(session, QStringLiteral("/kpi-targets"), call);
    co_return BranchKpiPlan::parse(data, used, period, isBranchDirectorRole(*session));
}

// Saves one target under the revision it was loaded with, then hands the answer to verifySave
// together with every value that was sent. The coroutine completes normally only if that check
// does not throw.
QCoro::Task<> ErpManagementApi::saveBranchKpiTarget(AuthSessionPtr session, BranchKpiPlan plan, BranchKpiTarget target,
                                                    QString type, qint64 value)
{
    requireBranchKpi(session, plan.period, plan.branchId);
    // The target has to be found in the plan's list for this very type, so one taken from another
    // plan or filed under another type is refused before any request. Zero is a legal value.
    if (!plan.targets(type).contains(target) || value < 0 || value > maxKpiTarget)
        throw ApiFailure(QStringLiteral("Chỉ tiêu KPI không hợp lệ."));
    ManagementCall call;
    call.method = "PUT";
    call.body = json::value(json::object{{"branch_id", plan.branchId},
                                         {"period", plan.period.toStdString()},
                                         {"type", type.toStdString()},
                                         {"id", target.id},
                                         {"target", value},
                                         {"revision", target.revision.toStdString()}});
    const json::object answer = co_await request(session, QStringLiteral("/kpi-targets"), call);
    BranchKpiPlan::verifySave(answer, plan.branchId, target.id, plan.period, value, type);
}

// Validates the whole batch while building the body, so one bad change stops everything before
// anything is sent. Afterwards each answered item is paired with one change that was sent.
QCoro::Task<> ErpManagementApi::saveBranchKpiChanges(AuthSessionPtr session, QList<BranchKpiChange> changes,
                                                     BranchKpiPlan plan)
{
    requireBranchKpi(session, plan.period, plan.branchId);
    // Both ends are allowed: 1 and 400 changes pass, 0 and 401 do not. The plan itself must also
    // declare batch support.
    if (!plan.supportsBatch || changes.isEmpty() || changes.size() > 400)
        throw ApiFailure(QStringLiteral("Chọn từ 1 đến 400 chỉ tiêu để lưu."));
    QSet<QString> seen;
    json::array body;
    for (const BranchKpiChange &change : changes) {
        // Type and id together identify a change. Id 7 may appear once under each of two types,
        // but a second id 7 under the same type is a duplicate.
        const QString key = change.type + u'#' + QString::number(change.original.id);
        if (!plan.targets(change.type).contains(change.original) || change.value < 0 || change.value > maxKpiTarget
            || seen.contains(key))
            throw ApiFailure(QStringLiteral("Chỉ tiêu KPI không hợp lệ hoặc bị lặp."));
        seen.insert(key);
        body.push_back(json::object{{"type", change.type.toStdString()},
                                    {"id", change.original.id},
                                    {"target", change.value},
                                    {"revision", change.original.revision.toStdString()}});
    }
    ManagementCall call;
    call.method = "PUT";
    call.body = json::value(json::object{
        {"branch_id", plan.branchId}, {"period", plan.period.toStdString()}, {"changes", std::move(body)}});
    const json::object answer = co_await request(session, QStringLiteral("/kpi-targets"), call);
    const json::value *items = member(answer, "items");
    // The PUT has already been answered at this point, so a mismatch is thrown as an unverified
    // write and not as invalid input. The null test must stay ahead of the array tests that
    // dereference the pointer.
    if (integer(answer, "branch_id") != plan.branchId || rawString(answer, "period") != plan.period || !items
        || !items->is_array() || qsizetype(items->get_array().size()) != changes.size())
        throw BranchKpiWriteUnverified();
    // The counts are equal and each answered item removes one pending change, so the loop can
    // finish only with the list empty. An item repeated in the answer finds no match the second
    // time and fails.
    QList<BranchKpiChange> pending = changes;
    for (const json::value &value : items->get_array()) {
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const std::optional<QString> type = rawString(item, "type");
        // The ERP may answer in any order. An item without a readable id or type matches nothing.
        const auto match = std::find_if(pending.begin(), pending.end(), [&](const BranchKpiChange &change) {
            return id && type && change.original.id == *id && change.type == *type;
        });
        if (match == pending.end())
            throw BranchKpiWriteUnverified();
        // Must run before the erase below, which invalidates the iterator it reads from.
        BranchKpiPlan::verifySave(item, plan.branchId, match->original.id, plan.period, match->value, match->type);
        pending.erase(match);
    }
}

// Checks that an answer covers the scope asked for and gives the branch name to display. An empty
// result means the figures are not limited to one branch.
std::optional<QString> ErpManagementApi::recruitmentBranchName(const AuthSession &session, const json::object &answer,
                                                               const QString &period, std::optional<qint64> branchId)
{
    const auto outOfScope = [] { return ApiFailure(QStringLiteral("ERP trả về KPI ngoài phạm vi yêu cầu.")); };
    // The echo is compared with the period exactly as sent, so a ranking for "2025" must come back
    // as "2025", not "2025-01".
    if (rawString(answer, "period") != period)
        throw outOfScope();
    // A branch director's answer must name a branch even when none was requested; then any
    // positive id is accepted. With a requested branch the id must equal it.
    if (branchId || isBranchDirectorRole(session)) {
        const std::optional<qint64> branch = integer(answer, "branch_id");
        const std::optional<QString> name = rawString(answer, "branch_name");
        if (!branch || *branch <= 0 || (branchId && *branch != *branchId) || !name || name->trimmed().isEmpty())
            throw outOfScope();
        return name;
    }
    // No branch was asked for, so an answer that names one has a different scope and must not be
    // shown as the wider figures.
    if (member(answer, "branch_id") || member(answer, "branch_name"))
        throw outOfScope();
    return std::nullopt;
}

QCoro::Task<RecruitmentRanking> ErpManagementApi::recruitmentRanking(AuthSessionPtr session, QString period,
                                                                     std::optional<qint64> branchId)
{
    static const QRegularExpression year(QRegularExpression::anchoredPattern(QStringLiteral("20[0-9]{2}")));
    // A bare year gets "-01" only to pass the month check in the gate: "2025" is tested as
    // "2025-01", while the query below still sends "2025".
    requireBranchKpi(session, year.match(period).hasMatch() ? period + QStringLiteral("-01") : period, branchId);
    const std::optional<qint64> used = branchId ? branchId : selectedManagementBranch(session);
    ManagementCall call;
    call.query = {{QStringLiteral("view"), QStringLiteral("ranking")}, {QStringLiteral("period"), period}};
    if (used)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*used)});
    const json::object data = co_await request(session, QStringLiteral("/kpi-targets"), call);
    RecruitmentRanking ranking;
    ranking.branchName = recruitmentBranchName(*session, data, period, used);
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về xếp hạng tuyển dụng chưa hợp lệ.")); };
    const json::value *items = member(data, "items");
    // An empty array is a valid ranking with no rows; six rows are refused.
    if (!items || !items->is_array() || items->get_array().size() > 5)
        throw invalid();
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        if (!value.is_object())
            throw invalid();
        const json::object &row = value.get_object();
        // Tests presence only, since contains is also true for a JSON null. The types and ranges
        // are judged below.
        for (const char *key : {"id", "name", "position", "recruited", "active", "target"}) {
            if (!row.contains(key))
                throw invalid();
        }
        const std::optional<qint64> id = integer(row, "id");
        const std::optional<QString> name = rawString(row, "name");
        const std::optional<QString> position = rawString(row, "position");
        const std::optional<qint64> recruited = integer(row, "recruited");
        const std::optional<qint64> active = integer(row, "active");
        const std::optional<qint64> target = integer(row, "target");
        // Active people are a subset of those recruited: 4 recruited with 3 active passes, 5
        // active does not. At least one recruit is required, while a target of 0 is fine. The name
        // may not be blank; the position has no such test.
        if (!id || *id <= 0 || seen.contains(*id) || !name || name->trimmed().isEmpty() || !position || !recruited
            || *recruited < 1 || !active || *active < 0 || *active > *recruited || !target || *target < 0)
            throw invalid();
        seen.insert(*id);
        // Values are positional, with active first and recruited fourth; swapping those two would
        // still compile. The id serves only to detect duplicates and is not kept.
        ranking.rows.push_back({*active, *name, *position, *recruited, *target});
    }
    co_return ranking;
}

QCoro::Task<RecruitmentOverview> ErpManagementApi::recruitmentKpiOverview(AuthSessionPtr session, QString period,
                                                                          std::optional<qint64> branchId)
{
    requireBranchKpi(session, period, branchId);
    const std::optional<qint64> used = branchId ? branchId : selectedManagementBranch(session);
    ManagementCall call;
    call.query = {{QStringLiteral("view"), QStringLiteral("summary")}, {QStringLiteral("period"), period}};
    if (used)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*used)});
    const json::object data = co_await request(session, QStringLiteral("/kpi-targets"), call);
    RecruitmentOverview overview;
    overview.branchName = recruitmentBranchName(*session, data, period, used);
    // A missing key, a non-object and a missing number all end as empty optionals, so one test
    // covers them. The actual figure may exceed the target.
    const auto pair = [](const json::object &answer, std::string_view key) {
        const json::value *value = member(answer, key);
        const json::object *figures = value && value->is_object() ? &value->get_object() : nullptr;
        const std::optional<qint64> actual = figures ? integer(*figures, "actual") : std::nullopt;
        const std::optional<qint64> target = figures ? integer(*figures, "target") : std::nullopt;
        if (!actual || *actual < 0 || !target || *target < 0)
            throw ApiFailure(QStringLiteral("ERP trả về số liệu tuyển dụng chưa hợp lệ."));
        return RecruitmentFigures{*actual, *target};
    };
    overview.recruitment = pair(data, "recruitment");
    overview.customers = pair(data, "customers");
    co_return overview;
}

} // namespace vudar
