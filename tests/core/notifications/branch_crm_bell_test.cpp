// The branch director's bell over the real provider graph and the fake backend: who gets a scope,
// what every request carries, and the strict checks that refuse a whole answer.

#include "core/notifications/branch_crm_bell.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The role code matches the "role_code" in directorCapabilities, so the signed-in user and the
// capabilities answer describe the same role.
const TestUser director{.id = QStringLiteral("7"), .role = QStringLiteral("director"),
                        .roleCode = QStringLiteral("branch_director")};

// Only the bell right varies here. Branch 12 is the number that the scope, the request header and
// the default answers in this file agree on.
json::object directorCapabilities(bool bell = true)
{
    return json::object{{"role_code", "branch_director"}, {"branch_crm_read", true},  {"view_inbox", true},
                        {"view_workspace", false},        {"read_scope", "assigned"}, {"branch_crm_branch_id", 12},
                        {"branch_crm_bell", bell}};
}

// The id is a raw JSON value so a test can send it as a number (9) or as text ("8"); both forms
// are accepted in a list. An unread entry has a null read_at. The two times use different
// notations on purpose: created_at has a space and no zone, read_at has a T and a Z.
json::object entry(json::value id, bool unread = true)
{
    return json::object{{"id", id},
                        {"type", "message_received"},
                        {"conversation_id", "501"},
                        {"summary", "Khách hỏi lịch phỏng vấn"},
                        {"created_at", "2026-12-30 08:15:00"},
                        {"read_at", unread ? json::value(nullptr) : json::value("2026-12-30T09:00:00Z")}};
}

// The unread count is passed separately rather than counted from the data, so a test can make the
// two disagree. The branch is a JSON value for the same reason: it can be 12, 13 or the text "12".
json::object bellAnswer(json::array data, json::value unread, json::value branch = 12)
{
    return json::object{{"ok", true},
                        {"data", std::move(data)},
                        {"meta", json::object{{"branch_crm_branch_id", branch}, {"unread_count", unread}}}};
}

// Once constructed, the graph is online, signed in as the director, and has settled capabilities.
// Tests can then read the scope straight away, but must register a bell answer before they call
// feed().
struct BellGraph : GraphFixture {
    explicit BellGraph(json::object capabilities = directorCapabilities())
    {
        connectivity->set(true);
        // Registered before sign-in, so the answer is already in place when the capabilities are
        // requested for the new session.
        answerCapabilities(capabilities);
        keep.push_back(container->listen(branchCrmBellScopeProvider, [](const auto &) {}));
        session = signIn(director);
        // The scope depends on the capabilities, so they must settle first; pumping events
        // afterwards lets the dependent providers catch up before a test reads them.
        waitForSettled(*container, mobileCapabilitiesProvider);
        pumpEvents();
    }

    std::optional<BranchCrmBellScope> scope() { return container->read(branchCrmBellScopeProvider); }
    BranchCrmBellApiPtr bell() { return container->read(branchCrmBellApiProvider); }
    void answerBell(const json::value &body, int status = 200)
    {
        backend.on("GET", api(QStringLiteral("/notifications")), Response::json(body, status));
    }
    rt::AsyncValue<std::optional<NotificationFeed>> feed() { return waitForSettled(*container, branchCrmBellFeedProvider); }
    // Returns an empty string when there is no error, the message of an ApiFailure, or "<other>"
    // for a different exception. A stray exception therefore can't pass for a refusal when the
    // text is compared.
    static QString failureOf(const rt::AsyncValue<std::optional<NotificationFeed>> &state)
    {
        if (!state.hasError())
            return QString();
        // An exception_ptr can't be inspected directly; rethrowing it is how the concrete type is
        // recovered.
        try {
            std::rethrow_exception(state.error());
        } catch (const ApiFailure &failure) {
            return failure.message();
        } catch (...) {
            return QStringLiteral("<other>");
        }
    }

    AuthSessionPtr session;
    // Holds the scope listener for the life of the graph. Members of this struct are destroyed
    // before the GraphFixture base, so the subscription goes before what the base owns.
    std::vector<rt::Subscription> keep;
};

} // namespace

// Qt Test runs each private slot as a test, apart from cleanup and the "_data" slot, which
// supplies rows to the test of the same name. Each test builds its own BellGraph, so no answers or
// sessions carry over.
class BranchCrmBellTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row. The lifecycle object is a shared instance that
    // outlives a BellGraph, so it is put back to resumed here.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    // The bell lists under the scope it was given, with the sign-in's binding and passively.
    void listsTheBranchUnderItsScope()
    {
        BellGraph g;
        QVERIFY(g.scope());
        QCOMPARE(g.scope()->branchId, 12);
        g.answerBell(bellAnswer(json::array{entry(9), entry("8", false)}, 1));
        const auto state = g.feed();
        QVERIFY2(state.hasData(), qPrintable(BellGraph::failureOf(state)));
        // Two layers are unwrapped: the async state's value, then the optional feed inside it,
        // which is empty when there is no scope.
        const NotificationFeed &feed = **state.valueOrNull();
        QCOMPARE(feed.items.size(), std::size_t(2));
        QCOMPARE(feed.items[0].id, QStringLiteral("9"));
        QCOMPARE(feed.items[0].conversationId, std::optional<QString>(QStringLiteral("501")));
        QVERIFY(!feed.items[0].readAt);
        QVERIFY(feed.items[1].readAt);
        QCOMPARE(feed.unreadCount, 1);
        const auto requests = g.backend.requestsTo(api(QStringLiteral("/notifications")), "GET");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].header("X-VUR-Branch-CRM-Scope"), QByteArray("12"));
        QCOMPARE(requests[0].header("X-VUR-Desktop-Branch-Bell"), QByteArray("1"));
    }

    void refusesAnswersThatBreakTheRules_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        // Each body is stored as serialized bytes, a type Qt Test can keep in a column, and parsed
        // again by the test.
        auto row = [](const char *name, const json::value &body, int status = 200) {
            QTest::newRow(name) << QByteArray::fromStdString(json::serialize(body)) << status;
        };
        // All 101 entries have distinct ids and are read, which agrees with an unread count of 0,
        // so the length is the only thing out of order. The other rows likewise break one rule at
        // a time.
        json::array many;
        for (int i = 1; i <= 101; ++i)
            many.push_back(entry(i, false));
        row("101 entries", bellAnswer(many, 0));
        json::object other = entry(3);
        other["type"] = "lead_created";
        row("another type", bellAnswer(json::array{other}, 1));
        // The number 3 and the text "3" name the same record, so duplicates must be found after
        // ids are brought to one form.
        row("a repeated id", bellAnswer(json::array{entry(3), entry("3")}, 2));
        row("a leading zero", bellAnswer(json::array{entry("03")}, 1));
        json::object badConversation = entry(4);
        badConversation["conversation_id"] = 0;
        row("conversation 0", bellAnswer(json::array{badConversation}, 1));
        json::object badTime = entry(4);
        badTime["created_at"] = "hôm qua";
        row("an unreadable time", bellAnswer(json::array{badTime}, 1));
        json::object badRead = entry(4);
        badRead["read_at"] = "không rõ";
        row("an unreadable read time", bellAnswer(json::array{badRead}, 1));
        json::object noSummary = entry(4);
        noSummary.erase("summary");
        row("no summary", bellAnswer(json::array{noSummary}, 1));
        row("branch as text", bellAnswer(json::array{entry(1)}, 1, "12"));
        row("another branch", bellAnswer(json::array{entry(1)}, 1, 13));
        // Three unread entries against a count of 2 is a contradiction; a count above the listed
        // number is not.
        row("fewer unread than listed", bellAnswer(json::array{entry(1), entry(2), entry(3)}, 2));
        row("negative unread", bellAnswer(json::array{}, -1));
        row("unread as text", bellAnswer(json::array{}, "0"));
        json::object notOk = bellAnswer(json::array{}, 0);
        notOk["ok"] = "true";
        row("ok as text", notOk);
        row("status 201", bellAnswer(json::array{}, 0), 201);
        json::object noMeta = bellAnswer(json::array{}, 0);
        noMeta.erase("meta");
        row("no meta", noMeta);
    }

    void refusesAnswersThatBreakTheRules()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        BellGraph g;
        g.answerBell(json::parse(body.toStdString()), status);
        const auto state = g.feed();
        QVERIFY(state.hasError());
        // Every row must end in the same refusal message, so a parsing or conversion error that
        // escapes as another type fails the test.
        QCOMPARE(BellGraph::failureOf(state), BranchCrmBellApi::refusalMessage);
    }

    // The equal integer branch is accepted, and an unread count may exceed what is listed.
    void acceptsTheEqualIntegerBranch()
    {
        BellGraph g;
        // Boost.JSON keeps signed and unsigned integers as different kinds, so this 12 differs in
        // kind from the default one while being equal in value.
        g.answerBell(bellAnswer(json::array{entry(1)}, 5, json::value(std::uint64_t(12))));
        const auto state = g.feed();
        QVERIFY(state.hasData());
        QCOMPARE((*state.valueOrNull())->unreadCount, 5);
    }

    void noScopeOfflineOrWithoutTheBellRight()
    {
        BellGraph g;
        QVERIFY(g.scope());
        g.connectivity->set(false);
        pumpEvents();
        QVERIFY(!g.scope());
        const auto state = g.feed();
        // Without a scope the feed settles as data holding an empty optional, not as an error.
        QVERIFY(state.hasData() && !state.value());

        BellGraph without(directorCapabilities(false));
        QVERIFY(!without.scope());
    }

    // A scope that is no longer the current one is never sent.
    void aStaleScopeIsNotSent()
    {
        BellGraph g;
        // A copy of the live scope with only the branch changed, from 12 to 13, so the refusal
        // must come from comparing it with the current scope.
        BranchCrmBellScope stale = *g.scope();
        stale.branchId = 13;
        QVERIFY_THROWS_EXCEPTION(ApiFailure, waitForTask(g.bell()->list(stale)));
        QVERIFY_THROWS_EXCEPTION(ApiFailure, waitForTask(g.bell()->mark(stale, QStringLiteral("5"))));
        QVERIFY(g.backend.requestsTo(api(QStringLiteral("/notifications"))).isEmpty());
    }

    void marksOneOrAll()
    {
        BellGraph g;
        const BranchCrmBellScope scope = *g.scope();
        const json::object meta{{"branch_crm_branch_id", 12}, {"unread_count", 0}};
        // The answer gives the id as the number 5 while the call passes the text "5"; the two must
        // be treated as equal.
        g.backend.queue("POST", api(QStringLiteral("/notifications/5/read")),
                        Response::json(json::object{{"ok", true},
                                                    {"data", json::object{{"id", 5}, {"read_at", "2026-12-30T10:00:00Z"}}},
                                                    {"meta", meta}}));
        waitForTask(g.bell()->mark(scope, QStringLiteral("5")));
        g.backend.queue("POST", api(QStringLiteral("/notifications/read-all")),
                        Response::json(json::object{{"ok", true}, {"data", json::object{{"ok", true}}}, {"meta", meta}}));
        // Leaving out the id marks everything, through the read-all path.
        waitForTask(g.bell()->mark(scope));
        const auto all = g.backend.requestsTo(api(QStringLiteral("/notifications/read-all")), "POST");
        QCOMPARE(all.size(), 1);
        QCOMPARE(all[0].header("X-VUR-Branch-CRM-Scope"), QByteArray("12"));
        QVERIFY(all[0].body.isEmpty());

        // An answer for another entry is refused; an id that is not a record id is never sent.
        g.backend.queue("POST", api(QStringLiteral("/notifications/6/read")),
                        Response::json(json::object{{"ok", true},
                                                    {"data", json::object{{"id", "7"}, {"read_at", "2026-12-30T10:00:00Z"}}},
                                                    {"meta", meta}}));
        QVERIFY_THROWS_EXCEPTION(ApiFailure, waitForTask(g.bell()->mark(scope, QStringLiteral("6"))));
        QVERIFY_THROWS_EXCEPTION(ApiFailure, waitForTask(g.bell()->mark(scope, QStringLiteral("06"))));
        QVERIFY(g.backend.requestsTo(api(QStringLiteral("/notifications/06/read"))).isEmpty());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included after it or
// the meta-object code is missing at link time.
QTEST_MAIN(BranchCrmBellTest)
#include "branch_crm_bell_test.moc"
