// Leads against the fake backend and a real in-memory local database: the list's echoes and its
// offline snapshot, stage changes under the lock version, follow-ups and the branch-scoped
// conversion.

#include "core/repositories/lead_repository.h"
#include "core/utils/vietnam_time.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

#include <functional>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

using Edit = std::function<void(json::object &)>;
// Rows carry a change to a good answer instead of a whole answer, so each one shows just the
// detail under test.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(vudar::LeadPhoneFilter)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(json::value)

namespace {

// A lead whose stage may be changed: it has the right, the stage conversation 88 and the lock
// version 3. Tests of refusals take away or alter one of these.
json::object leadJson(const char *id = "15")
{
    return {{"id", id},
            {"display_name", "Chị Lan"},
            {"phone", "0912345678"},
            {"stage_key", "new"},
            {"stage_conversation_id", 88},
            {"stage_lock_version", 3},
            {"can_update_stage", true},
            {"updated_at", "2026-03-01T08:00:00Z"}};
}

// Echoes the scope but neither phone_filter nor created_today, so a test that asks for one of them
// has to add the echo itself. The total is text on purpose and counts more leads than this page
// holds.
json::object listAnswer(const char *scope = "assigned")
{
    return {{"data", json::array{leadJson("15"), leadJson("16")}},
            {"meta", json::object{{"scope", scope}, {"next_cursor", "c2"}, {"total", "12"}}}};
}

// Goes through the parser, so a key erased from the map becomes a missing field of the lead, as it
// would in a server's answer.
Lead leadOf(json::object map)
{
    return Lead::fromJson(map);
}

// The ids of the leads copied into the local database, as "workspace:lead".
QStringList storedLeads(SignedInClient &s)
{
    const LocalDatabaseHandle handle = waitForTask(s.database->database());
    // The rows are gathered into a QStringList inside the callback, so nothing outside it depends
    // on the connection or the statement. The ORDER BY gives the comparisons a fixed order.
    return waitForTask(handle.run([](SqliteConnection &c) {
        auto select = c.statement("SELECT id FROM vudar ORDER BY id");
        QStringList rows;
        while (select.next())
            rows << select.text(0);
        return rows;
    }));
}

// Gives the message without the status. A task that completes gives "no failure", so a comparison
// with an expected message also fails when the call wrongly succeeds.
QString failureOf(auto task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

// A 503 stands for the outage. Where no snapshot may be served, its message must reach the caller
// unchanged.
Response maintenance()
{
    return Response::json(json::object{{"message", "Máy chủ đang bảo trì."}}, 503);
}

} // namespace

// Each test owns a SignedInClient, which holds the backend, session and local database.
// repositoryOf() builds a repository over these shared parts, so requests and stored leads are
// checked on the SignedInClient and not on the repository.
class LeadRepositoryTest : public QObject {
    Q_OBJECT

    static LeadRepository repositoryOf(SignedInClient &s) { return LeadRepository(s.client, s.database, s.store); }

private slots:
    void listsAPageWithItsFilters()
    {
        SignedInClient s;
        json::object answer = listAnswer();
        // The call below filters by phone, and listPage() refuses a page that does not repeat that
        // filter.
        answer["meta"].as_object()["phone_filter"] = "has_phone";
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar")), Response::json(answer));

        const LeadPage page = waitForTask(repositoryOf(s).listPage(false, LeadPhoneFilter::hasPhone, QStringLiteral("assigned"),
                                                                   QStringLiteral(" Lan "), QStringLiteral("c1")));
        QCOMPARE(page.items.size(), 2);
        QCOMPARE(page.items[0]->id, QStringLiteral("15"));
        QCOMPARE(page.items[0]->name, QStringLiteral("Chị Lan"));
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("c2")));
        // The answer has "12" as text; the page gives it as a number.
        QCOMPARE(page.total, std::optional<qint64>(12));
        QVERIFY(!page.fromSnapshot);

        // Compared as an ordered list, so an extra parameter fails as well: created_today must be
        // absent when false. The spaces around the search text are sent as typed.
        const QList<std::pair<QString, QString>> query{{QStringLiteral("limit"), QStringLiteral("50")},
                                                       {QStringLiteral("scope"), QStringLiteral("assigned")},
                                                       {QStringLiteral("q"), QStringLiteral(" Lan ")},
                                                       {QStringLiteral("cursor"), QStringLiteral("c1")},
                                                       {QStringLiteral("phone_filter"), QStringLiteral("has_phone")}};
        QCOMPARE(s.backend.requests().first().queryItems(), query);
        // Loading a page also copies its leads to the local database, under the workspace id 1 and
        // the lead's own id.
        QCOMPARE(storedLeads(s), (QStringList{QStringLiteral("1:15"), QStringLiteral("1:16")}));
    }

    void nextCursor_data()
    {
        QTest::addColumn<json::value>("given");
        QTest::addColumn<QString>("expected"); // "-" for none
        QTest::newRow("a cursor") << json::value("c2") << "c2";
        // It would ask for the first page again.
        QTest::newRow("empty") << json::value("") << "-";
        QTest::newRow("null") << json::value(nullptr) << "-";
    }
    void nextCursor()
    {
        QFETCH(json::value, given);
        QFETCH(QString, expected);
        SignedInClient s;
        json::object answer = listAnswer();
        answer["meta"].as_object()["next_cursor"] = given;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar")), Response::json(answer));
        const LeadPage page = waitForTask(
            repositoryOf(s).listPage(false, LeadPhoneFilter::all, QStringLiteral("assigned"), QString(), QStringLiteral("c1")));
        // Turns a missing cursor into "-". A cursor that is present but empty would stay "" and
        // fail the row, so the two cannot be confused.
        QCOMPARE(page.nextCursor.value_or(QStringLiteral("-")), expected);
    }

    void aListMustEchoWhatWasAsked_data()
    {
        QTest::addColumn<bool>("createdToday");
        QTest::addColumn<LeadPhoneFilter>("filter");
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("message");
        // Applies a change to the meta object. Rows that remove meta or touch data build their
        // Edit directly, as this helper needs meta to be there.
        const auto meta = [](auto change) { return Edit([change](json::object &a) { change(a["meta"].as_object()); }); };
        const Edit none = [](json::object &) {};

        // An empty message marks a row whose page must be accepted.
        QTest::newRow("all needs no filter echo") << false << LeadPhoneFilter::all << none << QString();
        QTest::newRow("phone filter not echoed") << false << LeadPhoneFilter::hasPhone << none
                                                 << QStringLiteral("Máy chủ chưa hỗ trợ bộ lọc số điện thoại.");
        // An echo is compared by value: a page of leads with a phone is no answer to a request for
        // leads without one.
        QTest::newRow("other phone filter echoed") << false << LeadPhoneFilter::noPhone
                                                   << meta([](json::object &m) { m["phone_filter"] = "has_phone"; })
                                                   << QStringLiteral("Máy chủ chưa hỗ trợ bộ lọc số điện thoại.");
        QTest::newRow("no phone echoed") << false << LeadPhoneFilter::noPhone
                                         << meta([](json::object &m) { m["phone_filter"] = "no_phone"; }) << QString();
        // Each row asks for "assigned", so a workspace list is the wrong one even if its leads
        // look right.
        QTest::newRow("scope of the workspace") << false << LeadPhoneFilter::all
                                                << meta([](json::object &m) { m["scope"] = "workspace"; })
                                                << QStringLiteral("Chưa xác minh được phạm vi danh sách Lead.");
        QTest::newRow("no meta") << false << LeadPhoneFilter::all << Edit([](json::object &a) { a.erase("meta"); })
                                 << QStringLiteral("Chưa xác minh được phạm vi danh sách Lead.");
        QTest::newRow("today not confirmed") << true << LeadPhoneFilter::all << none
                                             << QStringLiteral("Máy chủ chưa xác nhận danh sách Lead mới hôm nay.");
        // Only the boolean true confirms the list; the text "true" does not.
        QTest::newRow("today confirmed as text") << true << LeadPhoneFilter::all
                                                 << meta([](json::object &m) { m["created_today"] = "true"; })
                                                 << QStringLiteral("Máy chủ chưa xác nhận danh sách Lead mới hôm nay.");
        QTest::newRow("today confirmed") << true << LeadPhoneFilter::all
                                         << meta([](json::object &m) { m["created_today"] = true; }) << QString();
        QTest::newRow("no list") << false << LeadPhoneFilter::all << Edit([](json::object &a) { a["data"] = "x"; })
                                 << ApiFailure::invalidList().message();
        // One malformed lead, here the second of two, refuses the whole page instead of being
        // skipped.
        QTest::newRow("timeline not a list")
            << false << LeadPhoneFilter::all
            << Edit([](json::object &a) { a["data"].as_array()[1].as_object()["timeline"] = "x"; })
            << ApiFailure::invalidResponse().message();
    }

    void aListMustEchoWhatWasAsked()
    {
        QFETCH(bool, createdToday);
        QFETCH(LeadPhoneFilter, filter);
        QFETCH(Edit, edit);
        QFETCH(QString, message);
        SignedInClient s;
        json::object answer = listAnswer();
        edit(answer);
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar")), Response::json(answer));
        const LeadRepository repo = repositoryOf(s);
        // Starts a fresh request on each call, because a refused row asks twice: once for the bad
        // answer and once during the outage.
        const auto page = [&] { return repo.listPage(createdToday, filter, QStringLiteral("assigned"), QString()); };
        if (message.isEmpty()) {
            QCOMPARE(waitForTask(page()).items.size(), 2);
        } else {
            QCOMPARE(failureOf(page()), message);
            // Nothing of a refused answer is kept for an outage later.
            s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar")), maintenance());
            // For the rows not limited to today, a kept page would be served here as a snapshot
            // and the result would be "no failure".
            QCOMPARE(failureOf(page()), QStringLiteral("Máy chủ đang bảo trì."));
        }
        // The first request is the one under test; refused rows have sent another since.
        const RecordedRequest sent = s.backend.requests().first();
        // The filter "all" is expressed by leaving the parameter out, which is also why it needs
        // no echo.
        QCOMPARE(sent.query.hasQueryItem(QStringLiteral("phone_filter")), filter != LeadPhoneFilter::all);
        QCOMPARE(sent.queryValue(QStringLiteral("created_today")), createdToday ? QStringLiteral("1") : QString());
        // An empty search text adds no q parameter.
        QVERIFY(!sent.query.hasQueryItem(QStringLiteral("q")));
    }

    void totals_data()
    {
        QTest::addColumn<json::value>("total");
        QTest::addColumn<std::optional<qint64>>("expected");
        QTest::newRow("text") << json::value("12") << std::optional<qint64>(12);
        QTest::newRow("number") << json::value(7) << std::optional<qint64>(7);
        QTest::newRow("not a number") << json::value("n/a") << std::optional<qint64>();
        // A fraction is not a count: 2.5 gives no total, rather than 2 or 3.
        QTest::newRow("real") << json::value(2.5) << std::optional<qint64>();
        QTest::newRow("null") << json::value(nullptr) << std::optional<qint64>();
    }

    void totals()
    {
        QFETCH(json::value, total);
        QFETCH(std::optional<qint64>, expected);
        SignedInClient s;
        json::object answer = listAnswer();
        answer["meta"].as_object()["total"] = total;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar")), Response::json(answer));
        // An unreadable total costs the page its total but not its leads: the call still completes
        // in every row.
        QCOMPARE(waitForTask(repositoryOf(s).listPage(false, LeadPhoneFilter::all, QStringLiteral("assigned"), QString())).total,
                 expected);
    }

    // An outage answers from the last good page, except for today's list and the workspace's.
    void anOutageServesTheSnapshotWhereAllowed_data()
    {
        QTest::addColumn<bool>("createdToday");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("offline");
        QTest::newRow("assigned") << false << QStringLiteral("assigned") << true;
        QTest::newRow("workspace") << false << QStringLiteral("workspace") << false;
        QTest::newRow("created today") << true << QStringLiteral("assigned") << false;
    }

    void anOutageServesTheSnapshotWhereAllowed()
    {
        QFETCH(bool, createdToday);
        QFETCH(QString, scope);
        QFETCH(bool, offline);
        SignedInClient s;
        // The answer repeats the scope of the row, since a page with another scope would be
        // refused before a snapshot came into play.
        json::object answer = listAnswer(scope.toUtf8().constData());
        // Set in every row but needed by the row for today's list; the other rows show that an
        // echo nobody asked for does no harm.
        answer["meta"].as_object()["created_today"] = true;
        // Queued answers are used up in order: the first call gets the page, the second the
        // outage.
        s.backend.queue("GET", SignedInClient::api(QStringLiteral("/vudar")), Response::json(answer));
        s.backend.queue("GET", SignedInClient::api(QStringLiteral("/vudar")), maintenance());
        const LeadRepository repo = repositoryOf(s);
        // This call has to succeed first, because the snapshot can come only from a page that was
        // loaded and accepted.
        QVERIFY(!waitForTask(repo.listPage(createdToday, LeadPhoneFilter::all, scope, QString())).fromSnapshot);
        if (offline) {
            const LeadPage page = waitForTask(repo.listPage(createdToday, LeadPhoneFilter::all, scope, QString()));
            QVERIFY(page.fromSnapshot);
            // A page from the snapshot says when it was taken, so the caller can tell how old the
            // data is.
            QVERIFY(page.snapshotAt.has_value());
            QCOMPARE(page.items.size(), 2);
        } else {
            // The same request succeeded a moment ago, yet its page must not stand in for a live
            // answer.
            QCOMPARE(failureOf(repo.listPage(createdToday, LeadPhoneFilter::all, scope, QString())),
                     QStringLiteral("Máy chủ đang bảo trì."));
        }
    }

    void readsOneLead()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar/15")),
                     Response::json(json::object{{"ok", true}, {"data", leadJson()}}));
        const Lead lead = waitForTask(repositoryOf(s).detail(QStringLiteral("15"), QStringLiteral("workspace")));
        QCOMPARE(lead->id, QStringLiteral("15"));
        QCOMPARE(lead->stageLockVersion, std::optional<qint64>(3));
        // The scope travels as a query parameter here; unlike for a list, the answer has no meta
        // to repeat it and is still accepted.
        QCOMPARE(s.backend.requests().first().queryValue(QStringLiteral("scope")), QStringLiteral("workspace"));
        // Opening a lead stores it locally as well, in the same form as a lead from a list.
        QCOMPARE(storedLeads(s), QStringList{QStringLiteral("1:15")});
    }

    // Another lead is handed back for the caller to refuse, and not stored.
    void anotherLeadIsNotStored()
    {
        SignedInClient s;
        // The path asks for 15 and the answer holds 16; storing it would put a lead nobody asked
        // for into the local copy.
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar/15")),
                     Response::json(json::object{{"ok", true}, {"data", leadJson("16")}}));
        const Lead lead = waitForTask(repositoryOf(s).detail(QStringLiteral("15"), QStringLiteral("assigned")));
        QCOMPARE(lead->id, QStringLiteral("16"));
        QCOMPARE(storedLeads(s), QStringList());
    }

    // An answer that is not one lead at all is refused and not stored.
    void oneLeadMustBeTheOneAsked_data()
    {
        QTest::addColumn<json::value>("answer");
        // Here "data" is an array of leads, even though the first of them is the lead asked for.
        QTest::newRow("a list") << json::value(listAnswer());
        QTest::newRow("no id") << json::value(json::object{{"ok", true}, {"data", json::object{{"display_name", "Lan"}}}});
    }

    void oneLeadMustBeTheOneAsked()
    {
        QFETCH(json::value, answer);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar/15")), Response::json(answer));
        QCOMPARE(failureOf(repositoryOf(s).detail(QStringLiteral("15"), QStringLiteral("assigned"))),
                 ApiFailure::invalidResponse().message());
        QCOMPARE(storedLeads(s), QStringList());
    }

    void aStageChangeNeedsTheLock_data()
    {
        // Every row spoils one condition of a lead that could otherwise change stage, so each
        // condition is shown to be needed by itself.
        QTest::addColumn<Edit>("edit");
        QTest::newRow("no right") << Edit([](json::object &l) { l["can_update_stage"] = false; });
        // The right must be the boolean true; text is not taken as permission.
        QTest::newRow("right as text") << Edit([](json::object &l) { l["can_update_stage"] = "true"; });
        QTest::newRow("no lock version") << Edit([](json::object &l) { l.erase("stage_lock_version"); });
        QTest::newRow("no stage conversation") << Edit([](json::object &l) { l.erase("stage_conversation_id"); });
        QTest::newRow("no id") << Edit([](json::object &l) { l.erase("id"); });
    }

    void aStageChangeNeedsTheLock()
    {
        QFETCH(Edit, edit);
        SignedInClient s;
        json::object lead = leadJson();
        edit(lead);
        // This message differs from the one for an unconfirmed change: here the lead itself does
        // not allow the step.
        QCOMPARE(failureOf(repositoryOf(s).updateStage(leadOf(lead), LeadStage::interview)),
                 QStringLiteral("Không thể cập nhật giai đoạn cho hồ sơ này."));
        // The conditions are checked before sending, so the server never sees a change without a
        // lock version or conversation.
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void aStageChangeMustBeConfirmed_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << Edit([](json::object &) {}) << true;
        QTest::newRow("stage not changed") << Edit([](json::object &l) { l["stage_key"] = "new"; }) << false;
        // The stage is as asked, but it belongs to conversation 89 while the change was made for
        // 88.
        QTest::newRow("other conversation") << Edit([](json::object &l) { l["stage_conversation_id"] = 89; }) << false;
        QTest::newRow("no stage") << Edit([](json::object &l) { l.erase("stage_key"); }) << false;
        // Stricter than detail(), which hands another lead back to its caller: here a different id
        // means the change is unconfirmed.
        QTest::newRow("another lead") << Edit([](json::object &l) { l["id"] = "16"; }) << false;
        QTest::newRow("no id") << Edit([](json::object &l) { l.erase("id"); }) << false;
    }

    void aStageChangeMustBeConfirmed()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, confirmed);
        SignedInClient s;
        json::object answer = leadJson();
        // The answer starts out confirming the change; the row's edit then breaks one part of it
        // or leaves it whole.
        answer["stage_key"] = "interview";
        answer["stage_lock_version"] = 4;
        edit(answer);
        s.backend.on("PATCH", SignedInClient::api(QStringLiteral("/vudar/15")), Response::json(json::object{{"data", answer}}));
        auto change = repositoryOf(s).updateStage(leadOf(leadJson()), LeadStage::interview);
        if (confirmed) {
            const Lead updated = waitForTask(std::move(change));
            QCOMPARE(updated->stage, std::optional<LeadStage>(LeadStage::interview));
            // The caller gets the new version 4 with the lead. The next stage change has to send
            // that one, not the 3 it started from.
            QCOMPARE(updated->stageLockVersion, std::optional<qint64>(4));
            QCOMPARE(storedLeads(s), QStringList{QStringLiteral("1:15")});
        } else {
            // An unconfirmed change is not kept locally either.
            QCOMPARE(storedLeads(s), QStringList());
            QCOMPARE(failureOf(std::move(change)),
                     QStringLiteral("Chưa xác nhận được giai đoạn mới. Vui lòng tải lại hồ sơ."));
        }
        const RecordedRequest sent = s.backend.requests().first();
        QCOMPARE(sent.method, QByteArray("PATCH"));
        // The body carries the conversation and lock version of the lead as it was read, 88 and 3,
        // next to the new stage. Compared whole, so a further key would fail.
        QCOMPARE(*sent.json(), json::value(json::object{
                                   {"stage_key", "interview"}, {"stage_conversation_id", 88}, {"stage_lock_version", 3}}));
    }

    void followUpsAndTheProfile()
    {
        SignedInClient s;
        // Answers any request with its own path under "data", which lets the test see from a
        // result which resource it came from.
        s.backend.setFallback([](const RecordedRequest &r) {
            return Response::json(json::object{{"ok", true}, {"data", json::object{{"path", r.path.toStdString()}}}});
        });
        const LeadRepository repo = repositoryOf(s);
        // 09:30 in Vietnam is 02:30 UTC.
        const QDateTime due = VietnamTime::fromWallClock(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        waitForTask(repo.createFollowup(QStringLiteral("88"), due, QStringLiteral("Gọi lại")));
        waitForTask(repo.updateFollowup(QStringLiteral("88"), QStringLiteral("5"), QStringLiteral("done")));
        const json::object profile = waitForTask(repo.lead360(QStringLiteral("88")));
        const json::object saved = waitForTask(repo.saveLead360(QStringLiteral("88"), json::object{{"note", "Đã gọi"}}));

        // A copy of the four requests so far; the refused call further down is checked against a
        // new list.
        const QList<RecordedRequest> sent = s.backend.requests();
        QCOMPARE(sent.size(), 4);
        // A follow-up without an id never reaches the collection's path.
        QVERIFY(!failureOf(repo.updateFollowup(QStringLiteral("88"), QStringLiteral("  "), QStringLiteral("done"))).isEmpty());
        QCOMPARE(s.backend.requests().size(), 4);
        QCOMPARE(sent[0].method + ' ' + sent[0].path.toUtf8(), QByteArray("POST /api/v1/conversations/88/lead-followups"));
        // The caller gave only a title and a time; the repository adds the task type "manual". The
        // time goes out in UTC with milliseconds.
        QCOMPARE(*sent[0].json(), json::value(json::object{
                                      {"title", "Gọi lại"}, {"task_type", "manual"}, {"due_at", "2026-03-02T02:30:00.000Z"}}));
        QCOMPARE(sent[1].method + ' ' + sent[1].path.toUtf8(), QByteArray("PATCH /api/v1/conversations/88/lead-followups/5"));
        QCOMPARE(*sent[1].json(), json::value(json::object{{"status", "done"}}));
        QCOMPARE(sent[2].method + ' ' + sent[2].path.toUtf8(), QByteArray("GET /api/v1/conversations/88/lead-360"));
        // The profile comes back without its envelope, as the object under "data".
        QCOMPARE(profile.at("path").as_string(), "/api/v1/conversations/88/lead-360");
        QCOMPARE(sent[3].method, QByteArray("PATCH"));
        QCOMPARE(*sent[3].json(), json::value(json::object{{"note", "Đã gọi"}}));
        // Saving returns the server's answer, not the object that was passed in.
        QVERIFY(saved.contains("path"));
    }

    void conversionWithoutABranchScope()
    {
        SignedInClient s;
        // There is no meta here. Without a branch scope the answer does not have to confirm one.
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar/15/conversion")),
                     Response::json(json::object{{"data", json::object{{"can_convert", true},
                                                                       {"stage_conversation_id", 88},
                                                                       {"stage_lock_version", 0},
                                                                       {"conversion", json::object{{"version", 2}}}}}}));
        s.backend.on("POST", SignedInClient::api(QStringLiteral("/vudar/15/conversion")),
                     Response::json(json::object{{"data", json::object{{"can_convert", false}}}}));
        const LeadRepository repo = repositoryOf(s);
        const LeadConversionContext context = waitForTask(repo.conversionContext(QStringLiteral("15")));
        QVERIFY(context.canConvert);
        // Zero is a real lock version and must not be mistaken for a missing one, as the save
        // below has to send it back.
        QCOMPARE(context.stageLockVersion, std::optional<qint64>(0));

        // The context read before supplies the conversation and both versions for the write.
        // Neither empty optional adds a key to the body, which is compared whole below.
        const LeadConversionContext after = waitForTask(repo.saveConversion(
            QStringLiteral("15"), std::nullopt, QStringLiteral("079123456789"), 31, context, std::nullopt, QStringLiteral("2026-03-10")));
        QVERIFY(!after.canConvert);
        const RecordedRequest post = s.backend.requests().last();
        QVERIFY(!post.headers.contains("X-VUR-Branch-Crm-Scope"));
        // 88 and 0 come from the context, and conversion_version 2 from the "version" nested in
        // its "conversion" object. The company goes out as a number, the cccd as text, which keeps
        // its leading zero.
        QCOMPARE(*post.json(), json::value(json::object{{"company_id", 31},
                                                        {"start_date", "2026-03-10"},
                                                        {"stage_conversation_id", 88},
                                                        {"stage_lock_version", 0},
                                                        {"cccd", "079123456789"},
                                                        {"conversion_version", 2}}));
    }

    void aBranchConversionMustEchoItsScope_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("accepted");
        // Needs the meta object of the answer; the row that removes it edits the answer directly.
        const auto meta = [](auto change) { return Edit([change](json::object &a) { change(a["meta"].as_object()); }); };
        QTest::newRow("echoed") << Edit([](json::object &) {}) << true;
        // Ids are compared by value here, so "4" and "15" match 4 and 15. The branch check of the
        // KPI rewards refuses text.
        QTest::newRow("ids as text") << meta([](json::object &m) {
            m["branch_crm_branch_id"] = "4";
            m["lead_id"] = "15";
        }) << true;
        QTest::newRow("workspace scope") << meta([](json::object &m) { m["scope"] = "workspace"; }) << false;
        QTest::newRow("other branch") << meta([](json::object &m) { m["branch_crm_branch_id"] = 5; }) << false;
        QTest::newRow("other lead") << meta([](json::object &m) { m["lead_id"] = 16; }) << false;
        // A missing lead id is treated like a wrong one: the branch alone does not confirm the
        // answer.
        QTest::newRow("no lead") << meta([](json::object &m) { m.erase("lead_id"); }) << false;
        QTest::newRow("no meta") << Edit([](json::object &a) { a.erase("meta"); }) << false;
    }

    void aBranchConversionMustEchoItsScope()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, accepted);
        SignedInClient s;
        // Scope, branch and lead are all echoed correctly to begin with, so each refused row fails
        // because of its own edit.
        json::object answer{{"data", json::object{{"can_convert", true}}},
                            {"meta", json::object{{"scope", "assigned"}, {"branch_crm_branch_id", 4}, {"lead_id", 15}}}};
        edit(answer);
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/vudar/15/conversion")), Response::json(answer));
        // Generation and principal are those of the current session, so the binding holds and the
        // outcome rests on the answer alone.
        const LeadConversionBranchScope scope{4, s.session->credentialGeneration(), s.principal()};
        const auto context = [&] { return repositoryOf(s).conversionContext(QStringLiteral("15"), scope); };
        if (accepted)
            QVERIFY(waitForTask(context()).canConvert);
        else
            QCOMPARE(failureOf(context()), QStringLiteral("ERP chưa xác nhận phạm vi chuyển đổi Lead."));
        // The branch is named in the request for refused answers too; the refusal comes after
        // sending.
        QCOMPARE(s.backend.requests().first().header("X-VUR-Branch-Crm-Scope"), QByteArray("4"));
    }

    // The conversion belongs to the session that opened it; after an account switch it is not sent.
    void aBranchConversionIsBoundToItsSession()
    {
        SignedInClient s;
        // Must be taken before the switch. Read afterwards, it would describe the new session and
        // the request would be allowed.
        const LeadConversionBranchScope scope{4, s.session->credentialGeneration(), s.principal()};
        s.switchTo(QStringLiteral("7"));
        // Caught by hand because failureOf() returns just the message, while callers can tell this
        // case by its code.
        try {
            waitForTask(repositoryOf(s).conversionContext(QStringLiteral("15"), scope));
            QFAIL("a conversion of the old session was sent");
        } catch (const ApiFailure &e) {
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("principal_changed")));
        }
        // Nothing was registered on the backend, so a request could also end in a failure; the
        // count proves that none was sent.
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void leadIdsStayOneSegment()
    {
        SignedInClient s;
        // Any path gets an empty object as data, which conversionContext() accepts, so the test
        // depends on the paths alone.
        s.backend.setFallback([](const RecordedRequest &) { return Response::json(json::object{{"data", json::object()}}); });
        const LeadRepository repo = repositoryOf(s);
        waitForTask(repo.conversionContext(QStringLiteral("a b")));
        // Compares the raw target, where the encoding is still visible: the space becomes %20 and
        // the id remains one segment. Such an id is encoded and sent, not refused.
        QCOMPARE(s.backend.requests().last().target, QByteArray("/api/v1/vudar/a%20b/conversion"));

        // A separator inside an id never reaches the server as a path.
        (void)failureOf(repo.conversionContext(QStringLiteral("15/../../users")));
        (void)failureOf(repo.detail(QStringLiteral("15/../../users"), QStringLiteral("assigned")));
        // The one request is that for "a b". The failure texts are ignored above because this
        // count decides: neither id with a separator was sent.
        QCOMPARE(s.backend.requestCount(), 1);
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so the moc output has to be included
// below, after the class is known.
QTEST_GUILESS_MAIN(LeadRepositoryTest)
#include "lead_repository_test.moc"
