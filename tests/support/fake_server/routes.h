// The fake server's resource areas, one file each, and what one area does on behalf of another.
#pragma once

#include "support/fake_server/demo_server.h"

#include <functional>
#include <optional>

namespace vudar::testing::demo {

void installAuthRoutes(DemoServer &server);         // sign-in, tokens, sign-out, device sessions
void installUserRoutes(DemoServer &server);         // the user's capabilities
void installInboxRoutes(DemoServer &server);        // conversations, messages, notes, sends, read receipts
void installPersonalZaloRoutes(DemoServer &server); // the read-only personal Zalo threads
void installLeadRoutes(DemoServer &server);         // recruitment leads
void installNotificationRoutes(DemoServer &server); // feeds, the branch bell, attendance events
void installRealtimeRoutes(DemoServer &server);     // tickets and the inbox websocket
void installControlRoutes(DemoServer &server);      // pushing events and ending tokens on request
void installChatSampleRoutes(DemoServer &server);   // photos, files, voice notes and notes of the chat
void installConversationToolRoutes(DemoServer &server); // templates, assignments, lead profiles and conversions
void installAnalyticsRoutes(DemoServer &server);    // the dashboard figures of the rail
void installUpdateRoutes(DemoServer &server);       // the version record and the desktop installer manifest
void installBranchCrmRoutes(DemoServer &server);    // the branch directors' branch CRM and fanpage permissions
void installAttendanceRoutes(DemoServer &server);   // the ERP's attendance month, requests and smart state
void installBranchQueueRoutes(DemoServer &server);  // the branch director's approval queue and its evidence
void installAttendanceSettingsRoutes(DemoServer &server); // the branch attendance settings and their saves
void installTeamDetailRoutes(DemoServer &server);   // an employee's verified day and its photos
void installTeamMapRoutes(DemoServer &server);      // the workplace-area map and the sharing opt-in
void installInternalRoutes(DemoServer &server);     // the company's internal room and tasks
void installBranchInternalRoutes(DemoServer &server); // the branch rooms, their tasks, media and hint websocket
void installAccountRoutes(DemoServer &server);      // presence, other devices, the distribution and its websocket
void installManagementRoutes(DemoServer &server);   // the ERP's officers, customers, organisation, rewards and workers
void installManagementCustomerRoutes(DemoServer &server); // customer sites, the customer archive and the audit log
void installManagementOfficerRoutes(DemoServer &server); // the officers' archive and weekly schedules
void installManagementOfficerAccountRoutes(DemoServer &server); // officers' login accounts and their company scope
// The channel connections; `breaks` tells whether the management rule to break is this one.
void installManagementConfigurationRoutes(DemoServer &server, std::function<bool(const char *)> breaks);
// Records of every management module with their detail actions; `breaks` reads the management rules.
void installManagementDetailRoutes(DemoServer &server, std::function<bool(const char *)> breaks);
// The document library and its templates; `breaks` is the management area's rule of the moment.
void installManagementLibraryRoutes(DemoServer &server, std::function<bool(const char *)> breaks);
void installKpiRewardRoutes(DemoServer &server);    // KPI reward summaries, targets, rules, reconciliation and grants
// The officers' labour contracts and broken financial saves; what it returns adds to an officer
// record the rights and the revision of its contracts.
std::function<void(boost::json::object &record, qint64 officerId)> installManagementOfficerContractRoutes(DemoServer &server);

// What the management area's route files share: its rules broken on demand (each
// true once per count) and its answer, which names the additional branch the request carried.
struct ManagementShared {
    std::function<bool(const char *rule)> breaks;
    std::function<Response(const RecordedRequest &request, boost::json::object data, int status)> answer;
    // The user sees that worker through this request's branch.
    std::function<bool(const RecordedRequest &request, const DemoUser &user, qint64 workerId)> seesWorker;
    // That side of an officer's or a worker's card is stored and the user sees the record.
    std::function<bool(const RecordedRequest &request, const DemoUser &user, bool worker, qint64 id, const QString &side)> sideStored;
};
void installManagementWorkerSectionRoutes(DemoServer &server, ManagementShared shared); // a worker's sections, attendance and change requests
void installManagementOrganizationRoutes(DemoServer &server, const ManagementShared &shared); // customers' recruitment needs
// What the departments read of the management area: its branches, the companies of each branch and
// the branch a director works in unless a request names another.
struct DepartmentDirectory {
    struct Entry {
        qint64 id = 0;
        QString name;
        qint64 branchId = 0;
    };
    std::vector<Entry> branches;
    std::vector<Entry> companies;
    qint64 homeBranch = 0;
};
void installManagementDepartmentRoutes(DemoServer &server, const ManagementShared &shared, DepartmentDirectory directory); // branch and shared departments
void installManagementIdentityImageRoutes(DemoServer &server, ManagementShared shared); // the stored identity-card pictures
void installManagementKpiTargetRoutes(DemoServer &server, const ManagementShared &shared); // a branch's monthly KPI targets
void installManagementBranchRoutes(DemoServer &server, const ManagementShared &shared); // the branch directory and its director accounts
// What the officers' identity area writes over an officer's shared record: its login identifiers
// and its editable identity-card data.
using OfficerRecordOverlay = std::function<void(qint64 officerId, boost::json::object &record)>;
// The officers' login identifiers and identity-card data; `record` is an officer's shared record
// as served, none for an unknown officer.
OfficerRecordOverlay installManagementOfficerIdentityRoutes(DemoServer &server, ManagementShared shared,
                                                            std::function<std::optional<boost::json::object>(qint64 id)> record);

// A customer writes in a conversation (a recent one of a signed-in user when the id is empty, a line of the
// seed when the text is): the message is stored, the assignee and the branch bell are notified and the
// event is pushed. The event id; 0 when there is no such conversation.
qint64 receiveCustomerMessage(DemoServer &server, const QString &conversationId, const QString &text);

} // namespace vudar::testing::demo
