/*
 * Drives the state object of the account page over the fake backend: the list of devices, signing
 * them out, the user's own sign-out, availability and the links that open outside. AccountPage
 * registers default answers and signs in, open() then creates the state and starts its loads, and
 * settled() waits until nothing is under way. A test that needs another answer replaces it on the
 * backend before open() or before the action that fetches it again. Results are read from the
 * state, from the requests the backend recorded and from the snack bar texts in the order shown.
 */
#include "features/account/account_screen_state.h"

#include "account_fixture.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Reads of the list go to this path, and a device is signed out with DELETE on the same path
// followed by its id.
const QString sessionsPath = api(QStringLiteral("/auth/sessions"));
const QString presencePath = api(QStringLiteral("/users/me/presence"));

// The entries are uneven on purpose. Ids come as number and as text, is_current as boolean, text
// and number, times with and without an offset or unreadable, and names padded or blank. The
// current device is second, so that its move to the top can be seen, and the last entry has no id.
json::array devices()
{
    return json::parse(R"([
        {"id": 2, "device_name": "Điện thoại của Chi", "is_current": false, "last_seen_at": "2025-09-03 00:05:00"},
        {"id": "1", "device_name": "  Máy bàn  ", "is_current": "1", "last_seen_at": "2025-09-03T08:00:00+07:00"},
        {"id": 3, "device_name": "   ", "is_current": "yes", "last_seen_at": "hôm qua"},
        {"device_name": "Không có mã", "is_current": 0, "last_seen_at": ""}
    ])").as_array();
}

struct AccountPage : AccountGraph {
    explicit AccountPage(const TestUser &user = staff, json::object capabilities = {})
    {
        // The list is wrapped in a data object here and the presence is not. Other tests send each
        // the other way round, so both shapes have to be understood.
        backend.on("GET", sessionsPath, Response::json(json::object{{"ok", true}, {"data", devices()}}));
        backend.on("GET", presencePath, Response::json(json::parse(R"({"activity":"online","availability":"available"})")));
        signInWith(user, capabilities);
    }

    // Kept apart from the constructor so that a test can change the backend's answers first. The
    // model tester is attached before the container is set, so it also watches the first filling
    // of the list.
    void open()
    {
        state = std::make_unique<AccountScreenState>(&host);
        tester = std::make_unique<QAbstractItemModelTester>(state->sessions(),
                                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
        state->setContainer(handle.get());
        state->componentComplete();
    }

    // Waits only for work that has already begun, so call it after the action. Any presence state
    // but Loading counts, including that of a page which shows no presence. False means that the
    // wait ran out.
    bool settled()
    {
        return pumpUntil([this] {
            return !state->sessionsLoading() && !state->revoking() && !state->updatingAvailability()
                   && state->presenceState() != AccountScreenState::PresenceState::Loading;
        });
    }

    // Puts each row into one string, id|name|last seen with |current at the end for this device,
    // so a single comparison covers order, texts and the mark.
    QStringList rows() const
    {
        QStringList out;
        SessionListModel *model = state->sessions();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i);
            out << index.data(SessionListModel::IdRole).toString() + u'|'
                       + index.data(SessionListModel::DeviceNameRole).toString() + u'|'
                       + index.data(SessionListModel::LastSeenRole).toString()
                       + (index.data(SessionListModel::CurrentRole).toBool() ? u"|current"_qs : QString());
        }
        return out;
    }

    // Counts DELETE requests to any path, so a request with a wrong id is noticed too.
    qsizetype deletes() const
    {
        qsizetype n = 0;
        for (const RecordedRequest &r : backend.requests())
            n += r.method == "DELETE";
        return n;
    }

    std::unique_ptr<AccountScreenState> state;
    // Declared after the state so that it is destroyed first, while the model it watches still
    // exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

class AccountScreenStateTest : public QObject {
    Q_OBJECT

private slots:
    void devicesAsTheServerListsThem();
    void revokeOne_data();
    void revokeOne();
    void revokeAllOthers();
    void revokeOthersStopsAtTheFirstFailure();
    void aChangeOfAccountClearsTheDevices();
    void signOutEndsTheSessionEvenWhenTheServerFails();
    void availability();
    void pausedShowsNoChoice();
    void presenceFollowsTheRealtimeEvents();
    void directorWithoutScopeSeesNoPresence();
    void linksOpenOutside();
};

void AccountScreenStateTest::devicesAsTheServerListsThem()
{
    AccountPage p;
    p.open();
    QVERIFY(p.settled());
    // The current device moves to the top and its name is trimmed. A time without an offset is
    // read as UTC, so 00:05 appears as 07:05, while 08:00+07:00 stays 08:00. A time that cannot be
    // read is shown as it came, and an empty one gets a fixed text. The text "1" marks the current
    // device, but "yes" does not.
    QCOMPARE(p.rows(), (QStringList{QStringLiteral("1|Máy bàn|08:00 03/09/2025|current"),
                                    QStringLiteral("2|Điện thoại của Chi|07:05 03/09/2025"),
                                    QStringLiteral("3|DEZUR UVODE|hôm qua"),
                                    QStringLiteral("|Không có mã|Chưa xác định")}));
    QCOMPARE(p.state->sessionsSubtitle(), QStringLiteral("4 phiên đang hoạt động"));
    QVERIFY(p.state->hasCurrentDevice());
    QCOMPARE(p.state->currentDeviceName(), QStringLiteral("Máy bàn"));
    QVERIFY(p.state->canRevokeOthers());

    // Without a current entry nothing offers to sign the others out.
    p.backend.on("GET", sessionsPath, Response::json(json::array{json::object{{"id", 5}, {"is_current", "true "}}}));
    p.state->reloadSessions();
    QVERIFY(p.settled());
    // The trailing blank in "true " is enough to keep the entry from counting as current.
    QVERIFY(!p.state->hasCurrentDevice());
    QVERIFY(!p.state->canRevokeOthers());

    p.backend.on("GET", sessionsPath, Response::json(json::object{{"message", "Hết giờ"}}, 503));
    p.state->reloadSessions();
    QVERIFY(p.settled());
    // After a failed load the subtitle is a fixed text, neither a count nor the message from the
    // server.
    QVERIFY(p.state->sessionsFailed());
    QCOMPARE(p.state->sessionsSubtitle(), QStringLiteral("Chưa tải được danh sách phiên"));
}

// Row numbers refer to the sorted list: 0 is the current device, 1 the phone, 2 the one with a
// blank name and 3 the one without an id. An empty dialogText means that no question may appear,
// and an empty deleted that no DELETE may be sent.
void AccountScreenStateTest::revokeOne_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("dialogText");
    QTest::addColumn<QString>("deleted");
    QTest::addColumn<QString>("snack");

    QTest::newRow("confirmed") << 1 << true << "Phiên “Điện thoại của Chi” sẽ bị thu hồi và ngừng nhận thông báo."
                               << "2" << "Đã đăng xuất thiết bị.";
    // The dialog uses the replacement name from the list, not the blanks the server sent.
    QTest::newRow("blank name") << 2 << true << "Phiên “DEZUR UVODE” sẽ bị thu hồi và ngừng nhận thông báo." << "3"
                                << "Đã đăng xuất thiết bị.";
    QTest::newRow("cancelled") << 1 << false << "Phiên “Điện thoại của Chi” sẽ bị thu hồi và ngừng nhận thông báo."
                               << "" << "";
    QTest::newRow("this device") << 0 << true << "" << "" << "";
    QTest::newRow("no id") << 3 << true << "" << "" << "";
}

void AccountScreenStateTest::revokeOne()
{
    QFETCH(int, row);
    QFETCH(bool, confirm);
    QFETCH(QString, dialogText);
    QFETCH(QString, deleted);
    QFETCH(QString, snack);
    AccountPage p;
    // Answers for any id, so a request for the wrong device shows up in the check of the exact
    // path and not as a missing answer.
    p.backend.on("DELETE", QRegularExpression(QStringLiteral("/api/v1/auth/sessions/.*")),
                 Response::json(json::object{{"ok", true}}));
    p.open();
    QVERIFY(p.settled());
    // The first load is already counted here, so the comparison at the end proves exactly one more
    // read after the deletion.
    const qsizetype loads = p.backend.requestsTo(sessionsPath, "GET").size();
    p.state->revokeAt(row);
    pumpEvents();
    // For the current device and the entry without an id the call must have no effect, although
    // the page made it.
    if (dialogText.isEmpty()) {
        QVERIFY(!p.navigator.find(QStringLiteral("revokeConfirmation")));
        QCOMPARE(p.deletes(), qsizetype(0));
        return;
    }
    QVERIFY(pumpUntil([&] { return p.navigator.find(QStringLiteral("revokeConfirmation")).has_value(); }));
    const QVariantMap dialog = p.routeProperties(QStringLiteral("revokeConfirmation"));
    QCOMPARE(dialog.value(QStringLiteral("title")).toString(), QStringLiteral("Đăng xuất thiết bị?"));
    QCOMPARE(dialog.value(QStringLiteral("text")).toString(), dialogText);
    QCOMPARE(dialog.value(QStringLiteral("acceptText")).toString(), QStringLiteral("Đăng xuất"));
    QCOMPARE(dialog.value(QStringLiteral("rejectText")).toString(), QStringLiteral("Hủy"));
    // Cancelling gives an invalid QVariant and not false, so the page must treat only a clear true
    // as consent.
    QVERIFY(p.answer(QStringLiteral("revokeConfirmation"), confirm ? QVariant(true) : QVariant()));
    QVERIFY(p.settled());
    if (deleted.isEmpty()) {
        QCOMPARE(p.deletes(), qsizetype(0));
        QVERIFY(p.snacks.isEmpty());
        return;
    }
    QCOMPARE(p.backend.requestsTo(sessionsPath + u'/' + deleted, "DELETE").size(), qsizetype(1));
    QCOMPARE(p.snacks, QStringList{snack});
    QCOMPARE(p.backend.requestsTo(sessionsPath, "GET").size(), loads + 1);
}

void AccountScreenStateTest::revokeAllOthers()
{
    AccountPage p;
    p.backend.on("DELETE", QRegularExpression(QStringLiteral("/api/v1/auth/sessions/.*")),
                 Response::json(json::object{{"ok", true}}));
    p.open();
    QVERIFY(p.settled());
    p.state->revokeOthers();
    QVERIFY(pumpUntil([&] { return p.navigator.find(QStringLiteral("revokeConfirmation")).has_value(); }));
    QCOMPARE(p.routeProperties(QStringLiteral("revokeConfirmation")).value(QStringLiteral("title")).toString(),
             QStringLiteral("Đăng xuất các thiết bị khác?"));
    QVERIFY(p.answer(QStringLiteral("revokeConfirmation"), true));
    QVERIFY(p.settled());
    // The paths are collected in the order the backend recorded them, so the comparison also fixes
    // that 2 is signed out before 3.
    QStringList paths;
    for (const RecordedRequest &r : p.backend.requests())
        if (r.method == "DELETE")
            paths << r.path;
    // The current device and the entry without an id are never signed out.
    QCOMPARE(paths, (QStringList{sessionsPath + QStringLiteral("/2"), sessionsPath + QStringLiteral("/3")}));
    // Two devices were signed out, yet the user is told once.
    QCOMPARE(p.snacks, QStringList{QStringLiteral("Đã đăng xuất các thiết bị khác.")});
}

void AccountScreenStateTest::revokeOthersStopsAtTheFirstFailure()
{
    AccountPage p;
    // The bad id stands between the current device and a valid one. If the loop went on after the
    // failure, a DELETE for 3 would be recorded.
    p.backend.on("GET", sessionsPath, Response::json(json::parse(R"([
        {"id": 1, "is_current": true}, {"id": "7a", "device_name": "Lạ"}, {"id": 3}])")));
    p.open();
    QVERIFY(p.settled());
    p.state->revokeOthers();
    QVERIFY(p.answer(QStringLiteral("revokeConfirmation"), true));
    QVERIFY(p.settled());
    // An id that is not a positive integer never reaches a path, and nothing after it is tried.
    QCOMPARE(p.deletes(), qsizetype(0));
    QCOMPARE(p.snacks, QStringList{QStringLiteral("Phiên đăng nhập không hợp lệ.")});
    // The flag has to drop after a failure as well, or the page would stay busy for good.
    QVERIFY(!p.state->revoking());
}

void AccountScreenStateTest::aChangeOfAccountClearsTheDevices()
{
    AccountPage p;
    p.backend.on("DELETE", QRegularExpression(QStringLiteral("/api/v1/auth/sessions/.*")),
                 Response::json(json::object{{"ok", true}}));
    p.open();
    QVERIFY(p.settled());
    QCOMPARE(p.rows().size(), 4);

    // Another user signs in on the same graph while the page stays open.
    p.session = p.signIn(otherStaff, QStringLiteral("t2"));
    QVERIFY(p.session);
    pumpEvents();
    QVERIFY(p.rows().isEmpty());
    QVERIFY(!p.state->hasCurrentDevice());
    // The page remembers whose devices it was opened for. The name shown follows the new account,
    // but the devices do not.
    QVERIFY(!p.state->ownerSignedIn());
    QCOMPARE(p.state->userName(), QStringLiteral("Chị Hoa"));
    // Nothing of either principal can be signed out from the stale page.
    p.state->revokeOthers();
    p.state->revokeAt(1);
    pumpEvents();
    QVERIFY(!p.navigator.find(QStringLiteral("revokeConfirmation")));
    // The backend would still answer with four devices, so the list stays empty only because the
    // page refuses to load for another owner.
    p.state->reloadSessions();
    QVERIFY(p.settled());
    QVERIFY(p.rows().isEmpty());
    QCOMPARE(p.deletes(), qsizetype(0));
}

void AccountScreenStateTest::signOutEndsTheSessionEvenWhenTheServerFails()
{
    AccountPage p;
    p.open();
    QVERIFY(p.settled());
    // Holds back the answer to the logout, which gives the test time to look at the page while the
    // request is under way.
    auto held = p.backend.hold("POST", api(QStringLiteral("/auth/logout")));
    p.state->signOut();
    QVERIFY(held->waitForRequest());
    // Under way, shown, and not started twice.
    QVERIFY(p.state->signingOut());
    // A second tap during the request must be ignored, and the count of one POST below proves it.
    p.state->signOut();
    held->respond(Response::json(json::object{{"message", "lỗi"}}, 500));
    // The local session ends although the server answered 500, so a failing server cannot keep the
    // user signed in.
    QVERIFY(pumpUntil([&] { return !sessionOf(p.container->read(authControllerProvider)); }));
    QCOMPARE(p.backend.requestsTo(api(QStringLiteral("/auth/logout")), "POST").size(), qsizetype(1));
    QVERIFY(pumpUntil([&] { return !p.state->signingOut(); }));
    // The saved session has to be gone as well, or the next start could restore it.
    QVERIFY(!waitForTask(p.store.readSession()));
    // The page hears of it when its watched providers rebuild, a turn or more later on a busy machine.
    QVERIFY(pumpUntil([&] { return !p.state->signedIn(); }));
    QVERIFY(p.rows().isEmpty());
    QCOMPARE(p.state->userName(), QString());
}

void AccountScreenStateTest::availability()
{
    AccountPage p;
    p.open();
    QVERIFY(p.settled());
    QCOMPARE(p.state->presenceState(), AccountScreenState::PresenceState::Known);
    QVERIFY(p.state->online());
    QCOMPARE(p.state->availability(), QStringLiteral("available"));
    QVERIFY(p.state->availabilityChoosable());

    p.backend.on("PUT", presencePath, Response::json(json::parse(R"({"activity":"online","availability":"busy"})")));
    // This value is already set, so nothing is sent. The flag is read at once, without pumping
    // events, because it would have been raised within the call.
    p.state->chooseAvailability(QStringLiteral("available"));
    QVERIFY(!p.state->updatingAvailability());
    // The read has to agree with the PUT answer, otherwise a refresh after the change would bring
    // back available.
    p.backend.on("GET", presencePath, Response::json(json::parse(R"({"activity":"online","availability":"busy"})")));
    p.state->chooseAvailability(QStringLiteral("busy"));
    QVERIFY(p.state->updatingAvailability());
    QVERIFY(p.settled());
    // One PUT after two choices: the first asked for the value already in force.
    QCOMPARE(p.backend.requestsTo(presencePath, "PUT").size(), qsizetype(1));
    QCOMPARE(p.snacks, QStringList{QStringLiteral("Đang bận")});
    QCOMPARE(p.state->availability(), QStringLiteral("busy"));

    // The request succeeds, but the answer still says busy when available was asked for. The page
    // has to compare the value and not rely on the status alone.
    p.backend.on("PUT", presencePath, Response::json(json::parse(R"({"activity":"online","availability":"busy"})")));
    p.snackBars.clear();
    p.state->chooseAvailability(QStringLiteral("available"));
    QVERIFY(p.settled());
    // The list still holds the text of the earlier change, so only its last entry belongs to this
    // one.
    QCOMPARE(p.snacks.last(), QStringLiteral("Máy chủ chưa xác nhận thay đổi nhận việc."));
}

void AccountScreenStateTest::pausedShowsNoChoice()
{
    AccountPage p;
    p.backend.on("GET", presencePath, Response::json(json::parse(R"({"data":{"activity":"offline","availability":"paused"}})")));
    p.open();
    QVERIFY(p.settled());
    QVERIFY(!p.state->online());
    QVERIFY(!p.state->availabilityChoosable());
    QCOMPARE(p.state->availabilityText(), QStringLiteral("Đã tạm dừng phân phối"));
    // Calls the method directly, as a hidden control could not, to show that the state itself
    // refuses and does not leave that to the page.
    p.state->chooseAvailability(QStringLiteral("available"));
    pumpEvents();
    QCOMPARE(p.backend.requestsTo(presencePath, "PUT").size(), qsizetype(0));
}

void AccountScreenStateTest::presenceFollowsTheRealtimeEvents()
{
    AccountPage p;
    p.open();
    QVERIFY(p.settled());
    const auto reads = [&] { return p.backend.requestsTo(presencePath, "GET").size(); };
    const qsizetype before = reads();
    // The event names another user, so the signed-in user's presence must not be read again.
    p.send(QStringLiteral("assignment_presence_changed"), json::object{{"user_id", 8}});
    QVERIFY(p.settled());
    QCOMPARE(reads(), before);
    // The type is matched without regard to case or surrounding blanks, and user 7 is the one
    // signed in.
    p.send(QStringLiteral(" Assignment_Presence_Changed "), json::object{{"user_id", 7}});
    QVERIFY(pumpUntil([&] { return reads() == before + 1; }));
    QVERIFY(p.settled());
    // This event carries no user id and still causes a read, since changes may have been missed
    // before the connection was ready.
    p.send(QStringLiteral("ready"));
    QVERIFY(pumpUntil([&] { return reads() == before + 2; }));
}

void AccountScreenStateTest::directorWithoutScopeSeesNoPresence()
{
    // The role alone is not enough: these capabilities name no branch and grant no reading.
    AccountPage p(director, json::object{{"role_code", "branch_director"}});
    p.open();
    QVERIFY(p.settled());
    QVERIFY(!p.state->presenceVisible());
    // The presence is not just hidden, it is never requested.
    QCOMPARE(p.backend.requestsTo(presencePath, "GET").size(), qsizetype(0));
    // Nor the push card: no director push is allowed.
    QVERIFY(!p.state->pushCardVisible());
    // With no role name of its own to show, the page takes the label that belongs to the role
    // code.
    QCOMPARE(p.state->roleLabel(), UserRole::labelForCode(QStringLiteral("branch_director")));
}

void AccountScreenStateTest::linksOpenOutside()
{
    AccountPage p;
    p.open();
    QVERIFY(p.settled());
    QVERIFY(p.state->accountDeletionVisible());
    p.state->openPrivacy();
    p.state->openAccountDeletion();
    QCOMPARE(p.browser->opened.size(), 2);
    QCOMPARE(p.browser->opened[0].scheme(), QStringLiteral("https"));
    QCOMPARE(p.browser->opened[0].path(), QStringLiteral("/chinh-sach-bao-mat"));
    // The deletion page is a contact form on the backend profile's host, and the query selects its
    // topic.
    const QUrl deletion = p.browser->opened[1];
    QCOMPARE(deletion.scheme(), QStringLiteral("https"));
    QCOMPARE(deletion.host(), BackendProfile::company.host());
    QCOMPARE(deletion.path(), QStringLiteral("/lien-he"));
    QCOMPARE(deletion.query(), QStringLiteral("topic=account-deletion"));
    QVERIFY(p.snacks.isEmpty());

    // From here on the opener still records the address but reports failure, so each call has to
    // show its own text.
    p.browser->opens = false;
    p.state->openPrivacy();
    p.state->openAccountDeletion();
    // The second failure replaces the first at once.
    QCOMPARE(p.snacks, (QStringList{AccountScreenState::privacyFailure, AccountScreenState::deletionFailure}));
    // The second text must not wait behind the first, so nothing may be left in the queue.
    QCOMPARE(p.snackBars.queued(), 0);
}

QTEST_MAIN(AccountScreenStateTest)
#include "account_screen_state_test.moc"
