// A branch's reward rules: read under the reward scope, and a save or preview confirmed only when
// the rule comes back with every key as sent, its tiers in ascending order and the next version.

#include "core/management/erp_management_api.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/utils/checked_math.h"

#include <algorithm>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

namespace {

// The role code is trimmed and lowercased before the comparison, so " Branch_Director " matches,
// and a user without a role code counts as an empty one and does not.
bool isBranchDirectorRole(const AuthSession &session)
{
    return session.user().companyRoleCode.value_or(QString()).trimmed().toLower() == u"branch_director";
}

// With a null fallback, an absent key and an explicit null give the same value, which the save
// check below relies on.
json::value valueOr(const json::object &map, std::string_view key, json::value fallback)
{
    const json::value *value = map.if_contains(key);
    return value ? *value : fallback;
}

} // namespace

// Both public methods run this before building a request, so a refused branch never reaches the
// ERP.
void ErpManagementApi::requireRewardScope(const AuthSessionPtr &session, std::optional<qint64> branchId) const
{
    // The null test has to come first because the permission check dereferences the session.
    if (!session || !canManageBranchKpi(*session))
        throw ApiFailure(QStringLiteral("Chưa được cấp quyền cấu hình chính sách thưởng."), 403);
    // With branch 5 selected, a call for branch 7 is refused. With nothing selected, any positive
    // id passes, and a call without an id skips both tests.
    const std::optional<qint64> selected = selectedManagementBranch(session);
    if ((selected && branchId && *selected != *branchId) || (branchId && *branchId <= 0))
        throw ApiFailure(QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."));
}

QCoro::Task<BranchRewardRulesPage> ErpManagementApi::branchRewardRules(AuthSessionPtr session, std::optional<qint64> branchId)
{
    requireRewardScope(session, branchId);
    // When both ids exist the scope check has already proved them equal. With neither, branch_id
    // is left out of the query and the page is parsed without a branch.
    const std::optional<qint64> used = branchId ? branchId : selectedManagementBranch(session);
    ManagementCall call;
    if (used)
        call.query.push_back({QStringLiteral("branch_id"), QString::number(*used)});
    const json::object answer = co_await request(session, QStringLiteral("/reward-rules"), call);
    co_return BranchRewardRulesPage::parse(answer, used, isBranchDirectorRole(*session));
}

QCoro::Task<json::object> ErpManagementApi::saveBranchRewardRule(AuthSessionPtr session, qint64 branchId, json::object rule,
                                                                 bool preview)
{
    requireRewardScope(session, branchId);
    // The additions go into a copy, so the rule stays as the caller gave it for comparison with
    // the answer.
    json::object body = rule;
    body["branch_id"] = branchId;
    body["preview"] = preview;
    ManagementCall call;
    call.method = "PUT";
    call.body = json::value(std::move(body));
    json::object answer = co_await request(session, QStringLiteral("/reward-rules"), call);

    // A preview is read from the nested "rule" and a save from the answer itself, while branch_id
    // is read from the outer object in both cases.
    const json::object &saved = preview ? map(answer, "rule") : answer;
    // A rule without a version counts as 0 and expects 1 back; one sent at 3 expects 4.
    const std::optional<qint64> sentVersion = integer(rule, "version");
    // A version at the end of the range has no next one the ERP could confirm.
    const std::optional<qint64> expectedVersion = checkedAdd(sentVersion.value_or(0), 1);
    // The ERP keeps tiers in ascending order of their counts.
    std::vector<json::object> sentTiers;
    for (const json::object *tier : maps(member(rule, "tiers")))
        sentTiers.push_back(*tier);
    // Tiers sent with counts 10, 5 are compared as 5, 10; equal counts keep the order they were
    // sent in.
    std::stable_sort(sentTiers.begin(), sentTiers.end(), [](const json::object &a, const json::object &b) {
        return integer(a, "min_count").value_or(0) < integer(b, "min_count").value_or(0);
    });
    // The expected version is tested for presence because two empty optionals compare equal, so an
    // overflow and an answer without a version would otherwise match.
    bool confirmed = integer(answer, "branch_id") == branchId && expectedVersion && integer(saved, "version") == expectedVersion;
    for (const char *key : {"company_id", "site_id", "department_id", "starts_on", "ends_on", "mode", "enabled", "amount_vnd"})
        confirmed = confirmed && valueOr(saved, key, nullptr) == valueOr(rule, key, nullptr);
    const json::value *tiers = saved.if_contains("tiers");
    // Equal sizes are what let the loop below use one index for both lists.
    confirmed = confirmed && tiers && tiers->is_array() && tiers->get_array().size() == sentTiers.size();
    for (std::size_t i = 0; confirmed && i < sentTiers.size(); ++i) {
        const json::value &tier = tiers->get_array()[i];
        confirmed = tier.is_object() && valueOr(tier.get_object(), "min_count", nullptr) == valueOr(sentTiers[i], "min_count", nullptr)
            && valueOr(tier.get_object(), "amount_vnd", nullptr) == valueOr(sentTiers[i], "amount_vnd", nullptr);
    }
    // A preview needs the ERP's valid flag, while a save needs the id of a stored rule.
    confirmed = confirmed && (preview ? flag(answer, "valid") : integer(saved, "id").has_value());
    // By now the PUT has been answered, so this error reports an answer that does not match and
    // does not undo a save.
    if (!confirmed)
        throw ApiFailure(QStringLiteral("ERP chưa xác nhận chính sách thưởng."));
    co_return answer;
}

} // namespace vudar
