/*
 * Runs the repository's assignment, settings, conversation and quick-reply calls against a fake
 * server, and checks both the request that goes out and the result that comes back. Each test
 * builds its own InboxFixture, so recorded requests start from none, and sets up the server's
 * answers before its first call. For input that must be refused locally, failureOf() turns the
 * thrown failure into its message and the request count shows that nothing was sent. For accepted
 * input the recorded request is read back and its query, headers and JSON body are compared.
 * Checks on the last request must stand before the next call, which would replace it as the last.
 */
#include "core/repositories/inbox_fixture.h"

#include <QTest>

#include <boost/json/object.hpp>

using namespace vudar;
using vudar::testing::InboxFixture;
using vudar::testing::waitForTask;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// Waits for the task and gives the message of the ApiFailure it throws. A task that succeeds gives
// "<no failure>", which matches none of the expected messages, so a missing refusal shows up as a
// failed comparison. Other exceptions pass through.
template <typename Task>
QString failureOf(Task task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

class InboxOperationsTest : public QObject {
    Q_OBJECT
private slots:
    // A sent value of -1 marks a row that must be refused; it is not a number expected in the
    // request. The reason column is not read for those rows.
    void assignee_data() {
        QTest::addColumn<QString>("assignee");
        QTest::addColumn<qint64>("sent");
        QTest::addColumn<QString>("reason");
        QTest::newRow("user") << QStringLiteral("12") << qint64(12) << QString::fromUtf8("Chuyển người phụ trách từ DEZUR UVODE Android");
        // Zero is accepted: it takes the assignee away, and goes out as the number 0 with a reason
        // of its own.
        QTest::newRow("remove") << QStringLiteral("0") << qint64(0) << QString::fromUtf8("Thu hồi từ DEZUR UVODE Android");
        // Refused although a plain conversion would read it as 7: an id must be written in its
        // exact form.
        QTest::newRow("leading zeros") << QStringLiteral("007") << qint64(-1) << QString();
        QTest::newRow("negative") << QStringLiteral("-1") << qint64(-1) << QString();
        QTest::newRow("blank") << QStringLiteral(" 5") << qint64(-1) << QString();
    }
    void assignee() {
        QFETCH(QString, assignee);
        QFETCH(qint64, sent);
        QFETCH(QString, reason);
        InboxFixture f;
        f.backend.on("POST", QStringLiteral("/api/v1/conversations/42/assignment"), Response::json(json::object{}));
        if (sent < 0) {
            QCOMPARE(failureOf(f.repo().assign(QStringLiteral("42"), assignee)), QString::fromUtf8("Người phụ trách không hợp lệ."));
            // The route above would have answered a request, so a count of 0 shows that the id was
            // refused before sending.
            QCOMPARE(f.backend.requestCount(), 0);
            return;
        }
        waitForTask(f.repo().assign(QStringLiteral("42"), assignee));
        const RecordedRequest request = f.backend.requests().first();
        const json::object body = vudar::testing::bodyOf(request).as_object();
        QCOMPARE(body.at("assigned_user_id").as_int64(), sent);
        QCOMPARE(QString::fromStdString(std::string(body.at("reason").as_string())), reason);
        const QByteArray key = request.header("Idempotency-Key");
        QVERIFY(key.startsWith("android:"));
        // The prefix "android:" is 8 characters long, which leaves 36 for the part after it.
        QCOMPARE(key.size(), qsizetype(8 + 36));
        // The header and the body must carry the same key, not two separately made ones.
        QCOMPARE(QByteArray(body.at("idempotency_key").as_string().c_str()), key);
    }

    void distributionSettings() {
        InboxFixture f;
        f.backend.on("PATCH", QStringLiteral("/api/v1/settings/assignment"),
                     Response::json(json::object{{"data", {{"distribution_mode", "all_enabled"}}}}));
        // The mode least_load is refused here although the member list is usable. The accepted
        // call further down sends the same mode, but with true as its fourth argument and 12 as
        // its first.
        QCOMPARE(failureOf(f.repo().saveAssignmentSettings(std::nullopt, QStringLiteral("5"), QStringLiteral("least_load"), false,
                                                           true, {QStringLiteral("1")})),
                 QString::fromUtf8("Chế độ phân phối không hợp lệ."));
        // Neither "x" nor "0" counts as a member id, so the list ends up empty and is refused as
        // if nobody had been chosen.
        QCOMPARE(failureOf(f.repo().saveAssignmentSettings(std::nullopt, QStringLiteral("5"), QStringLiteral("all_enabled"), false,
                                                           true, {QStringLiteral("x"), QStringLiteral("0")})),
                 QString::fromUtf8("Hãy chọn ít nhất một nhân viên nhận tin."));
        QCOMPARE(f.backend.requestCount(), 0);

        // Messy but usable input: the channel " 5 " is trimmed to 5, and of the five member
        // entries "x" and "0" drop out, "03" adds no second 3, and the rest arrives sorted as [1,
        // 3].
        const json::object saved = waitForTask(f.repo().saveAssignmentSettings(
            12, QStringLiteral(" 5 "), QStringLiteral("least_load"), true, true,
            {QStringLiteral("3"), QStringLiteral("x"), QStringLiteral("0"), QStringLiteral("03"), QStringLiteral("1")}));
        // The result is the server's data object: it says all_enabled although least_load was
        // sent.
        QCOMPARE(saved.at("distribution_mode").as_string(), "all_enabled");
        const RecordedRequest request = f.backend.requests().first();
        QCOMPARE(request.queryValue(QStringLiteral("surface")), QStringLiteral("erp_pages"));
        // The channel travels twice, as text in the query and as a number in the body.
        QCOMPARE(request.queryValue(QStringLiteral("channel_id")), QStringLiteral("5"));
        // The first argument goes out as this header.
        QCOMPARE(request.header("X-VUR-Branch-Crm-Scope"), QByteArray("12"));
        const json::object body = vudar::testing::bodyOf(request).as_object();
        QCOMPARE(body.at("member_ids"), json::value(json::array{1, 3}));
        QCOMPARE(body.at("channel_id").as_int64(), 5);
        QCOMPARE(body.at("is_active").as_bool(), true);
    }

    void conversationUpdateMustReturnThatConversation() {
        InboxFixture f;
        // Queued answers are used up in order, one per request. The refused call below sends
        // nothing, so it takes none, and the answer for 42 is still there for the valid update.
        f.backend.queue("PATCH", QStringLiteral("/api/v1/conversations/42"),
                        Response::rawJson(R"({"data":{"conversation":{"id":42,"priority":"high"}}})"));
        f.backend.queue("PATCH", QStringLiteral("/api/v1/conversations/42"), Response::rawJson(R"({"data":{"id":41}})"));
        // A stage id that is no number is refused before anything is sent, never sent as stage 0.
        QCOMPARE(failureOf(f.repo().updateConversation(QStringLiteral("42"), std::nullopt, std::nullopt, QStringLiteral("abc"), 4)),
                 QString::fromUtf8("Giai đoạn không hợp lệ."));
        QCOMPARE(f.backend.requests().size(), 0);
        // The stage " 17 " is trimmed and sent as the number 17, together with the lock version 4.
        const Conversation updated = waitForTask(
            f.repo().updateConversation(QStringLiteral("42"), std::nullopt, QStringLiteral("high"), QStringLiteral(" 17 "), 4));
        QCOMPARE(updated->priority, QStringLiteral("high"));
        const json::object body = vudar::testing::bodyOf(f.backend.requests().first()).as_object();
        QCOMPARE(body.at("inbox_stage_id").as_int64(), 17);
        QCOMPARE(body.at("inbox_stage_lock_version").as_int64(), 4);
        QCOMPARE(body.at("priority").as_string(), "high");
        // A field passed as std::nullopt is left out of the body.
        QVERIFY(!body.contains("assignment_state"));
        // This call gets the second queued answer, which names conversation 41. The request itself
        // succeeds, yet the update must fail because the answer is not about conversation 42.
        QCOMPARE(failureOf(f.repo().updateConversation(QStringLiteral("42"), QStringLiteral("assigned"))),
                 QString::fromUtf8("ERP trả về trạng thái hội thoại không hợp lệ."));
    }

    void quickReplies() {
        InboxFixture f;
        // The second list element is a bare string, not an object. It is skipped, and the valid
        // reply before it is still returned.
        f.backend.on("GET", QStringLiteral("/api/v1/quick-replies"),
                     Response::rawJson(R"({"data":{"quick_replies":[{"id":"5","title":"Chào","is_pinned":true},"x"]}})"));
        f.backend.on("POST", QStringLiteral("/api/v1/quick-replies/5/use"), Response::rawJson(R"({"data":{"body":"Chào chị Lan"}})"));
        f.backend.on("PATCH", QStringLiteral("/api/v1/quick-replies/5/preference"), Response::json(json::object{}));
        f.backend.on("PATCH", QStringLiteral("/api/v1/quick-replies/5"), Response::json(json::object{}));
        f.backend.on("POST", QStringLiteral("/api/v1/quick-replies"), Response::json(json::object{}));

        const QList<QuickReply> replies = waitForTask(f.repo().quickReplies(QStringLiteral("3"), QStringLiteral("  chào ")));
        QCOMPARE(replies.size(), 1);
        QVERIFY(replies.first().isPinned);
        // The search text is trimmed at both ends before it goes into the query.
        QCOMPARE(f.backend.requests().last().queryValue(QStringLiteral("q")), QString::fromUtf8("chào"));
        QCOMPARE(f.backend.requests().last().queryValue(QStringLiteral("channel_id")), QStringLiteral("3"));

        // The id "local:x" is not one the server can look up, so the request carries a null
        // conversation_id.
        QCOMPARE(waitForTask(f.repo().useQuickReply(QStringLiteral("local:x"), QStringLiteral("5"))), QString::fromUtf8("Chào chị Lan"));
        QVERIFY(vudar::testing::bodyOf(f.backend.requests().last()).at("conversation_id").is_null());

        // A flag not given keeps the reply's own value.
        waitForTask(f.repo().setQuickReplyPreference(replies.first(), true));
        const json::object preference = vudar::testing::bodyOf(f.backend.requests().last()).as_object();
        QCOMPARE(preference.at("is_favorite").as_bool(), true);
        // Only the favorite flag was passed; the pinned value comes from the reply loaded above.
        QCOMPARE(preference.at("is_pinned").as_bool(), true);

        // With "5" as the fourth argument the save is an edit: a PATCH that carries the version 3.
        // The channel "12" is sent as a number.
        waitForTask(f.repo().saveQuickReply(QStringLiteral("Nội dung"), QStringLiteral("12"), QStringLiteral("Chung"), QStringLiteral("5"),
                                            QStringLiteral("page"), QStringLiteral("/chao"), QStringLiteral("Chào"), 3));
        const RecordedRequest edit = f.backend.requests().last();
        QCOMPARE(edit.method, QByteArray("PATCH"));
        QCOMPARE(vudar::testing::bodyOf(edit).at("channel_id").as_int64(), 12);
        QCOMPARE(vudar::testing::bodyOf(edit).at("version").as_int64(), 3);
        // Without a reply id the same method creates a reply with POST. No channel is given
        // either, and the key is then absent, not null as conversation_id was above.
        waitForTask(f.repo().saveQuickReply(QStringLiteral("Nội dung"), std::nullopt, QString(), QString(),
                                            QStringLiteral("personal"), QStringLiteral("/chao"), QStringLiteral("Chào"), 1));
        QCOMPARE(f.backend.requests().last().method, QByteArray("POST"));
        QVERIFY(!vudar::testing::bodyOf(f.backend.requests().last()).as_object().contains("channel_id"));
    }
};

// Supplies a main() with an event loop but no GUI. The .moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(InboxOperationsTest)
#include "inbox_operations_test.moc"
