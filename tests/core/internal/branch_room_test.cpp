// A branch room against the fake backend: the proof an answer must carry, the page rules, the
// headers of staff and administrator requests, and the scopes the signed-in user resolves to.

#include "core/internal/branch_internal_services.h"
#include "core/internal/branch_room.h"
#include "core/internal/branch_room_reads.h"
#include "core/internal/branch_room_realtime.h"
#include "core/providers/capabilities_providers.h"
#include "core/providers/graph_fixture.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::waitForTask;
namespace json = boost::json;

// A QTest column holds its cells as QVariant, so json::value must be known to the meta-type system
// before addColumn<json::value> and QFETCH compile. The macro has to stand at global scope,
// outside the anonymous namespace below.
Q_DECLARE_METATYPE(boost::json::value)

namespace {

// Actor 7 and branch 12 are the same values that meta() writes by default, so an answer built with
// meta() proves a scope built here. The generation and principal are read at the moment of the
// call; a scope kept across a change of user therefore still carries the earlier sign-in.
BranchRoomScope scopeOf(const SignedInClient &env, bool admin = false)
{
    return {QStringLiteral("7"), admin, 12, env.session->credentialGeneration(), env.principal()};
}

// The defaults prove actor 7 in branch 12. A key in extra replaces the default of that name:
// meta({{"user_id", 7}}) keeps the room and the branch but turns the user id from text into a
// number, so a row can break one field alone.
json::object meta(json::object extra = {})
{
    json::object m{{"room", "company"}, {"branch_internal_branch_id", 12}, {"user_id", "7"}};
    for (auto &[k, v] : extra)
        m[k] = v;
    return m;
}

// Ids are written as JSON text and in the order given, without sorting or dropping repeats,
// because some rows need an unsorted or repeated list.
json::array messages(std::initializer_list<const char *> ids)
{
    json::array list;
    for (const char *id : ids)
        list.push_back(json::object{{"id", id}, {"author_id", "31"}, {"text", "Chào"}});
    return list;
}

// Runs the task to its end and turns an ApiFailure into its message, so a test can compare plain
// text. Another kind of exception is not caught here and fails the test by itself.
QString failureOf(QCoro::Task<BranchRoomPage> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        return e.message();
    }
    // A task that succeeds gives this text, so a missing failure shows up as a readable mismatch.
    return QStringLiteral("no failure");
}

const QString room = SignedInClient::api(QStringLiteral("/internal/chat"));
// A failed proof and a broken page rule both end in this one message, so a row that expects it
// shows that the answer was turned down, not which rule did it. Keep each row wrong in a single
// respect.
const QString refused = QStringLiteral("ERP chưa xác nhận phòng Nội bộ của chi nhánh.");

} // namespace

// Qt Test finds the cases through the meta-object, so they must stay private slots. A slot named
// x_data fills the table for x, which then runs once for each row.
class BranchRoomTest : public QObject {
    Q_OBJECT

private slots:
    // Every row after the two proving ones differs from the good body in one field or one type, so
    // a row that starts to pass points at the check that was lost.
    void proof_data()
    {
        QTest::addColumn<json::value>("body");
        QTest::addColumn<bool>("proves");
        const json::object good{{"ok", true}, {"meta", meta()}};
        QTest::newRow("proved") << json::value(good) << true;
        // The user id may come as 7 or "7", but the branch must be a JSON integer: the rows below
        // refuse both "12" and 12.0, although each looks equal to 12.
        QTest::newRow("user id as a number") << json::value(json::object{{"ok", true}, {"meta", meta({{"user_id", 7}})}})
                                             << true;
        QTest::newRow("branch as text") << json::value(json::object{{"ok", true}, {"meta", meta({{"branch_internal_branch_id", "12"}})}})
                                        << false;
        QTest::newRow("branch as a real") << json::value(json::object{{"ok", true}, {"meta", meta({{"branch_internal_branch_id", 12.0}})}})
                                          << false;
        QTest::newRow("another branch") << json::value(json::object{{"ok", true}, {"meta", meta({{"branch_internal_branch_id", 13}})}})
                                        << false;
        QTest::newRow("another user") << json::value(json::object{{"ok", true}, {"meta", meta({{"user_id", "8"}})}}) << false;
        QTest::newRow("another room") << json::value(json::object{{"ok", true}, {"meta", meta({{"room", "branch"}})}}) << false;
        QTest::newRow("ok missing") << json::value(json::object{{"meta", meta()}}) << false;
        QTest::newRow("ok as text") << json::value(json::object{{"ok", "true"}, {"meta", meta()}}) << false;
        // A list where a map is expected must count as no proof. An exception here would fail the
        // row too, since proof() catches nothing.
        QTest::newRow("meta a list") << json::value(json::object{{"ok", true}, {"meta", json::array{}}}) << false;
        QTest::newRow("a list") << json::value(json::array{}) << false;
    }

    void proof()
    {
        QFETCH(json::value, body);
        QFETCH(bool, proves);
        // The generation and principal are arbitrary here because the body has no field to hold
        // them against; the outcome turns on the actor and the branch.
        const BranchRoomScope scope{QStringLiteral("7"), false, 12, QStringLiteral("g"), QStringLiteral("p")};
        QCOMPARE(branchRoomProof(body, scope).has_value(), proves);
    }

    // Zero stands for no usable id, so the function needs no separate error result, and 0 can't be
    // a message id.
    void messageIds_data()
    {
        QTest::addColumn<json::value>("value");
        QTest::addColumn<qint64>("id");
        // QTest checks that a cell has exactly the column's type, hence the explicit qint64(...)
        // and json::value(...). A plain 12 is an int and would be rejected when the table is
        // filled.
        QTest::newRow("number") << json::value(12) << qint64(12);
        QTest::newRow("text") << json::value("12") << qint64(12);
        // Reading 012 as 12 would give one message two spellings, so the text form must have no
        // leading zero.
        QTest::newRow("leading zero") << json::value("012") << qint64(0);
        QTest::newRow("negative") << json::value(-3) << qint64(0);
        QTest::newRow("empty") << json::value("") << qint64(0);
        // The bound is on the number of digits, not on overflow: 1234567890123456789 would still
        // fit a qint64, whose largest value is 9223372036854775807. Any text of 18 digits fits, so
        // the next row is accepted.
        QTest::newRow("19 digits") << json::value("1234567890123456789") << qint64(0);
        QTest::newRow("18 digits") << json::value("123456789012345678") << qint64(123456789012345678);
        QTest::newRow("real") << json::value(12.0) << qint64(0);
    }

    void messageIds()
    {
        QFETCH(json::value, value);
        QFETCH(qint64, id);
        QCOMPARE(branchMessageId(&value), id);
        // A null pointer is a valid argument and reads as no id, which suits a lookup that finds
        // no such key.
        QCOMPARE(branchMessageId(nullptr), 0);
    }

    // Each row breaks one rule of a page, or shows how a field is read.
    void page_data()
    {
        // An empty after or before means that the bound is not passed at all. The result column
        // holds either the summary that page() composes or the failure message.
        QTest::addColumn<json::value>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("result");
        // Wraps the data in an answer that already proves the scope, so a refusal comes from the
        // page rules, unless extra overwrites a proof field as the last row does.
        const auto page = [](json::array data, json::object extra = {}) {
            return json::value(json::object{{"ok", true}, {"data", std::move(data)}, {"meta", meta(std::move(extra))}});
        };
        json::array full;
        // Ids 1 to 51 are positive, distinct and rising, so no rule about ids turns this page
        // down; its length does.
        for (int i = 1; i <= 51; ++i)
            full.push_back(json::object{{"id", std::to_string(i)}});
        // Traced through page(): two messages give 2, has_more adds more, last_read_id gives read
        // 5, then the revision and the posting right follow. The last read id may lie below the
        // newest message, here 5 against 7.
        QTest::newRow("accepted") << page(messages({"5", "7"}), {{"has_more", true}, {"last_read_id", 5}, {"revision", "r9"}, {"can_post", true}})
                                  << 200 << "" << "" << "2 more read 5 revision r9 post";
        QTest::newRow("51 messages") << page(full) << 200 << "" << "" << refused;
        // The server's has_more is overruled when the list is empty, as such a page offers no id
        // from which to ask for the next one.
        QTest::newRow("empty page has no more") << page({}, {{"has_more", true}}) << 200 << "" << "" << "0 read 0";
        // Ids must rise strictly: 5, 7, 7 fails just as 7, 5 does. The whole page is refused;
        // nothing is sorted or dropped to mend it.
        QTest::newRow("repeated id") << page(messages({"5", "7", "7"})) << 200 << "" << "" << refused;
        QTest::newRow("unsorted") << page(messages({"7", "5"})) << 200 << "" << "" << refused;
        QTest::newRow("leading zero") << page(messages({"07"})) << 200 << "" << "" << refused;
        QTest::newRow("zero") << page(messages({"0"})) << 200 << "" << "" << refused;
        // Both bounds are exclusive. With before 100, a page ending in 100 is refused and one
        // ending in 99 passes; with after 9, a page holding 9 itself is refused.
        QTest::newRow("at before") << page(messages({"99", "100"})) << 200 << "" << "100" << refused;
        QTest::newRow("below before") << page(messages({"98", "99"})) << 200 << "" << "100" << "2 read 0";
        QTest::newRow("at after") << page(messages({"9"})) << 200 << "9" << "" << refused;
        QTest::newRow("last read as text") << page({}, {{"last_read_id", "12"}}) << 200 << "" << "" << "0 read 12";
        // A bad last_read_id falls back to 0 and the page still stands, whereas a bad message id,
        // as in the leading zero row above, refuses the page.
        QTest::newRow("last read with a leading zero") << page({}, {{"last_read_id", "012"}}) << 200 << "" << "" << "0 read 0";
        // A revision that is not text is treated as absent, so the summary has no revision part,
        // and the page is still accepted.
        QTest::newRow("revision as a number") << page({}, {{"revision", 5}}) << 200 << "" << "" << "0 read 0";
        // The body is good, so this refusal comes from the status alone: success means 200 here,
        // not the 2xx range.
        QTest::newRow("status 201") << page(messages({"5"})) << 201 << "" << "" << refused;
        QTest::newRow("data a map") << json::value(json::object{{"ok", true}, {"data", json::object{}}, {"meta", meta()}}) << 200
                                    << "" << "" << refused;
        // The page reader applies the same proof as branchRoomProof, including the strict integer
        // for the branch.
        QTest::newRow("branch as text") << page(messages({"5"}), {{"branch_internal_branch_id", "12"}}) << 200 << "" << ""
                                        << refused;
    }

    void page()
    {
        QFETCH(json::value, answer);
        QFETCH(int, status);
        QFETCH(QString, after);
        QFETCH(QString, before);
        QFETCH(QString, result);
        SignedInClient env;
        // The backend gives this answer whatever the query asks, which lets a row return messages
        // outside the bounds that were requested.
        env.backend.on("GET", room, Response::json(answer, status));
        // An unset optional means no bound. Passing 0 instead would be a bound of its own.
        std::optional<qint64> afterId, beforeId;
        if (!after.isEmpty())
            afterId = after.toLongLong();
        if (!before.isEmpty())
            beforeId = before.toLongLong();
        QString got;
        try {
            const BranchRoomPage p = waitForTask(fetchBranchRoomPage(env.client, scopeOf(env), std::nullopt, afterId, beforeId));
            // The count and the last read id are always printed, so an empty page reads 0 read 0;
            // the other parts appear only when set.
            got = QStringLiteral("%1%2 read %3").arg(p.messages.size()).arg(p.hasMore ? " more" : "").arg(p.lastReadId);
            if (p.revision)
                got += QStringLiteral(" revision ") + *p.revision;
            if (p.canPost)
                got += QStringLiteral(" post");
        } catch (const ApiFailure &e) {
            got = e.message();
            // A refused page reports 403 even though the backend sent 200 or 201, so callers can
            // treat it like a denied request.
            QCOMPARE(e.statusCode(), std::optional<int>(403));
        }
        QCOMPARE(got, result);
    }

    // Staff reads leave the branch to the server; writes and every administrator request name it.
    void requestHeaders()
    {
        SignedInClient env;
        // The data list is empty, so the bounds 41 and 80 used below have no message to clash
        // with, and the calls succeed on their headers and query alone.
        env.backend.on("GET", room, Response::json(json::object{{"ok", true}, {"data", json::array{}}, {"meta", meta()}}));
        waitForTask(fetchBranchRoomPage(env.client, scopeOf(env), std::nullopt, 41, std::nullopt, 1));
        auto last = env.backend.requests().last();
        QCOMPARE(last.header("X-VUR-Branch-Internal"), QByteArray("1"));
        // The header must be absent, not merely empty: for a staff read the server decides the
        // branch, and the proof in the answer then confirms it was 12.
        QVERIFY(!last.headers.contains("X-VUR-Branch-Internal-Scope"));
        QCOMPARE(last.queryValue(QStringLiteral("after_id")), QStringLiteral("41"));
        QCOMPARE(last.queryValue(QStringLiteral("limit")), QStringLiteral("1"));
        // An unused bound is left out of the query altogether.
        QVERIFY(!last.query.hasQueryItem(QStringLiteral("before_id")));

        // The scope differs from the first call in its admin flag, and that is enough to make a
        // read name branch 12.
        waitForTask(fetchBranchRoomPage(env.client, scopeOf(env, true), std::nullopt, std::nullopt, 80));
        last = env.backend.requests().last();
        QCOMPARE(last.header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        QCOMPARE(last.queryValue(QStringLiteral("before_id")), QStringLiteral("80"));

        // The options are examined without sending anything. The true marks a write, which names
        // the branch even for a staff scope, unlike the read above.
        const RequestOptions write = branchRequestOptions(scopeOf(env), true);
        QCOMPARE(write.headers.value("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        // The options carry the principal and generation of the scope, tying the request to the
        // sign-in it was made for.
        QCOMPARE(write.expectedPrincipal, std::optional<QString>(env.principal()));
        QCOMPARE(write.expectedCredentialGeneration, std::optional<QString>(env.session->credentialGeneration()));
    }

    void branches_data()
    {
        QTest::addColumn<json::value>("data");
        QTest::addColumn<QString>("result");
        // The id is taken as a json::value so that a row can pass 9, 0 or the text "9" through the
        // same helper.
        const auto branch = [](json::value id, const char *name) { return json::object{{"id", std::move(id)}, {"name", name}}; };
        // Branch 9 stays ahead of branch 3, so the list is not sorted by id.
        QTest::newRow("server order, names trimmed") << json::value(json::array{branch(9, " Bình Dương "), branch(3, "Đồng Nai")})
                                                    << "9 Bình Dương, 3 Đồng Nai";
        // An administrator without any branch to choose from is a valid answer, not a failure.
        QTest::newRow("empty") << json::value(json::array{}) << "";
        QTest::newRow("id 0") << json::value(json::array{branch(0, "A")}) << refused;
        QTest::newRow("id as text") << json::value(json::array{branch("9", "A")}) << refused;
        // One bad entry refuses the whole list. Here the second 9 does so although its name
        // differs.
        QTest::newRow("repeated id") << json::value(json::array{branch(9, "A"), branch(9, "B")}) << refused;
        // The name is judged after trimming, so two spaces count as no name.
        QTest::newRow("blank name") << json::value(json::array{branch(9, "  ")}) << refused;
        QTest::newRow("not a list") << json::value(json::object{}) << refused;
    }

    void branches()
    {
        QFETCH(json::value, data);
        QFETCH(QString, result);
        QString got;
        try {
            QStringList names;
            for (const InternalBranch &b : readInternalBranches(json::object{{"ok", true}, {"data", data}}))
                names << QString::number(b.id) + u' ' + b.name;
            // Assigned only after the whole list has been read, so a failure leaves nothing of a
            // partial list in got.
            got = names.join(QStringLiteral(", "));
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, result);
    }

    // One message of the staff member's branch: the window just below it, one message, and only
    // that very message.
    void branchMessage()
    {
        testing::GraphFixture g;
        // The capabilities answer is set before signIn, so that the load which follows the sign-in
        // finds it.
        g.answerCapabilities(json::parse(R"({"branch_internal_read":true,"branch_internal_branch_id":12})").as_object());
        const QString path = testing::api(QStringLiteral("/internal/chat"));
        // Answers with the message right after the one asked from: after_id 54 gives 55. For
        // after_id 40 it skips to 42, as a server would when 41 no longer exists.
        g.backend.on("GET", path, [](const testing::RecordedRequest &r) {
            const qint64 after = r.queryValue(QStringLiteral("after_id")).toLongLong();
            // Message 41 is gone: the next one comes instead.
            const std::string id = std::to_string(after == 40 ? 42 : after + 1);
            return Response::json(json::object{{"ok", true}, {"data", messages({id.c_str()})}, {"meta", meta()}});
        });
        const AuthSessionPtr session = g.signIn(testing::TestUser{});
        // The branch right comes from the capabilities, so they must have arrived before a
        // provider that depends on them is read.
        testing::waitForSettled(*g.container, mobileCapabilitiesProvider);
        rt::ProviderContainer &c = *g.container;
        // Message 55 is fetched as the first one after 54, with a limit of 1, so no address for a
        // single message is needed.
        QCOMPARE(testing::waitForData(c, branchMessageProvider(BranchMessageKey{12, 55, session})).id, QStringLiteral("55"));
        const auto sent = g.backend.requestsTo(path, "GET").last();
        QCOMPARE(sent.queryValue(QStringLiteral("after_id")), QStringLiteral("54"));
        QCOMPARE(sent.queryValue(QStringLiteral("limit")), QStringLiteral("1"));
        // The window after 40 returns 42. Without comparing the returned id with the key, the
        // neighbour would be shown as message 41.
        QCOMPARE(rt::errorMessage(testing::waitForSettled(c, branchMessageProvider(BranchMessageKey{12, 41, session})).error()),
                 QStringLiteral("Tin nhắn không còn khả dụng trong chi nhánh."));
        // Counted before the two bad keys, so the comparison at the end proves that neither of
        // them reached the backend.
        const int before = g.backend.requestsTo(path, "GET").size();
        // Branch 13 is not this staff member's, and 0 is not a message id; both are turned down
        // before a request is made.
        for (const BranchMessageKey &key : {BranchMessageKey{13, 55, session}, BranchMessageKey{12, 0, session}})
            QCOMPARE(rt::errorMessage(testing::waitForSettled(c, branchMessageProvider(key)).error()), refused);
        QCOMPARE(g.backend.requestsTo(path, "GET").size(), before);
    }

    // The grant of the hint channel follows the session, the scope, the realtime right and the
    // network; a device id that is not a version-4 UUID never asks for a ticket.
    void realtimeGrant()
    {
        testing::GraphFixture g;
        // Unlike the other staff answers in this class, this one also grants the realtime right
        // and names a role, both of which the grant needs or carries.
        g.answerCapabilities(json::parse(R"({"role":"employee","branch_internal_read":true,"branch_internal_branch_id":12,"branch_internal_realtime":true})")
                                 .as_object());
        const AuthSessionPtr session = g.signIn(testing::TestUser{});
        testing::waitForSettled(*g.container, mobileCapabilitiesProvider);
        rt::ProviderContainer &c = *g.container;
        const std::optional<BranchRoomScope> scope = c.read(branchRoomScopeProvider(BranchScopeRequest{}));
        QVERIFY(scope);
        const std::optional<BranchRealtimeGrant> grant = c.read(branchRealtimeGrantProvider(*scope));
        QVERIFY(grant);
        // The grant gathers values from three places: the branch and role from the capabilities,
        // the generation and principal from the session, and the device id from the fixture. A
        // change in one of them gives a grant that compares unequal.
        QCOMPARE(*grant, (BranchRealtimeGrant{12, session->credentialGeneration(), QStringLiteral("device-1"), QStringLiteral("employee"),
                                              session->principalNamespace(), QStringLiteral("employee"), QStringLiteral("7")}));
        // The callback writes to this list by reference, so it is declared before the listener and
        // outlives it.
        QList<qint64> hints;
        auto listening = c.listen(branchRoomHintsProvider(BranchRoomHintsKey{*grant, *scope}), [&](const auto &next) {
            if (next.hasData())
                hints << next.value();
        });
        // Nothing is expected to happen, so the test can't wait for an event; it lets the loop
        // turn several times before checking that no ticket was asked for.
        testing::pumpEvents(10);
        QVERIFY(g.backend.requestsTo(testing::api(QStringLiteral("/internal/realtime/ticket")), "POST").isEmpty());
        QVERIFY(hints.isEmpty());
        // The session, scope and rights stay as they were, so the lost grant is due to the network
        // alone. The events must be pumped first for the change to reach the provider.
        g.connectivity->set(false);
        testing::pumpEvents();
        QVERIFY(!c.read(branchRealtimeGrantProvider(*scope)));
    }

    // A request made for an earlier sign-in never leaves.
    void staleScopeIsNotSent()
    {
        SignedInClient env;
        // Must be taken before switchTo, because scopeOf reads the session as it is at that
        // moment.
        const BranchRoomScope old = scopeOf(env);
        env.switchTo(QStringLiteral("8"));
        // Counted after the switch, so requests that the switch itself may cause don't blur the
        // result.
        const int before = env.backend.requests().size();
        QCOMPARE(failureOf(fetchBranchRoomPage(env.client, old, std::nullopt)),
                 QStringLiteral("Tài khoản đã thay đổi; thao tác cũ được giữ lại."));
        QCOMPARE(env.backend.requests().size(), before);
    }

    void scopes_data()
    {
        // An empty roleCode keeps the fixture's default user. ownScope is none, or the branch id
        // followed by the write and tasks rights that resolve; picked and adminAllowed tell
        // whether a chosen branch is honoured.
        QTest::addColumn<QString>("roleCode");
        QTest::addColumn<QByteArray>("capabilities");
        QTest::addColumn<QString>("ownScope");
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("adminAllowed");
        QTest::newRow("staff") << "" << QByteArray(R"({"branch_internal_read":true,"branch_internal_branch_id":12,"branch_internal_write":true,"branch_internal_tasks":true})")
                               << "12 write tasks" << false << false;
        QTest::newRow("staff, read only") << "" << QByteArray(R"({"branch_internal_read":true,"branch_internal_branch_id":12})")
                                          << "12" << false << false;
        // The branch id by itself gives nothing; the read right has to come with it.
        QTest::newRow("staff without the read right") << "" << QByteArray(R"({"branch_internal_branch_id":12})") << "none"
                                                      << false << false;
        // Even with a read right and a branch of its own in the answer, an administrator gets no
        // scope by default and has to pick a branch.
        QTest::newRow("administrator")
            << "admin"
            << QByteArray(R"({"role":"admin","branch_internal_admin_select":true,"branch_internal_read":true,"branch_internal_branch_id":12})")
            << "none" << true << true;
        // Two sources must agree: the session's code and the role in the capabilities. This row
        // has only the first, the next one only the second, and neither may select.
        QTest::newRow("administrator without the ERP's admin role")
            << "admin" << QByteArray(R"({"role":"manager","branch_internal_admin_select":true})") << "none" << false << false;
        QTest::newRow("selection right without the session's admin code")
            << "" << QByteArray(R"({"role":"admin","branch_internal_admin_select":true})") << "none" << false << false;
    }

    void scopes()
    {
        QFETCH(QString, roleCode);
        QFETCH(QByteArray, capabilities);
        QFETCH(QString, ownScope);
        QFETCH(bool, picked);
        QFETCH(bool, adminAllowed);
        testing::GraphFixture g;
        g.answerCapabilities(json::parse(capabilities.toStdString()).as_object());
        testing::TestUser user;
        // Both role fields are set together, so the session has one consistent role.
        if (!roleCode.isEmpty()) {
            user.role = roleCode;
            user.roleCode = roleCode;
        }
        const AuthSessionPtr session = g.signIn(user);
        QVERIFY(session);
        testing::waitForSettled(*g.container, mobileCapabilitiesProvider);
        rt::ProviderContainer &c = *g.container;

        const std::optional<BranchRoomScope> own = c.read(branchRoomScopeProvider(BranchScopeRequest{}));
        QString got = QStringLiteral("none");
        if (own) {
            QVERIFY(!own->admin);
            QCOMPARE(own->actorId, QStringLiteral("7"));
            QCOMPARE(own->principal, session->principalNamespace());
            got = QString::number(own->branchId);
            // Compared with own instead of tested for presence, so a write scope for another
            // branch or generation would not count as the right to write.
            if (c.read(branchWriteScopeProvider(BranchScopeRequest{})) == own)
                got += QStringLiteral(" write");
            if (c.read(branchTaskScopeProvider(*own)))
                got += QStringLiteral(" tasks");
        }
        QCOMPARE(got, ownScope);
        QCOMPARE(c.read(branchInternalAdminAllowedProvider), adminAllowed);

        // Branch 33 appears in no capabilities answer, so a pick that resolves shows that an
        // administrator isn't bound to the branch listed there.
        BranchRoomScope pick{QStringLiteral("7"), true, 33, session->credentialGeneration(), session->principalNamespace()};
        QCOMPARE(c.read(branchRoomScopeProvider(BranchScopeRequest{pick})).has_value(), picked);
        // A picked scope of another generation, or one without the admin flag, never resolves.
        BranchRoomScope stale = pick;
        // Everything else in the pick is valid. The check carries weight in the administrator row,
        // where the unchanged pick does resolve.
        stale.generation = QStringLiteral("other");
        QVERIFY(!c.read(branchRoomScopeProvider(BranchScopeRequest{stale})));
        BranchRoomScope notAdmin = pick;
        notAdmin.admin = false;
        QVERIFY(!c.read(branchRoomScopeProvider(BranchScopeRequest{notAdmin})));
    }

    // The first page of a resolved scope; offline it fails at once, without a request.
    void roomProvider()
    {
        testing::GraphFixture g;
        g.answerCapabilities(json::parse(R"({"branch_internal_read":true,"branch_internal_branch_id":12})").as_object());
        g.backend.on("GET", testing::api(QStringLiteral("/internal/chat")),
                     Response::json(json::object{{"ok", true}, {"data", messages({"3", "4"})}, {"meta", meta()}}));
        g.signIn(testing::TestUser{});
        testing::waitForSettled(*g.container, mobileCapabilitiesProvider);
        rt::ProviderContainer &c = *g.container;
        const std::optional<BranchRoomScope> scope = c.read(branchRoomScopeProvider(BranchScopeRequest{}));
        QVERIFY(scope);
        QCOMPARE(testing::waitForData(c, branchRoomProvider(*scope)).messages.size(), 2);

        // Only the branch changes, while the backend keeps answering for branch 12, so messages of
        // one branch can't appear under the scope of another.
        BranchRoomScope other = *scope;
        other.branchId = 13;
        QCOMPARE(rt::errorMessage(testing::waitForSettled(c, branchRoomProvider(other)).error()), refused);

        g.connectivity->set(false);
        testing::pumpEvents();
        // Counted once the network change has been handled, so the comparison below covers the
        // reload alone.
        const int before = g.backend.requestsTo(testing::api(QStringLiteral("/internal/chat")), "GET").size();
        // The page is already loaded from the first read; without dropping it, the provider could
        // answer from that value and the offline path would not run.
        c.invalidate(branchRoomProvider(*scope));
        QCOMPARE(rt::errorMessage(testing::waitForSettled(c, branchRoomProvider(*scope)).error()), refused);
        QCOMPARE(g.backend.requestsTo(testing::api(QStringLiteral("/internal/chat")), "GET").size(), before);
    }
};

// The providers and tasks need an event loop but no window, so a QCoreApplication is enough. The
// moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(BranchRoomTest)
#include "branch_room_test.moc"
