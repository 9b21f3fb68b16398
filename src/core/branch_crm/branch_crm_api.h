#pragma once

#include "core/branch_crm/branch_crm_records.h"
#include "core/branch_crm/branch_crm_scope.h"
#include "core/network/api_client.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/inbox_repository.h"
#include "core/repositories/lead_repository.h"
#include "runtime/cancel_token.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace vudar {

using BranchScopeReader = std::function<std::optional<BranchCrmScope>()>;

// The readers that say, at the moment of each check, in which scope a call may run: ordinary
// reads and writes, lead stage changes, lead assignment and fanpage permissions. A reader that
// gives nothing refuses every call it guards.
struct BranchScopeReaders {
    BranchScopeReader currentScope;
    BranchScopeReader stageScope;
    BranchScopeReader assignmentScope;
    BranchScopeReader pageStaffScope;
};

// What the request frame gives: the answer's "data" and its "meta".
struct ScopedReply {
    boost::json::value data;
    boost::json::object meta;
};

// How one call goes through the request frame.
struct BranchFrame {
    BranchFrame() = default; // not an aggregate: it is built before a co_await
    QByteArray method = "GET";
    QueryItems query;
    RequestBody body;
    std::optional<rt::CancelToken> cancel;
    // The call must be answered with exactly 200, and a 401 never refreshes the session.
    bool assertBranchScope = false;
};

// The branch director's client of one branch's conversations and leads on the company ERP. Every
// call carries its scope (the scope header, and the expected principal and generation) and every
// answer must prove that scope before anything of it is used; whatever it fails to prove is
// refused with the one scope failure. It keeps nothing between calls and never retries: a
// refused write may have been carried out, and the screens decide what follows.
//
// A cheap handle; calls keep what they need alive. UI thread only.
class BranchCrmApi {
public:
    static inline const QByteArray scopeHeader = "X-VUR-Branch-Crm-Scope";
    static constexpr qint64 maxAttachmentBytes = 26'214'400;

    BranchCrmApi(std::shared_ptr<ApiClient> client, BranchScopeReaders readers);

    // "ERP chưa xác nhận phạm vi chi nhánh.", status 403, no code.
    static ApiFailure scopeFailure();
    // A positive decimal of 1 to 18 digits without a leading zero.
    static bool isRecordId(const QString &text);
    // "/attachments/" and a record id.
    static bool isAttachmentPath(const QString &text);
    // A text of 1 to 1024 characters; anything else is no cursor.
    static std::optional<QString> cursorOf(const boost::json::value *value);

    const std::shared_ptr<ApiClient> &client() const;
    const BranchScopeReaders &readers() const;

    QCoro::Task<ConversationPage> inboxPage(BranchCrmScope scope, ConversationQuery query,
                                            std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<LeadPage> leadPage(BranchCrmScope scope, LeadListQuery query,
                                   std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<InboxFilterOptions> inboxFilters(BranchCrmScope scope) const;
    QCoro::Task<BranchCrmDetail> detail(BranchCrmScope scope, BranchCrmSection section, QString id,
                                        std::optional<QString> expectedLeadId = std::nullopt) const;
    QCoro::Task<BranchCrmHistory> older(BranchCrmScope scope, QString conversationId, QString cursor) const;

    QCoro::Task<> sendReply(BranchCrmScope scope, QString conversationId, QString text, QString clientMessageId,
                            std::optional<BranchReplyFile> file) const;
    QCoro::Task<QList<QuickReply>> replyTemplates(BranchCrmScope scope, QString conversationId, QString search) const;
    QCoro::Task<QString> useReplyTemplate(BranchCrmScope scope, QString conversationId, QuickReply reply) const;
    // Exactly one of `deleting` and `draft`.
    QCoro::Task<> manageReplyTemplate(BranchCrmScope scope, QString conversationId, std::optional<QuickReply> deleting,
                                      std::optional<QuickReplyDraft> draft) const;

    QCoro::Task<QByteArray> readAttachment(BranchCrmScope scope, ChatAttachment attachment, rt::CancelToken cancel) const;

    QCoro::Task<BranchCrmDetail> updateStage(BranchCrmScope scope, QString leadId, BranchStageEdit edit,
                                             LeadStage target) const;
    QCoro::Task<BranchLeadAssignment> assignment(BranchCrmScope scope, QString leadId) const;
    // No assignee takes the lead back into the branch's queue.
    QCoro::Task<> assign(BranchCrmScope scope, QString leadId, BranchLeadAssignment current, QString reason,
                         QString clientRequestId, std::optional<qint64> assignee) const;

    QCoro::Task<boost::json::object> dashboard(BranchCrmScope scope, int days) const;
    QCoro::Task<boost::json::object> leadAnalytics(BranchCrmScope scope, int days) const;
    QCoro::Task<boost::json::object> staffAnalytics(BranchCrmScope scope, StaffAnalyticsKey filters) const;

    QCoro::Task<QList<FanpageIdentity>> staffPages(BranchCrmScope authority,
                                                   std::optional<rt::CancelToken> cancel = std::nullopt) const;
    QCoro::Task<PageStaffPage> pageStaff(BranchCrmScope authority, qint64 pageId, std::optional<rt::CancelToken> cancel,
                                         int page, QString search) const;
    // Asks for the opposite of the member's reply right, based on its revision.
    QCoro::Task<> updatePageStaff(BranchCrmScope authority, qint64 pageId, PageStaffMember member,
                                  std::optional<rt::CancelToken> cancel = std::nullopt) const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace vudar
