// The branch dashboard, the recruitment funnel and the staff report, each of which must say it
// is the branch's and echo the period and filters asked for.

#include "core/branch_crm/branch_crm_api_core.h"

#include "core/models/record_json.h"

namespace vudar {

namespace json = boost::json;
using namespace branch_crm;

namespace {

// A missing key and a value of another type both give false, so the callers fail on either. An
// empty array passes, since a branch without data is still a proper report.
bool isList(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_array();
}

bool isMap(const json::object &map, std::string_view key)
{
    const json::value *value = map.if_contains(key);
    return value && value->is_object();
}

// Puts the stricter frame around a report read: with assertBranchScope set, request() accepts
// status 200 alone and marks the session passive. The three reports go through here so that none
// of them can leave the flag out.
QCoro::Task<ScopedReply> analyticsRead(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, QString path,
                                       QueryItems query)
{
    BranchFrame frame;
    frame.assertBranchScope = true;
    frame.query = std::move(query);
    ScopedReply reply = co_await request(std::move(core), std::move(scope), std::move(path), std::move(frame));
    co_return reply;
}

// Two kinds of failure leave this read: the scope failure from request() or mapOrRefuse(), and the
// report's own message when the body does not match what was asked.
QCoro::Task<json::object> dashboardNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, int days)
{
    QueryItems query;
    query.append({QStringLiteral("days"), QString::number(days)});
    const ScopedReply reply =
        co_await analyticsRead(core, scope, QStringLiteral("/analytics/dashboard"), std::move(query));
    // A reference into reply, which lives in the coroutine frame; the co_return at the end copies
    // the object out before that frame goes.
    const json::object &data = mapOrRefuse(&reply.data);
    // integer() gives an optional, so a missing or non-integer period counts as a mismatch. With
    // days 30, an answer of 7 or of the text "30" is refused.
    if (!textEquals(data.if_contains("scope"), "branch") || integer(data.if_contains("period_days")) != days
        || !isList(data, "trend") || !isList(data, "fanpages") || !isList(data, "statuses"))
        throw ApiFailure(QStringLiteral("ERP trả về báo cáo chi nhánh chưa hợp lệ."));
    co_return data;
}

QCoro::Task<json::object> leadAnalyticsNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope, int days)
{
    QueryItems query;
    query.append({QStringLiteral("days"), QString::number(days)});
    const ScopedReply reply =
        co_await analyticsRead(core, scope, QStringLiteral("/analytics/lead-360"), std::move(query));
    const json::object &data = mapOrRefuse(&reply.data);
    // The period is echoed under "days" here, not "period_days" as in the dashboard, and the three
    // sections must be objects rather than arrays.
    if (!textEquals(data.if_contains("scope"), "branch") || integer(data.if_contains("days")) != days
        || !isMap(data, "funnel") || !isMap(data, "summary") || !isMap(data, "followups"))
        throw ApiFailure(QStringLiteral("ERP trả về phễu tuyển dụng chưa hợp lệ."));
    co_return data;
}

QCoro::Task<json::object> staffAnalyticsNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope scope,
                                            StaffAnalyticsKey filters)
{
    // Only the period is sent unconditionally. An unset filter is left out of the query and must
    // then come back unset in the echo checked below.
    QueryItems query{{QStringLiteral("days"), QString::number(filters.days)}};
    if (filters.channelId)
        query.append({QStringLiteral("channel_id"), *filters.channelId});
    if (filters.source)
        query.append({QStringLiteral("source"), *filters.source});
    if (filters.userId)
        query.append({QStringLiteral("user_id"), *filters.userId});
    const ScopedReply reply =
        co_await analyticsRead(core, scope, QStringLiteral("/analytics/staff"), std::move(query));
    const json::object &data = mapOrRefuse(&reply.data);
    // A body without a filters.selected object ends in the scope failure here, before the filter
    // message can apply.
    const json::object &selected = mapOrRefuse(mapOrRefuse(data.if_contains("filters")).if_contains("selected"));
    const json::value *source = selected.if_contains("source");
    // A source that was asked for must come back as exactly that text. Without one, only a missing
    // or null value passes, so an empty text is a mismatch.
    const bool sourceEchoed = filters.source ? textEquals(source, filters.source->toStdString())
                                             : (!source || source->is_null());
    // Both sides of the two id comparisons are optionals: a filter that was not sent matches only
    // an echo without a value, and a sent one only the same text.
    if (integer(data.if_contains("period_days")) != filters.days
        || record::text(record::present(selected, "channel_id")) != filters.channelId
        || record::text(record::present(selected, "user_id")) != filters.userId || !sourceEchoed
        || !isList(data, "staff") || !isMap(data, "summary"))
        throw ApiFailure(QStringLiteral("ERP trả về báo cáo nhân viên không đúng bộ lọc."));
    co_return data;
}

} // namespace

QCoro::Task<json::object> BranchCrmApi::dashboard(BranchCrmScope scope, int days) const
{
    // The task gets its own reference to the core and owns its scope, so it does not depend on
    // this handle while it is suspended.
    return dashboardNow(m_core, std::move(scope), days);
}

QCoro::Task<json::object> BranchCrmApi::leadAnalytics(BranchCrmScope scope, int days) const
{
    return leadAnalyticsNow(m_core, std::move(scope), days);
}

QCoro::Task<json::object> BranchCrmApi::staffAnalytics(BranchCrmScope scope, StaffAnalyticsKey filters) const
{
    return staffAnalyticsNow(m_core, std::move(scope), std::move(filters));
}

} // namespace vudar
