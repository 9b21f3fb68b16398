// The task sheets' logic over a recording transport: the detail's bodies, the composer's body,
// its validation and its local id across retries, and the member search's delay.

#include "features/internal/tasks/internal_task_states.h"
#include "runtime/clock.h"
#include "support/provider_test_support.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::internal;
namespace json = boost::json;

// Lets a QVariant hold the type. The macro has to stand at global scope, so it comes before the
// anonymous namespace.
Q_DECLARE_METATYPE(boost::json::object)

namespace {

// Records what the sheets send and answers as told.
class RecordingTransport : public InternalTaskTransport {
public:
    // One body per attempt, including attempts that then fail, so a test can compare a retry with
    // what went before.
    QList<json::object> created;
    QList<std::pair<QString, json::object>> updated;
    QStringList searches;
    // How many of the next create or update calls fail; both kinds draw on the same count. Once it
    // has dropped to zero or below, calls succeed.
    int failures = 0;

    // Gives the same single member whatever the search text is, since the tests check when and
    // with what text it is called.
    QCoro::Task<QList<InternalMember>> members(AuthSessionPtr, QString search) override
    {
        searches << search;
        co_return QList<InternalMember>{InternalMember{QStringLiteral("4"), QStringLiteral("An"), QString()}};
    }
    // Records the body before it may throw. The failure reaches the caller where it awaits the
    // task, as a real refusal would.
    QCoro::Task<InternalTask> createTask(AuthSessionPtr, json::object body) override
    {
        created << body;
        if (failures-- > 0)
            throw ApiFailure(QStringLiteral("Máy chủ bận."));
        InternalTask t;
        t.id = QStringLiteral("801");
        co_return t;
    }
    // The pause inside keeps an update running after the call returns, so a test can press a
    // second time while the sheet is busy.
    QCoro::Task<InternalTask> updateTask(AuthSessionPtr, QString id, json::object body) override
    {
        updated << std::pair{id, body};
        // Answers later, as a server does.
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failures-- > 0)
            throw ApiFailure(QStringLiteral("Máy chủ bận."));
        co_return InternalTask{};
    }
};

// A task the user may both update and decide on, so one sample serves both kinds of body. Its
// progress of 37 makes a value that was rounded or reset on the way easy to spot.
InternalTask task(QSet<int> checked = {})
{
    InternalTask t;
    t.id = QStringLiteral("701");
    t.progress = 37;
    t.checklist = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    t.checked = checked;
    t.canUpdate = true;
    t.canDecide = true;
    return t;
}

} // namespace

// The contexts get nullptr for their first and third arguments and the recording transport as the
// second, so these tests need neither the provider graph nor a fake backend.
class InternalTaskSheetsTest : public QObject {
    Q_OBJECT

private slots:
    void detailBodies()
    {
        auto transport = std::make_shared<RecordingTransport>();
        InternalTaskContext context(nullptr, transport, nullptr);
        // Set before the context is handed to the sheet, whose label already shows the task's 37%
        // right afterwards.
        context.task = task();
        InternalTaskDetailState detail;
        detail.setContext(&context);
        QCOMPARE(detail.progressLabel(), QStringLiteral("Tiến độ 37%"));
        // Unmoved, the progress goes as it came.
        QCOMPARE(detail.bodyFor(QStringLiteral("in_progress")).at("progress").as_int64(), 37);
        // Ticked in the order 1, 0, yet the body lists 0, 1: the indexes go out sorted.
        detail.setChecked(1, true);
        detail.setChecked(0, true);
        detail.setReport(QStringLiteral("   "));
        const json::object progress = detail.bodyFor(QStringLiteral("submitted"));
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(progress.at("checklist_done").as_array(), (json::array{0, 1}));
        // A report of spaces is trimmed and sent as an empty string; the key isn't left out.
        QCOMPARE(progress.at("report").as_string(), "");
        QCOMPARE(progress.at("status").as_string(), "submitted");
        // A decision carries only the decision and the note, whatever else changed.
        const json::object decision = detail.bodyFor(QStringLiteral("approved"));
        QCOMPARE(decision, (json::object{{"decision", "approved"}, {"note", ""}}));
    }

    void detailFailureKeepsEdits()
    {
        auto transport = std::make_shared<RecordingTransport>();
        transport->failures = 1;
        InternalTaskContext context(nullptr, transport, nullptr);
        context.task = task();
        InternalTaskDetailState detail;
        detail.setContext(&context);
        QSignalSpy saved(&detail, &InternalTaskDetailState::saved);
        detail.setProgress(62);
        detail.update(QStringLiteral("in_progress"));
        // A second press while one runs sends nothing.
        detail.update(QStringLiteral("in_progress"));
        // The first update ends in the planned failure, and a single recorded body shows that the
        // second press was ignored.
        QVERIFY(testing::pumpUntil([&] { return !detail.busy(); }));
        QCOMPARE(transport->updated.size(), 1);
        QCOMPARE(detail.errorText(), QStringLiteral("Máy chủ bận."));
        // The slider keeps the user's 62 and doesn't fall back to the task's 37.
        QCOMPARE(detail.progress(), 62.0);
        QCOMPARE(saved.count(), 0);
        // The one planned failure is used up, so this attempt succeeds and saved() fires for the
        // first time.
        detail.update(QStringLiteral("in_progress"));
        QVERIFY(testing::pumpUntil([&] { return saved.count() == 1; }));
        QCOMPARE(transport->updated.at(1).second.at("progress").as_int64(), 62);
    }

    void composerBody()
    {
        auto transport = std::make_shared<RecordingTransport>();
        InternalTaskContext context(nullptr, transport, nullptr);
        // The message a task is made from: its text fills the description and its id goes out as
        // chat_message_id.
        InternalMessage related;
        related.id = QStringLiteral("5001");
        related.text = QStringLiteral("Cần 30 công nhân");
        context.related = related;
        InternalTaskComposerState composer;
        composer.setContext(&context);
        QCOMPARE(composer.property("description").toString(), QStringLiteral("Cần 30 công nhân"));
        // The title is checked before the assignee. A blank title stops create() with its own
        // error, and the missing person is reported once the title is valid.
        composer.setProperty("title", QStringLiteral("   "));
        composer.create();
        QCOMPARE(composer.titleError(), QStringLiteral("Nhập tiêu đề."));
        composer.setProperty("title", QStringLiteral(" Tuyển gấp "));
        composer.create();
        QCOMPARE(composer.errorText(), QStringLiteral("Chọn người phụ trách công việc."));
        // Neither refused attempt got as far as the transport.
        QVERIFY(transport->created.isEmpty());

        composer.setAssignee(InternalMember{QStringLiteral("4"), QStringLiteral("An"), QString()});
        // Split at line breaks, trimmed, and blank lines dropped: four lines leave a and b.
        composer.setProperty("checklistText", QStringLiteral("a\n\n b \n   "));
        // 31/12 at 08:00 in Vietnam is 01:00 UTC, whatever the machine's zone.
        composer.setDeadline(QDate(2026, 12, 31), 8, 0);
        QCOMPARE(composer.deadlineLabel(), QStringLiteral("31/12/2026 08:00"));
        const json::object body = composer.body();
        QCOMPARE(body.at("title").as_string(), "Tuyển gấp");
        QCOMPARE(body.at("checklist").as_array(), (json::array{"a", "b"}));
        QCOMPARE(body.at("due_at").as_string(), "2026-12-31T01:00:00.000Z");
        QCOMPARE(body.at("chat_message_id").as_string(), "5001");
        // The priority used when the user hasn't chosen one.
        QCOMPARE(body.at("priority").as_string(), "normal");
        // body() leaves the local id out. create() adds it, as the bodies recorded in the next
        // test show.
        QVERIFY(!body.contains("local_id"));
    }

    void composerLocalIdAcrossRetries()
    {
        auto transport = std::make_shared<RecordingTransport>();
        // Three calls to create() follow: two fail and the third succeeds.
        transport->failures = 2;
        InternalTaskContext context(nullptr, transport, nullptr);
        InternalTaskComposerState composer;
        composer.setContext(&context);
        QSignalSpy created(&composer, &InternalTaskComposerState::created);
        composer.setProperty("title", QStringLiteral("Việc"));
        composer.setAssignee(InternalMember{QStringLiteral("4"), QStringLiteral("An"), QString()});
        composer.create();
        QVERIFY(testing::pumpUntil([&] { return !composer.busy(); }));
        composer.create();
        QVERIFY(testing::pumpUntil([&] { return !composer.busy(); }));
        // A changed field makes it a different task, so the next attempt must get a new local id,
        // while the unchanged retry before it kept the old one.
        composer.setProperty("priority", QStringLiteral("urgent"));
        composer.create();
        QVERIFY(testing::pumpUntil([&] { return created.count() == 1; }));
        QCOMPARE(transport->created.size(), 3);
        QCOMPARE(transport->created.at(0).at("local_id"), transport->created.at(1).at("local_id"));
        QVERIFY(transport->created.at(2).at("local_id") != transport->created.at(1).at("local_id"));
        // Without a related message or a deadline the keys are absent; they aren't sent as null.
        QVERIFY(!transport->created.at(0).contains("chat_message_id"));
        QVERIFY(!transport->created.at(0).contains("due_at"));
    }

    void deadlineBounds()
    {
        auto transport = std::make_shared<RecordingTransport>();
        InternalTaskContext context(nullptr, transport, nullptr);
        InternalTaskComposerState composer;
        // 20:00 UTC is already the next day in Vietnam.
        composer.setClock(std::make_shared<rt::ManualClock>(QDateTime(QDate(2026, 12, 31), QTime(20, 0), Qt::UTC)));
        // 20:00 UTC plus seven hours is 03:00 on 1 January 2027. The first date, the last date
        // five years on and the base hour of 3 all follow from that local time.
        QCOMPARE(composer.firstDate(), QDate(2027, 1, 1));
        QCOMPARE(composer.lastDate(), QDate(2032, 1, 1));
        QCOMPARE(composer.firstDay(), QStringLiteral("2027-01-01"));
        QCOMPARE(composer.baseHour(), 3);
    }

    void memberSearchWaitsForTheLastKeystroke()
    {
        auto transport = std::make_shared<RecordingTransport>();
        InternalTaskContext context(nullptr, transport, nullptr);
        auto clock = std::make_shared<rt::ManualClock>();
        InternalMemberPickerState picker;
        picker.setProperty("context", QVariant::fromValue(&context));
        // The manual clock is in place before componentComplete(), so the delay runs on the test's
        // time.
        picker.setClock(clock);
        picker.componentComplete();
        QVERIFY(testing::pumpUntil([&] { return picker.status() == u"listed"; }));
        // The first listing starts without any typing and asks with an empty search.
        QCOMPARE(transport->searches, QStringList{QString()});
        // Five changes 100 ms apart. Each gap is shorter than the delay, so after 500 ms the first
        // listing is still the only request.
        for (const QString &typed : {QStringLiteral("T"), QStringLiteral("Tr"), QStringLiteral("Trầ"), QStringLiteral("Trần"),
                                     QStringLiteral("Trần ")}) {
            picker.searchChanged(typed);
            clock->advance(std::chrono::milliseconds(100));
        }
        QCOMPARE(transport->searches.size(), 1);
        // Brings the time since the last change to 100 + 200 = 300 ms, and the search goes out.
        clock->advance(std::chrono::milliseconds(200));
        QVERIFY(testing::pumpUntil([&] { return transport->searches.size() == 2; }));
        // One request for all the typing, with the last text and without its trailing space.
        QCOMPARE(transport->searches.at(1), QStringLiteral("Trần"));
        QCOMPARE(picker.memberAt(0).value<InternalMember>().name, QStringLiteral("An"));
    }
};

// Runs the tests with a QCoreApplication, since the sheets' logic is tested here without a window.
QTEST_GUILESS_MAIN(InternalTaskSheetsTest)
#include "internal_task_sheets_test.moc"
