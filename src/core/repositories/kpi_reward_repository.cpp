/*
 * Turns KPI reward calls into API requests and, for an owner with a branch, refuses answers that
 * do not confirm what was asked. The resource methods build a Call and hand it on; request sends
 * it, checks the branch in the answer's meta and unwraps the map. Reconciliation details,
 * conversions and targets go through checkedNow, which also compares the answer with the id, month
 * or body that was sent. These checks run once the server has answered, so a refused write may
 * already have taken effect there.
 */
#include "core/repositories/kpi_reward_repository.h"

#include "core/network/path_segments.h"
#include "core/utils/json_text.h"

#include <limits>
#include <string_view>

namespace vudar {

namespace json = boost::json;

namespace {

const QString rewardsPath = QStringLiteral("/kpi/rewards");

// An owner without a branch id is treated like no owner at all: no scope header, no principal
// binding and no check of the answer.
bool isBranchScoped(const std::optional<KpiOwner> &owner)
{
    return owner && owner->branchId;
}

// Presence decides, not the value: a company of 0 is sent as company_id=0, while an unset company
// adds no item. A month query for company 4 gives period=month, the date and company_id=4.
QueryItems queryFilters(const KpiRewardQuery &query)
{
    QueryItems items{{QStringLiteral("period"), kpiRewardPeriodName(query.period)}, {QStringLiteral("date"), query.date}};
    if (query.company)
        items.append({QStringLiteral("company_id"), QString::number(*query.company)});
    if (query.employee)
        items.append({QStringLiteral("employee_id"), QString::number(*query.employee)});
    return items;
}

// Both absent, or both present with the same text form (a number and its digits agree).
bool sameMember(const json::object &a, const json::object &b, std::string_view key)
{
    const json::value *left = a.if_contains(key);
    const json::value *right = b.if_contains(key);
    // An explicit null counts as present, so a body without a member does not match an answer that
    // holds it as null.
    if (!left || !right)
        return !left && !right;
    return jsonTextForm(*left) == jsonTextForm(*right);
}

bool memberIs(const json::object &map, std::string_view key, const QString &expected)
{
    const json::value *value = map.if_contains(key);
    return value && jsonTextForm(*value) == expected;
}

bool isTextMember(const json::object &map, std::string_view key, std::string_view expected)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_string() && value->get_string() == expected;
}

// Takes JSON integers and nothing else: 7 gives 7, while "7" and 7.0 give nothing. The upper bound
// stops an unsigned value such as 9223372036854775808 from wrapping to a negative number.
std::optional<qint64> jsonInteger(const json::value *value)
{
    if (value && value->is_int64())
        return value->as_int64();
    if (value && value->is_uint64() && value->as_uint64() <= quint64(std::numeric_limits<qint64>::max()))
        return qint64(value->as_uint64());
    return std::nullopt;
}

// The body's version as the caller wrote it, number or digits.
std::optional<qint64> versionText(const json::value *value)
{
    if (!value)
        return std::nullopt;
    // Text that is not a whole decimal number gives nothing, and confirmsConversion then refuses
    // the answer.
    bool isInteger = false;
    const qint64 version = jsonTextForm(*value).toLongLong(&isInteger, 10);
    return isInteger ? std::optional<qint64>(version) : std::nullopt;
}

// The answer of a conversion's reconciliation confirms the action that was sent.
bool confirmsConversion(const QString &id, const json::object &body, const json::object &answer)
{
    if (!memberIs(answer, "id", id))
        return false;
    const std::optional<qint64> sent = versionText(body.if_contains("version"));
    const std::optional<qint64> stored = jsonInteger(answer.if_contains("version"));
    // The stored version must have moved past the one sent. With 3 sent, an answer of 4 passes,
    // while 3 means that the record did not change.
    if (!sent || !stored || *sent >= *stored)
        return false;
    const json::value *action = body.if_contains("action");
    const QString name = action ? jsonTextForm(*action) : QString();
    // Each action has its own end state. A resolved conversion may end as verified or as a
    // duplicate, and an adjusted one must also return the reward amount that was sent.
    if (name == u"resolve")
        return isTextMember(answer, "status", "verified") || isTextMember(answer, "status", "duplicate");
    if (name == u"adjust")
        return isTextMember(answer, "status", "verified") && sameMember(body, answer, "reward_vnd");
    if (name == u"cancel")
        return isTextMember(answer, "status", "cancelled");
    // An action that is absent or not named above cannot be confirmed. A new action needs its own
    // case here, or branch-scoped calls with it end in the refusal even when the server accepted
    // them.
    return false;
}

} // namespace

namespace {

struct PeriodText {
    const char *name;
    const char *label;
};

// In the order of KpiRewardPeriod.
constexpr PeriodText periodTexts[] = {{"day", "Ngày"}, {"week", "Tuần"}, {"month", "Tháng"}, {"year", "Năm"}};

} // namespace

// The enum value is the index into periodTexts, so month, the third value, reads entry 2. A new
// period needs an entry at the same position, or the lookup returns another period's text or runs
// past the table.
QString kpiRewardPeriodName(KpiRewardPeriod period)
{
    return QString::fromLatin1(periodTexts[int(period)].name);
}

QString kpiRewardPeriodLabel(KpiRewardPeriod period)
{
    // The labels hold letters outside Latin-1 and need UTF-8 decoding, unlike the plain ASCII wire
    // names.
    return QString::fromUtf8(periodTexts[int(period)].label);
}

KpiRewardRepository::KpiRewardRepository(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

ApiFailure KpiRewardRepository::scopeFailure()
{
    return ApiFailure(QStringLiteral("ERP chưa xác nhận phạm vi KPI."), 403);
}

// Static, with the client and the call taken by value, so that both live in the coroutine frame
// while the answer is awaited, even if the repository is gone by then.
QCoro::Task<json::object> KpiRewardRepository::request(std::shared_ptr<ApiClient> client, Call call)
{
    ApiRequest request{call.method, call.path, call.query, call.body, {}};
    const bool scoped = isBranchScoped(call.owner);
    if (scoped) {
        request.options.headers.set(branchScopeHeader.toUtf8(), QByteArray::number(*call.owner->branchId));
        // Refused before sending, and on the answer, once the session is another sign-in.
        request.options.expectedPrincipal = call.owner->principal;
        request.options.expectedCredentialGeneration = call.owner->generation;
    }
    const ApiResponse response = co_await client->send(std::move(request));
    // For branch 12 the answer's meta must hold scope "branch" and branch_crm_branch_id 12 as a
    // JSON integer. A missing meta, another branch or the text "12" ends in scopeFailure, before
    // the data is unwrapped.
    if (scoped) {
        const json::object *body = response.data.if_object();
        const json::value *meta = body ? body->if_contains("meta") : nullptr;
        const json::object *metaMap = meta ? meta->if_object() : nullptr;
        if (!metaMap || !isTextMember(*metaMap, "scope", "branch")
            || jsonInteger(metaMap->if_contains("branch_crm_branch_id")) != call.owner->branchId)
            throw scopeFailure();
    }
    co_return ApiClient::unwrap(response.data);
}

QCoro::Task<json::object> KpiRewardRepository::checkedNow(std::shared_ptr<ApiClient> client, Call call,
                                                          std::function<bool(const json::object &)> echoes,
                                                          QString refusal)
{
    // Read before the call is moved into request, which leaves call.owner unusable for this test.
    const bool scoped = isBranchScoped(call.owner);
    json::object answer = co_await request(std::move(client), std::move(call));
    // The branch is already confirmed at this point; what remains is whether the answer is about
    // the same record or change. Without a branch the answer is returned uncompared.
    if (scoped && !echoes(answer))
        throw ApiFailure(std::move(refusal));
    co_return answer;
}

QCoro::Task<json::object> KpiRewardRepository::summary(KpiRewardQuery query, std::optional<KpiOwner> owner) const
{
    return request(m_client, Call{"GET", rewardsPath, queryFilters(query), {}, std::move(owner)});
}

QCoro::Task<json::object> KpiRewardRepository::grants() const
{
    // Grants and rules take no owner, so their requests carry no branch header and their answers
    // are not checked for a branch.
    return request(m_client, Call{"GET", rewardsPath + QStringLiteral("/grants"), {}, {}, std::nullopt});
}

QCoro::Task<json::object> KpiRewardRepository::saveGrant(bool enabled, QString reason, QString userId) const
{
    json::object body;
    body["user_id"] = json::string(userId.toStdString());
    body["enabled"] = enabled;
    body["reason"] = json::string(reason.toStdString());
    return request(m_client, Call{"PUT", rewardsPath + QStringLiteral("/grants"), {}, json::value(std::move(body)), std::nullopt});
}

QCoro::Task<json::object> KpiRewardRepository::reconcile(KpiRewardQuery query, QString status,
                                                         std::optional<KpiOwner> owner,
                                                         std::optional<QString> beforeId) const
{
    QueryItems items = queryFilters(query);
    items.append({QStringLiteral("status"), status});
    if (beforeId)
        items.append({QStringLiteral("before_id"), *beforeId});
    return request(m_client, Call{"GET", rewardsPath + QStringLiteral("/reconcile"), std::move(items), {}, std::move(owner)});
}

QCoro::Task<json::object> KpiRewardRepository::reconcileDetail(QString id, std::optional<KpiOwner> owner) const
{
    Call call{"GET", rewardsPath + QStringLiteral("/reconcile/") + pathSegment(id), {}, {}, std::move(owner)};
    // The lambda holds its own copy of the id, because it runs after this method has returned and
    // its parameters are gone.
    return checkedNow(m_client, std::move(call), [id](const json::object &answer) { return memberIs(answer, "id", id); },
                      QStringLiteral("ERP chưa xác nhận đúng hồ sơ đối soát."));
}

QCoro::Task<json::object> KpiRewardRepository::reconcileConversion(QString id, json::object body,
                                                                   std::optional<KpiOwner> owner) const
{
    // The body is copied into the request and again into the lambda, since the answer is later
    // compared with the version, action and amount that were sent.
    Call call{"POST", rewardsPath + QStringLiteral("/reconcile/") + pathSegment(id), {}, json::value(body), std::move(owner)};
    return checkedNow(m_client, std::move(call),
                      [id, body](const json::object &answer) { return confirmsConversion(id, body, answer); },
                      QStringLiteral("ERP chưa xác nhận thao tác đối soát."));
}

QCoro::Task<json::object> KpiRewardRepository::rules() const
{
    return request(m_client, Call{"GET", rewardsPath + QStringLiteral("/rules"), {}, {}, std::nullopt});
}

QCoro::Task<json::object> KpiRewardRepository::saveRule(json::object body, bool preview) const
{
    QueryItems query;
    // The flag is left out altogether for a real save; the path and the body are the same in both
    // cases.
    if (preview)
        query.append({QStringLiteral("preview"), QStringLiteral("1")});
    return request(m_client, Call{"POST", rewardsPath + QStringLiteral("/rules"), std::move(query),
                                  json::value(std::move(body)), std::nullopt});
}

QCoro::Task<json::object> KpiRewardRepository::targets(QString month, std::optional<KpiOwner> owner) const
{
    Call call{"GET", rewardsPath + QStringLiteral("/targets"), {{QStringLiteral("month"), month}}, {}, std::move(owner)};
    return checkedNow(m_client, std::move(call),
                      [month](const json::object &answer) { return memberIs(answer, "month", month); },
                      QStringLiteral("ERP chưa xác nhận tháng của chỉ tiêu."));
}

QCoro::Task<json::object> KpiRewardRepository::saveTarget(json::object body, std::optional<KpiOwner> owner) const
{
    Call call{"PUT", rewardsPath + QStringLiteral("/targets"), {}, json::value(body), std::move(owner)};
    return checkedNow(m_client, std::move(call),
                      [body](const json::object &answer) {
                          // Numbers and their digits agree here: a target_count of 5 is confirmed
                          // by 5 or "5". All four members must match, so a target saved for
                          // another month or another target_id is refused.
                          return sameMember(body, answer, "month") && sameMember(body, answer, "target_type")
                              && sameMember(body, answer, "target_id") && sameMember(body, answer, "target_count");
                      },
                      QStringLiteral("ERP chưa xác nhận chỉ tiêu KPI đã lưu."));
}

} // namespace vudar
