// Who may reply on each fanpage of a branch: the fanpage list, one fanpage's staff in pages of 20
// and the toggle of one member's right under its revision.

#include "core/branch_crm/branch_crm_api_core.h"

#include "core/models/record_json.h"
#include "core/network/path_segments.h"

#include <QRegularExpression>
#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace branch_crm;

namespace {

constexpr int staffPerPage = 20;

// Reads the id and name shared by fanpage rows and staff rows. The optionals are dereferenced
// right after the checks, so this relies on refuse() not returning.
FanpageIdentity pageStaffIdentity(const json::object &row)
{
    const std::optional<qint64> id = integer(row.if_contains("id"));
    const json::value *name = row.if_contains("name");
    if (!id || !BranchCrmApi::isRecordId(decimal(*id)) || !name || !name->is_string())
        refuse();
    const std::optional<QString> trimmed = record::nonBlankText(name);
    if (!trimmed)
        refuse();
    return FanpageIdentity{*id, *trimmed};
}

// Turns one staff row into a member, or refuses the whole reply. Both the staff list and the
// answer to a toggle pass through here, so the two obey the same row rules.
PageStaffMember pageStaffMember(const json::value *value)
{
    // A revision is exactly 64 lowercase hex digits; 63 digits, an uppercase letter or a trailing
    // line break is refused. The pattern is compiled once, on first use.
    static const QRegularExpression revisionPattern(QStringLiteral("\\A[a-f0-9]{64}\\z"));
    const json::object &row = mapOrRefuse(value);
    const FanpageIdentity identity = pageStaffIdentity(row);
    const json::value *canReply = row.if_contains("can_reply");
    const json::value *canManage = row.if_contains("can_manage");
    const json::value *revision = row.if_contains("revision");
    // The types are strict: a can_reply of 1 or "true" is refused, not converted, because
    // get_bool() below needs a real boolean.
    if (!canReply || !canReply->is_bool() || !canManage || !canManage->is_bool() || !revision || !revision->is_string())
        refuse();
    PageStaffMember member;
    member.id = identity.id;
    member.name = identity.name;
    member.canReply = canReply->get_bool();
    member.canManage = canManage->get_bool();
    member.revision = QString::fromUtf8(revision->get_string().data(), qsizetype(revision->get_string().size()));
    if (!revisionPattern.match(member.revision).hasMatch())
        refuse();
    return member;
}

QString pagePath(qint64 pageId)
{
    return QStringLiteral("/crm/page-staff/") + decimal(pageId);
}

// Core and authority are taken by value so that they stay alive while the coroutine is suspended.
// The authority is required before the request and again after it, since the session or scope can
// change during the wait and the reply would then belong to someone else.
QCoro::Task<QList<FanpageIdentity>> staffPagesNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope authority,
                                                  std::optional<rt::CancelToken> cancel)
{
    require(core->readers.pageStaffScope, authority);
    BranchFrame frame;
    frame.assertBranchScope = true;
    frame.cancel = std::move(cancel);
    const ScopedReply reply = co_await request(core, authority, QStringLiteral("/crm/page-staff"), std::move(frame));
    require(core->readers.pageStaffScope, authority);
    // More than 100 fanpages is refused outright instead of being cut short.
    if (!metaScopeAssigned(reply.meta) || !reply.data.is_array() || reply.data.get_array().size() > 100)
        refuse();
    QList<FanpageIdentity> pages;
    QSet<qint64> seen;
    for (const json::object *row : rows(&reply.data)) {
        FanpageIdentity page = pageStaffIdentity(*row);
        // A repeated id refuses the whole list, so callers can treat the id as a unique key.
        if (seen.contains(page.id))
            refuse();
        seen.insert(page.id);
        pages.append(std::move(page));
    }
    co_return pages;
}

// Fetches one page of a fanpage's staff, filtered by the search text, with the same authority
// check on both sides of the wait as the fanpage list.
QCoro::Task<PageStaffPage> pageStaffNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope authority,
                                        qint64 pageId, std::optional<rt::CancelToken> cancel, int page, QString search)
{
    require(core->readers.pageStaffScope, authority);
    BranchFrame frame;
    frame.assertBranchScope = true;
    frame.cancel = std::move(cancel);
    frame.query.append({QStringLiteral("q"), search});
    frame.query.append({QStringLiteral("page"), QString::number(page)});
    frame.query.append({QStringLiteral("per_page"), QString::number(staffPerPage)});
    const ScopedReply reply = co_await request(core, authority, pagePath(pageId), std::move(frame));
    require(core->readers.pageStaffScope, authority);
    const std::optional<qint64> total = integer(reply.meta.if_contains("total"));
    const std::optional<qint64> totalPages = integer(reply.meta.if_contains("total_pages"));
    // The reply must echo the fanpage, page number and page size that were asked for. A missing
    // number is an empty optional, which compares unequal and is refused too. At least one page is
    // expected even when the total is 0.
    if (!metaScopeAssigned(reply.meta) || integer(reply.meta.if_contains("page_id")) != pageId
        || integer(reply.meta.if_contains("page")) != page || integer(reply.meta.if_contains("per_page")) != staffPerPage
        || !total || *total < 0 || !totalPages || *totalPages < 1 || !reply.data.is_array())
        refuse();
    const qsizetype count = qsizetype(reply.data.get_array().size());
    // A page cannot hold more rows than were asked for or than exist in total: with a total of 5,
    // six rows are refused.
    if (count > staffPerPage || count > *total)
        refuse();
    PageStaffPage result;
    QSet<qint64> seen;
    for (const json::value &row : reply.data.get_array()) {
        PageStaffMember member = pageStaffMember(&row);
        if (seen.contains(member.id))
            refuse();
        seen.insert(member.id);
        result.items.append(std::move(member));
    }
    // Clamped before narrowing: 3000000000 pages become 2147483647 instead of overflowing the int.
    result.totalPages = int(qMin<qint64>(*totalPages, std::numeric_limits<int>::max()));
    co_return result;
}

// Flips the member's reply right as the caller last saw it, so the member must come from a
// recently loaded page. Nothing is returned, and on success the passed member is out of date: its
// right and its revision have both changed.
QCoro::Task<> updatePageStaffNow(std::shared_ptr<BranchCrmApi::Core> core, BranchCrmScope authority, qint64 pageId,
                                 PageStaffMember member, std::optional<rt::CancelToken> cancel)
{
    require(core->readers.pageStaffScope, authority);
    // Refused before anything is sent when the loaded row says this member cannot be managed.
    if (!member.canManage)
        refuse();
    BranchFrame frame;
    frame.method = "PATCH";
    frame.assertBranchScope = true;
    frame.cancel = std::move(cancel);
    // Sends the wanted value, not a "toggle" command, along with the revision it was based on.
    frame.body = json::value(json::object{{"user_id", member.id},
                                          {"can_reply", !member.canReply},
                                          {"expected_revision", record::jsonString(member.revision)}});
    const ScopedReply reply = co_await request(core, authority, pagePath(pageId), std::move(frame));
    const PageStaffMember changed = pageStaffMember(&reply.data);
    require(core->readers.pageStaffScope, authority);
    // The answer must show the same member with the opposite right, still manageable and under a
    // new revision. A refusal at this point comes after the server has replied, so it does not
    // prove that nothing was changed.
    if (!metaScopeAssigned(reply.meta) || integer(reply.meta.if_contains("page_id")) != pageId || changed.id != member.id
        || changed.canReply == member.canReply || !changed.canManage || changed.revision == member.revision)
        refuse();
}

} // namespace

QCoro::Task<QList<FanpageIdentity>> BranchCrmApi::staffPages(BranchCrmScope authority,
                                                             std::optional<rt::CancelToken> cancel) const
{
    // The arguments are moved into the coroutine and the core is shared with it, so the task does
    // not depend on this object staying alive.
    return staffPagesNow(m_core, std::move(authority), std::move(cancel));
}

QCoro::Task<PageStaffPage> BranchCrmApi::pageStaff(BranchCrmScope authority, qint64 pageId,
                                                   std::optional<rt::CancelToken> cancel, int page, QString search) const
{
    return pageStaffNow(m_core, std::move(authority), pageId, std::move(cancel), page, std::move(search));
}

QCoro::Task<> BranchCrmApi::updatePageStaff(BranchCrmScope authority, qint64 pageId, PageStaffMember member,
                                            std::optional<rt::CancelToken> cancel) const
{
    return updatePageStaffNow(m_core, std::move(authority), pageId, std::move(member), std::move(cancel));
}

} // namespace vudar
