/*
 * Turns the ERP's JSON for a company's recruitment needs into checked values. A list answer has
 * its envelope checked first, then each item goes through the single-need parser, so one bad item
 * fails the whole page. The field catalogue drives that parser: a need's fields come out in
 * catalogue order. Bad data throws, while a need that is no longer a hidden draft is still
 * returned, only without its edit rights.
 */
#include "core/organization/recruitment_needs.h"

#include "core/management/management_json.h"
#include "core/network/api_failure.h"
#include "core/utils/checked_math.h"

#include <QStringList>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

// Each row is key, label, length limit and mandatory. Parsing uses the keys alone and keeps a
// value of any length.
const QList<RecruitmentNeedField> recruitmentNeedFields{
    {QStringLiteral("title"), QStringLiteral("Tiêu đề nhu cầu"), 255, true},
    {QStringLiteral("location"), QStringLiteral("Địa điểm làm việc"), 255, true},
    {QStringLiteral("salary"), QStringLiteral("Mức lương"), 255, false},
    {QStringLiteral("shift_time"), QStringLiteral("Ca làm việc"), 255, false},
    {QStringLiteral("description"), QStringLiteral("Mô tả công việc"), 6000, true},
    {QStringLiteral("requirements"), QStringLiteral("Yêu cầu ứng viên"), 6000, false},
    {QStringLiteral("benefits"), QStringLiteral("Quyền lợi"), 6000, false},
};

// Matched exactly, accents and case included; a need with any other status fails to parse, so a
// new server status has to be added here.
const QStringList recruitmentNeedStatuses{QStringLiteral("Đang tuyển"), QStringLiteral("Tạm dừng"),
                                          QStringLiteral("Đã đủ người")};

namespace {

// The value must already be known to be a string. Passing the size keeps text after an embedded
// zero byte.
QString raw(const json::value &value)
{
    return QString::fromUtf8(value.get_string().data(), qsizetype(value.get_string().size()));
}

} // namespace

// An unknown key gives an empty string, just as a field the answer left out does.
QString ManagementRecruitmentNeed::field(const QString &key) const
{
    for (const auto &[name, value] : fields) {
        if (name == key)
            return value;
    }
    return {};
}

ManagementRecruitmentNeed ManagementRecruitmentNeed::fromApi(const json::value &answer, qint64 companyId,
                                                             std::optional<qint64> id)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về nhu cầu tuyển dụng không đúng hồ sơ.")); };
    if (!answer.is_object())
        throw invalid();
    const json::object &map = answer.get_object();
    const std::optional<qint64> needId = integer(map, "id");
    const json::value *status = member(map, "status");
    // A missing company_id is an empty optional, which never equals companyId, so it is refused
    // too. The id is compared only when the caller asked for one need.
    if (integer(map, "company_id") != companyId || !needId || *needId <= 0 || (id && *needId != *id) || !status
        || !status->is_string() || !recruitmentNeedStatuses.contains(raw(*status)))
        throw invalid();
    ManagementRecruitmentNeed need;
    need.id = *needId;
    need.companyId = companyId;
    need.status = raw(*status);
    // No quantity is allowed and stays empty; one that is there must be a whole number above zero,
    // so 0 throws.
    if (const json::value *quantity = member(map, "quantity")) {
        need.quantity = integer(quantity);
        if (!need.quantity || *need.quantity <= 0)
            throw invalid();
    }
    for (const RecruitmentNeedField &field : recruitmentNeedFields) {
        const json::value *value = member(map, field.key.toStdString());
        if (value && !value->is_string())
            throw invalid();
        need.fields.push_back({field.key, value ? raw(*value) : QString()});
    }
    // Must follow the loop, since field() reads the entries it filled. A title of blanks alone
    // counts as missing.
    if (need.field(QStringLiteral("title")).trimmed().isEmpty())
        throw invalid();
    const json::value *fingerprint = member(map, "expected_fingerprint");
    // A missing or non-string fingerprint is no failure here, but it leaves the need read-only
    // below.
    need.expectedFingerprint = fingerprint && fingerprint->is_string() ? raw(*fingerprint) : QString();
    const json::value *visible = member(map, "is_visible");
    // Only a draft nobody sees yet may be changed from here.
    const bool draft = string(map, "review_status") == u"draft" && visible && visible->is_bool() && !visible->get_bool()
        && !member(map, "published_at") && !need.expectedFingerprint.isEmpty();
    need.canEdit = draft && flag(map, "can_edit");
    need.canChangeStatus = draft && flag(map, "can_change_status");
    return need;
}

ManagementRecruitmentNeeds ManagementRecruitmentNeeds::fromApi(const json::value &answer, qint64 companyId, qint64 page)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về danh sách nhu cầu tuyển dụng chưa hợp lệ.")); };
    if (!answer.is_object())
        throw invalid();
    const json::object &map = answer.get_object();
    const json::value *items = member(map, "items");
    const std::optional<qint64> total = integer(map, "total");
    const std::optional<qint64> pageSize = integer(map, "limit");
    // The answer must echo the company and page asked for, and may not hold more items than its
    // own limit: 21 items with a limit of 20 throw.
    if (integer(map, "company_id") != companyId || !items || !items->is_array() || integer(map, "page") != page || !total
        || *total < 0 || !pageSize || *pageSize <= 0 || *pageSize < qint64(items->get_array().size()))
        throw invalid();
    ManagementRecruitmentNeeds out;
    for (const json::value &item : items->get_array())
        out.items.push_back(ManagementRecruitmentNeed::fromApi(item, companyId));
    out.canCreate = flag(map, "can_create");
    // Pages reaching past the 64-bit range end well after the last need.
    const std::optional<qint64> shown = checkedMul(page, *pageSize);
    // With 45 needs and 20 a page, page 2 gives 40 < 45, so more follow; page 3 gives 60, so none
    // do.
    out.hasMore = shown && *shown < *total;
    return out;
}

} // namespace vudar
