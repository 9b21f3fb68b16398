#pragma once

// The branch approval queue of a branch director: one page of one status at a time, and the
// decisions taken on it. Approval runs in two levels; the server says, page by page and request by
// request, who decides at the final one.

#include "core/attendance/attendance_review_branch.h"
#include "core/config/app_config.h"
#include "core/management/management_branch_selection.h"
#include "core/models/app_notification.h"
#include "core/models/auth_session.h"
#include "core/network/api_client.h"
#include "runtime/provider.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>

#include <memory>
#include <optional>

namespace vudar {

enum class BranchAttendanceStatus { pending, awaitingFinal, approved, rejected, cancelled };

namespace branchAttendanceStatus {
QString wire(BranchAttendanceStatus status);
QString label(BranchAttendanceStatus status);
QList<BranchAttendanceStatus> all();
} // namespace branchAttendanceStatus

enum class BranchAttendanceDecision { approve, reject };

namespace branchAttendanceDecision {
// The status sent.
QString wire(BranchAttendanceDecision decision);
// What the server answers when the decision is not a final approval.
QString replyStatus(BranchAttendanceDecision decision);
QString label(BranchAttendanceDecision decision);
} // namespace branchAttendanceDecision

struct BranchAttendanceRequest {
    qint64 id = 0;
    qint64 userId = 0;
    QString userName;
    QString requestLabel;
    // "dd/MM/yyyy", or empty.
    QString workDate;
    QString timeText;
    QString reason;
    bool canDecide = false;
    // A decision on this request is the final one.
    bool finalApproval = false;
    BranchAttendanceStatus status = BranchAttendanceStatus::pending;
    std::optional<SmartAttendanceTarget> target;
    std::optional<QString> evidenceMime;
    QString approverName;
    QString approverNote;

    // Throws ApiFailure "ERP trả về yêu cầu chưa hợp lệ.".
    static BranchAttendanceRequest parse(const boost::json::object &item, BranchAttendanceStatus asked);
    // Open at a level this user decides, allowed by the server, and not the user's own.
    bool canDecideFor(const AuthSession &session) const;

    bool operator==(const BranchAttendanceRequest &) const = default;
};

struct BranchAttendanceQueue {
    qint64 branchId = 0;
    QList<BranchAttendanceRequest> items;
    int page = 1;
    bool hasMore = false;
    bool finalApproval = false;

    // Throws ApiFailure "ERP trả về danh sách yêu cầu chưa hợp lệ.", or an item's failure.
    static BranchAttendanceQueue parse(const boost::json::object &data, int page, BranchAttendanceStatus asked);

    bool operator==(const BranchAttendanceQueue &) const = default;
};

// A server time as shown in the queue: a zoned instant in Vietnam time as "HH:mm dd/MM/yyyy", a
// local "HH:mm" with an optional date as written; anything else is empty.
QString branchRequestTime(const QString &text);

// Only a branch director of the company profile has a queue.
bool canLoadBranchAttendanceQueue(const AuthSession &session);

class SmartAttendanceBranchApi {
public:
    SmartAttendanceBranchApi(std::shared_ptr<ApiClient> client, AppConfig config, AttendanceSelectionReader selection);

    // The review branch sent with the calls: the selection when it is an additional branch.
    std::optional<qint64> additionalBranch(const AuthSessionPtr &session) const;

    // Nothing for a user without a queue and for a refusal of access (401, 403, 404).
    QCoro::Task<std::optional<BranchAttendanceQueue>> queue(AuthSessionPtr session, int page = 1,
                                                            BranchAttendanceStatus status
                                                            = BranchAttendanceStatus::pending);
    // Completes only once the server confirmed the decision. `branchId` is the page's branch.
    QCoro::Task<> decide(AuthSessionPtr session, BranchAttendanceRequest request, BranchAttendanceDecision decision,
                         QString note, qint64 branchId);

private:
    std::shared_ptr<ApiClient> m_client;
    AppConfig m_config;
    AttendanceSelectionReader m_selection;
};

using SmartAttendanceBranchApiPtr = std::shared_ptr<SmartAttendanceBranchApi>;

namespace build {
SmartAttendanceBranchApiPtr smartAttendanceBranchApi(rt::Ref &ref);
}
inline const rt::Provider<SmartAttendanceBranchApiPtr> smartAttendanceBranchApiProvider{build::smartAttendanceBranchApi};

} // namespace vudar
