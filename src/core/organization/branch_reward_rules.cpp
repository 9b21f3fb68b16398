/*
 * Checks a branch's reward rules and copies them into a page that no longer depends on the answer.
 * Only the parts needed to identify things are validated: the branch, the branch list, each rule's
 * id and version, and the shape of the option lists. The rest of each rule is copied as it came.
 */
#include "core/organization/branch_reward_rules.h"

#include "core/management/management_json.h"
#include "core/network/api_failure.h"

#include <QSet>

namespace vudar {

namespace json = boost::json;
using namespace mjson;

BranchRewardRulesPage BranchRewardRulesPage::parse(const json::object &answer, std::optional<qint64> requestedBranch,
                                                   bool singleBranch)
{
    const auto invalid = [] { return ApiFailure(QStringLiteral("ERP trả về chính sách thưởng chưa hợp lệ.")); };
    const std::optional<qint64> branch = integer(answer, "branch_id");
    const json::value *branches = member(answer, "branches");
    const json::value *items = member(answer, "items");
    const json::value *options = member(answer, "options");
    // With no requested branch, any positive id passes here. The search in the branch list further
    // down still applies to it.
    if (!branch || *branch <= 0 || (requestedBranch && *branch != *requestedBranch) || !branches || !branches->is_array()
        || (singleBranch && branches->get_array().size() != 1) || !items || !items->is_array() || !options
        || !options->is_object())
        throw invalid();
    BranchRewardRulesPage page;
    page.branchId = *branch;
    QSet<qint64> seen;
    for (const json::value &value : branches->get_array()) {
        if (!value.is_object())
            throw invalid();
        const std::optional<qint64> id = integer(value.get_object(), "id");
        const json::value *name = member(value.get_object(), "name");
        // string() serves only the emptiness test. The name that is stored is built from the JSON
        // text itself, so it is kept exactly as sent.
        if (!id || *id <= 0 || seen.contains(*id) || !name || !name->is_string() || string(name).isEmpty())
            throw invalid();
        seen.insert(*id);
        page.branches.push_back({*id, QString::fromUtf8(name->get_string().data(), qsizetype(name->get_string().size()))});
    }
    if (!seen.contains(*branch))
        throw invalid();
    for (const json::value &value : items->get_array()) {
        if (!value.is_object())
            throw invalid();
        const std::optional<qint64> id = integer(value.get_object(), "id");
        const std::optional<qint64> version = integer(value.get_object(), "version");
        if (!id || *id < 1 || !version || *version < 1)
            throw invalid();
        // The whole object is copied, including keys this parser doesn't look at, so that an
        // editor can send them back unchanged.
        page.items.push_back(value.get_object());
    }
    // An empty list is accepted, a missing one is not. Copying just these three keys leaves any
    // other option out of the page; rows are only required to be maps, and their fields are not
    // checked here.
    for (const char *key : {"companies", "departments", "sites"}) {
        const json::value *list = member(options->get_object(), key);
        if (!list || !list->is_array())
            throw invalid();
        for (const json::value &row : list->get_array()) {
            if (!row.is_object())
                throw invalid();
        }
        page.options[key] = *list;
    }
    return page;
}

} // namespace vudar
