/*
 * Turns server answers about archived customers and customer sites into typed values. One bad
 * entry refuses the whole answer, so callers never get a list with entries silently left out. For
 * the archive, fromGrant yields a scope, isAllowedFor tests it against a session, and the page
 * parser checks the answer and its items against it.
 */
#include "core/management/management_customer_records.h"

#include "core/management/management_json.h"
#include "core/management/management_scope.h"
#include "core/network/api_failure.h"
#include "core/utils/vietnam_time.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

// The columns are key, label, length limit and whether the field is mandatory. Site parsing reads
// exactly these keys, and ManagementCustomerSite::name depends on "site_name" being among them.
const QList<CustomerSiteField> customerSiteFields{
    {QStringLiteral("site_name"), QStringLiteral("Tên địa điểm"), 190, true},
    {QStringLiteral("full_address"), QStringLiteral("Địa chỉ đầy đủ"), 500, true},
    {QStringLiteral("province"), QStringLiteral("Tỉnh / thành phố"), 120, false},
    {QStringLiteral("contact_name"), QStringLiteral("Người liên hệ"), 190, false},
    {QStringLiteral("contact_phone"), QStringLiteral("Số điện thoại liên hệ"), 32, false},
    {QStringLiteral("notes"), QStringLiteral("Ghi chú"), 2000, false},
};

std::optional<CustomerArchiveScope> CustomerArchiveScope::fromGrant(const json::object &page)
{
    if (!flag(page, "can_restore_customers"))
        return std::nullopt;
    // An absent key and an explicit null mean different things: absent gives no scope, null gives
    // the company-wide one, 7 gives branch 7, and 0 or a negative number gives no scope.
    const json::value *branch = page.if_contains("customer_restore_branch_id");
    if (!branch)
        return std::nullopt;
    if (branch->is_null())
        return CustomerArchiveScope{};
    const std::optional<qint64> id = integer(branch);
    if (!id || *id <= 0)
        return std::nullopt;
    return CustomerArchiveScope{id};
}

bool CustomerArchiveScope::matches(const json::object &object, std::string_view key) const
{
    const json::value *value = object.if_contains(key);
    if (!branchId)
        return value && value->is_null();
    // branchId is set at this point, so a value that yields no integer cannot match.
    return integer(value) == branchId;
}

bool CustomerArchiveScope::isAllowedFor(const AuthSession &session) const
{
    if (!branchId)
        return isCompanyWorkspaceAdmin(session);
    return isCompanyBranchDirector(session);
}

ManagementCustomerArchivePage ManagementCustomerArchivePage::parse(const json::object &answer, CustomerArchiveScope scope,
                                                                   qint64 page)
{
    const auto foreign = [] { return ApiFailure(QStringLiteral("Phạm vi khách hàng đã thay đổi."), 403); };
    const auto invalid = [] { return ApiFailure(QStringLiteral("Danh sách khách hàng lưu trữ không hợp lệ.")); };
    // Checked before the content, so a changed scope is reported as 403 and not as an invalid
    // list.
    if (!scope.matches(answer, "branch_id"))
        throw foreign();
    const json::value *items = member(answer, "items");
    const std::optional<qint64> total = integer(answer, "total_pages");
    // The answer must repeat the requested page number, hold at most 20 items and state at least
    // one page in total. An empty item list is accepted.
    if (!items || !items->is_array() || items->get_array().size() > 20 || integer(answer, "page") != page || !total
        || *total <= 0)
        throw invalid();
    // The total is capped, so an answer of 25000 pages is kept as 10000.
    ManagementCustomerArchivePage out{scope, {}, page, std::min(*total, maxTotalPages)};
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const QString title = string(item, "title");
        const std::optional<QDateTime> archived = member(item, "archived_at") ? parseApiTime(*member(item, "archived_at"))
                                                                              : std::nullopt;
        const std::optional<QString> fingerprint = hexToken(item, "expected_fingerprint");
        const json::value *branch = item.if_contains("branch_id");
        // The key must be present: null stands for a customer without a branch, and a number must
        // be positive.
        const bool branchValid = branch && (branch->is_null() || (integer(branch) && *integer(branch) > 0));
        if (!id || *id < 1 || seen.contains(*id) || title.isEmpty() || !archived || !fingerprint || !branchValid)
            throw invalid();
        // For branch 7, an item of branch 8 fails the whole page with 403. A company-wide page may
        // mix branches and customers without one.
        if (scope.branchId && !scope.matches(item, "branch_id"))
            throw foreign();
        seen.insert(*id);
        out.items.push_back({*id, title, string(item, "subtitle"), *archived, *fingerprint,
                             branch->is_null() ? std::nullopt : integer(branch)});
    }
    return out;
}

ManagementCustomerSites ManagementCustomerSites::parse(const json::object &answer)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về danh sách địa điểm chưa hợp lệ.")); };
    const json::value *items = member(answer, "items");
    const json::value *canEdit = member(answer, "can_edit");
    if (!items || !items->is_array() || !canEdit || !canEdit->is_bool())
        throw invalid();
    ManagementCustomerSites out;
    out.canEdit = canEdit->get_bool();
    QSet<qint64> seen;
    for (const json::value &value : items->get_array()) {
        const json::object &item = map(&value);
        const std::optional<qint64> id = integer(item, "id");
        const json::value *active = member(item, "is_active");
        const json::value *isDefault = member(item, "is_default");
        if (!id || *id < 1 || seen.contains(*id) || !active || !active->is_bool() || !isDefault || !isDefault->is_bool())
            throw invalid();
        ManagementCustomerSite site{*id, {}, active->get_bool(), isDefault->get_bool(), {}};
        for (const CustomerSiteField &field : customerSiteFields)
            site.fields.insert(field.key, string(item, field.key.toStdString()));
        // Can only be tested once the loop has filled the map, because name() reads from it. The
        // other fields may be empty.
        if (site.name().isEmpty())
            throw invalid();
        // Read only when the answer allows editing; in a read-only list the fingerprint stays
        // empty.
        if (out.canEdit)
            site.expectedFingerprint = string(item, "expected_fingerprint");
        seen.insert(*id);
        out.sites.push_back(std::move(site));
    }
    return out;
}

} // namespace vudar
