#pragma once

// A branch's reward rules as the ERP gives them, strictly checked; each rule's own keys travel
// unchanged to the editor and back.

#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <optional>
#include <utility>

namespace vudar {

struct BranchRewardRulesPage {
    qint64 branchId = 0;
    // In answer order.
    QList<std::pair<qint64, QString>> branches;
    QList<boost::json::object> items;
    // Exactly "companies", "departments" and "sites", each a list of maps.
    boost::json::object options;

    // Throws "ERP trả về chính sách thưởng chưa hợp lệ.".
    static BranchRewardRulesPage parse(const boost::json::object &answer, std::optional<qint64> requestedBranch,
                                       bool singleBranch);
};

} // namespace vudar
