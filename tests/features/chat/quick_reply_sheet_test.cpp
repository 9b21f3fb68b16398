// Quick replies: the "/" word at the end of the draft opens the sheet with its query and is
// replaced by the reply only while the draft is unchanged; the sheet's 250 ms search, its use,
// its change rights and the editor's checks and request.

#include "features/chat/chat_fixture.h"

#include "core/models/conversation.h"
#include "core/providers/capabilities_providers.h"
#include "features/chat/chat_screen_state.h"
#include "features/chat/quick_reply_sheet.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::chat::ChatScreenState;
using vudar::chat::QuickReplySheetState;
namespace json = boost::json;
using namespace std::chrono_literals;

namespace {

const QString repliesPath = api(QStringLiteral("/quick-replies"));

// Builds one row as the server lists it. Entries of extra are assigned after the defaults, so a
// test names just what differs: {"created_by", "8"} replaces "7" and leaves the rest. The default
// creator "7" is what changeRights counts as the signed-in user's own.
json::object reply(const char *id, const char *title, json::object extra = {})
{
    json::object r{{"id", id}, {"title", title}, {"body", "Chào {{ten_khach}}"}, {"shortcut", "chao"},
                   {"visibility_scope", "personal"}, {"created_by", "7"}, {"can_edit", true}, {"can_delete", true}};
    for (auto &e : extra)
        r[e.key()] = e.value();
    return r;
}

// The list travels under "quick_replies", unlike the answers to a use or a save, which come under
// "data".
Response repliesAnswer(json::array items)
{
    return Response::json(json::object{{"quick_replies", std::move(items)}});
}

// Gives a state the navigator and snack bars it reaches through the HostLink attached to object.
// The link is handed plain pointers to the members, so a Host has to outlive whatever was opened
// on it.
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
    // Reads the sheet out of the top route's properties. It gives null for an empty stack and also
    // when another page is on top, because the missing key casts to null. Tests can therefore poll
    // it, but must keep the pointer before they open the editor over the sheet.
    QuickReplySheetState *sheet() const
    {
        if (navigator.depth() == 0)
            return nullptr;
        const QVariantMap p = navigator.entry(navigator.depth() - 1).value(QStringLiteral("properties")).toMap();
        return qobject_cast<QuickReplySheetState *>(p.value(QStringLiteral("sheet")).value<QObject *>());
    }
    // Needs at least one route on the stack, as the index is depth() - 1. The caller casts the
    // result, which is null if the top route has no such property.
    QObject *top(const char *name) const
    {
        const QVariantMap p = navigator.entry(navigator.depth() - 1).value(QStringLiteral("properties")).toMap();
        return p.value(QString::fromLatin1(name)).value<QObject *>();
    }
};

// Runs the sheet as its opener would. A QCoro task starts at once and runs to its first
// suspension, so the route is already there when the call returns. Host, fixture, out and done are
// used through pointers after that, so each test closes the sheet and waits for done before its
// locals go. done is needed because an empty out is also the result of closing without a use.
QCoro::Task<> openSheet(Host *host, GraphFixture *g, std::optional<QString> *out, bool *done)
{
    *out = co_await chat::showQuickReplySheet(&host->navigator, g->container.get(),
                                              Conversation::fromJson(conversationMap()), QStringLiteral("ch"));
    *done = true;
}

} // namespace

class QuickReplySheetTest : public QObject {
    Q_OBJECT

private slots:
    // start is the index of the slash in the draft, or -1 when the draft holds no command. In "Dạ
    // anh /gia_1-b" seven characters stand before the slash, hence 7.
    void command_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::newRow("alone") << "/" << 0;
        QTest::newRow("word") << "/chao" << 0;
        QTest::newRow("after a blank") << "Dạ anh /gia_1-b" << 7;
        QTest::newRow("after a line break") << "Dạ\n/gia" << 3;
        // The slash counts at the start of the draft or after a blank or line break, so fractions
        // and paths typed inside a word open nothing.
        QTest::newRow("inside a word") << "a/b" << -1;
        QTest::newRow("not last") << "/gia nhé" << -1;
        // Letters with diacritics end the match, although digits, "_" and "-" are accepted in the
        // row above.
        QTest::newRow("other character") << "/giá" << -1;
        // The word must reach the very end of the text. A pattern closed with a plain $ would also
        // match before a final line break and wrongly accept this row and the next.
        QTest::newRow("line break after the word") << "Dạ anh /gia\n" << -1;
        QTest::newRow("line break after the slash") << "/\n" << -1;
    }
    void command()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        const auto found = ChatScreenState::quickReplyCommand(text);
        QCOMPARE(found ? int(found->start) : -1, start);
    }

    // start -1 stands for a reply picked from the menu, where no command was typed and nothing may
    // be cut out.
    void insertion_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("draftText");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result");
        // The draft equals the text the command was found in, so the first 7 characters, "Dạ anh
        // ", are kept and the reply takes the place of "/gia".
        QTest::newRow("command replaced") << "Dạ anh /gia" << "Dạ anh /gia" << 7 << "Dạ anh Giá 5 triệu";
        // One differing character sequence makes the stored index unreliable, so nothing is cut
        // and the reply goes below the draft after an empty line.
        QTest::newRow("draft changed") << "Dạ anh /gia nhé" << "Dạ anh /gia" << 7 << "Dạ anh /gia nhé\n\nGiá 5 triệu";
        QTest::newRow("menu, with a draft") << "Dạ anh" << "" << -1 << "Dạ anh\n\nGiá 5 triệu";
        // A draft of blanks counts as empty: the reply stands alone, without the blanks or the
        // separating empty line.
        QTest::newRow("menu, blank draft") << "  " << "" << -1 << "Giá 5 triệu";
    }
    void insertion()
    {
        QFETCH(QString, current);
        QFETCH(QString, draftText);
        QFETCH(int, start);
        QFETCH(QString, result);
        std::optional<ChatScreenState::QuickReplyCommand> command;
        if (start >= 0)
            command = ChatScreenState::QuickReplyCommand{draftText, start};
        QCOMPARE(ChatScreenState::withQuickReply(current, command, QStringLiteral("Giá 5 triệu")), result);
    }

    // Typing "/ch" opens one sheet searching "ch"; while it is open more typing opens no other;
    // the used reply replaces the command only if the draft is still the one that opened it.
    void slashCommandThroughTheChat_data()
    {
        QTest::addColumn<bool>("typedMore");
        QTest::newRow("unchanged") << false;
        QTest::newRow("typed more") << true;
    }
    void slashCommandThroughTheChat()
    {
        QFETCH(bool, typedMore);
        GraphFixture g;
        ChatServer server;
        startChat(g, server);
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{reply("3", "Chào")}));
        // The use answers with another body than the listed "Chào {{ten_khach}}", so the final
        // draft shows that the text comes from this answer and not from the list.
        g.backend.on("POST", api(QStringLiteral("/quick-replies/3/use")),
                     Response::json(json::object{{"data", json::object{{"body", "Chào chị Hoa"}}}}));
        Host host;
        rt::ContainerHandle handle(*g.container);
        // The state has a parent and a unique_ptr. It is declared after host and so destroyed
        // first; the other way round host.object would delete its child and the pointer would
        // delete it again.
        auto state = std::make_unique<ChatScreenState>(&host.object);
        state->setContainer(&handle);
        state->setConversationValue(QVariant::fromValue(Conversation::fromJson(conversationMap())));
        // Does by hand what the QML engine does once the properties are set, so the container and
        // the conversation have to be in place before it.
        state->componentComplete();
        QVERIFY(pumpUntil([&] { return state->pageStatus() == u"ready"; }));

        state->composerEdited(QStringLiteral("Dạ /ch"));
        QVERIFY(pumpUntil([&] { return host.sheet() != nullptr; }));
        QuickReplySheetState *sheet = host.sheet();
        QCOMPARE(sheet->initialQuery(), QStringLiteral("ch"));
        QVERIFY(state->quickRepliesOpen());
        // "/x" at the end is a valid command of its own, so only the sheet already being open can
        // keep a second one from appearing.
        if (typedMore)
            state->composerEdited(QStringLiteral("Dạ /ch /x"));
        // There is no event to wait for when nothing should happen; a few rounds of the loop give
        // a second sheet the chance to show up before the depth is checked.
        pumpEvents(10);
        QCOMPARE(host.navigator.depth(), 1);
        QVERIFY(pumpUntil([&] { return !sheet->loading(); }));
        QCOMPARE(g.backend.requestsTo(repliesPath, "GET").first().queryValue(QStringLiteral("q")), QStringLiteral("ch"));
        sheet->use(QStringLiteral("3"));
        QVERIFY(pumpUntil([&] { return host.navigator.depth() == 0 && !state->quickRepliesOpen(); }));
        QVERIFY(pumpUntil([&] { return state->composerText().contains(u"Chào chị Hoa"_qs); }));
        // "Dạ /ch" has its slash at 3, so "Dạ " is kept and the reply follows. With "Dạ /ch /x"
        // the draft no longer matches and the reply is appended whole.
        QCOMPARE(state->composerText(),
                 typedMore ? QStringLiteral("Dạ /ch /x\n\nChào chị Hoa") : QStringLiteral("Dạ Chào chị Hoa"));
        const json::object body = g.backend.requestsTo(api(QStringLiteral("/quick-replies/3/use")), "POST").first().json()->as_object();
        QCOMPARE(body.at("conversation_id").as_int64(), 42);
        // Destroying the state before the last pump lets whatever it still had queued run while
        // the container and the host exist.
        state.reset();
        pumpEvents();
    }

    // One request 250 ms after the last key; an older answer arriving late is not shown.
    void searchDebounceAndOrder()
    {
        GraphFixture g;
        g.answerCapabilities(chatCapabilities());
        g.signIn(TestUser{});
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{reply("1", "Một")}));
        Host host;
        std::optional<QString> out;
        bool done = false;
        auto running = openSheet(&host, &g, &out, &done);
        QuickReplySheetState *sheet = host.sheet();
        QVERIFY(pumpUntil([&] { return !sheet->loading(); }));
        // From here the next list request stays open until respond, which is how its answer can be
        // made to arrive last.
        auto held = g.backend.hold("GET", repliesPath);
        sheet->search(QStringLiteral("a"));
        g.clock->advance(100ms);
        sheet->search(QStringLiteral("ab"));
        g.clock->advance(100ms);
        sheet->search(QStringLiteral("abc"));
        // Each key restarts the wait: 449 ms have passed since "a" but 249 since "abc", so the one
        // request counted is still the opening load.
        g.clock->advance(249ms);
        pumpEvents();
        QCOMPARE(g.backend.requestsTo(repliesPath, "GET").size(), 1);
        g.clock->advance(1ms);
        QVERIFY(held->waitForRequest());
        QCOMPARE(held->request()->queryValue(QStringLiteral("q")), QStringLiteral("abc"));
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{reply("2", "Mới")}));
        // Clearing the field goes through the same 250 ms wait, and its request leaves q out
        // instead of sending it empty.
        sheet->search(QString());
        g.clock->advance(250ms);
        QVERIFY(pumpUntil([&] { return sheet->model()->rowCount() == 1 && sheet->model()->rows().first().id == u"2"; }));
        QVERIFY(!g.backend.requestsTo(repliesPath, "GET").last().query.hasQueryItem(QStringLiteral("q")));
        // The answer for "abc" arrives after the newer one was shown; row "2" has to survive it.
        held->respond(repliesAnswer(json::array{reply("9", "Cũ")}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        pumpEvents(10);
        QCOMPARE(sheet->model()->rows().first().id, QStringLiteral("2"));
        host.navigator.pop();
        QVERIFY(pumpUntil([&] { return done; }));
        QVERIFY(!out);
    }

    // A personal reply follows its creator, and the workspace right does not open someone else's.
    // Shared and page replies follow the workspace right, whoever created them.
    void changeRights_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("createdBy");
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("own personal") << "personal" << "7" << false << true;
        QTest::newRow("someone else's personal") << "personal" << "8" << true << false;
        QTest::newRow("shared without workspace") << "shared" << "8" << false << false;
        QTest::newRow("shared with workspace") << "shared" << "8" << true << true;
        QTest::newRow("page with workspace") << "page" << "8" << true << true;
    }
    void changeRights()
    {
        QFETCH(QString, scope);
        QFETCH(QString, createdBy);
        QFETCH(bool, workspace);
        QFETCH(bool, allowed);
        GraphFixture g;
        json::object caps{{"send_messages", true}};
        if (workspace) {
            caps["view_workspace"] = true;
            caps["read_scope"] = "workspace";
        }
        g.answerCapabilities(caps);
        g.signIn(TestUser{});
        // mayChange depends on the account's capabilities, so they have to be loaded before it is
        // asked.
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{}));
        QuickReplySheetState sheet(g.container.get(), Conversation::fromJson(conversationMap()), QString(), std::nullopt);
        const QuickReply r = QuickReply::fromJson(
            reply("1", "Mẫu", {{"visibility_scope", scope.toStdString()}, {"created_by", createdBy.toStdString()}}));
        QCOMPARE(sheet.mayChange(r, false), allowed);
        QCOMPARE(sheet.mayChange(r, true), allowed);
        QuickReply cannot = r;
        // The reply's own flag is a further condition: without canEdit the change is refused even
        // in the rows where scope and creator allow it.
        cannot.canEdit = false;
        QVERIFY(!sheet.mayChange(cannot, false));
        // "personal-" followed by 24 lowercase hex digits is not shown to the user. The same text
        // with capitals is an ordinary shortcut and is shown as it stands.
        QCOMPARE(chat::displayShortcut(QuickReply::fromJson(
                     reply("1", "", {{"shortcut", "personal-0123456789abcdef01234567"}}))), QString());
        QCOMPARE(chat::displayShortcut(QuickReply::fromJson(
                     reply("1", "", {{"shortcut", "personal-0123456789ABCDEF01234567"}}))),
                 QStringLiteral("personal-0123456789ABCDEF01234567"));
    }

    // The editor refuses a blank title without a request; a new template is saved personal,
    // in "Chung", without a shortcut, at version 0, and the sheet reloads.
    void editorSavesANewTemplate()
    {
        GraphFixture g;
        g.answerCapabilities(chatCapabilities());
        g.signIn(TestUser{});
        waitForSettled(*g.container, mobileCapabilitiesProvider);
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{}));
        g.backend.on("POST", repliesPath, Response::json(json::object{{"data", reply("5", "Mới")}}));
        Host host;
        std::optional<QString> out;
        bool done = false;
        auto running = openSheet(&host, &g, &out, &done);
        QuickReplySheetState *sheet = host.sheet();
        QVERIFY(pumpUntil([&] { return !sheet->loading(); }));
        // An empty id opens the editor for a new reply, as a second route above the sheet.
        sheet->edit(QString());
        QCOMPARE(host.navigator.depth(), 2);
        auto *editor = qobject_cast<chat::QuickReplyEditorState *>(host.top("editor"));
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Thêm mẫu cá nhân"));
        // The body is filled in, so the refusal can come only from the title, whose blanks count
        // as nothing.
        editor->titleField()->setText(QStringLiteral("  "));
        editor->bodyField()->setText(QStringLiteral("Xin chào"));
        editor->save();
        QCOMPARE(editor->error(), QStringLiteral("Nhập tên và nội dung mẫu."));
        QCOMPARE(g.backend.requestsTo(repliesPath, "POST").size(), 0);
        editor->titleField()->setText(QStringLiteral(" Chào hỏi "));
        // The list is empty before and after the save, so the rows cannot show that it was loaded
        // again; the generation can. It is taken before save() so that the reload cannot slip in
        // unnoticed.
        const int loads = sheet->loadGeneration();
        editor->save();
        QVERIFY(pumpUntil([&] { return host.navigator.depth() == 1 && sheet->loadGeneration() > loads; }));
        const json::object body = g.backend.requestsTo(repliesPath, "POST").first().json()->as_object();
        QCOMPARE(body.at("title").as_string(), "Chào hỏi");
        QCOMPARE(body.at("visibility_scope").as_string(), "personal");
        QCOMPARE(body.at("group_name").as_string(), "Chung");
        QCOMPARE(body.at("shortcut").as_string(), "");
        QCOMPARE(body.at("version").as_int64(), 0);
        QVERIFY(!body.contains("channel_id"));
        host.navigator.pop();
        QVERIFY(pumpUntil([&] { return done; }));
    }

    // Another account while the sheet is open locks it, and a use answered late closes nothing.
    void aChangeOfAccountLocksTheSheet()
    {
        GraphFixture g;
        g.answerCapabilities(chatCapabilities());
        g.signIn(TestUser{});
        g.backend.on("GET", repliesPath, repliesAnswer(json::array{reply("3", "Chào")}));
        Host host;
        std::optional<QString> out;
        bool done = false;
        auto running = openSheet(&host, &g, &out, &done);
        QuickReplySheetState *sheet = host.sheet();
        QVERIFY(pumpUntil([&] { return !sheet->loading(); }));
        auto held = g.backend.hold("POST", api(QStringLiteral("/quick-replies/3/use")));
        sheet->use(QStringLiteral("3"));
        QVERIFY(held->waitForRequest());
        // The account changes while the use is still in flight, and the lock is awaited before the
        // answer is released, which fixes the order under test.
        g.signIn({.id = QStringLiteral("8")});
        QVERIFY(pumpUntil([&] { return sheet->locked(); }));
        held->respond(Response::json(json::object{{"data", json::object{{"body", "Muộn"}}}}));
        QVERIFY(pumpUntil([&] { return !held->isHeld(); }));
        pumpEvents(10);
        // The late answer neither pops the route nor sets a result; the sheet stays until it is
        // closed by hand.
        QCOMPARE(host.navigator.depth(), 1);
        host.navigator.pop();
        QVERIFY(pumpUntil([&] { return done; }));
        QVERIFY(!out);
    }
};

QTEST_MAIN(QuickReplySheetTest)
#include "quick_reply_sheet_test.moc"
