// The fake server's resource areas, one file each, and what one area does on behalf of another.
#pragma once

#include "support/fake_server/demo_server.h"

#include <functional>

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
void installBranchQueueRoutes(DemoServer &server);
void installAttendanceSettingsRoutes(DemoServer &server); // the branch attendance settings and their saves  // the branch director's approval queue and its evidence
void installTeamDetailRoutes(DemoServer &server);   // an employee's verified day and its photos
void installTeamMapRoutes(DemoServer &server);      // the workplace-area map and the sharing opt-in
void installInternalRoutes(DemoServer &server);     // the company's internal room and tasks
void installBranchInternalRoutes(DemoServer &server); // the branch rooms, their tasks, media and hint websocket
void installAccountRoutes(DemoServer &server);      // presence, other devices, the distribution and its websocket
void installManagementRoutes(DemoServer &server);
// What the management area's route files share: its rule broken on demand (used up as it is read)
// and its answer envelope, which names the branch the request worked in.
struct ManagementArea {
    std::function<bool(const char *rule)> breaks;
    std::function<Response(const RecordedRequest &, boost::json::object, int status)> answer;
};
void installManagementOrganizationRoutes(DemoServer &server, const ManagementArea &area); // customers' recruitment needs
void installKpiRewardRoutes(DemoServer &server);    // KPI reward summaries, targets, rules, reconciliation and grants   // the ERP's officers, customers, organisation, rewards and workers

// A customer writes in a conversation (a recent one of a signed-in user when the id is empty, a line of the
// seed when the text is): the message is stored, the assignee and the branch bell are notified and the
// event is pushed. The event id; 0 when there is no such conversation.
qint64 receiveCustomerMessage(DemoServer &server, const QString &conversationId, const QString &text);

} // namespace vudar::testing::demo
