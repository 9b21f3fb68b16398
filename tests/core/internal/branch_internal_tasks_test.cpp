// The branch task transport against the fake backend: ids refused before sending, the branch proof
// of every answer, the page cursor, the link of a created task, and the access rejection callback.

#include "core/internal/branch_internal_tasks.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>

using namespace vudar;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::waitForTask;
namespace json = boost::json;

// The page() rows hold whole JSON answers in a test column. addColumn and QFETCH carry column
// values through Qt's meta-type system, so the type is declared here, ahead of their use.
Q_DECLARE_METATYPE(boost::json::value)

namespace {

// The list, member search and creation handlers are registered on this path itself; those for one
// task append its id, as in "/9".
const QString tasks = SignedInClient::api(QStringLiteral("/internal/tasks"));
// The same text is expected for an unsafe id, a malformed answer and an owner that no longer
// holds. Where a test must tell a refusal before sending from one after the answer, it also looks
// at the request log.
const QString scopeRefused = QStringLiteral("ERP chưa xác nhận phạm vi công việc.");

// branch is a JSON value and defaults to 12, the branch the fixture's transport is bound to;
// task("8", 13) builds one that belongs elsewhere. Without a message the link key is left out
// altogether, not sent as null.
json::object task(const char *id, json::value branch = 12, const char *message = nullptr)
{
    json::object t{{"id", id}, {"title", "Gọi lại ứng viên"}, {"status", "todo"}, {"branch_internal_branch_id", branch}};
    if (message)
        t["chat_message_id"] = message;
    return t;
}

// Ties one transport to a signed-in client and the fake backend. The transport's two callbacks
// capture this and use current and rejected, so a Fixture has to stay where it was built: a copy
// or a move would leave them pointing at the old object.
struct Fixture {
    Fixture()
        : transport(env.client, 12, nullptr, [this](const AuthSessionPtr &) { return current; }, [this] { ++rejected; })
    {
    }
    // Turns the outcome of a task into text, so that a test compares one string whether the call
    // failed or not. ApiFailure is the one type caught; another exception escapes and fails the
    // test. The task is taken by value, so a stored one has to be moved in.
    template <typename T>
    QString failureOf(QCoro::Task<T> t)
    {
        try {
            waitForTask(std::move(t));
        } catch (const ApiFailure &e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    }
    // Stays above transport: members are initialised in declaration order, and transport is
    // constructed from env.client.
    SignedInClient env;
    // What the owner check answers. The session passed to that check is ignored, so a test retires
    // the owner by setting this to false, without touching the session.
    bool current = true;
    int rejected = 0;
    BranchInternalTasks transport;
};

} // namespace

// QTest runs a slot once for each row of its _data partner. The tests build their own Fixture
// inside the slot, so handlers, recorded requests and counters do not carry over from one row to
// the next.
class BranchInternalTasksTest : public QObject {
    Q_OBJECT

private slots:
    void unsafeIdsAreNotSent_data()
    {
        QTest::addColumn<QString>("id");
        // "1234567890123456789" still fits a signed 64-bit integer, so a check that merely
        // converts the text to a number would accept it. The path row would reach another resource
        // if it were pasted into the address.
        QTest::newRow("zero") << "0";
        QTest::newRow("leading zero") << "007";
        QTest::newRow("19 digits") << "1234567890123456789";
        QTest::newRow("a path") << "5/../1";
    }

    void unsafeIdsAreNotSent()
    {
        QFETCH(QString, id);
        Fixture f;
        QCOMPARE(f.failureOf(f.transport.detail(f.env.session, id)), scopeRefused);
        QCOMPARE(f.failureOf(f.transport.updateTask(f.env.session, id, json::object{{"status", "done"}})), scopeRefused);
        // The message alone would also fit a bad answer; the empty log shows that neither the read
        // nor the update left the client.
        QVERIFY(f.env.backend.requests().isEmpty());
    }

    void page_data()
    {
        QTest::addColumn<json::value>("answer");
        // An empty before stands for the first page. The result column holds either a summary of
        // the page or the failure message.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("result");
        const auto page = [](json::array data, json::object meta) {
            // The right side is evaluated before the left operator[] inserts the key, so
            // contains() still sees what the row passed. A row's own branch is kept, such as the
            // text "12", and the others get the number 12.
            meta["branch_internal_branch_id"] = meta.contains("branch_internal_branch_id") ? meta["branch_internal_branch_id"] : json::value(12);
            return json::value(json::object{{"ok", true}, {"data", std::move(data)}, {"meta", std::move(meta)}});
        };
        // With has_more false the cursor is dropped unexamined: "3" is not the last task's id, yet
        // the page is accepted.
        QTest::newRow("last page") << page({task("9"), task("8")}, {{"has_more", false}, {"next_before_id", "3"}}) << ""
                                   << "2 tasks, no cursor";
        QTest::newRow("more") << page({task("9"), task("8")}, {{"has_more", true}, {"next_before_id", "8"}}) << ""
                              << "2 tasks, before 8";
        // The cursor has to be the id of the last task on the page. Here that is 8, and 9 names
        // the first one.
        QTest::newRow("cursor not the last task") << page({task("9"), task("8")}, {{"has_more", true}, {"next_before_id", "9"}})
                                                  << "" << scopeRefused;
        QTest::newRow("cursor as a number") << page({task("9"), task("8")}, {{"has_more", true}, {"next_before_id", 8}}) << ""
                                            << scopeRefused;
        // The cursor does match the last task, but it equals the before that was sent. Following
        // it would request the same page again without end.
        QTest::newRow("cursor that does not move") << page({task("8")}, {{"has_more", true}, {"next_before_id", "8"}}) << "8"
                                                   << scopeRefused;
        // With an empty page there is no last task that could vouch for the cursor.
        QTest::newRow("more without tasks") << page({}, {{"has_more", true}, {"next_before_id", "8"}}) << "" << scopeRefused;
        QTest::newRow("meta branch as text") << page({task("9")}, {{"branch_internal_branch_id", "12"}}) << "" << scopeRefused;
        // One foreign task refuses the whole page; it is not filtered out to leave task 9.
        QTest::newRow("a task of another branch") << page({task("9"), task("8", 13)}, {}) << "" << scopeRefused;
        QTest::newRow("a task with an unsafe id") << page({task("09")}, {}) << "" << scopeRefused;
        // Built without the page helper, which would set ok. The empty list and the branch are
        // otherwise in order.
        QTest::newRow("ok missing") << json::value(json::object{{"data", json::array{}}, {"meta", {{"branch_internal_branch_id", 12}}}})
                                    << "" << scopeRefused;
    }

    void page()
    {
        QFETCH(json::value, answer);
        QFETCH(QString, before);
        QFETCH(QString, result);
        Fixture f;
        f.env.backend.on("GET", tasks, Response::json(answer));
        // An empty column becomes no cursor at all, not a cursor with empty text.
        std::optional<QString> cursor;
        if (!before.isEmpty())
            cursor = before;
        QString got;
        try {
            const BranchInternalTasks::Page p = waitForTask(f.transport.list(f.env.session, cursor));
            got = QStringLiteral("%1 tasks, ").arg(p.tasks.size()) + (p.cursor ? QStringLiteral("before ") + *p.cursor : QStringLiteral("no cursor"));
        } catch (const ApiFailure &e) {
            got = e.message();
        }
        QCOMPARE(got, result);
        // Rows that end in a refusal reach these checks too, because the request goes out before
        // its answer can be judged.
        const auto sent = f.env.backend.requests().last();
        QCOMPARE(sent.header("X-VUR-Branch-Internal"), QByteArray("1"));
        QCOMPARE(sent.header("X-VUR-Branch-Internal-Scope"), QByteArray("12"));
        QCOMPARE(sent.queryValue(QStringLiteral("limit")), QStringLiteral("50"));
        QCOMPARE(sent.queryValue(QStringLiteral("before_id")), before);
    }

    void detailAndCreation()
    {
        Fixture f;
        f.env.backend.on("GET", tasks + QStringLiteral("/9"),
                         Response::json(json::object{{"ok", true}, {"data", task("9", 12, "501")}}));
        // The third argument is the message the caller expects the task to be linked to. The same
        // answer passes for 501 and is refused for 502.
        QCOMPARE(waitForTask(f.transport.detail(f.env.session, QStringLiteral("9"), QStringLiteral("501"))).id, QStringLiteral("9"));
        QCOMPARE(f.failureOf(f.transport.detail(f.env.session, QStringLiteral("9"), QStringLiteral("502"))), scopeRefused);
        // Task 9 is well formed and of the right branch, but 10 was asked for, so the id in the
        // answer must match the one in the request.
        f.env.backend.on("GET", tasks + QStringLiteral("/10"),
                         Response::json(json::object{{"ok", true}, {"data", task("9")}}));
        QCOMPARE(f.failureOf(f.transport.detail(f.env.session, QStringLiteral("10"))), scopeRefused);

        // Without a linked message only a task linked to none is accepted.
        f.env.backend.queue("POST", tasks, Response::json(json::object{{"ok", true}, {"data", task("11", 12, "501")}}));
        QCOMPARE(f.failureOf(f.transport.createTask(f.env.session, json::object{{"title", "A"}})), scopeRefused);
        f.env.backend.queue("POST", tasks, Response::json(json::object{{"ok", true}, {"data", task("11")}}));
        QCOMPARE(waitForTask(f.transport.createTask(f.env.session, json::object{{"title", "A"}})).id, QStringLiteral("11"));
        f.env.backend.queue("POST", tasks, Response::json(json::object{{"ok", true}, {"data", task("12", 12, "501")}}));
        // The request gives the message as the number 501 and the answer gives it as the text
        // "501"; the link check has to treat them as the same message.
        QCOMPARE(waitForTask(f.transport.createTask(f.env.session, json::object{{"title", "A"}, {"chat_message_id", 501}})).id,
                 QStringLiteral("12"));
    }

    void membersSendTheSearch()
    {
        Fixture f;
        // The member search shares the task list's path and is told apart by its query, so the
        // handler sits on the same address.
        f.env.backend.on("GET", tasks,
                         Response::json(json::object{{"ok", true},
                                                     {"data", json::array{json::object{{"id", 4}, {"name", "Lan"}}}},
                                                     {"meta", {{"branch_internal_branch_id", 12}}}}));
        QCOMPARE(waitForTask(f.transport.members(f.env.session, QString())).size(), 1);
        const auto sent = f.env.backend.requests().last();
        QCOMPARE(sent.queryValue(QStringLiteral("members")), QStringLiteral("1"));
        // A null and an empty QString compare equal, so the value check below cannot show that q
        // was sent. Its presence is checked by itself: an empty search still sends the parameter.
        QVERIFY(sent.query.hasQueryItem(QStringLiteral("q")));
        QCOMPARE(sent.queryValue(QStringLiteral("q")), QString());
    }

    // A rejection is reported after the callback, which runs only while the owner still holds.
    void accessRejected_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ownerChanges");
        QTest::addColumn<int>("callbacks");
        // 403 and 409 run the rejection callback, while 500 is an ordinary failure. The caller
        // gets the backend's message in all of these rows.
        QTest::newRow("403") << 403 << false << 1;
        QTest::newRow("409") << 409 << false << 1;
        QTest::newRow("500") << 500 << false << 0;
        QTest::newRow("403 after the owner changed") << 403 << true << 0;
    }

    void accessRejected()
    {
        QFETCH(int, status);
        QFETCH(bool, ownerChanges);
        QFETCH(int, callbacks);
        Fixture f;
        // Holding the answer back opens a gap between the request and its reply in which the owner
        // can change.
        auto deferred = std::make_shared<testing::DeferredResponse>();
        f.env.backend.on("PATCH", tasks + QStringLiteral("/9"), Response::later(deferred));
        QCoro::Task<InternalTask> update = f.transport.updateTask(f.env.session, QStringLiteral("9"), json::object{{"status", "done"}});
        // The owner may change only once the request is out. Changed earlier, the call could be
        // refused unsent, as in staleAnswer, and the rejection would go untested.
        QVERIFY(deferred->waitForRequest());
        if (ownerChanges)
            f.current = false;
        deferred->respond(Response::json(json::object{{"message", "Không có quyền"}}, status));
        QCOMPARE(f.failureOf(std::move(update)), QStringLiteral("Không có quyền"));
        QCOMPARE(f.rejected, callbacks);
    }

    // An answer that arrives after the owner changed is dropped.
    void staleAnswer()
    {
        Fixture f;
        // The owner is already gone when list is called, so the refusal comes without a request.
        f.current = false;
        QCOMPARE(f.failureOf(f.transport.list(f.env.session)), scopeRefused);
        QVERIFY(f.env.backend.requests().isEmpty());
    }
};

// Runs the tests with a core application, without a GUI. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(BranchInternalTasksTest)
#include "branch_internal_tasks_test.moc"
