/*
 * Tests the state behind the distribution settings against a fake backend, from the first read
 * through edits, saving and live updates to the visit to the permission screen. The fixture
 * answers reads, saves and ticket requests on one path and accepts the web socket. A test opens
 * the state, waits for it to settle, acts on it, and compares both what the state reports and
 * which requests were sent. Answers are built when a request arrives, so a test can change what
 * the server says between two reads. Live tests must finish the ticket and socket exchange before
 * they send an update.
 */
#include "features/account/assignment_settings_state.h"

#include "account_fixture.h"
#include "runtime/app_lifecycle.h"
#include "shared/widgets/panels/panels.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Reads, saves and ticket requests share this path and differ by method, so counts of requests
// have to name the method.
const QString settingsPath = api(QStringLiteral("/settings/assignment"));
const QString protocol = RealtimeHandshake::distributionProtocol;

json::object member(int id, const char *name, const char *presence, const char *availability, bool canReceive)
{
    return json::object{{"user_id", id},          {"user_name", name},        {"presence_status", presence},
                        {"availability", availability}, {"can_receive", canReceive}, {"open_count", 2}};
}

// The branch must be the one the director works in. A page of another branch makes the state
// refuse the whole answer, as scopeChecks shows.
json::array twoPages(qint64 branch)
{
    return json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}, {"branch_id", branch}},
                       json::object{{"id", 102}, {"name", "Tuyển dụng HCM"}, {"branch_id", branch}}};
}

// The server's settings of the branch and page asked for.
json::object settingsAnswer(std::optional<qint64> branch, const QString &channel, json::array pages)
{
    // A missing branch or channel is sent as an explicit null. Leaving the key out is a different
    // case, which the state refuses.
    json::object data{{"branch_id", branch ? json::value(*branch) : json::value(nullptr)},
                      {"channel_id", channel.isEmpty() ? json::value(nullptr) : json::value(channel.toLongLong())},
                      {"pages", std::move(pages)}};
    // The policy exists only for a chosen page. An and Bình may receive and so start out ticked,
    // Cường does not. The bare string among the members must be skipped: the tests expect three
    // names.
    if (!channel.isEmpty())
        data["policy"] = json::object{
            {"is_active", true},
            {"distribution_mode", "least_load"},
            {"members", json::array{member(21, "An", "online", "available", true),
                                    member(22, "Bình", "online", "busy", true),
                                    member(23, "Cường", "offline", "paused", false), json::value("not a member")}},
            {"history", json::array{json::object{{"conversation_id", 501}, {"employee", "An"},
                                                 {"created_at", "2025-09-03T01:00:00Z"}}}}};
    return json::object{{"ok", true}, {"data", std::move(data)}};
}

// The request handlers capture this and read pages and mutate at the time of the request, so a
// test may change either one after construction, and the object must stay where it was built.
struct Settings : AccountGraph {
    // A director of branch 12, or an administrator who manages the distribution.
    // `pageStaffRight`: the director's right over the fanpage permissions.
    explicit Settings(bool asDirector = true, bool pageStaffRight = false) : director_(asDirector)
    {
        backend.on("GET", settingsPath, [this](const RecordedRequest &r) {
            // Empty when no page is chosen yet; the answer then holds the page list without a
            // policy.
            const QString channel = r.queryValue(QStringLiteral("channel_id"));
            json::object answer = settingsAnswer(branch(), channel, pages);
            // Runs last, so a test can damage or replace any part of an otherwise valid answer.
            if (mutate)
                mutate(answer.at("data").as_object(), channel);
            return Response::json(answer);
        });
        // Echoes the page of the request with the standard policy. The edits sent are not stored
        // and mutate is not applied, so what was saved has to be checked in the recorded request.
        backend.on("PATCH", settingsPath, [this](const RecordedRequest &r) {
            const json::value body = json::parse(r.body.toStdString());
            return Response::json(settingsAnswer(branch(), QString::number(body.at("channel_id").as_int64()), pages));
        });
        // The right prefix for the kind of ticket, a dot and 200 filler characters.
        const QString ticket =
            RealtimeHandshake::ticketPrefix(RealtimeHandshake::TicketKind::leadDistribution) + u'.' + QString(200, u'k');
        backend.on("POST", settingsPath, [this, ticket](const RecordedRequest &r) {
            const json::value body = json::parse(r.body.toStdString());
            // An administrator has no branch, which is sent as 0 here and in frame(), so that the
            // ticket and the frames name the same scope.
            return Response::json(json::object{{"ok", true},
                                               {"data", {{"protocol", protocol.toStdString()},
                                                         {"branch_id", branch().value_or(0)},
                                                         {"page_id", body.at("channel_id")},
                                                         {"ticket", ticket.toStdString()}}}});
        });
        backend.onWebSocket(QStringLiteral("/inbox-ws"), WebSocketAnswer::accept({protocol}));
        if (asDirector) {
            json::object capabilities = directorCapabilities(12);
            capabilities["branch_crm_manage_page_staff"] = pageStaffRight;
            signInWith(director, capabilities);
        } else {
            // One page has a null branch and the other no branch key at all: an administrator's
            // list may hold both. It replaces the default pages, whose branch is 12.
            pages = json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}, {"branch_id", nullptr},
                                             {"branch_name", "Hà Nội"}},
                                json::object{{"id", 102}, {"name", "Tuyển dụng HCM"}}};
            signInWith(admin, json::object{{"role_code", "admin"}, {"manage_auto_distribution", true}});
        }
    }
    // Runs even when a failed check leaves the test early, so a test that hid the application does
    // not affect the next one.
    ~Settings() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    std::optional<qint64> branch() const { return director_ ? std::optional<qint64>(12) : std::nullopt; }

    void open()
    {
        state = std::make_unique<AssignmentSettingsState>(&host);
        // Attached before any data arrives, so each change of the staff model is checked, and a
        // broken one is reported as a test failure.
        tester = std::make_unique<QAbstractItemModelTester>(state->staff(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The same order as in QML: properties are set first, then completion is announced.
        state->setContainer(handle.get());
        state->componentComplete();
    }

    bool settled()
    {
        // Covers visible loads, saves and quiet refreshes, but only those already begun. After a
        // socket frame or a closed route, a test that expects a read should wait for the read
        // count first, or this may return too early.
        return pumpUntil([this] { return !state->loading() && !state->saving() && !state->quietLoading(); });
    }

    // Without an error the variant converts to a default PanelError.
    QString loadError() const { return state->loadError().value<widgets::PanelError>().message; }
    qsizetype reads() const { return backend.requestsTo(settingsPath, "GET").size(); }

    // Opens the settings of page 101 and waits for its live channel to be ready.
    FakeSocket *openLive()
    {
        // Returns null when any stage fails, so callers check the pointer before they use it. The
        // backend keeps the socket.
        open();
        if (!settled())
            return nullptr;
        state->choosePage(QStringLiteral("101"));
        // sockets counts those already handed out: the first call waits for one connection and
        // takes index 0.
        if (!settled() || !backend.waitForWebSockets(sockets + 1))
            return nullptr;
        FakeSocket *socket = backend.webSockets().at(sockets++);
        // The client speaks first; ready is sent only after its first text has arrived.
        if (!socket->waitForTexts(1))
            return nullptr;
        socket->sendJson(frame("lead_distribution.ready"));
        pumpEvents();
        return socket;
    }

    json::object frame(const char *type) const
    {
        // The page is fixed to 101, the one openLive() chooses.
        return json::object{{"type", type}, {"page_id", 101}, {"branch_id", branch().value_or(0)}};
    }

    QStringList staffNames() const
    {
        QStringList names;
        // In row order, so comparisons also check the order of the list.
        for (int i = 0; i < state->staff()->rowCount(); ++i)
            names << state->staff()->index(i).data(AgentListModel::NameRole).toString();
        return names;
    }

    bool director_;
    json::array pages = twoPages(12);
    std::function<void(json::object &, const QString &)> mutate;
    qsizetype sockets = 0;
    std::unique_ptr<AssignmentSettingsState> state;
    // Declared after state and therefore destroyed before it, while the model it watches is still
    // alive.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

class AssignmentSettingsStateTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }
    void loadsThePageAndItsPolicy();
    void scopeChecks_data();
    void scopeChecks();
    void theOnlyPageIsChosen();
    void locked();
    void saveSendsTheEdits();
    void quietReloadOnUpdate();
    void editsAreNeverOverwrittenByARemoteChange();
    void theChannelFollowsTheForeground();
    void aFailedSaveDuringARefreshKeepsTheEdits();
    void aRefreshDuringASaveRunsAfterIt();
    void closingTheScreenEndsTheChannel();
    void fanpagePermissionsOfTheChosenPage_data();
    void fanpagePermissionsOfTheChosenPage();
    void fanpagePermissionsOverSavedSettings();
};

void AssignmentSettingsStateTest::loadsThePageAndItsPolicy()
{
    Settings s;
    s.open();
    QVERIFY(s.settled());
    QVERIFY(s.state->allowed());
    QCOMPARE(s.state->selectedPage(), QString());
    QCOMPARE(s.state->pages()->rowCount(), 2);
    const auto first = s.backend.requestsTo(settingsPath, "GET").first();
    QCOMPARE(first.queryValue(QStringLiteral("surface")), QStringLiteral("erp_pages"));
    // A director's requests carry the branch in this header; theOnlyPageIsChosen shows that an
    // administrator's do not.
    QCOMPARE(first.header("x-vur-branch-crm-scope"), QByteArray("12"));

    s.state->choosePage(QStringLiteral("101"));
    QVERIFY(s.settled());
    QCOMPARE(s.backend.requestsTo(settingsPath, "GET").last().queryValue(QStringLiteral("channel_id")), QStringLiteral("101"));
    QVERIFY(s.state->active());
    QCOMPARE(s.state->mode(), QStringLiteral("least_load"));
    QCOMPARE(s.staffNames(), (QStringList{QStringLiteral("An"), QStringLiteral("Bình"), QStringLiteral("Cường")}));
    // An and Bình, the two members who may receive.
    QCOMPARE(s.state->selectedCount(), 2);
    // Each person is counted once: Bình is online but busy and counts as busy, Cường is paused but
    // offline and counts as offline.
    QCOMPARE(s.state->staffSummary(), QStringLiteral("1 online • 1 bận • 1 offline"));
    const QModelIndex busy = s.state->staff()->index(1);
    // Connection and availability are separate roles, so a busy person still reads as online.
    QCOMPARE(busy.data(AgentListModel::ConnectionRole).toString(), QStringLiteral("Online"));
    QCOMPARE(busy.data(AgentListModel::AvailabilityRole).toString(), QStringLiteral("Đang bận"));
    QCOMPARE(s.state->staff()->index(2).data(AgentListModel::AvailabilityRole).toString(),
             QStringLiteral("Tạm dừng nhận tin"));
    QCOMPARE(s.state->history()->rowCount(), 1);
    QCOMPARE(s.state->history()->index(0).data(HistoryListModel::TitleRole).toString(), QStringLiteral("Hội thoại #501"));
    // The expected text is worked out from the same moment in local time, 08:00 at UTC+7 for
    // instance, so the test holds in any time zone and locale.
    const QDateTime local = QDateTime(QDate(2025, 9, 3), QTime(1, 0), Qt::UTC).toLocalTime();
    QCOMPARE(s.state->history()->index(0).data(HistoryListModel::TimeRole).toString(),
             QLocale().toString(local.date(), QLocale::ShortFormat) + u' '
                 + QLocale().toString(local.time(), QLocale::ShortFormat));
}

void AssignmentSettingsStateTest::scopeChecks_data()
{
    // Each row replaces one key of the answer with the JSON in value, or removes it for <absent>.
    // An empty page means that the answer is refused before a page has been chosen.
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString scope = QStringLiteral("ERP chưa xác nhận Fanpage hoặc phạm vi phân phối.");
    const QString pages = QStringLiteral("Danh sách Fanpage ngoài phạm vi đang làm việc.");
    const QString gone = QStringLiteral("Fanpage đã rời khỏi phạm vi đang làm việc.");
    // The text "12" is not the number 12: ids must have the right type as well as the right value.
    QTest::newRow("branch as text") << "" << "branch_id" << R"("12")" << scope;
    QTest::newRow("other branch") << "" << "branch_id" << "13" << scope;
    QTest::newRow("no branch key") << "" << "branch_id" << "<absent>" << scope;
    QTest::newRow("no channel key") << "" << "channel_id" << "<absent>" << scope;
    QTest::newRow("pages not a list") << "" << "pages" << "{}" << scope;
    QTest::newRow("page of another branch") << "" << "pages" << R"([{"id":101,"name":"A","branch_id":13}])" << pages;
    QTest::newRow("page id twice")
        << "" << "pages" << R"([{"id":101,"name":"A","branch_id":12},{"id":101,"name":"B","branch_id":12}])" << pages;
    QTest::newRow("page id as text") << "" << "pages" << R"([{"id":"101","name":"A","branch_id":12}])" << pages;
    QTest::newRow("page without a name") << "" << "pages" << R"([{"id":101,"branch_id":12}])" << pages;
    // Page 101 was asked for and the answer speaks of 102, so its policy must not be shown as that
    // of 101.
    QTest::newRow("another page's settings") << "101" << "channel_id" << "102" << scope;
    QTest::newRow("policy not a map") << "101" << "policy" << "[]" << scope;
    // The list itself is valid here; only the chosen page is missing from it, which has a message
    // of its own.
    QTest::newRow("the page left") << "101" << "pages" << R"([{"id":102,"name":"B","branch_id":12}])" << gone;
}

void AssignmentSettingsStateTest::scopeChecks()
{
    QFETCH(QString, page);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, message);
    Settings s;
    s.open();
    QVERIFY(s.settled());
    if (!page.isEmpty()) {
        s.state->choosePage(page);
        QVERIFY(s.settled());
    }
    // Empty when no page is chosen, three names otherwise.
    const QStringList before = s.staffNames();
    // Set after a good load, so that the refused answer meets a state that already holds data. The
    // lambda refers to key and value, which are declared before s and so outlive it.
    s.mutate = [&](json::object &data, const QString &) {
        if (value == u"<absent>")
            data.erase(key.toStdString());
        else
            data[key.toStdString()] = json::parse(value.toStdString());
    };
    s.state->reload();
    QVERIFY(s.settled());
    QCOMPARE(s.loadError(), message);
    // Nothing of the refused answer is taken.
    QCOMPARE(s.state->pages()->rowCount(), 2);
    QCOMPARE(s.staffNames(), before);
}

void AssignmentSettingsStateTest::theOnlyPageIsChosen()
{
    Settings s(false);
    s.pages = json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}, {"branch_name", "Hà Nội"}}};
    s.open();
    QVERIFY(s.settled());
    // The first read brings the list, the second the settings of its single page, without any call
    // to choosePage().
    QCOMPARE(s.reads(), qsizetype(2));
    QCOMPARE(s.state->selectedPage(), QStringLiteral("101"));
    // The branch name is appended to the page name when the server sends one.
    QCOMPARE(s.state->pages()->index(0).data(PageListModel::LabelRole).toString(),
             QStringLiteral("Tuyển dụng Hà Nội · Hà Nội"));
    QVERIFY(s.backend.requestsTo(settingsPath, "GET").first().header("x-vur-branch-crm-scope").isEmpty());
    QCOMPARE(s.staffNames().size(), 3);
}

void AssignmentSettingsStateTest::locked()
{
    // Built without Settings, whose constructor signs in someone with the right to these pages.
    // Here the role alone is given.
    AccountGraph g;
    g.signInWith(staff, json::object{{"role_code", "employee"}});
    AssignmentSettingsState state(&g.host);
    state.setContainer(g.handle.get());
    state.componentComplete();
    pumpEvents();
    QVERIFY(!state.allowed());
    // No method is named, so this counts requests of every kind: without the right, not even a
    // read is sent.
    QCOMPARE(g.backend.requestsTo(settingsPath).size(), qsizetype(0));
}

void AssignmentSettingsStateTest::saveSendsTheEdits()
{
    Settings s;
    // A mode sent as round_robin must show as online_only, and is saved under that name too. The
    // first read has no policy, hence the check for a channel.
    s.mutate = [](json::object &data, const QString &channel) {
        if (!channel.isEmpty())
            data["policy"].as_object()["distribution_mode"] = "round_robin";
    };
    s.open();
    QVERIFY(s.settled());
    s.state->choosePage(QStringLiteral("101"));
    QVERIFY(s.settled());
    QCOMPARE(s.state->mode(), QStringLiteral("online_only"));
    // With nobody ticked, save() stops at a message and sends no request.
    s.state->clearSelection();
    s.state->save();
    QCOMPARE(s.snacks, QStringList{QStringLiteral("Hãy chọn ít nhất một nhân viên.")});
    QCOMPARE(s.backend.requestsTo(settingsPath, "PATCH").size(), qsizetype(0));

    // Staff who may not receive can still be ticked; the server decides.
    s.state->setSelected(QStringLiteral("23"), true);
    // Ticked after 23, yet the request below lists 21 first: the ids do not follow the order of
    // ticking.
    s.state->setSelected(QStringLiteral("21"), true);
    QVERIFY(s.state->dirty());
    s.snackBars.clear();
    s.state->save();
    QVERIFY(s.settled());
    const auto patch = s.backend.requestsTo(settingsPath, "PATCH").first();
    QCOMPARE(patch.header("x-vur-branch-crm-scope"), QByteArray("12"));
    QCOMPARE(patch.queryValue(QStringLiteral("surface")), QStringLiteral("erp_pages"));
    // Compared as parsed JSON, so the order of the keys does not matter, while the order of
    // member_ids does.
    QCOMPARE(json::parse(patch.body.toStdString()),
             json::parse(R"({"channel_id":101,"distribution_mode":"online_only","member_ids":[21,23],"is_active":true})"));
    QCOMPARE(s.snacks.last(), QStringLiteral("Đã lưu cấu hình phân phối."));
    QVERIFY(!s.state->dirty());
}

void AssignmentSettingsStateTest::quietReloadOnUpdate()
{
    Settings s;
    FakeSocket *socket = s.openLive();
    QVERIFY(socket);
    QVERIFY(s.state->hasLiveChannel());
    const qsizetype before = s.reads();
    // The next read returns a different person, so the name proves that its answer was taken. A
    // page is chosen by now, so policy is present in the answer.
    s.mutate = [](json::object &data, const QString &) {
        data["policy"].as_object()["members"] = json::array{member(24, "Dũng", "online", "available", true)};
    };
    socket->sendJson(s.frame("lead_distribution.updated"));
    // The read is awaited first, because settled() could hold before the frame has even been
    // handled.
    QVERIFY(pumpUntil([&] { return s.reads() == before + 1; }));
    QVERIFY(s.settled());
    QCOMPARE(s.staffNames(), QStringList{QStringLiteral("Dũng")});
    QVERIFY(!s.state->loading());
    QVERIFY(!s.state->changedElsewhere());
}

void AssignmentSettingsStateTest::editsAreNeverOverwrittenByARemoteChange()
{
    Settings s;
    FakeSocket *socket = s.openLive();
    QVERIFY(socket);
    // One edit is enough to hold back the refresh: Bình is unticked and An alone remains.
    s.state->setSelected(QStringLiteral("22"), false);
    const qsizetype before = s.reads();
    socket->sendJson(s.frame("lead_distribution.updated"));
    QVERIFY(pumpUntil([&] { return s.state->changedElsewhere(); }));
    // The change is only flagged; reading now would replace the unsaved tick.
    QCOMPARE(s.reads(), before);
    QCOMPARE(s.state->selectedCount(), 1);
    // The pending change is loaded once the edits are saved.
    s.state->save();
    // The save itself is a PATCH and is not counted, so the one extra read is the refresh that was
    // held back.
    QVERIFY(pumpUntil([&] { return s.reads() == before + 1; }));
    QVERIFY(s.settled());
    QVERIFY(!s.state->changedElsewhere());
}

void AssignmentSettingsStateTest::theChannelFollowsTheForeground()
{
    Settings s;
    FakeSocket *socket = s.openLive();
    QVERIFY(socket);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    pumpEvents();
    // Closed as soon as the application is hidden. On return the channel exists again at once,
    // while its new socket takes time and has to be awaited.
    QVERIFY(!s.state->hasLiveChannel());
    QVERIFY(socket->waitForDisconnected());
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    QVERIFY(s.state->hasLiveChannel());
    QVERIFY(s.backend.waitForWebSockets(2));
    // The new connection starts over with the client's first text; nothing carries over from the
    // old socket.
    QVERIFY(s.backend.webSockets().at(1)->waitForTexts(1));
}

void AssignmentSettingsStateTest::aFailedSaveDuringARefreshKeepsTheEdits()
{
    Settings s;
    s.open();
    QVERIFY(s.settled());
    s.state->choosePage(QStringLiteral("101"));
    QVERIFY(s.settled());
    s.state->setSelected(QStringLiteral("23"), true);
    s.state->chooseMode(1);
    // The answer is held, so the save stays under way while the refresh is asked for.
    auto held = s.backend.hold("PATCH", settingsPath);
    s.state->save();
    QVERIFY(held->waitForRequest());
    const qsizetype reads = s.reads();
    s.state->reload();
    pumpEvents();
    // A refresh asked for during a save sends nothing yet, as its answer could overwrite the edits
    // being saved.
    QCOMPARE(s.reads(), reads);
    QVERIFY(s.state->saving());
    held->respond(Response::json(json::object{{"message", "ERP đang bảo trì."}}, 503));
    QVERIFY(s.settled());
    QCOMPARE(s.snacks, QStringList{QStringLiteral("ERP đang bảo trì.")});
    QVERIFY(s.state->dirty());
    // An and Bình from the server plus Cường from the edit.
    QCOMPARE(s.state->selectedCount(), 3);
    QCOMPARE(s.state->mode(), QStringLiteral("all_enabled"));
    // After a failed save the waiting refresh is not run either, since it would replace edits that
    // exist only here. Compare aRefreshDuringASaveRunsAfterIt, where success lets it run.
    QCOMPARE(s.reads(), reads);
}

void AssignmentSettingsStateTest::aRefreshDuringASaveRunsAfterIt()
{
    Settings s;
    s.open();
    QVERIFY(s.settled());
    s.state->choosePage(QStringLiteral("101"));
    QVERIFY(s.settled());
    s.state->setSelected(QStringLiteral("23"), true);
    auto held = s.backend.hold("PATCH", settingsPath);
    s.state->save();
    QVERIFY(held->waitForRequest());
    const qsizetype reads = s.reads();
    s.state->reload();
    // Answered by hand with the standard settings; from here on the edits count as saved and the
    // waiting refresh may go out.
    held->respond(Response::json(settingsAnswer(12, QStringLiteral("101"), twoPages(12))));
    QVERIFY(pumpUntil([&] { return s.reads() == reads + 1; }));
    QVERIFY(s.settled());
    QCOMPARE(s.snacks, QStringList{QStringLiteral("Đã lưu cấu hình phân phối.")});
    QVERIFY(!s.state->dirty());
}

void AssignmentSettingsStateTest::closingTheScreenEndsTheChannel()
{
    Settings s;
    FakeSocket *socket = s.openLive();
    QVERIFY(socket);
    // Only the state ends; the graph and the backend live on, so a late reaction would still be
    // recorded.
    s.state.reset();
    QVERIFY(socket->waitForDisconnected());
    // No lifecycle change reaches the screen that is gone.
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    pumpEvents();
    // A state still listening would have opened a second socket on resuming, as in
    // theChannelFollowsTheForeground.
    QCOMPARE(s.backend.webSockets().size(), 1);
}


void AssignmentSettingsStateTest::fanpagePermissionsOfTheChosenPage_data()
{
    QTest::addColumn<bool>("director");
    QTest::addColumn<bool>("pageStaffRight");
    QTest::addColumn<QString>("page");
    // The branch the permission screen opens for; 0: no button.
    QTest::addColumn<int>("branch");
    // A director needs the right and gets the branch worked in, 12. An administrator needs no such
    // right, but the page must belong to a branch: 102 gives 7, while 101 has none.
    QTest::newRow("director with the right") << true << true << "101" << 12;
    QTest::newRow("director without it") << true << false << "101" << 0;
    QTest::newRow("administrator, page of a branch") << false << false << "102" << 7;
    QTest::newRow("administrator, page of no branch") << false << false << "101" << 0;
}

void AssignmentSettingsStateTest::fanpagePermissionsOfTheChosenPage()
{
    QFETCH(bool, director);
    QFETCH(bool, pageStaffRight);
    QFETCH(QString, page);
    QFETCH(int, branch);
    Settings s(director, pageStaffRight);
    // Replaced before open(), because neither of the administrator's default pages has a branch
    // id.
    if (!director)
        s.pages = json::array{json::object{{"id", 101}, {"name", "Tuyển dụng Hà Nội"}, {"branch_id", nullptr}},
                              json::object{{"id", 102}, {"name", "Tuyển dụng HCM"}, {"branch_id", 7}, {"branch_name", "HCM"}}};
    s.open();
    QVERIFY(s.settled());
    // Holds in every row: without a chosen page there is nothing to set permissions for.
    QVERIFY(!s.state->pageStaffShown());
    s.state->choosePage(page);
    QVERIFY(s.settled());
    QCOMPARE(s.state->pageStaffShown(), branch != 0);
    // Called even where the button is not shown, to check that the call itself opens no route.
    s.state->openPageStaff();
    pumpEvents();
    const QVariantMap route = s.routeProperties(QStringLiteral("branch-crm/page-staff"));
    QCOMPARE(route.isEmpty(), branch == 0);
    if (branch == 0)
        return;
    QCOMPARE(route.value(QStringLiteral("initialPageId")).toLongLong(), page.toLongLong());
    // For an administrator this is the branch of the page, as there is no branch of their own to
    // pass on.
    QCOMPARE(route.value(QStringLiteral("scope")).toMap().value(QStringLiteral("branchId")).toLongLong(), branch);
}

// The permissions open only over settings that match the server's, and the settings are read
// again when that screen closes, unless they were edited meanwhile.
void AssignmentSettingsStateTest::fanpagePermissionsOverSavedSettings()
{
    Settings s(true, true);
    s.open();
    QVERIFY(s.settled());
    s.state->choosePage(QStringLiteral("101"));
    QVERIFY(s.settled());
    QVERIFY(s.state->pageStaffEnabled());
    // The server's policy is active, so this is an unsaved edit. The button stays in place but is
    // disabled, and the call below opens nothing.
    s.state->setActive(false);
    QVERIFY(s.state->pageStaffShown());
    QVERIFY(!s.state->pageStaffEnabled());
    s.state->openPageStaff();
    pumpEvents();
    QVERIFY(s.routeProperties(QStringLiteral("branch-crm/page-staff")).isEmpty());

    // A reload asked for directly drops the edit, unlike an update from the socket, which leaves
    // it alone.
    s.state->reload();
    QVERIFY(s.settled());
    QVERIFY(s.state->pageStaffEnabled());
    qsizetype reads = s.reads();
    s.state->openPageStaff();
    // Closes the permission screen with an empty result. That alone causes one new read, as the
    // permissions may have changed what the settings show.
    QVERIFY(s.answer(QStringLiteral("branch-crm/page-staff"), QVariant()));
    QVERIFY(s.settled());
    QCOMPARE(s.reads(), reads + 1);

    reads = s.reads();
    s.state->openPageStaff();
    // Waits until the screen is really open, so that the edit falls between its opening and its
    // closing.
    QVERIFY(pumpUntil([&] { return !s.routeProperties(QStringLiteral("branch-crm/page-staff")).isEmpty(); }));
    s.state->setActive(false);
    QVERIFY(s.answer(QStringLiteral("branch-crm/page-staff"), QVariant()));
    // Gives a read that should not happen time to show up before the count is compared.
    pumpEvents(5);
    QCOMPARE(s.reads(), reads);
    QVERIFY(s.state->dirty());
}

QTEST_MAIN(AssignmentSettingsStateTest)
#include "assignment_settings_state_test.moc"
