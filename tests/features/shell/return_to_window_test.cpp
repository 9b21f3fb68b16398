// What a return to the window or of the network does to screens and sheets with work in them:
// the shell reads the capabilities again (here held on the fake server while the test looks), and
// the same grants, or a reload the server fails, keep everything typed, pending and open; other
// grants lock the view.

#include "core/internal/branch_room.h"
#include "core/repositories/inbox_providers.h"
#include "core/repositories/repository_providers.h"
#include "features/account/assignment_settings_state.h"
#include "features/chat/chat_fixture.h"
#include "features/chat/chat_screen_state.h"
#include "features/internal/company/internal_room_state.h"
#include "features/internal/company/internal_screen_state.h"
#include "features/internal/internal_fixture.h"
#include "features/internal/internal_owner_gate.h"
#include "features/shell/shell_fixture.h"
#include "features/vudar/lead_detail_sheet.h"
#include "features/vudar/vudar_fixture.h"
#include "features/vudar/vudar_screen_state.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const TestUser admin{.id = QStringLiteral("10"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")};

// One screen with work in it: what it holds, and whether it is still open.
struct Probe {
    // What is typed or pending, compared before and after.
    std::function<QString()> work;
    // Shown and usable; false once it closed, locked or emptied.
    std::function<bool()> open;
    // After other grants: locked as it should be (with its text, where it has one).
    std::function<bool()> locked;
    std::vector<std::shared_ptr<void>> keep;
};

// Remembers whether a watched value was ever refused by `ok`.
template <typename T>
struct Seen {
    std::shared_ptr<bool> lost = std::make_shared<bool>(false);
    std::shared_ptr<T> last = std::make_shared<T>();
};

template <typename P, typename T, typename Ok>
std::shared_ptr<void> follow(rt::ProviderContainer &c, const P &provider, Seen<T> seen, Ok ok)
{
    *seen.last = c.read(provider);
    if (!ok(*seen.last))
        *seen.lost = true;
    auto sub = std::make_shared<rt::Subscription>(c.listen(provider, [seen, ok](const T &next) {
        *seen.last = next;
        if (!ok(next))
            *seen.lost = true;
    }));
    return sub;
}

struct Room : ShellGraph {
    Room()
    {
        link = rt::HostLink::attach(&host);
        link->setNavigator(&navigator);
        link->setSnackBars(&snackBars);
    }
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
};

json::object conversionContext()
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

BranchRoomScope branchFour(const AuthSessionPtr &session)
{
    return BranchRoomScope{session->user().id, false, 4, session->credentialGeneration(), session->principalNamespace()};
}

struct Case {
    TestUser user;
    json::object grants;
    json::object otherGrants;
    int page = 0;
};

Case caseOf(const QString &screen)
{
    if (screen == u"company room")
        return {staff, {{"view_inbox", true}}, {{"view_inbox", true}, {"view_internal_room", false}}, 2};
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
    if (screen == u"assignee picker")
        return {staff,
                {{"send_messages", true}, {"update_vudar", true}, {"manage_assignments", true}, {"view_inbox", true}},
                {{"send_messages", true}, {"update_vudar", true}, {"view_inbox", true}}};
    if (screen == u"lead detail")
        return {staff,
                {{"view_inbox", true}, {"update_vudar", true}, {"view_workspace", true}, {"read_scope", "workspace"}},
                {{"view_inbox", true}, {"update_vudar", true}, {"read_scope", "assigned"}}};
    if (screen == u"lead conversion")
        return {staff, {{"update_vudar", true}, {"view_inbox", true}}, {{"view_inbox", true}}};
    // distribution settings
    return {admin, {{"role_code", "admin"}, {"manage_auto_distribution", true}}, {{"role_code", "admin"}}};
}

Probe probeFor(const QString &screen, Room &g)
{
    rt::ProviderContainer &c = *g.container;
    Probe p;
    if (screen == u"company room") {
        auto server = std::make_shared<RoomServer>();
        server->install(g);
        server->fill(1001, 1003);
        auto timeline = std::make_shared<internal::InternalRoomState>(&g.host);
        timeline->setContainer(g.handle.get());
        timeline->setActive(true);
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
        const auto watch = [everShut, room = room.get(), gate = gate.get(), shell] {
            if (!room->showRoom() || !gate->shown() || shell->internalContent() != AppShellState::CompanyRoom)
                *everShut = true;
        };
        QObject::connect(room.get(), &internal::InternalScreenState::changed, room.get(), watch);
        QObject::connect(gate.get(), &internal::InternalOwnerGateState::changed, gate.get(), watch);
        QObject::connect(shell, &AppShellState::changed, room.get(), watch);
        p.work = [room, timeline] {
            return room->roomKey() + u'|' + timeline->composerText() + u'|' + QString::number(timeline->messages()->rowCount());
        };
        p.open = [room, gate, shell, everShut] {
            return !*everShut && room->showRoom() && gate->shown() && !gate->locked()
                && shell->internalContent() == AppShellState::CompanyRoom;
        };
        p.locked = [room, gate] {
            return !room->showRoom() && gate->locked()
                && room->lockText() == QStringLiteral("Tài khoản chưa được cấp quyền vào phòng Nội bộ.");
        };
        p.keep = {server, timeline, room, gate};
    } else if (screen == u"branch task") {
        const BranchRoomScope scope = branchFour(g.session);
        Seen<std::optional<BranchRoomScope>> room, write;
        Seen<bool> tasks;
        const auto isScope = [scope](const std::optional<BranchRoomScope> &s) { return s == scope; };
        p.keep = {follow(c, branchRoomScopeProvider(BranchScopeRequest{}), room, isScope),
                  follow(c, branchWriteScopeProvider(BranchScopeRequest{}), write, isScope),
                  follow(c, branchTaskScopeProvider(scope), tasks, [](bool on) { return on; })};
        AppShellState *shell = g.shell.get();
        p.work = [room] { return room.last->has_value() ? QString::number((*room.last)->branchId) : QString(); };
        p.open = [room, write, tasks, shell] {
            return !*room.lost && !*write.lost && !*tasks.lost && shell->internalContent() == AppShellState::BranchRoom;
        };
        p.locked = [room, tasks] { return !*tasks.last && *room.last; };
    } else if (screen == u"branch administrator") {
        Seen<std::optional<BranchRoomIdentity>> identity;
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
        chat->setConversationValue(QVariant::fromValue(Conversation::fromJson(server->conversation)));
        chat->componentComplete();
        (void)pumpUntil([&] { return chat->pageStatus() == u"ready"; });
        chat->assignConversation();
        (void)pumpUntil([&] { return g.navigator.depth() == 1; });
        const QVariantMap top = g.navigator.depth() == 1
            ? g.navigator.entry(0).value(QStringLiteral("properties")).toMap() : QVariantMap();
        QPointer<widgets::AssigneePickerState> picker =
            qobject_cast<widgets::AssigneePickerState *>(top.value(QStringLiteral("picker")).value<QObject *>());
        if (picker)
            picker->setQuery(QStringLiteral("Tuấn"));
        p.work = [picker] { return picker ? picker->query() : QString(); };
        p.open = [picker] { return picker && !picker->closed(); };
        p.locked = [picker] { return !picker || picker->closed(); };
        p.keep = {server, chat};
    } else if (screen == u"lead detail") {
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
        p.work = [sheet, leads] { return sheet ? sheet->name() + u'|' + QString::number(leads->model()->rowCount()) : QString(); };
        p.open = [sheet] { return sheet && !sheet->lost(); };
        p.locked = [sheet] { return !sheet || sheet->lost(); };
        p.keep = {leads};
    } else if (screen == u"lead conversion") {
        g.backend.on("GET", api(QStringLiteral("/vudar/1/conversion")),
                     Response::json(json::object{{"data", conversionContext()}}));
        widgets::LeadConversionRequest r;
        r.contactId = QStringLiteral("1");
        r.repository = c.read(leadRepositoryProvider);
        r.principal = g.session->principalNamespace();
        r.generation = g.session->credentialGeneration();
        auto sheet = std::make_shared<widgets::LeadConversionSheetState>(&c, r);
        (void)pumpUntil([&] { return sheet->status() == u"form"; });
        sheet->cccd()->setText(QStringLiteral("012345678901"));
        sheet->reason()->setText(QStringLiteral("Sai ngày vào làm"));
        auto everShut = std::make_shared<bool>(false);
        QObject::connect(sheet.get(), &widgets::LeadConversionSheetState::changed, sheet.get(), [sheet = sheet.get(), everShut] {
            if (!sheet->editable() || sheet->status() != u"form")
                *everShut = true;
        });
        p.work = [sheet] { return sheet->cccd()->text() + u'|' + sheet->reason()->text(); };
        p.open = [sheet, everShut] { return !*everShut && sheet->editable() && sheet->status() == u"form"; };
        p.locked = [sheet] { return !sheet->editable() && sheet->cccd()->isEmpty() && sheet->reason()->isEmpty(); };
        p.keep = {sheet};
    } else {
        g.backend.on("GET", api(QStringLiteral("/settings/assignment")),
                     Response::json(json::object{
                         {"ok", true},
                         {"data", {{"branch_id", nullptr},
                                   {"channel_id", nullptr},
                                   {"pages", json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}}}}}}}));
        auto settings = std::make_shared<AssignmentSettingsState>(&g.host);
        g.openScreen(*settings);
        (void)pumpUntil([&] { return !settings->loading(); });
        Seen<bool> access;
        auto everShut = std::make_shared<bool>(false);
        QObject::connect(settings.get(), &AssignmentSettingsState::changed, settings.get(), [s = settings.get(), everShut] {
            if (!s->allowed())
                *everShut = true;
        });
        p.keep = {settings, follow(c, assignmentSettingsAccessProvider, access, [](bool on) { return on; })};
        p.work = [settings] { return QString::number(settings->pages()->rowCount()) + u'|' + settings->selectedPage(); };
        p.open = [settings, access, everShut] { return !*everShut && !*access.lost && settings->allowed(); };
        p.locked = [settings] { return !settings->allowed(); };
    }
    return p;
}

} // namespace

class ReturnToWindowTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        rt::AppLifecycle::instance().reportWindowActive(true);
    }

    void keepsWorkOrLocks_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("answer");
        for (const char *screen : {"company room", "branch task", "branch administrator", "assignee picker",
                                   "lead detail", "lead conversion", "distribution settings"}) {
            const QString name = QString::fromLatin1(screen);
            for (const char *way : {"window", "network"})
                QTest::addRow("%s, return of the %s", screen, way) << name << QString::fromLatin1(way) << u"same"_qs;
            QTest::addRow("%s, reload failed", screen) << name << u"window"_qs << u"failed"_qs;
            QTest::addRow("%s, other grants", screen) << name << u"window"_qs << u"other"_qs;
        }
    }

    // The reload is held on the server while the screen is looked at, then answered.
    void keepsWorkOrLocks()
    {
        QFETCH(QString, screen);
        QFETCH(QString, way);
        QFETCH(QString, answer);
        const bool otherGrants = answer == u"other";
        const Case k = caseOf(screen);
        Room g;
        g.connectivity->set(true);
        AppShellState &shell = g.start(k.user, k.grants);
        shell.selectPage(k.page);
        pumpEvents();
        Probe probe = probeFor(screen, g);
        const QString work = probe.work();
        QVERIFY(!work.isEmpty());
        QVERIFY(probe.open());

        const std::shared_ptr<DeferredResponse> reload = g.backend.hold("GET", api(QStringLiteral("/users/me/capabilities")));
        if (way == u"window") {
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
            pumpEvents();
            rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        } else {
            g.connectivity->set(false);
            pumpEvents();
            g.connectivity->set(true);
        }
        QVERIFY(pumpUntil([&] { return reload->isHeld(); }));
        pumpEvents();
        QCOMPARE(probe.work(), work);
        QVERIFY(probe.open());

        // Grants changed on the server stay changed for any later read.
        if (otherGrants)
            g.answerCapabilities(k.otherGrants);
        // A failing server tells nothing about the grants.
        reload->respond(answer == u"failed" ? Response::json(json::object{{"message", "Bad gateway"}}, 502)
                                            : Response::json(otherGrants ? k.otherGrants : k.grants));
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        pumpEvents();
        if (otherGrants) {
            QVERIFY(pumpUntil([&] { return probe.locked(); }));
        } else {
            QCOMPARE(probe.work(), work);
            QVERIFY(probe.open());
        }
    }
};

QTEST_MAIN(ReturnToWindowTest)
#include "return_to_window_test.moc"
