// Dashboard, analytics and notification feeds against the fake backend and a real in-memory
// local database: scope echoes, offline snapshots, the joined company feed and marking read.

#include "core/repositories/insights_repository.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::DeferredResponse;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
namespace json = boost::json;

// Lets whole backend answers be used as table columns, which the scope and company feed tests rely
// on. It has to be at global scope and ahead of the first addColumn<Response>.
Q_DECLARE_METATYPE(vudar::testing::Response)

namespace {

// Runs a task to its end and returns the message of its ApiFailure, so a test can compare the
// wording in one line. A task that succeeds gives "no failure", which then shows up in the
// comparison. Exceptions of other types pass through.
QString failureOf(auto task)
{
    try {
        // The task is handed over by move and its result is dropped; only the failure matters
        // here.
        waitForTask(std::move(task));
    } catch (const ApiFailure &e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

// The figures sit under data together with the scope they were computed for. The order, scope
// before leads, matters because the snapshot test compares the list of keys.
Response dashboardAnswer(const char *scope, int leads = 12)
{
    return Response::json(json::object{{"ok", true}, {"data", json::object{{"scope", scope}, {"leads", leads}}}});
}

// The outage used across these tests. Its message is distinctive, so a test can tell that the
// backend's own failure came through and not a text made by the repository.
Response maintenance()
{
    return Response::json(json::object{{"message", "Máy chủ đang bảo trì."}}, 503);
}

// The id doubles as the summary. An unread notification has no read_at key at all; a read one gets
// its creation time there.
json::object notification(const char *id, const char *createdAt, bool read = false)
{
    json::object n{{"id", id}, {"type", "lead.assigned"}, {"summary", id}, {"created_at", createdAt}};
    if (read)
        n["read_at"] = createdAt;
    return n;
}

// The count is sent as the text "3" although the list has only two unread items, so a result of 3
// can only come from meta. The times 10:00 and 08:00 leave room for an internal item at 09:00
// between them.
Response generalFeed()
{
    return Response::json(json::object{
        {"data", json::array{notification("5", "2026-03-01T10:00:00Z"), notification("4", "2026-03-01T08:00:00Z")}},
        {"meta", json::object{{"unread_count", "3"}}}});
}

// An internal notification names its number twice, in the id after "internal:" and in event_id.
// The latter is a json::value so that rows can pass a number, a string or one that does not match.
json::object internalItem(const char *id, json::value eventId, const char *createdAt, bool read = false)
{
    json::object n = notification(id, createdAt, read);
    n["event_id"] = eventId;
    return n;
}

// Wraps the items with "ok": true, which the internal list needs to be accepted; one row sends the
// same kind of list without it.
Response internalFeed(json::array items)
{
    return Response::json(json::object{{"ok", true}, {"data", std::move(items)}});
}

// Keeps the order of the feed, so comparing the result checks the sorting as well as the content.
QStringList idsOf(const NotificationFeed &feed)
{
    QStringList ids;
    for (const AppNotification &n : feed.items)
        ids.append(n.id);
    return ids;
}

// A session of the "zoviri" profile, for the tests in which the internal list must stay out of
// reach. The fixture's own session is the one that reads both lists.
AuthSessionPtr zoviriSession()
{
    return AuthSession::fromJson(json::object{{"access_token", "a"},
                                              {"refresh_token", "r"},
                                              {"device_id", "device-1"},
                                              {"backend_profile", "zoviri"},
                                              {"user", json::object{{"id", "7"}, {"workspace_id", "3"}}}});
}

} // namespace

// Each test that calls the repository makes a SignedInClient with its own backend, database and
// session, and builds the repository from it. The fixture is declared first and is therefore
// destroyed after the repository that uses its parts.
class InsightsRepositoryTest : public QObject {
    Q_OBJECT

    static InsightsRepository repositoryOf(SignedInClient &s) { return InsightsRepository(s.client, s.database, s.store); }

private slots:
    // A personal dashboard may be served from its snapshot when the backend is down, read-only and
    // with its time; workspace figures never are.
    void dashboardSnapshotsOnlyForThePersonalScope_data()
    {
        // The offline column says whether the second call, made during the outage, is answered
        // from the snapshot or fails.
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("offline");
        QTest::newRow("personal") << QStringLiteral("personal") << true;
        QTest::newRow("workspace") << QStringLiteral("workspace") << false;
    }

    void dashboardSnapshotsOnlyForThePersonalScope()
    {
        QFETCH(QString, scope);
        QFETCH(bool, offline);
        SignedInClient s;
        const QString path = SignedInClient::api(QStringLiteral("/analytics/dashboard"));
        // Two queued answers, used in order: the first call gets figures and stores what may be
        // stored, the second meets the outage.
        s.backend.queue("GET", path, dashboardAnswer(scope.toUtf8().constData()));
        s.backend.queue("GET", path, maintenance());
        const InsightsRepository repo = repositoryOf(s);

        const DashboardFigures live = waitForTask(repo.dashboard(30, scope));
        // The type in the variant is how a caller tells the two cases apart: a plain object for
        // live figures, an OfflineDataMap for stored ones.
        QVERIFY(std::holds_alternative<json::object>(live));
        QCOMPARE(std::get<json::object>(live).at("leads").as_int64(), 12);
        // A list of pairs and not a map, so the comparison covers the order of the parameters and
        // rules out extra ones.
        const QList<std::pair<QString, QString>> query{{QStringLiteral("days"), QStringLiteral("30")},
                                                       {QStringLiteral("scope"), scope}};
        QCOMPARE(s.backend.requests().first().queryItems(), query);

        // Workspace figures end here: the backend's failure reaches the caller unchanged even
        // though the same figures were fetched a moment ago.
        if (!offline) {
            QCOMPARE(failureOf(repo.dashboard(30, scope)), QStringLiteral("Máy chủ đang bảo trì."));
            return;
        }
        const DashboardFigures stale = waitForTask(repo.dashboard(30, scope));
        QVERIFY(std::holds_alternative<OfflineDataMap>(stale));
        // A copy that is not const, since the checks below try to change it.
        OfflineDataMap map = std::get<OfflineDataMap>(stale);
        QCOMPARE(map.at("leads").as_int64(), 12);
        // Only the content of data was kept, in the order the server sent it; the surrounding "ok"
        // is not among the keys.
        QCOMPARE(map.keys(), (QStringList{QStringLiteral("scope"), QStringLiteral("leads")}));
        QVERIFY(map.cachedAt().isValid());
        try {
            map.set("leads", 0);
        } catch (const UnsupportedOperation &e) {
            QCOMPARE(e.message(), QStringLiteral("Read-only cached response"));
        }
        // Removing a key has to be refused in the same way as setting one.
        QVERIFY_THROWS_EXCEPTION(UnsupportedOperation, map.remove("leads"));
        // Read again after both attempts: a set that took effect would leave 0 here, and a removal
        // would leave no key to read.
        QCOMPARE(map.at("leads").as_int64(), 12);
    }

    // Each row is a successful HTTP answer that must still be refused, because it does not say, or
    // says wrongly, whose figures it holds. The tests ask for the personal scope.
    void figuresMustEchoTheirScope_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Response>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("dashboard of another scope") << QStringLiteral("/analytics/dashboard") << dashboardAnswer("workspace")
                                                    << QStringLiteral("Chưa xác minh được phạm vi số liệu tổng quan.");
        QTest::newRow("dashboard without scope")
            << QStringLiteral("/analytics/dashboard")
            << Response::json(json::object{{"data", json::object{{"leads", 1}}}})
            << QStringLiteral("Chưa xác minh được phạm vi số liệu tổng quan.");
        // The scope is right, but scope and leads are at the top level with no data object around
        // them. This is reported as figures that could not be loaded, not as a scope problem.
        QTest::newRow("dashboard without figures") << QStringLiteral("/analytics/dashboard")
                                                   << Response::json(json::object{{"scope", "personal"}, {"leads", 1}})
                                                   << QStringLiteral("Chưa tải được số liệu tổng quan.");
        QTest::newRow("lead figures of another scope")
            << QStringLiteral("/analytics/lead-360") << Response::json(json::object{{"data", json::object{{"scope", "workspace"}}}})
            << QStringLiteral("Chưa xác minh được phạm vi số liệu Lead.");
        // Without a data object, the lead figures fail on their scope, unlike the dashboard row
        // above, which has a message of its own for that shape.
        QTest::newRow("lead figures without scope") << QStringLiteral("/analytics/lead-360")
                                                    << Response::json(json::object{{"total", 3}})
                                                    << QStringLiteral("Chưa xác minh được phạm vi số liệu Lead.");
    }

    void figuresMustEchoTheirScope()
    {
        QFETCH(QString, path);
        QFETCH(Response, answer);
        QFETCH(QString, message);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(path), answer);
        const InsightsRepository repo = repositoryOf(s);
        // The path in the row also decides which repository method is called.
        if (path.endsWith(QStringLiteral("dashboard"))) {
            QCOMPARE(failureOf(repo.dashboard(7, QStringLiteral("personal"))), message);
            // A refused answer is not kept: a later outage has nothing to fall back on.
            s.backend.on("GET", SignedInClient::api(path), maintenance());
            QCOMPARE(failureOf(repo.dashboard(7, QStringLiteral("personal"))), QStringLiteral("Máy chủ đang bảo trì."));
        } else {
            // Lead figures are only checked for the refusal; the fallback is not tried for them
            // here.
            QCOMPARE(failureOf(repo.leadAnalytics(7, QStringLiteral("personal"))), message);
        }
    }

    // Checks that the analytics calls unwrap data and that filters without a value leave no trace
    // in the request.
    void analyticsSendOnlyTheGivenFilters()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/analytics/lead-360")),
                     Response::json(json::object{{"data", json::object{{"scope", "personal"}, {"total", 4}}}}));
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/analytics/staff")),
                     Response::json(json::object{{"data", json::object{{"staff", json::array()}}}}));
        const InsightsRepository repo = repositoryOf(s);

        // The total is found directly in the result, so the caller receives the content of data
        // and not the whole answer.
        QCOMPARE(waitForTask(repo.leadAnalytics(14, QStringLiteral("personal"))).at("total").as_int64(), 4);
        // Of the three optional filters, one is set, one is an empty string and one is nullopt.
        // The last two must be treated alike: only channel_id=3 may follow days=14.
        const json::object staff = waitForTask(repo.staffAnalytics({14, QStringLiteral("3"), QString(), std::nullopt}));
        QVERIFY(staff.contains("staff"));
        const QList<std::pair<QString, QString>> query{{QStringLiteral("days"), QStringLiteral("14")},
                                                       {QStringLiteral("channel_id"), QStringLiteral("3")}};
        // The staff call was the second request, hence last.
        QCOMPARE(s.backend.requests().last().queryItems(), query);
    }

    // Each row pairs an answer for the general list with one for the internal list and gives the
    // joined ids, the unread count and the warning. An empty warning stands for none.
    void theCompanyFeedJoinsBothLists_data()
    {
        QTest::addColumn<Response>("general");
        QTest::addColumn<Response>("internal");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("warning");

        // The older item is listed first and the event ids come as a number and as a string. Both
        // forms are accepted, and the order of the feed must come from the times. Item 13 is
        // already read, so this list adds one to the unread count.
        const Response goodInternal = internalFeed({internalItem("internal:12", 12, "2026-03-01T09:00:00Z"),
                                                    internalItem("internal:13", "13", "2026-03-02T09:00:00Z", true)});
        const QString retry = QStringLiteral("Chưa tải được thông báo Nội bộ. Hãy thử lại.");
        const QStringList generalOnly{QStringLiteral("5"), QStringLiteral("4")};

        // Newest first across both lists: internal:13 on 2 March, then 5 at 10:00, internal:12 at
        // 09:00 and 4 at 08:00 on 1 March. The unread count is 3 from the general list plus 1 for
        // internal:12.
        QTest::newRow("both lists") << generalFeed() << goodInternal
                                    << QStringList{QStringLiteral("internal:13"), QStringLiteral("5"),
                                                   QStringLiteral("internal:12"), QStringLiteral("4")}
                                    << qint64(4) << QString();
        // The id says 12 and the event says 13. Such an item discredits the internal list: none of
        // it is shown, its unread items are not counted, and the user is asked to try again.
        QTest::newRow("event id of another notification")
            << generalFeed() << internalFeed({internalItem("internal:12", 13, "2026-03-01T09:00:00Z")}) << generalOnly
            << qint64(3) << retry;
        // Id and event id agree here, so it is the leading zero alone that makes the item invalid.
        QTest::newRow("internal id with a leading zero")
            << generalFeed() << internalFeed({internalItem("internal:012", "012", "2026-03-01T09:00:00Z")}) << generalOnly
            << qint64(3) << retry;
        QTest::newRow("internal list without ok")
            << generalFeed()
            << Response::json(json::object{{"data", json::array{internalItem("internal:12", 12, "2026-03-01T09:00:00Z")}}})
            << generalOnly << qint64(3) << retry;
        // A 404 is read as a feature that is switched off and a 403, in the next row, as a lack of
        // permission. Each has its own wording, and neither invites a retry.
        QTest::newRow("internal notifications off")
            << generalFeed() << Response::json(json::object{{"message", "Not found"}}, 404) << generalOnly << qint64(3)
            << QStringLiteral("ERP chưa bật thông báo Nội bộ.");
        QTest::newRow("internal notifications refused")
            << generalFeed() << Response::json(json::object{{"message", "Forbidden"}}, 403) << generalOnly << qint64(3)
            << QStringLiteral("Tài khoản chưa có quyền xem thông báo Nội bộ.");
        // The reverse case: the general list is down and the internal one still makes a feed. No
        // warning is expected, since internalWarning only speaks for the internal list, and the
        // count is the one unread internal item.
        QTest::newRow("general list down")
            << maintenance() << goodInternal << QStringList{QStringLiteral("internal:13"), QStringLiteral("internal:12")}
            << qint64(1) << QString();
    }

    void theCompanyFeedJoinsBothLists()
    {
        QFETCH(Response, general);
        QFETCH(Response, internal);
        QFETCH(QStringList, ids);
        QFETCH(qint64, unread);
        QFETCH(QString, warning);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/notifications")), general);
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/notifications")), internal);

        // Fails the test by exception if the call throws, so each row also checks that one bad
        // list does not bring down the whole feed.
        const NotificationFeed feed = waitForTask(repositoryOf(s).notifications(s.session));
        QCOMPARE(idsOf(feed), ids);
        QCOMPARE(feed.unreadCount, unread);
        QCOMPARE(feed.internalWarning.value_or(QString()), warning);
        // A feed with one list left out is still a live one.
        QVERIFY(!feed.fromSnapshot);
        QCOMPARE(s.backend.requestsTo(SignedInClient::api(QStringLiteral("/notifications"))).first().queryValue(
                     QStringLiteral("limit")),
                 QStringLiteral("50"));
    }

    // Each list is asked before the other answers; neither waits for the other.
    void theTwoCompanyListsAreAskedTogether()
    {
        SignedInClient s;
        // A deferred answer is held back until respond is called, while waitForRequest shows
        // whether the request has arrived.
        const auto general = std::make_shared<DeferredResponse>();
        const auto internal = std::make_shared<DeferredResponse>();
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/notifications")), Response::later(general));
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/notifications")), Response::later(internal));
        const auto generalRead = std::make_shared<DeferredResponse>();
        const auto internalRead = std::make_shared<DeferredResponse>();
        s.backend.on("POST", SignedInClient::api(QStringLiteral("/notifications/read-all")), Response::later(generalRead));
        s.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/notifications/read-all")),
                     Response::later(internalRead));
        const InsightsRepository repo = repositoryOf(s);

        // The task is kept and not waited for yet, because it cannot finish before the answers
        // below are given.
        auto feed = repo.notifications(s.session);
        QVERIFY(general->waitForRequest());
        // Both requests must be seen before either is answered. If the repository asked for one
        // list after the other, the second request would depend on an answer that has not been
        // given, and this check would fail.
        QVERIFY(internal->waitForRequest());
        general->respond(generalFeed());
        internal->respond(internalFeed({internalItem("internal:12", 12, "2026-03-01T09:00:00Z")}));
        // Two general items and one internal one. The expected value is a size_t because QCOMPARE
        // needs the same type on both sides.
        QCOMPARE(waitForTask(std::move(feed)).items.size(), size_t(3));

        // The same check for marking all as read: both posts must be under way before the first is
        // answered.
        auto readAll = repo.markAllNotificationsRead(s.session);
        QVERIFY(generalRead->waitForRequest());
        QVERIFY(internalRead->waitForRequest());
        generalRead->respond(Response::json(json::object{{"ok", true}}));
        internalRead->respond(Response::json(json::object{{"ok", true}}));
        waitForTask(std::move(readAll));
    }

    // One failing list is tolerated, but with both gone there is nothing to show. The general
    // list's 503 message wins over the 403 of the internal one.
    void whenBothFeedsFailTheGeneralFailureIsShown()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/notifications")), maintenance());
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/internal/notifications")),
                     Response::json(json::object{{"message", "Forbidden"}}, 403));
        QCOMPARE(failureOf(repositoryOf(s).notifications(s.session)), QStringLiteral("Máy chủ đang bảo trì."));
    }

    // The session passed to the call decides which lists are read, not the one the fixture is
    // signed in with. For this profile the internal path must receive no request at all.
    void elsewhereOnlyTheGeneralFeedIsRead()
    {
        SignedInClient s;
        // No meta is sent, and item 5 is already read, which leaves item 4 as the only unread one.
        s.backend.on("GET", SignedInClient::api(QStringLiteral("/notifications")),
                     Response::json(json::object{{"data", json::array{notification("5", "2026-03-01T10:00:00Z", true),
                                                                      notification("4", "2026-03-01T08:00:00Z")}}}));
        const NotificationFeed feed = waitForTask(repositoryOf(s).notifications(zoviriSession()));
        QCOMPARE(idsOf(feed), (QStringList{QStringLiteral("5"), QStringLiteral("4")}));
        // Without "unread_count" the list counts its own unread items.
        QCOMPARE(feed.unreadCount, qint64(1));
        QCOMPARE(s.backend.requestsTo(SignedInClient::api(QStringLiteral("/internal/notifications"))).size(), 0);
    }

    // A row has either a path, when the id is accepted, or a message, when it is refused. The
    // "internal:" prefix selects the path and is cut off, so internal:12 becomes
    // /internal/notifications/12/read.
    void markingOneRead_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("general") << "15" << "/notifications/15/read" << QString();
        QTest::newRow("internal") << "internal:12" << "/internal/notifications/12/read" << QString();
        QTest::newRow("zero") << "0" << QString() << QStringLiteral("Thông báo không hợp lệ.");
        QTest::newRow("letters") << "abc" << QString() << QStringLiteral("Thông báo không hợp lệ.");
        QTest::newRow("negative") << "-3" << QString() << QStringLiteral("Thông báo không hợp lệ.");
        // The id becomes part of the path, so anything but a plain positive number has to be
        // turned away before the URL is built.
        QTest::newRow("path inside") << "15/../../users" << QString() << QStringLiteral("Thông báo không hợp lệ.");
        // The prefix is recognised before the number is judged, which is why these two rows get
        // the wording for internal notifications.
        QTest::newRow("internal leading zero") << "internal:012" << QString() << QStringLiteral("Thông báo Nội bộ không hợp lệ.");
        QTest::newRow("internal without number") << "internal:" << QString() << QStringLiteral("Thông báo Nội bộ không hợp lệ.");
    }

    void markingOneRead()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        QFETCH(QString, message);
        SignedInClient s;
        // Accepts any request, so a wrong path shows up in the comparison below and a refused id
        // cannot owe its failure to the backend.
        s.backend.setFallback([](const auto &) { return Response::json(json::object{{"ok", true}}); });
        const InsightsRepository repo = repositoryOf(s);
        if (!message.isEmpty()) {
            QCOMPARE(failureOf(repo.markNotificationRead(id, s.session)), message);
            // The refusal happens locally; nothing may have been sent.
            QCOMPARE(s.backend.requestCount(), 0);
            return;
        }
        waitForTask(repo.markNotificationRead(id, s.session));
        QCOMPARE(s.backend.requestCount(), 1);
        const auto sent = s.backend.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.path, SignedInClient::api(path));
        // The id travels in the path alone.
        QVERIFY(sent.body.isEmpty());
    }

    // The id is well formed and would be accepted with the fixture's own session. With the other
    // profile it is refused with the wording for an invalid internal id, before any request.
    void anInternalIdNeedsTheCompanyFeed()
    {
        SignedInClient s;
        QCOMPARE(failureOf(repositoryOf(s).markNotificationRead(QStringLiteral("internal:12"), zoviriSession())),
                 QStringLiteral("Thông báo Nội bộ không hợp lệ."));
        QCOMPARE(s.backend.requestCount(), 0);
    }

    // A mark made for a session that has since been replaced is not sent.
    void aReadIsBoundToItsSession()
    {
        SignedInClient s;
        // The backend would accept the mark, so only the check of the session can stop it.
        s.backend.setFallback([](const auto &) { return Response::json(json::object{{"ok", true}}); });
        // Taken before the switch, while s.session still belongs to the first user.
        const AuthSessionPtr old = s.session;
        s.switchTo(QStringLiteral("8"));
        const InsightsRepository repo = repositoryOf(s);
        try {
            waitForTask(repo.markNotificationRead(QStringLiteral("15"), old));
            QFAIL("a read of the old session was sent");
        } catch (const ApiFailure &e) {
            // The code, and not the text, is what identifies this failure as a change of user.
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("principal_changed")));
        }
        QCOMPARE(s.backend.requestCount(), 0);
    }

    // The numbers are the HTTP statuses of the two posts. One list that is off or refused is
    // forgiven when the other succeeds; two refusals, or an outage of the general list, make the
    // call fail.
    void markingAllRead_data()
    {
        QTest::addColumn<int>("general");
        QTest::addColumn<int>("internal");
        QTest::addColumn<QString>("message");
        QTest::newRow("both done") << 200 << 200 << QString();
        QTest::newRow("internal off") << 200 << 404 << QString();
        QTest::newRow("general refused") << 403 << 200 << QString();
        QTest::newRow("both refused") << 403 << 403 << QStringLiteral("Tài khoản chưa có quyền đánh dấu thông báo.");
        // A 503 is not forgiven like a 403: the general list may still have unread items, so the
        // failure is reported although the internal list was marked.
        QTest::newRow("general down") << 503 << 200 << QStringLiteral("Máy chủ đang bảo trì.");
    }

    void markingAllRead()
    {
        QFETCH(int, general);
        QFETCH(int, internal);
        QFETCH(QString, message);
        SignedInClient s;
        const auto answer = [](int status) {
            // Apart from the outage, the answers carry the message "x". The text expected when
            // both are refused must therefore be the repository's own.
            return status == 503 ? maintenance() : Response::json(json::object{{"ok", status == 200}, {"message", "x"}}, status);
        };
        s.backend.on("POST", SignedInClient::api(QStringLiteral("/notifications/read-all")), answer(general));
        s.backend.on("POST", SignedInClient::api(QStringLiteral("/internal/notifications/read-all")), answer(internal));
        const InsightsRepository repo = repositoryOf(s);
        if (message.isEmpty())
            waitForTask(repo.markAllNotificationsRead(s.session));
        else
            QCOMPARE(failureOf(repo.markAllNotificationsRead(s.session)), message);
        // Both posts are made in every row; a failure of one does not hold back the other.
        QCOMPARE(s.backend.requestCount(), 2);
    }
};

// Supplies main with a QCoreApplication and no GUI. The moc output follows because the test class
// is declared in this source file.
QTEST_GUILESS_MAIN(InsightsRepositoryTest)
#include "insights_repository_test.moc"
