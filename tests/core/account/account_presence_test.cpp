/*
 * Runs the account presence read and update calls against a fake backend and compares what each
 * one ends in. outcomeOf() folds a presence, an empty result or an ApiFailure into one string, so
 * a table row states success and failure in the same column. The tests work on their own
 * SignedInClient; those that expect an answer register it first, and several then inspect the
 * requests the backend recorded. A scoped call carries a branch id with the session's credential
 * generation and principal, and its reply has to name that same branch.
 */
#include "core/account/account_presence.h"

#include "core/network/api_failure.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

namespace json = boost::json;
using namespace vudar;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::waitForTask;

namespace {

const QString presencePath = SignedInClient::api(QStringLiteral("/users/me/presence"));

// What a call ended in: the presence as "online/availability", "none", or the failure's message.
template <typename T>
QString outcomeOf(QCoro::Task<T> task)
{
    // ApiFailure is the only exception turned into text. Another kind leaves this function instead
    // of matching an expected string.
    try {
        const auto value = waitForTask(std::move(task));
        // The read call yields an optional and the update call a plain presence. The constexpr
        // test drops the branch that does not fit T, which would not compile otherwise.
        if constexpr (std::is_same_v<T, std::optional<AccountPresence>>) {
            if (!value)
                return QStringLiteral("none");
            return QString(value->online ? "online/" : "offline/") + availabilityWireValue(value->availability);
        } else {
            return QString(value.online ? "online/" : "offline/") + availabilityWireValue(value.availability);
        }
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
}

} // namespace

class AccountPresenceTest : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void scopedCallsCarryTheBranchAndSession();
    void aChangedSessionIsRefusedBeforeSending();
    void update_data();
    void update();
};

void AccountPresenceTest::read_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("scoped");
    QTest::addColumn<QString>("expected");

    const QString incomplete = QStringLiteral("Máy chủ chưa trả về đủ thông tin trạng thái.");
    const QString unconfirmed = QStringLiteral("ERP chưa xác nhận trạng thái của chi nhánh này.");
    QTest::newRow("plain") << R"({"activity":"online","availability":"available"})" << 200 << false << "online/available";
    QTest::newRow("inside data") << R"({"ok":true,"data":{"activity":"offline","availability":"paused"}})" << 200
                                 << false << "offline/paused";
    // The activity has to match the wire word exactly. Neither capitals nor a leading space is
    // forgiven, and the whole reply then counts as incomplete.
    QTest::newRow("activity in capitals") << R"({"activity":"Online","availability":"busy"})" << 200 << false << incomplete;
    QTest::newRow("activity with spaces") << R"({"activity":" online","availability":"busy"})" << 200 << false << incomplete;
    QTest::newRow("unknown availability") << R"({"activity":"online","availability":"away"})" << 200 << false << incomplete;
    QTest::newRow("availability not text") << R"({"activity":"online","availability":1})" << 200 << false << incomplete;
    // For a read, 403, 404 and 405 end in an empty result and the body's message is dropped. A 500
    // stays a failure and keeps its message.
    QTest::newRow("not offered 403") << R"({"message":"no"})" << 403 << false << "none";
    QTest::newRow("not offered 404") << R"({"message":"no"})" << 404 << false << "none";
    QTest::newRow("not offered 405") << R"({"message":"no"})" << 405 << false << "none";
    QTest::newRow("server error") << R"({"message":"Lỗi máy chủ"})" << 500 << false << "Lỗi máy chủ";
    QTest::newRow("scoped, branch echoed")
        << R"({"ok":true,"meta":{"branch_crm_branch_id":12},"data":{"activity":"online","availability":"busy"}})" << 200
        << true << "online/busy";
    // The branch has to be the number 12 in a top-level meta object. The text "12", the number 13,
    // a meta nested under data and a missing meta all end in the same failure, although the
    // presence itself is well formed.
    QTest::newRow("scoped, branch as text")
        << R"({"ok":true,"meta":{"branch_crm_branch_id":"12"},"data":{"activity":"online","availability":"busy"}})"
        << 200 << true << unconfirmed;
    QTest::newRow("scoped, other branch")
        << R"({"ok":true,"meta":{"branch_crm_branch_id":13},"data":{"activity":"online","availability":"busy"}})" << 200
        << true << unconfirmed;
    QTest::newRow("scoped, branch only inside data")
        << R"({"ok":true,"data":{"meta":{"branch_crm_branch_id":12},"activity":"online","availability":"busy"}})"
        << 200 << true << unconfirmed;
    QTest::newRow("scoped, without meta") << R"({"activity":"online","availability":"busy"})" << 200 << true << unconfirmed;
}

void AccountPresenceTest::read()
{
    QFETCH(QString, body);
    QFETCH(int, status);
    QFETCH(bool, scoped);
    QFETCH(QString, expected);
    SignedInClient env;
    env.backend.on("GET", presencePath, Response::json(json::parse(body.toStdString()), status));
    std::optional<BranchCrmScope> scope;
    // Generation and principal come from the live session, so the scope is current and only the
    // branch in the reply can make the row fail.
    if (scoped)
        scope = BranchCrmScope{12, env.session->credentialGeneration(), env.principal()};
    QCOMPARE(outcomeOf(readAccountPresence(env.client, scope)), expected);
}

void AccountPresenceTest::scopedCallsCarryTheBranchAndSession()
{
    SignedInClient env;
    env.backend.on("GET", presencePath,
                   Response::json(json::parse(R"({"activity":"online","availability":"available"})")));
    QCOMPARE(outcomeOf(readAccountPresence(env.client, std::nullopt)), QStringLiteral("online/available"));
    QVERIFY(env.backend.requestsTo(presencePath).last().header("x-vur-branch-crm-scope").isEmpty());

    // This reply takes the place of the first one. It has to name branch 12, because a scoped call
    // would refuse the earlier body, which has no meta.
    env.backend.on("GET", presencePath,
                   Response::json(json::parse(R"({"meta":{"branch_crm_branch_id":12},"activity":"online","availability":"available"})")));
    const BranchCrmScope scope{12, env.session->credentialGeneration(), env.principal()};
    QCOMPARE(outcomeOf(readAccountPresence(env.client, scope)), QStringLiteral("online/available"));
    const auto sent = env.backend.requestsTo(presencePath).last();
    QCOMPARE(sent.header("x-vur-branch-crm-scope"), QByteArray("12"));
    // The branch travels in the header alone; nothing is added to the query.
    QVERIFY(sent.query.isEmpty());
}

void AccountPresenceTest::aChangedSessionIsRefusedBeforeSending()
{
    SignedInClient env;
    // The scope has to be built before switchTo(), so that it describes the earlier session by the
    // time the read starts.
    const BranchCrmScope scope{12, env.session->credentialGeneration(), env.principal()};
    env.switchTo(QStringLiteral("8"));
    const QString outcome = outcomeOf(readAccountPresence(env.client, scope));
    // The wording of the refusal is left open. The check rules out an empty result and an online
    // presence, and prints the outcome if it fails.
    QVERIFY2(outcome != QStringLiteral("none") && !outcome.startsWith(u"online"), qPrintable(outcome));
    QCOMPARE(env.backend.requestsTo(presencePath).size(), 0);
}

void AccountPresenceTest::update_data()
{
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");
    // Number of PUT requests the backend should have seen. It tells a refusal made before sending
    // (0) from one made after the answer (1).
    QTest::addColumn<int>("sent");

    QTest::newRow("confirmed") << "busy" << R"({"activity":"online","availability":"busy"})" << 200 << "online/busy" << 1;
    QTest::newRow("answered another") << "busy" << R"({"activity":"online","availability":"available"})" << 200
                                      << "Máy chủ chưa xác nhận thay đổi nhận việc." << 1;
    // A read turns the same 404 into an empty result; an update has to report it, with the
    // server's message.
    QTest::newRow("not offered is a failure") << "available" << R"({"message":"Không tìm thấy"})" << 404
                                              << "Không tìm thấy" << 1;
    QTest::newRow("paused is never asked") << "paused" << "{}" << 200 << "Không thể chọn trạng thái nhận việc này." << 0;
    QTest::newRow("disabled is never asked") << "disabled" << "{}" << 200 << "Không thể chọn trạng thái nhận việc này." << 0;
}

void AccountPresenceTest::update()
{
    QFETCH(QString, asked);
    QFETCH(QString, answer);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(int, sent);
    SignedInClient env;
    env.backend.on("PUT", presencePath, Response::json(json::parse(answer.toStdString()), status));
    // The parsed value is dereferenced unchecked, so each "asked" text must be one that
    // parseAvailability() knows. "paused" and "disabled" do parse; it is the update call that
    // refuses them.
    QCOMPARE(outcomeOf(updateAccountAvailability(env.client, *parseAvailability(asked), std::nullopt)), expected);
    const auto requests = env.backend.requestsTo(presencePath, "PUT");
    QCOMPARE(requests.size(), sent);
    // first() needs a non-empty list, so the body is checked only where a request is expected.
    // Comparing parsed JSON ignores spacing and key order but still fails on an extra member.
    if (sent)
        QCOMPARE(json::parse(requests.first().body.toStdString()),
                 json::value(json::object{{"availability", asked.toStdString()}}));
}

QTEST_GUILESS_MAIN(AccountPresenceTest)
#include "account_presence_test.moc"
