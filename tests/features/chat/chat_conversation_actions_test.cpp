// The chat's conversation actions against the fake backend: the stage colour and the lead id
// rules, state and priority pickers that send only a change, the success stage that opens the
// conversion instead, the assignment picker's choice with the server's echo, and Lead 360: a
// second save sends the version first loaded, a follow-up whose creation failed keeps its title
// and one created is sent once.

#include "features/chat/chat_fixture.h"

#include "core/models/conversation.h"
#include "core/providers/capabilities_providers.h"
#include "features/chat/chat_screen_state.h"
#include "core/utils/vietnam_time.h"
#include "features/chat/lead_360_sheet.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/sheets/assignee_picker.h"
#include "shared/widgets/sheets/lead_conversion_sheet.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::chat::ChatScreenState;
namespace json = boost::json;

namespace {

// Stands in for the page that would own the chat: HostLink ties the navigator and the snack bars
// to a plain QObject, so what the state opens or reports can be read here without any QML.
struct Host {
    QObject object;
    rt::Navigator navigator;
    rt::SnackBars bars;
    Host()
    {
        rt::HostLink *link = rt::HostLink::attach(&object);
        link->setNavigator(&navigator);
        link->setSnackBars(&bars);
    }
    // The index is depth minus one, so at least one route must be open. The tests wait for a depth
    // of 1 before they call this.
    QVariantMap top() const
    {
        return navigator.entry(navigator.depth() - 1).value(QStringLiteral("properties")).toMap();
    }
    QString topUrl() const { return navigator.entry(navigator.depth() - 1).value(QStringLiteral("url")).toString(); }
};

// Member order matters: `handle` is built from the container in `g`, so `g` has to be declared
// before it.
struct Chat {
    GraphFixture g;
    ChatServer server;
    Host host;
    rt::ContainerHandle handle{*g.container};
    std::unique_ptr<ChatScreenState> state;

    // The capability answer and the server's routes are set before sign-in, so requests that
    // sign-in starts find their replies. The wait lets the permissions arrive before the state
    // exists, and the state gets its container and conversation before componentComplete(), as QML
    // would set properties first.
    explicit Chat(json::object capabilities = {{"send_messages", true}, {"update_vudar", true}, {"manage_assignments", true}})
    {
        g.answerCapabilities(capabilities);
        server.install(g);
        g.signIn(TestUser{});
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        state = std::make_unique<ChatScreenState>(&host.object);
        state->setContainer(&handle);
        state->setConversationValue(QVariant::fromValue(Conversation::fromJson(server.conversation)));
        state->componentComplete();
    }
    // The state goes first, while the container and the host it was given still live. The events
    // pumped afterwards let work it left queued run before those are destroyed too.
    ~Chat()
    {
        state.reset();
        pumpEvents();
    }
    bool ready() { return pumpUntil([&] { return state->pageStatus() == u"ready"; }); }
    // Counts what the backend has received so far, so a test that expects none must first give a
    // request time to arrive.
    qsizetype patches() const { return g.backend.requestsTo(conversationPath, "PATCH").size(); }
};

} // namespace

class ChatConversationActionsTest : public QObject {
    Q_OBJECT

private slots:
    void hexColor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("argb");
        // Six digits carry no alpha, so FF is put in front: 22c55e becomes FF22C55E.
        QTest::newRow("six digits") << "#22c55e" << 0xFF22C55Eu;
        // With eight digits the first pair is the alpha, as in Qt's own #AARRGGBB: 80 is the alpha
        // and FF0000 is red. The leading # is optional.
        QTest::newRow("eight digits") << "80FF0000" << 0x80FF0000u;
        QTest::newRow("blanks") << " #1976D2 " << 0xFF1976D2u;
        // Three digits are not widened as CSS would do. Like other unreadable text, they give the
        // fallback colour FF64748B.
        QTest::newRow("three digits") << "abc" << 0xFF64748Bu;
        QTest::newRow("not hex") << "xyz123" << 0xFF64748Bu;
        QTest::newRow("empty") << "" << 0xFF64748Bu;
    }
    void hexColor()
    {
        QFETCH(QString, text);
        QFETCH(uint, argb);
        QCOMPARE(ChatScreenState::hexColor(text).rgba(), argb);
    }

    void contactId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one") << "1" << true;
        // Fifteen digits is the longest id accepted; the next row adds one digit and is refused.
        QTest::newRow("fifteen digits") << "123456789012345" << true;
        QTest::newRow("sixteen digits") << "1234567890123456" << false;
        QTest::newRow("leading zero") << "0123" << false;
        QTest::newRow("empty") << "" << false;
    }
    void contactId()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        QCOMPARE(ChatScreenState::isContactId(id), accepted);
    }

    void labels()
    {
        QCOMPARE(ChatScreenState::stateLabelOf(QStringLiteral("recalled")), QStringLiteral("Chờ phân phối lại"));
        // A state without a label is shown as its raw text rather than as a blank.
        QCOMPARE(ChatScreenState::stateLabelOf(QStringLiteral("odd")), QStringLiteral("odd"));
        QCOMPARE(ChatScreenState::priorityLabelOf(QStringLiteral("high")), QStringLiteral("Ưu tiên cao"));
        Chat c;
        // The fake server's handlers read this object at each request, so an edit made here shows
        // in the next answer without installing the routes again.
        c.server.conversation["contact_status"] = "hired";
        c.server.conversation["phone_normalized"] = "0912345678";
        QVERIFY(c.ready());
        c.state->sync();
        // The state was handed a conversation without a contact status. Waiting for "hired" makes
        // sure the check below judges the synced conversation and not the first one.
        QVERIFY(pumpUntil([&] { return c.state->conversation()->contactStatus == u"hired"; }));
        QVERIFY(!c.state->convertShown());
    }

    // The priority picker sends only a change, and the screen takes the server's conversation.
    void priorityPicker()
    {
        Chat c;
        QVERIFY(c.ready());
        // Only a copy is changed, so a GET would still answer without the new priority. The label
        // awaited below therefore has to come from the reply to the PATCH.
        c.g.backend.on("PATCH", conversationPath, [&](const RecordedRequest &) {
            json::object updated = c.server.conversation;
            updated["priority"] = "urgent";
            return Response::json(json::object{{"data", json::object{{"conversation", updated}}}});
        });
        c.state->runChatAction(QStringLiteral("priority"));
        QCOMPARE(c.host.navigator.depth(), 1);
        // Popping with a value is how a picker returns its choice. The fixture's conversation has
        // no priority at all, and choosing "normal" still counts as no change, so a missing
        // priority is treated as normal.
        c.host.navigator.pop(QStringLiteral("normal"));
        // Gives a PATCH sent by mistake time to reach the backend; without it the count of 0 could
        // pass too early.
        pumpEvents(10);
        QCOMPARE(c.patches(), 0);
        c.state->runChatAction(QStringLiteral("priority"));
        c.host.navigator.pop(QStringLiteral("urgent"));
        QVERIFY(pumpUntil([&] { return c.state->priorityLabel() == u"Khẩn cấp"; }));
        QCOMPARE(c.patches(), 1);
        const json::object body = c.g.backend.requestsTo(conversationPath, "PATCH").first().json()->as_object();
        QCOMPARE(body.at("priority").as_string(), "urgent");
        // The body names only the field that changed, so a priority change cannot overwrite the
        // stage with an old value.
        QVERIFY(!body.contains("inbox_stage_id"));
    }

    // A stage labelled "Thành Công" opens the conversion sheet instead of changing the stage.
    void theSuccessStageOpensTheConversion()
    {
        Chat c;
        c.server.conversation["contact_id"] = "5001";
        c.server.conversation["inbox_stage_id"] = "2";
        QVERIFY(c.ready());
        // The name of stage 9 has blanks around it and a capital C, so the match has to hold for
        // the label as an administrator might type it, not for an exact string or a fixed id.
        c.g.backend.on("GET", api(QStringLiteral("/inbox/filter-options")),
                       Response::json(json::object{{"data", json::object{{"stages", json::array{
                           json::object{{"id", "2"}, {"name", "Đang tư vấn"}, {"color", "#1976D2"}},
                           json::object{{"id", "9"}, {"name", "  Thành Công "}, {"color", "abc"}}}}}}}));
        c.g.backend.on("GET", api(QStringLiteral("/vudar/5001/conversion")), Response::json(json::object{{"data", json::object{}}}));
        // The state was built before the contact id was set, so it must fetch the conversation
        // again before it has a contact to convert.
        c.state->sync();
        QVERIFY(pumpUntil([&] { return c.state->conversation()->contactId == u"5001"_qs; }));
        c.state->changeStage();
        // The stages come from the server, so the picker opens only after their reply and not
        // within changeStage() itself.
        QVERIFY(pumpUntil([&] { return c.host.navigator.depth() == 1; }));
        c.host.navigator.pop(QStringLiteral("9"));
        // The depth is 1 for the picker and again for the sheet that follows it, so the depth
        // alone would not tell them apart; the url does.
        QVERIFY(pumpUntil([&] { return c.host.navigator.depth() == 1 && c.host.topUrl().contains(u"LeadConversionSheet"_qs); }));
        QCOMPARE(c.patches(), 0);
        c.host.navigator.pop();
        pumpEvents(10);
    }

    // The picker only chooses; the assignment is sent and the refreshed conversation confirms it.
    void assignment()
    {
        Chat c;
        QVERIFY(c.ready());
        c.g.backend.on("GET", api(QStringLiteral("/employees")),
                       Response::json(json::object{{"data", json::array{json::object{{"user_id", 8}, {"user_name", "Tuấn"}}}}}));
        // The reply carries no conversation. The new assignee is only in the server's stored
        // details, so the state has to fetch them again to learn that the assignment took effect.
        c.g.backend.on("POST", api(QStringLiteral("/conversations/42/assignment")), [&](const RecordedRequest &) {
            c.server.conversation["assigned_user_id"] = 8;
            return Response::json(json::object{{"data", json::object{}}});
        });
        c.state->assignConversation();
        QVERIFY(pumpUntil([&] { return c.host.navigator.depth() == 1; }));
        // The employees are requested for this conversation, not as a general list.
        QCOMPARE(c.g.backend.requestsTo(api(QStringLiteral("/employees")), "GET").first().queryValue(QStringLiteral("conversation_id")),
                 QStringLiteral("42"));
        // Opening the picker must not assign anyone: nothing is posted until choose() is called.
        QCOMPARE(c.g.backend.requestsTo(api(QStringLiteral("/conversations/42/assignment")), "POST").size(), 0);
        // The picker's state travels in the route's properties as a plain QObject pointer; the
        // cast gives null if the route holds something else.
        auto *picker = qobject_cast<widgets::AssigneePickerState *>(c.host.top().value(QStringLiteral("picker")).value<QObject *>());
        QVERIFY(picker);
        picker->choose(QStringLiteral("8"));
        QVERIFY(pumpUntil([&] { return c.host.bars.text() == u"Đã đồng bộ người phụ trách."_qs; }));
        const json::object body =
            c.g.backend.requestsTo(api(QStringLiteral("/conversations/42/assignment")), "POST").first().json()->as_object();
        // The picker works with ids as text, but the request carries a number: "8" is sent as 8,
        // and as_int64() would throw on a string.
        QCOMPARE(body.at("assigned_user_id").as_int64(), 8);
    }

    // Two saves in a row from one sheet both carry the version it first loaded; a reload keeps
    // what is typed.
    void lead360SavedTwice()
    {
        Chat c;
        const QString path = api(QStringLiteral("/conversations/42/lead-360"));
        // Each GET reports the current number and each PATCH raises it. After the first save the
        // reload brings 5, yet the second save must still send 4.
        int version = 4;
        c.g.backend.on("GET", path, [&](const RecordedRequest &) {
            return Response::json(json::object{{"data", json::object{
                {"permissions", json::object{{"edit", "yes"}}},
                {"profile", json::object{{"lead_stage", "strange"}, {"version", version}, {"job_need", "Công nhân"}}},
                {"suggestions", json::array{json::object{{"title", "Chào"}, {"body", "Dạ em chào chị"}}}}}}});
        });
        c.g.backend.on("PATCH", path, [&](const RecordedRequest &) {
            ++version;
            return Response::json(json::object{{"data", json::object{}}});
        });
        // Declared after `c`, so the sheet is destroyed before the container and the navigator it
        // points to.
        chat::Lead360SheetState sheet(c.g.container.get(), Conversation::fromJson(c.server.conversation));
        sheet.setRoute(1, &c.host.navigator);
        QVERIFY(pumpUntil([&] { return sheet.status() == u"data"; }));
        QVERIFY(sheet.canEdit());
        // "strange" is not a known stage, so the selector falls back to index 0. This is display
        // only: the first save still sends "strange", so saving other fields does not replace a
        // stage the application does not know.
        QCOMPARE(sheet.stageIndex(), 0);
        QCOMPARE(sheet.jobNeed()->text(), QStringLiteral("Công nhân"));
        sheet.jobNeed()->setText(QStringLiteral("  Thợ hàn  "));
        sheet.save();
        // The second GET is the reload after the save. The text is checked only once that request
        // has been made, because the reload is what could replace it with "Công nhân".
        QVERIFY(pumpUntil([&] { return !sheet.saving() && c.g.backend.requestsTo(path, "GET").size() >= 2; }));
        // The field keeps the blanks as typed; they are trimmed only in the request, which carries
        // "Thợ hàn".
        QCOMPARE(sheet.jobNeed()->text(), QStringLiteral("  Thợ hàn  "));
        // Choosing a stage ends the fallback: index 1 is sent as "consulted" in the second save.
        sheet.chooseStage(1);
        sheet.save();
        QVERIFY(pumpUntil([&] { return !sheet.saving() && c.g.backend.requestsTo(path, "PATCH").size() == 2; }));
        const QList<RecordedRequest> saves = c.g.backend.requestsTo(path, "PATCH");
        const json::object first = saves.at(0).json()->as_object();
        const json::object second = saves.at(1).json()->as_object();
        QCOMPARE(first.at("version").as_int64(), 4);
        QCOMPARE(second.at("version").as_int64(), 4);
        QCOMPARE(first.at("lead_stage").as_string(), "strange");
        QCOMPARE(first.at("job_need").as_string(), "Thợ hàn");
        QCOMPARE(first.at("confirmed").as_bool(), false);
        QCOMPARE(second.at("lead_stage").as_string(), "consulted");
        QCOMPARE(first.at("reason").as_string(), "Cập nhật từ DEZUR UVODE Android");
    }

    // A follow-up whose creation failed keeps the dialog and its title; due 23:30 on 1 March in
    // Vietnam is 16:30 UTC on 2 March.
    void followupCreation()
    {
        Chat c;
        const QString path = api(QStringLiteral("/conversations/42/lead-followups"));
        // The queued reply answers the first POST and the standing one below answers those after
        // it, so the same request fails once and then succeeds.
        c.g.backend.queue("POST", path, Response::json(json::object{{"message", "Máy chủ bận"}}, 503));
        c.g.backend.on("POST", path, Response::json(json::object{{"data", json::object{{"id", 5}}}}));
        // The UTC mark only carries the clock's figures; fromWallClock() reads them as Vietnamese
        // time. 23:30 on 1 March there is 16:30 UTC the same day.
        const QDateTime now = VietnamTime::fromWallClock(QDateTime(QDate(2026, 3, 1), QTime(23, 30), Qt::UTC));
        chat::FollowupDialogState dialog(c.g.container.get(), QStringLiteral("42"), now);
        // A route must be open for the dialog to close: its success shows below as the depth
        // falling from 1 to 0. Only the entry counts here, as no QML is loaded from the url.
        c.host.navigator.openDialog(QVariant(QStringLiteral("qrc:/none.qml")));
        dialog.setRoute(c.host.navigator.currentRoute(), &c.host.navigator);
        // The proposed time is one day after `now`, at the same hour, while the first day on offer
        // is today by the Vietnamese calendar.
        QCOMPARE(dialog.dueText(), QStringLiteral("02/03/2026 23:30"));
        QCOMPARE(dialog.firstDay(), QDate(2026, 3, 1));
        dialog.title()->setText(QStringLiteral("Gọi lại xác nhận lịch"));
        dialog.create();
        QVERIFY(pumpUntil([&] { return !dialog.saving(); }));
        QCOMPARE(dialog.error(), QStringLiteral("Máy chủ bận"));
        QCOMPARE(dialog.title()->text(), QStringLiteral("Gọi lại xác nhận lịch"));
        QCOMPARE(c.host.navigator.depth(), 1);
        dialog.create();
        QVERIFY(pumpUntil([&] { return c.host.navigator.depth() == 0; }));
        // The last POST is read because the first is the one refused with 503.
        const json::object body = c.g.backend.requestsTo(path, "POST").last().json()->as_object();
        // Vietnam is seven hours ahead of UTC all year, so 23:30 on 2 March is sent as 16:30 the
        // same day, with milliseconds and a Z.
        QCOMPARE(body.at("due_at").as_string(), "2026-03-02T16:30:00.000Z");
        QCOMPARE(body.at("title").as_string(), "Gọi lại xác nhận lịch");
        // The dialog still shows while it closes: a further press creates nothing.
        QVERIFY(dialog.saving());
        dialog.create();
        pumpEvents();
        // Two requests in all: the refused one and the one that created the follow-up.
        QCOMPARE(c.g.backend.requestsTo(path, "POST").size(), 2);
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its moc output has to be included after it, or
// the test would not link.
QTEST_MAIN(ChatConversationActionsTest)
#include "chat_conversation_actions_test.moc"
