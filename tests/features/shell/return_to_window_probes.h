// The screens and sheets the return-to-window table drives: for each, the work put in it, whether
// it is still open, and whether other grants locked it as they should.
#pragma once

#include "core/account/account_presence.h"
#include "core/internal/branch_room.h"
#include "core/network/realtime_handshake.h"
#include "core/providers/feed_providers.h"
#include "core/repositories/inbox_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/account/account_screen_state.h"
#include "features/account/assignment_settings_state.h"
#include "features/account/session_list_model.h"
#include "features/chat/chat_fixture.h"
#include "features/chat/chat_screen_state.h"
#include "features/chat/quick_reply_sheet.h"
#include "features/dashboard/cards/dashboard_attendance.h"
#include "features/dashboard/overview/dashboard_screen_state.h"
#include "features/dashboard/staff/staff_analytics_state.h"
#include "features/internal/company/internal_room_state.h"
#include "features/internal/company/internal_screen_state.h"
#include "features/internal/internal_fixture.h"
#include "features/internal/internal_owner_gate.h"
#include "features/internal/tasks/branch_task_transport.h"
#include "features/internal/tasks/internal_task_sheets.h"
#include "features/internal/tasks/internal_task_states.h"
#include "features/notifications/notifications_screen_state.h"
#include "features/shell/shell_fixture.h"
#include "features/vudar/lead_detail_sheet.h"
#include "features/vudar/vudar_fixture.h"
#include "features/vudar/vudar_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"

#include <boost/json/parse.hpp>

#include <functional>
#include <memory>

namespace vudar::testing::window {

using vudar::testing::Response;
namespace json = boost::json;

// Sets only the id and the two role fields; the rest keep the defaults of TestUser. As an inline
// variable it is one object however many files include this header.
inline const TestUser admin{.id = QStringLiteral("10"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};

// One screen with work in it: what it holds, and whether it is still open.
struct Probe {
    // What is typed or pending, compared before and after.
    std::function<QString()> work;
    // Shown and usable; false once it closed, locked or emptied.
    std::function<bool()> open;
    // After other grants: locked as it should be (with its text, where it has one).
    std::function<bool()> locked;
    // Hidden while the network is gone and read afresh when it is back: compared once it is.
    bool hidesOffline = false;
    // Run once the reload has settled: answers the work held on the server meanwhile.
    std::function<void()> finish = [] {};
    // Owns what the functions above rely on: states, servers, subscriptions. The watchers hold raw
    // pointers to the states, so the probe has to live as long as it is asked. A shared_ptr<void>
    // still destroys its object by the real type.
    std::vector<std::shared_ptr<void>> keep;
};

// Remembers whether a watched value was ever refused by `ok`.
template <typename T>
struct Seen {
    // Both are shared pointers so that copies of a Seen, one in the subscription and others in the
    // probe's functions, look at the same values. Nothing sets `lost` back to false.
    std::shared_ptr<bool> lost = std::make_shared<bool>(false);
    std::shared_ptr<T> last = std::make_shared<T>();
};

// Reads the provider once, then listens to it, and judges each value with `ok`. For a right that
// goes true, false, true, `last` ends as true but `lost` stays true, which is how a short flash is
// caught. The caller keeps the returned subscription, normally in Probe::keep.
template <typename P, typename T, typename Ok>
inline std::shared_ptr<void> follow(rt::ProviderContainer &c, const P &provider, Seen<T> seen, Ok ok)
{
    *seen.last = c.read(provider);
    // A value refused at the very start counts as lost too, so a probe whose set-up went wrong
    // does not report itself as open.
    if (!ok(*seen.last))
        *seen.lost = true;
    // Captures by value: the copy of `seen` shares its pointers with the caller's, so the listener
    // has no reference to this function's own variables.
    auto sub = std::make_shared<rt::Subscription>(c.listen(provider, [seen, ok](const T &next) {
        *seen.last = next;
        if (!ok(next))
            *seen.lost = true;
    }));
    return sub;
}

// The shell's graph with a navigator and snack bars linked to a plain QObject, so that sheets and
// messages can be followed without a window. Several probe functions keep a reference to the Room,
// so it has to outlive the Probe made from it.
struct Room : ShellGraph {
    explicit Room(TestErp erp = TestErp::companyOriginOnly) : ShellGraph({}, erp)
    {
        link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
        // The signal also comes when a bar goes away, hence the test. Each text shown is kept in a
        // list, because a probe may ask about a message after its bar has closed.
        QObject::connect(&snackBars, &rt::SnackBars::currentChanged, &host, [this] {
            if (snackBars.showing())
                snacks << snackBars.text();
        });
    }
    // Does what loading in QML would do: the container first, then componentComplete(), and a run
    // of events for what that starts. Whatever a state must know before it completes has to be set
    // before this call.
    void openScreen(ScreenState &state)
    {
        state.setContainer(handle.get());
        state.componentComplete();
        pumpEvents();
    }
    QObject host;
    rt::HostLink *link = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    QStringList snacks;
};

// A contact that has been converted already and may still be edited. The date in the stored
// conversion (2026-01-15) differs from the one of the context around it (2026-02-01), and so do
// the versions, 5 and 2, which keeps the two blocks distinguishable.
inline json::object conversionContext()
{
    return json::object{{"companies", json::array{json::object{{"id", 6}, {"name", "Công ty Bình Minh"}}}},
                        {"can_convert", true},
                        {"can_edit", true},
                        {"start_date", "2026-02-01"},
                        {"stage_conversation_id", 501},
                        {"stage_lock_version", 2},
                        {"conversion", json::object{{"company_id", 6},
                                                    {"company_name", "Công ty Bình Minh"},
                                                    {"start_date", "2026-01-15"},
                                                    {"status", "verified"},
                                                    {"version", 5}}}};
}

// Built from the session's user, credential generation and namespace as they are at the call, so
// it stands for this sign-in and must be made after it.
inline BranchRoomScope branchFour(const AuthSessionPtr &session)
{
    return BranchRoomScope{session->user().id, false, 4, session->credentialGeneration(), session->principalNamespace()};
}

// What one row starts from: who signs in, the grants held at first, the grants that should lock
// the screen, and the shell page to be on. The page counts from zero; 2 is where the internal
// rooms are.
struct Case {
    TestUser user;
    json::object grants;
    json::object otherGrants;
    int page = 0;
};

// The names are shared with serve() and probeFor(), so a new screen needs a branch in this
// function and in probeFor(). A name not listed falls through to the distribution settings, which
// is how the longer names of that screen, such as those ending in "save in flight", get their
// grants.
inline Case caseOf(const QString &screen)
{
    // The first grants do not mention view_internal_room, yet the room is expected open; the
    // second refuse it explicitly. Leaving the right out would therefore not lock this screen.
    if (screen == u"company room")
        return {staff, {{"view_inbox", true}}, {{"view_inbox", true}, {"view_internal_room", false}}, 2};
    // The two sets differ by branch_internal_tasks alone. The room's own rights stay, so the probe
    // can ask that the tasks go while the room remains.
    if (screen == u"branch task")
        return {staff,
                {{"branch_internal_read", true}, {"branch_internal_branch_id", 4}, {"branch_internal_write", true},
                 {"branch_internal_tasks", true}},
                {{"branch_internal_read", true}, {"branch_internal_branch_id", 4}, {"branch_internal_write", true}},
                2};
    if (screen == u"branch administrator")
        return {admin,
                {{"role_code", "admin"}, {"branch_internal_admin_select", true}},
                {{"role_code", "admin"}},
                2};
    // Loses manage_assignments and nothing else: the chat under the picker keeps its rights.
    if (screen == u"assignee picker")
        return {staff,
                {{"send_messages", true}, {"update_vudar", true}, {"manage_assignments", true}, {"view_inbox", true}},
                {{"send_messages", true}, {"update_vudar", true}, {"view_inbox", true}}};
    // The inbox and the right to update stay; the scope shrinks from the whole workspace to
    // assigned leads.
    if (screen == u"lead detail")
        return {staff,
                {{"view_inbox", true}, {"update_vudar", true}, {"view_workspace", true}, {"read_scope", "workspace"}},
                {{"view_inbox", true}, {"update_vudar", true}, {"read_scope", "assigned"}}};
    if (screen == u"lead conversion")
        return {staff, {{"update_vudar", true}, {"view_inbox", true}}, {{"view_inbox", true}}};
    // The sheet depends on the same branch right as the room's tasks, so it takes that case over.
    if (screen == u"branch task sheet")
        return caseOf(u"branch task"_qs);
    if (screen == u"notification centre")
        return {staff, {{"view_inbox", true}, {"view_workspace", true}, {"read_scope", "workspace"}}, {{"view_inbox", true}}};
    if (screen == u"quick replies")
        return {staff, {{"view_inbox", true}, {"send_messages", true}, {"view_workspace", true}, {"read_scope", "workspace"}},
                {{"view_inbox", true}}};
    if (screen == u"staff analytics")
        return {staff, {{"role_code", "manager"}, {"view_staff_metrics", true}}, {{"role_code", "manager"}}};
    // The user stays the same and only the role code in the grants changes, from admin to manager.
    if (screen == u"dashboard cards")
        return {admin, {{"role_code", "admin"}}, {{"role_code", "manager"}}};
    if (screen == u"account page")
        return {director, directorCapabilities(), directorCapabilities(false)};
    // distribution settings
    return {admin, {{"role_code", "admin"}, {"manage_auto_distribution", true}}, {{"role_code", "admin"}}};
}


// One path serves three methods: GET reads the settings, POST hands out the ticket for the live
// channel and PATCH saves.
inline const QString settingsPath = api(QStringLiteral("/settings/assignment"));

// Members differ in id, name and whether they receive leads. Presence and availability are the
// same for all, so they can't explain a difference between two members.
inline json::object member(int id, const char *name, bool canReceive)
{
    return json::object{{"user_id", id}, {"user_name", name}, {"presence_status", "online"},
                        {"availability", "available"}, {"can_receive", canReceive}};
}

// The company's settings of page 101 (or the page list alone), with these members receiving.
inline json::object settingsAnswer(const QString &channel, const QSet<qint64> &receiving)
{
    // An empty channel gives channel_id null and the page list without a policy. "101" gives the
    // number 101 with a policy: for the receivers {21, 22}, the first two members are marked as
    // receiving and 23 is not.
    json::object data{{"branch_id", nullptr},
                      {"channel_id", channel.isEmpty() ? json::value(nullptr) : json::value(channel.toLongLong())},
                      {"pages", json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}}}}};
    if (!channel.isEmpty())
        data["policy"] = json::object{{"is_active", true},
                                      {"distribution_mode", "least_load"},
                                      {"members", json::array{member(21, "An", receiving.contains(21)),
                                                              member(22, "Bình", receiving.contains(22)),
                                                              member(23, "Cường", receiving.contains(23))}},
                                      {"history", json::array{}}};
    return json::object{{"ok", true}, {"data", std::move(data)}};
}

// The distribution settings; with `page`, page 101 chosen with its live channel and an edit typed;
// with `saving`, that edit's save held on the server until the probe finishes.
inline Probe distributionProbe(Room &g, const QString &screen)
{
    rt::ProviderContainer &c = *g.container;
    // True for every name but the plain one, so a name ending in "save in flight" also has its
    // page chosen. The save below relies on that.
    const bool page = screen != u"distribution settings";
    const bool saving = screen.endsWith(u"save in flight");
    // The channel is taken from each request's own query, so the same handler serves the first
    // read without a page and the later ones for page 101.
    g.backend.on("GET", settingsPath, [](const RecordedRequest &r) {
        return Response::json(settingsAnswer(r.queryValue(QStringLiteral("channel_id")), {21, 22}));
    });
    const QString ticket =
        RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::leadDistribution) + u'.' + QString(200, u'k');
    // The page id is copied from the request, so the ticket is for whichever page the state asked
    // about.
    g.backend.on("POST", settingsPath, [ticket](const RecordedRequest &r) {
        return Response::json(json::object{{"ok", true},
                                           {"data", {{"protocol", RealtimeHandshake::distributionProtocol.toStdString()},
                                                     {"branch_id", 0},
                                                     {"page_id", r.json()->at("channel_id")},
                                                     {"ticket", ticket.toStdString()}}}});
    });
    // The socket accepts the distribution protocol, by which connected() later tells this channel
    // from other sockets.
    g.backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({RealtimeHandshake::distributionProtocol}));
    auto settings = std::make_shared<AssignmentSettingsState>(&g.host);
    g.openScreen(*settings);
    // Waits for loading, saving and the quiet reload to end together. It holds a bare pointer,
    // which stays valid inside `finish` because that function also holds the shared one.
    const auto settled = [s = settings.get()] {
        return pumpUntil([s] { return !s->loading() && !s->saving() && !s->quietLoading(); });
    };
    (void)settled();
    // A live channel: its socket connected.
    const auto connected = [&g] {
        // Looks at all the sockets opened so far, so after a reconnect a dead one is passed over
        // and the new one counts.
        for (FakeSocket *socket : g.backend.webSockets())
            if (socket->subprotocol() == RealtimeHandshake::distributionProtocol && socket->isConnected())
                return true;
        return false;
    };
    std::shared_ptr<DeferredResponse> save;
    if (page) {
        // The page's settings and its live channel have to be in place before the edit, so that
        // the answer to choosing the page can't land on top of it.
        settings->choosePage(QStringLiteral("101"));
        (void)settled();
        (void)pumpUntil(connected);
        // Member 23 is the one the server has as not receiving. The edit therefore brings the
        // selection from two to three and leaves unsaved work.
        settings->setSelected(QStringLiteral("23"), true);
        if (saving) {
            // The hold is placed before save(), or the request could be gone already. Waiting for
            // the request then makes sure the save is truly under way when the set-up ends.
            save = g.backend.hold("PATCH", settingsPath);
            settings->save();
            (void)save->waitForRequest();
        }
    }
    Seen<bool> access;
    auto everShut = std::make_shared<bool>(false);
    // Connected after the set-up, so its own changes don't count. The lambda takes a bare pointer:
    // a shared one, kept in a connection of the same object, would keep that object alive for
    // good. As the connection's context, the object ends the connection when it goes.
    QObject::connect(settings.get(), &AssignmentSettingsState::changed, settings.get(), [s = settings.get(), everShut] {
        if (!s->allowed())
            *everShut = true;
    });
    auto finished = std::make_shared<bool>(false);
    Probe p;
    // The right is followed at its provider as well as through the state's signal, so a short loss
    // is noticed even when the state reports nothing.
    p.keep = {settings, follow(c, assignmentSettingsAccessProvider, access, [](bool on) { return on; })};
    p.work = [settings] {
        return QString::number(settings->pages()->rowCount()) + u'|' + settings->selectedPage() + u'|'
            + QString::number(settings->selectedCount());
    };
    p.open = [settings, access, everShut, page, saving, finished, connected, &g] {
        if (*everShut || *access.lost || !settings->allowed())
            return false;
        // The state must have its live channel at all times, but a connected socket is asked for
        // only after `finish`: until then a reconnect may still be on its way.
        if (page && (!settings->hasLiveChannel() || (*finished && !connected())))
            return false;
        if (!saving)
            return true;
        // Held, the save runs on; answered, its outcome is shown and the edit is the saved state.
        return *finished ? !settings->saving() && !settings->dirty()
                               && g.snacks.contains(QStringLiteral("Đã lưu cấu hình phân phối."))
                         : settings->saving() && settings->dirty();
    };
    p.locked = [settings] { return !settings->allowed() && !settings->hasLiveChannel(); };
    p.finish = [save, settings, finished, connected, page, settled] {
        // The saved members as sent.
        if (save && save->request()) {
            // The answer is built from the ids that were sent. With 21, 22 and 23 in the body, all
            // three come back as receiving, the saved state equals the edit, and dirty() can fall
            // to false.
            const json::value body = save->request()->json().value_or(json::value());
            QSet<qint64> receiving;
            for (const json::value &id : body.at("member_ids").as_array())
                receiving.insert(id.to_number<qint64>());
            save->respond(Response::json(settingsAnswer(QStringLiteral("101"), receiving)));
        }
        (void)settled();
        // Without the right there is no channel to wait for, so the wait is skipped under the
        // other grants.
        if (page && settings->allowed())
            (void)pumpUntil(connected);
        *finished = true;
    };
    return p;
}


// A branch task opened with a report and a comment typed, and the composer with a typed task, both
// behind the owner gate of their branch transport.
inline Probe branchTaskSheetProbe(Room &g)
{
    rt::ProviderContainer &c = *g.container;
    const BranchRoomScope scope = branchFour(g.session);
    // The right follows the task scope of branch 4 through the container, so a change of grants
    // reaches the transport with no call from this probe.
    rt::Provider<bool> right =
        rt::Provider<bool>([scope](rt::Ref &ref) { return ref.watch(branchTaskScopeProvider(scope)); }).autoDispose();
    // The session check accepts whatever it is given and the last callback does nothing. That
    // leaves the branch right as the thing that can hide the sheets here.
    auto transport = std::make_shared<internal::OwnedBranchTasks>(
        c.read(apiClientProvider), scope.branchId, std::move(right), [](const AuthSessionPtr &) { return true; }, [] {});
    auto context = std::make_shared<internal::InternalTaskContext>(g.handle.get(), transport, g.session);
    // The task is written straight into the context, without a request. It has to be there before
    // setContext() below, which hands it to the detail, and canUpdate is set because a report is
    // going to be typed.
    InternalTask task;
    task.id = QStringLiteral("701");
    task.title = QStringLiteral("Gọi lại ứng viên");
    task.canUpdate = true;
    context->task = task;
    auto detail = std::make_shared<internal::InternalTaskDetailState>();
    detail->setContext(context.get());
    detail->setReport(QStringLiteral("Đã gọi hai lần"));
    detail->setComment(QStringLiteral("Chờ phản hồi"));
    auto composer = std::make_shared<internal::InternalTaskComposerState>();
    composer->setContext(context.get());
    composer->setProperty("title", QStringLiteral("Chuẩn bị hồ sơ"));
    // The gate gets its session and context before openScreen() completes it. The detail and the
    // composer are given just the context, since the probe needs their typed text and not a load.
    auto gate = std::make_shared<internal::InternalOwnerGateState>(&g.host);
    gate->setSessionValue(QVariant::fromValue(g.session));
    gate->setContext(context.get());
    g.openScreen(*gate);
    // Watches the gate alone: the sheets keep their text even while hidden, so comparing the text
    // would not reveal that they had vanished for a moment.
    auto everShut = std::make_shared<bool>(false);
    QObject::connect(gate.get(), &internal::InternalOwnerGateState::changed, gate.get(), [gate = gate.get(), everShut] {
        if (!gate->shown())
            *everShut = true;
    });
    Probe p;
    p.work = [detail, composer] {
        return detail->report() + u'|' + detail->comment() + u'|' + composer->property("title").toString();
    };
    p.open = [gate, everShut] { return !*everShut && gate->shown() && !gate->locked(); };
    // Withheld, the branch right hides the sheets; the edits come back with it.
    p.locked = [gate] { return !gate->shown(); };
    p.keep = {gate, composer, detail, context, transport};
    return p;
}

// The notification centre's list narrowed to one filter, with "mark all read" held on the server.
inline Probe notificationCentreProbe(Room &g)
{
    const QString readAll = api(QStringLiteral("/notifications/read-all"));
    auto centre = std::make_shared<NotificationsScreenState>(&g.host);
    g.openScreen(*centre);
    centre->selectFilter(QStringLiteral("vudar"));
    (void)pumpUntil([c = centre.get()] {
        // Of the three entries served, the filter "vudar" leaves the two of type lead_created. Two
        // rows therefore mean that the list has loaded and that the filter is in force.
        return c->listState() == NotificationsScreenState::ListState::Entries && c->model()->rowCount() == 2;
    });
    // Held before the press, so the request can't be answered before the probe is ready.
    const std::shared_ptr<DeferredResponse> mark = g.backend.hold("POST", readAll);
    centre->markAllRead();
    (void)mark->waitForRequest();
    auto everShut = std::make_shared<bool>(false);
    // Any state other than Entries counts, so a list that goes back to loading and fills again is
    // recorded as a flash.
    QObject::connect(centre.get(), &NotificationsScreenState::changed, centre.get(), [c = centre.get(), everShut] {
        if (c->locked() || c->listState() != NotificationsScreenState::ListState::Entries)
            *everShut = true;
    });
    auto finished = std::make_shared<bool>(false);
    Probe p;
    p.work = [centre] {
        QStringList ids;
        for (int i = 0; i < centre->model()->rowCount(); ++i)
            ids << centre->model()->index(i).data(NotificationListModel::IdRole).toString();
        // The filter followed by the ids in order, so a changed order, a lost entry and a reset
        // filter each alter the text.
        return centre->selectedFilter() + u'|' + ids.join(u',');
    };
    // The last test turns with `finished`. Before it, marking must still run (true against false);
    // after it, marking must be over (false against true).
    p.open = [centre, everShut, finished] {
        return !*everShut && !centre->locked() && centre->markingAll() != *finished;
    };
    // The flag alone is not enough: the rows have to be gone as well, and the notice to reopen the
    // page has to be the one shown.
    p.locked = [centre] {
        return centre->locked() && centre->model()->rowCount() == 0
            && centre->lockedText() == QStringLiteral("Hãy mở lại Thông báo để xác minh phiên và quyền truy cập.");
    };
    p.finish = [mark, centre, finished] {
        mark->respond(Response::json(json::object{{"ok", true}}));
        (void)pumpUntil([c = centre.get()] { return !c->markingAll(); });
        *finished = true;
    };
    p.keep = {centre};
    return p;
}

// The coroutine lives on after its caller has returned, so the conversation is taken by value and
// the navigator as a QPointer. The container is a plain pointer and has to outlive the sheet.
inline QCoro::Task<> showReplies(QPointer<rt::Navigator> navigator, rt::ProviderContainer *c, Conversation conversation)
{
    (void)co_await chat::showQuickReplySheet(navigator, c, std::move(conversation), QStringLiteral("chao"));
}

// Quick replies open over a chat, with one template's edit typed in the editor.
inline Probe quickRepliesProbe(Room &g)
{
    auto server = std::make_shared<ChatServer>();
    server->install(g);
    g.backend.on("GET", api(QStringLiteral("/quick-replies")),
                 Response::json(json::object{
                     {"quick_replies", json::array{json::object{{"id", "3"}, {"title", "Chào"}, {"body", "Chào {{ten_khach}}"},
                                                                {"shortcut", "chao"}, {"visibility_scope", "personal"},
                                                                {"created_by", "7"}, {"can_edit", true},
                                                                {"can_delete", true}}}}}));
    // The task is not awaited here, since it ends only with the sheet; it is kept in `keep` with
    // the server.
    auto running = std::make_shared<QCoro::Task<>>(
        showReplies(&g.navigator, g.container.get(), Conversation::fromJson(server->conversation)));
    // Not owned by the probe: the QPointer turns null when the sheet is destroyed, and each
    // function below tests for that.
    QPointer<chat::QuickReplySheetState> sheet;
    // Reads a state object out of the properties of the topmost entry. An empty stack gives null,
    // and so does asking for "editor" while the sheet is still on top, so the waits can poll it
    // without harm.
    const auto top = [&g](const char *name) -> QObject * {
        if (g.navigator.depth() == 0)
            return nullptr;
        return g.navigator.entry(g.navigator.depth() - 1).value(QStringLiteral("properties")).toMap().value(
            QString::fromLatin1(name)).value<QObject *>();
    };
    (void)pumpUntil([&] { return top("sheet") != nullptr; });
    sheet = qobject_cast<chat::QuickReplySheetState *>(top("sheet"));
    QPointer<chat::QuickReplyEditorState> editor;
    // The template can be edited only once the list holds it. Opening the editor puts a second
    // entry on the stack, hence the depth of 2.
    if (sheet && pumpUntil([&] { return !sheet->loading() && sheet->model()->rowCount() == 1; })) {
        sheet->edit(QStringLiteral("3"));
        (void)pumpUntil([&] { return g.navigator.depth() == 2; });
        editor = qobject_cast<chat::QuickReplyEditorState *>(top("editor"));
    }
    // If a step above failed, the editor is null: nothing is typed, `work` is empty and `open` is
    // false, so the failure shows up in the comparison and not as a crash.
    if (editor) {
        editor->titleField()->setText(QStringLiteral("Chào buổi sáng"));
        editor->bodyField()->setText(QStringLiteral("Chào {{ten_khach}}, em là Hoa"));
    }
    Probe p;
    p.work = [sheet, editor] {
        return sheet && editor ? editor->titleField()->text() + u'|' + editor->bodyField()->text() + u'|'
                                     + QString::number(sheet->model()->rowCount())
                               : QString();
    };
    // A depth of 2 means the sheet and its editor are both still stacked; reopening the sheet
    // alone would not be enough.
    p.open = [sheet, editor, &g] {
        return sheet && editor && !sheet->locked() && sheet->addEnabled() && g.navigator.depth() == 2;
    };
    // Without the right to send, the sheet offers no new template.
    p.locked = [sheet] { return sheet && !sheet->addEnabled(); };
    p.keep = {server, running};
    return p;
}

// Staff analytics with a period, a source, a Fanpage and a search chosen.
inline Probe staffAnalyticsProbe(Room &g)
{
    g.backend.on("GET", api(QStringLiteral("/analytics/staff")),
                 Response::json(json::object{
                     {"ok", true},
                     {"data", json::parse(R"({"period_days": 30,
                         "summary": {"successful_reply_count": 12},
                         "filters": {"channels": [{"id": 5, "name": "Tuyển dụng Huế"}], "sources": ["Zalo"],
                                     "employees": [{"user_id": 7, "user_name": "An"}]},
                         "staff": [{"user_id": 1, "user_name": "Bình", "successful_reply_count": 3},
                                   {"user_id": 2, "user_name": "An", "successful_reply_count": 9}]})")}}));
    auto staffPage = std::make_shared<StaffAnalyticsState>(&g.host);
    g.openScreen(*staffPage);
    // Run after the first load and again after the period and the filters, so that each choice is
    // made on a page that is ready.
    const auto ready = [s = staffPage.get()] {
        return pumpUntil([s] { return s->body() == StaffAnalyticsState::Body::Ready; });
    };
    (void)ready();
    staffPage->choosePeriod(90);
    (void)ready();
    // Both choices are among the filters the answer offers, the source "Zalo" and the channel with
    // id 5.
    staffPage->chooseSource(QStringLiteral("Zalo"));
    staffPage->chooseChannel(QStringLiteral("5"));
    (void)ready();
    staffPage->setSearch(QStringLiteral("an"));
    auto everShut = std::make_shared<bool>(false);
    // Connected after the last choice. From here on a change that leaves Ready counts, even if the
    // same figures are back a moment later.
    QObject::connect(staffPage.get(), &StaffAnalyticsState::changed, staffPage.get(), [s = staffPage.get(), everShut] {
        if (!s->allowed() || s->body() != StaffAnalyticsState::Body::Ready)
            *everShut = true;
    });
    Probe p;
    p.work = [staffPage] {
        return QString::number(staffPage->period()) + u'|' + staffPage->source() + u'|' + staffPage->channel() + u'|'
            + staffPage->search() + u'|' + QString::number(staffPage->employees()->rowCount());
    };
    p.open = [staffPage, everShut] {
        return !*everShut && staffPage->allowed() && staffPage->body() == StaffAnalyticsState::Body::Ready;
    };
    p.locked = [staffPage] { return !staffPage->allowed(); };
    p.keep = {staffPage};
    return p;
}

// The overview with its figures and today's attendance card.
inline Probe dashboardCardsProbe(Room &g)
{
    auto overview = std::make_shared<DashboardScreenState>(&g.host);
    // Set before the screen completes, so the overview begins as the active page.
    overview->setActive(true);
    g.openScreen(*overview);
    auto attendance = std::make_shared<DashboardAttendanceState>(&g.host);
    g.openScreen(*attendance);
    (void)pumpUntil([&] {
        return overview->content() == DashboardScreenState::Content::Full && attendance->shown() && !attendance->loading();
    });
    // A flash: what was shown gone while online (offline the card hides, as it should).
    auto everShut = std::make_shared<bool>(false);
    // Starts as true because the wait above ended with the card shown.
    auto wasShown = std::make_shared<bool>(true);
    // One watcher serves both signals, as either part can flicker alone. The overview must stay
    // full throughout; the card counts only when it goes from shown to hidden while online. Hidden
    // offline and still hidden just after the return, it finds wasShown false and is not counted.
    const auto watch = [o = overview.get(), a = attendance.get(), everShut, wasShown, &g] {
        const bool online = !knownOffline(g.container->read(connectivityProvider));
        if (o->content() != DashboardScreenState::Content::Full || (online && *wasShown && !a->shown()))
            *everShut = true;
        *wasShown = a->shown();
    };
    QObject::connect(overview.get(), &DashboardScreenState::changed, overview.get(), watch);
    QObject::connect(attendance.get(), &DashboardAttendanceState::changed, attendance.get(), watch);
    Probe p;
    p.work = [overview, attendance] {
        return QString::number(overview->tiles()->rowCount()) + u'|' + attendance->line() + u'|'
            + attendance->chips().join(u',');
    };
    p.open = [overview, attendance, everShut] {
        return !*everShut && overview->content() == DashboardScreenState::Content::Full && attendance->shown();
    };
    // Another role's grants hide today's attendance.
    p.locked = [attendance] { return !attendance->shown(); };
    p.hidesOffline = true;
    p.keep = {attendance, overview};
    return p;
}

// The director's presence, named for branch 12.
inline Response presenceAnswer(const char *availability)
{
    return Response::json(json::object{{"data", {{"activity", "online"}, {"availability", availability}}},
                                       {"meta", {{"branch_crm_branch_id", 12}}}});
}

// A director's account page: the sessions listed and a change of availability held on the server.
inline Probe accountPageProbe(Room &g)
{
    // The same path is read with GET and changed with PUT; only the PUT is held back.
    const QString presencePath = api(QStringLiteral("/users/me/presence"));
    auto account = std::make_shared<AccountScreenState>(&g.host);
    g.openScreen(*account);
    (void)pumpUntil([a = account.get()] {
        return !a->sessionsLoading() && a->presenceState() == AccountScreenState::PresenceState::Known;
    });
    // The first load can end with no sessions listed. It is asked for once more, since an empty
    // list would leave the watcher below nothing to compare.
    if (account->sessions()->rowCount() == 0) {
        account->reloadSessions();
        (void)pumpUntil([a = account.get()] { return !a->sessionsLoading() && a->sessions()->rowCount() > 0; });
    }
    // Held before the choice is made. The state then stays in the middle of its update, which is
    // the work this probe carries across.
    const std::shared_ptr<DeferredResponse> change = g.backend.hold("PUT", presencePath);
    account->chooseAvailability(QStringLiteral("busy"));
    (void)change->waitForRequest();
    // A flash: the presence shown gone while online (offline a director's branch, and so the
    // presence, is not known), or the sessions emptied.
    auto everShut = std::make_shared<bool>(false);
    auto wasKnown = std::make_shared<bool>(true);
    QObject::connect(account.get(), &AccountScreenState::changed, account.get(), [a = account.get(), everShut, wasKnown, &g] {
        const bool known = a->presenceState() == AccountScreenState::PresenceState::Known;
        const bool online = !knownOffline(g.container->read(connectivityProvider));
        // Three losses are caught: a known presence gone while online, an empty session list, and
        // a list that starts loading again. The first needs wasKnown, so a presence that is only
        // slow to return after an offline spell does not count.
        if ((online && *wasKnown && !known) || a->sessions()->rowCount() == 0 || a->sessionsLoading())
            *everShut = true;
        *wasKnown = known;
    });
    auto finished = std::make_shared<bool>(false);
    Probe p;
    p.work = [account] { return QString::number(account->sessions()->rowCount()) + u'|' + account->sessionsSubtitle(); };
    p.open = [account, everShut, finished, &g] {
        if (*everShut || !account->presenceVisible())
            return false;
        // Until the answer comes, the update has to be still running. Afterwards it has to be
        // over, with "busy" in place and the snack bar "Đang bận" having been shown at some time.
        return *finished ? !account->updatingAvailability() && account->availability() == u"busy"
                               && g.snacks.contains(QStringLiteral("Đang bận"))
                         : account->updatingAvailability();
    };
    // Without a branch the director's availability is not shown.
    p.locked = [account] { return !account->presenceVisible(); };
    p.hidesOffline = true;
    p.finish = [change, account, finished, presencePath, &g] {
        // The later reads are changed before the held PUT is answered. In the other order, a read
        // started by that answer could still bring back "available".
        g.backend.on("GET", presencePath, presenceAnswer("busy"));
        change->respond(presenceAnswer("busy"));
        (void)pumpUntil([a = account.get()] { return !a->updatingAvailability(); });
        (void)pumpUntil([a = account.get()] { return a->availability() == u"busy" || !a->presenceVisible(); });
        *finished = true;
    };
    p.keep = {account};
    return p;
}


// What the shell itself reads at its start is served before it starts.
inline void serve(const QString &screen, Room &g)
{
    // One message and two leads, all unread, which agrees with the unread_count of 3. The filter
    // in the centre's probe depends on this mix, so a change here has to be matched there.
    if (screen == u"notification centre") {
        g.backend.on("GET", api(QStringLiteral("/notifications")),
                     Response::json(json::object{
                         {"ok", true},
                         {"data", json::array{json::object{{"id", "1"}, {"type", "message_received"}, {"summary", "Tin mới"},
                                                           {"created_at", "2026-01-01 10:00:00"}, {"read_at", nullptr}},
                                              json::object{{"id", "2"}, {"type", "lead_created"}, {"summary", "Lead mới"},
                                                           {"created_at", "2026-01-01 09:00:00"}, {"read_at", nullptr}},
                                              json::object{{"id", "3"}, {"type", "lead_created"}, {"summary", "Lead nữa"},
                                                           {"created_at", "2026-01-01 08:00:00"}, {"read_at", nullptr}}}},
                         {"meta", json::object{{"unread_count", 3}}}}));
        // Answered with an empty list, so the centre has no entries but the three above.
        g.backend.on("GET", api(QStringLiteral("/internal/notifications")),
                     Response::json(json::object{{"ok", true}, {"data", json::array{}}}));
    } else if (screen == u"dashboard cards") {
        g.backend.on("GET", api(QStringLiteral("/analytics/dashboard")),
                     Response::json(json::object{{"ok", true}, {"data", {{"scope", "personal"}, {"total_conversations", 14}}}}));
        g.backend.on("GET", api(QStringLiteral("/analytics/lead-360")),
                     Response::json(json::object{{"ok", true}, {"data", {{"scope", "personal"}}}}));
        // Written out in full because this path has another prefix than those made by api().
        g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-summary"),
                     Response::json(json::parse(R"({"ok": true, "data": {"today": "2026-01-01", "date": "2026-01-01",
                         "branches": [{"id": 3, "name": "Hà Nội"}], "items": [],
                         "counts": {"employees": 8, "arrived": 7, "departed": 2, "needs_review": 1}}})")));
    } else if (screen == u"account page") {
        // Two devices, one of them the current one, with last_seen_at once with an offset and once
        // as a plain date and time.
        g.backend.on("GET", api(QStringLiteral("/auth/sessions")),
                     Response::json(json::object{
                         {"ok", true},
                         {"data", json::array{json::object{{"id", 1}, {"device_name", "Máy bàn"}, {"is_current", true},
                                                           {"last_seen_at", "2025-09-03T08:00:00+07:00"}},
                                              json::object{{"id", 2}, {"device_name", "Điện thoại"}, {"is_current", false},
                                                           {"last_seen_at", "2025-09-03 00:05:00"}}}}}));
        // Starts as "available", so that choosing "busy" later is a real change.
        g.backend.on("GET", api(QStringLiteral("/users/me/presence")), presenceAnswer("available"));
    }
}

// Builds the probe for one name. It reads g's session, container, handle and shell, so the sign-in
// and the start of the shell come first. Each branch follows one order: install the answers, open
// the screen and wait for it, put the work in, and connect the watchers that look for a flash.
inline Probe probeFor(const QString &screen, Room &g)
{
    rt::ProviderContainer &c = *g.container;
    Probe p;
    if (screen == u"company room") {
        auto server = std::make_shared<RoomServer>();
        server->install(g);
        server->fill(1001, 1003);
        auto timeline = std::make_shared<internal::InternalRoomState>(&g.host);
        // Opened by hand and not with openScreen(), because the timeline has to be made active
        // between receiving its container and completing.
        timeline->setContainer(g.handle.get());
        timeline->setActive(true);
        // The wait that follows asks for all three messages, 1001 to 1003, and for an end to
        // loading, so the draft is typed into a settled room.
        timeline->componentComplete();
        (void)pumpUntil([&] { return timeline->messages()->rowCount() == 3 && !timeline->loading(); });
        timeline->composerEdited(QStringLiteral("Chào cả nhà"));
        auto room = std::make_shared<internal::InternalScreenState>(&g.host);
        g.openScreen(*room);
        auto gate = std::make_shared<internal::InternalOwnerGateState>(&g.host);
        gate->setSessionValue(QVariant::fromValue(g.session));
        g.openScreen(*gate);
        auto everShut = std::make_shared<bool>(false);
        AppShellState *shell = g.shell.get();
        // The room can vanish at three levels: its own state, the owner gate, or the shell's
        // choice of content. The watcher checks all three whichever of them changed.
        const auto watch = [everShut, room = room.get(), gate = gate.get(), shell] {
            if (!room->showRoom() || !gate->shown() || shell->internalContent() != AppShellState::CompanyRoom)
                *everShut = true;
        };
        QObject::connect(room.get(), &internal::InternalScreenState::changed, room.get(), watch);
        QObject::connect(gate.get(), &internal::InternalOwnerGateState::changed, gate.get(), watch);
        // The shell outlives the probe, so the room is given as context: the connection ends with
        // the room that the watcher points to.
        QObject::connect(shell, &AppShellState::changed, room.get(), watch);
        p.work = [room, timeline] {
            return room->roomKey() + u'|' + timeline->composerText() + u'|' + QString::number(timeline->messages()->rowCount());
        };
        p.open = [room, gate, shell, everShut] {
            return !*everShut && room->showRoom() && gate->shown() && !gate->locked()
                && shell->internalContent() == AppShellState::CompanyRoom;
        };
        // Checks the text as well, so a room closed for some other reason, such as a session that
        // is no longer current, does not pass as locked by the grants.
        p.locked = [room, gate] {
            return !room->showRoom() && gate->locked()
                && room->lockText() == QStringLiteral("Tài khoản chưa được cấp quyền vào phòng Nội bộ.");
        };
        p.keep = {server, timeline, room, gate};
    } else if (screen == u"branch task") {
        const BranchRoomScope scope = branchFour(g.session);
        Seen<std::optional<BranchRoomScope>> room, write;
        Seen<bool> tasks;
        // Refuses an empty scope as well as another one: the value has to equal the scope built
        // for branch 4 under this session.
        const auto isScope = [scope](const std::optional<BranchRoomScope> &s) { return s == scope; };
        // There is no screen object in this row; the three providers that decide over room,
        // writing and tasks are followed directly.
        p.keep = {follow(c, branchRoomScopeProvider(BranchScopeRequest{}), room, isScope),
                  follow(c, branchWriteScopeProvider(BranchScopeRequest{}), write, isScope),
                  follow(c, branchTaskScopeProvider(scope), tasks, [](bool on) { return on; })};
        AppShellState *shell = g.shell.get();
        p.work = [room] { return room.last->has_value() ? QString::number((*room.last)->branchId) : QString(); };
        p.open = [room, write, tasks, shell] {
            return !*room.lost && !*write.lost && !*tasks.lost && shell->internalContent() == AppShellState::BranchRoom;
        };
        // Both halves matter: the tasks are withdrawn while the room's scope is still there.
        p.locked = [room, tasks] { return !*tasks.last && *room.last; };
    } else if (screen == u"branch administrator") {
        Seen<std::optional<BranchRoomIdentity>> identity;
        // Any identity is accepted, so only an absent one counts as lost. The actor's id is part
        // of `work` and would reveal a change of person.
        p.keep = {follow(c, branchAdminIdentityProvider, identity,
                         [](const std::optional<BranchRoomIdentity> &i) { return i.has_value(); })};
        p.work = [identity] { return identity.last->has_value() ? (*identity.last)->actorId : QString(); };
        p.open = [identity] { return !*identity.lost; };
        p.locked = [identity] { return !identity.last->has_value(); };
    } else if (screen == u"assignee picker") {
        auto server = std::make_shared<ChatServer>();
        server->install(g);
        g.backend.on("GET", api(QStringLiteral("/employees")),
                     Response::json(json::object{{"data", json::array{json::object{{"user_id", 8}, {"user_name", "Tuấn"}}}}}));
        auto chat = std::make_shared<chat::ChatScreenState>(&g.host);
        chat->setContainer(g.handle.get());
        // The conversation has to be set before componentComplete(), which is why this screen
        // isn't opened through openScreen().
        chat->setConversationValue(QVariant::fromValue(Conversation::fromJson(server->conversation)));
        chat->componentComplete();
        (void)pumpUntil([&] { return chat->pageStatus() == u"ready"; });
        chat->assignConversation();
        (void)pumpUntil([&] { return g.navigator.depth() == 1; });
        // The wait before this may have run out, so the depth is tested again. With no entry the
        // map is empty and the picker null, and the probe then reports itself as not open.
        const QVariantMap top = g.navigator.depth() == 1
            ? g.navigator.entry(0).value(QStringLiteral("properties")).toMap() : QVariantMap();
        QPointer<widgets::AssigneePickerState> picker =
            qobject_cast<widgets::AssigneePickerState *>(top.value(QStringLiteral("picker")).value<QObject *>());
        if (picker)
            picker->setQuery(QStringLiteral("Tuấn"));
        p.work = [picker] { return picker ? picker->query() : QString(); };
        p.open = [picker] { return picker && !picker->closed(); };
        // A picker that no longer exists counts as closed, because closing it may also destroy it.
        p.locked = [picker] { return !picker || picker->closed(); };
        p.keep = {server, chat};
    } else if (screen == u"lead detail") {
        // The list and the detail are served from the same object, so the sheet and the row under
        // it agree.
        const json::object lead = leadJson(1, "Anh Minh", {{"conversation_id", "501"}});
        g.backend.on("GET", leadsPath(), leadsAnswer(json::array{lead}, nullptr, "workspace"));
        g.backend.on("GET", api(QStringLiteral("/vudar/1")), leadAnswer(lead));
        auto leads = std::make_shared<leads::VudarScreenState>(&g.host);
        g.openScreen(*leads);
        (void)pumpUntil([&] { return leads->status() == u"data"; });
        leads->openLead(QStringLiteral("1"));
        (void)pumpUntil([&] { return g.navigator.depth() == 1; });
        const QVariantMap top = g.navigator.depth() == 1
            ? g.navigator.entry(0).value(QStringLiteral("properties")).toMap() : QVariantMap();
        QPointer<leads::LeadDetailSheetState> sheet =
            qobject_cast<leads::LeadDetailSheetState *>(top.value(QStringLiteral("sheet")).value<QObject *>());
        // Holds the name in the sheet and the number of rows behind it, so a list that was emptied
        // under an open sheet is noticed too.
        p.work = [sheet, leads] { return sheet ? sheet->name() + u'|' + QString::number(leads->model()->rowCount()) : QString(); };
        p.open = [sheet] { return sheet && !sheet->lost(); };
        p.locked = [sheet] { return !sheet || sheet->lost(); };
        p.keep = {leads};
    } else if (screen == u"lead conversion") {
        g.backend.on("GET", api(QStringLiteral("/vudar/1/conversion")),
                     Response::json(json::object{{"data", conversionContext()}}));
        widgets::LeadConversionRequest r;
        // The request carries the principal and the generation of the present session along with
        // the repository, so it has to be filled in after the sign-in.
        r.contactId = QStringLiteral("1");
        r.repository = c.read(leadRepositoryProvider);
        r.principal = g.session->principalNamespace();
        r.generation = g.session->credentialGeneration();
        auto sheet = std::make_shared<widgets::LeadConversionSheetState>(&c, r);
        (void)pumpUntil([&] { return sheet->status() == u"form"; });
        // Typed only once the status is "form", when the fields belong to the loaded contact.
        sheet->cccd()->setText(QStringLiteral("012345678901"));
        sheet->reason()->setText(QStringLiteral("Sai ngày vào làm"));
        auto everShut = std::make_shared<bool>(false);
        QObject::connect(sheet.get(), &widgets::LeadConversionSheetState::changed, sheet.get(), [sheet = sheet.get(), everShut] {
            if (!sheet->editable() || sheet->status() != u"form")
                *everShut = true;
        });
        p.work = [sheet] { return sheet->cccd()->text() + u'|' + sheet->reason()->text(); };
        p.open = [sheet, everShut] { return !*everShut && sheet->editable() && sheet->status() == u"form"; };
        // It is not enough that the form can't be edited: the identity number and the reason must
        // have been wiped as well.
        p.locked = [sheet] { return !sheet->editable() && sheet->cccd()->isEmpty() && sheet->reason()->isEmpty(); };
        p.keep = {sheet};
    } else if (screen == u"branch task sheet") {
        p = branchTaskSheetProbe(g);
    } else if (screen == u"notification centre") {
        p = notificationCentreProbe(g);
    } else if (screen == u"quick replies") {
        p = quickRepliesProbe(g);
    } else if (screen == u"staff analytics") {
        p = staffAnalyticsProbe(g);
    } else if (screen == u"dashboard cards") {
        p = dashboardCardsProbe(g);
    } else if (screen == u"account page") {
        p = accountPageProbe(g);
    } else {
        // Takes the names that no branch above matched, just as caseOf() does, and passes the name
        // on because it decides between the plain page, a chosen page and a save in flight.
        p = distributionProbe(g, screen);
    }
    return p;
}

} // namespace vudar::testing::window
