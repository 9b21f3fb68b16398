// The branch attendance settings screen over the fake backend: what its entry offers, its load
// and save outcomes, the draft kept or dropped by conflicts, connectivity, a change of branch and
// the office scope checked again on a return to the foreground; the form's checks before saving;
// and the device position fix with a position source of the test's own.

#include "features/attendance/settings/attendance_settings_form_state.h"
#include "features/attendance/settings/attendance_settings_screen_state.h"
#include "features/attendance/settings/office_coordinates_dialog_state.h"

#include "core/management/management_branch_selection.h"
#include "core/network/api_failure.h"
#include "core/platform/external_browser.h"
#include "core/providers/graph_fixture.h"
#include "runtime/app_lifecycle.h"
#include "runtime/host_link.h"
#include "runtime/navigator.h"
#include "runtime/snack_bars.h"
#include "shared/widgets/panels/panels.h"

#include <QCoroSignal>

#include <QAbstractItemModelTester>
#include <QtTest>
#include <boost/json/parse.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString settingsPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/settings");
// The user open() signs in unless a test has already chosen one. Designated initializers must keep
// the order in which TestUser declares its fields.
const TestUser admin{.id = QStringLiteral("1"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin"),
                     .name = QStringLiteral("Quản trị")};

// The default accuracy of 30 m is within the form's limit of 35 m. Passing 36 gives an area that
// the client must refuse.
json::object area(qint64 id, double latitude, double longitude, int accuracy = 30)
{
    return json::object{{"id", id},          {"latitude", latitude},           {"longitude", longitude},
                        {"radius_m", 120},  {"maximum_accuracy_m", accuracy}, {"enabled", true}};
}

// What the ERP holds for branches 7 and 9, and how it answers.
struct Erp {
    // Counts stored saves and doubles as the version of the settings, since the fingerprint is
    // made from it. A test raises it directly to play a change made elsewhere.
    int saves = 0;
    json::object settings{{"configured", true},
                          {"enabled", true},
                          {"weekdays", json::array{1, 2, 3, 4, 5}},
                          {"schedule", json::array{json::object{{"start", "08:00"}, {"end", "17:00"}}}},
                          {"geofences", json::array{area(11, 21.0285, 105.8542)}},
                          {"unplaced_geofences", json::array{}},
                          {"days_off", json::array{"2027-01-01"}},
                          {"notification_roles", json::array{"branch_director"}}};
    // The order matters: chooseBranch() takes an index into this list, so 1 means branch 9.
    json::array branches{json::object{{"id", 7}, {"name", "Hà Nội"}}, json::object{{"id", 9}, {"name", "Đà Nẵng"}}};
    bool canToggle = true;
    // While set, each read fails with this status. Tests reset it to let a retry succeed.
    std::optional<int> readStatus;
    // While set, a save is refused before anything is stored, so neither the settings nor the
    // fingerprint move. Reads are not affected, which lets a reload after a conflict succeed.
    std::optional<int> saveStatus;
    // Changes the reply of a save after it was stored, so that it does not confirm the write.
    bool tamperEcho = false;

    // "fp-0" before any save and "fp-1" after the first.
    std::string fingerprint() const { return "fp-" + std::to_string(saves); }

    // Both branches share the same settings and only branch_id differs, so a test of a branch
    // switch has to look at the id. The fingerprint goes into a copy; the stored settings never
    // hold one.
    json::object data(qint64 branch) const
    {
        json::object s = settings;
        s["fingerprint"] = fingerprint();
        return json::object{{"can_configure", true},     {"can_configure_days_off", true},
                            {"can_toggle_geofences", canToggle}, {"branch_id", branch},
                            {"branches", branches},     {"settings", std::move(s)}};
    }

    Response answer(const RecordedRequest &r)
    {
        if (r.method == "GET") {
            if (readStatus)
                return Response::json(json::object{{"ok", false}, {"message", "Lỗi máy chủ thử."}}, *readStatus);
            // A missing branch_id converts to 0 and is answered as branch 7, which is what the
            // entry receives when it asks without a branch.
            const qint64 branch = r.queryValue(QStringLiteral("branch_id")).toLongLong();
            return Response::json(json::object{{"ok", true}, {"data", data(branch ? branch : 7)}});
        }
        const json::object body = r.json()->as_object();
        if (saveStatus)
            return Response::json(json::object{{"ok", false}, {"message", "Cấu hình đã thay đổi ở nơi khác."}}, *saveStatus);
        // These keys are required of a save: at() throws when the client leaves one out.
        settings["weekdays"] = body.at("weekdays");
        settings["schedule"] = body.at("schedule");
        json::array areas;
        // Taken by value because the body is const and a new area still needs an id.
        for (json::value a : body.at("geofences").as_array()) {
            // An area without an id is new. The first save gives it 100 and the next save 101,
            // apart from the ids 11 and 12 that the tests use.
            if (!a.as_object().contains("id"))
                a.as_object()["id"] = 100 + saves;
            areas.push_back(a);
        }
        settings["geofences"] = areas;
        // Roles and days off are optional. An absent key means unchanged, so the stored value
        // stays.
        if (const json::value *v = body.if_contains("notification_roles"))
            settings["notification_roles"] = *v;
        if (const json::value *v = body.if_contains("days_off"))
            settings["days_off"] = *v;
        // Raised after storing and before the reply is built, so the reply already carries the new
        // fingerprint.
        ++saves;
        json::object reply = data(body.at("branch_id").as_int64());
        // Only the reply is altered. The next read still returns the weekdays that were really
        // stored.
        if (tamperEcho)
            reply["settings"].as_object()["weekdays"] = json::array{1};
        return Response::json(json::object{{"ok", true}, {"data", reply}});
    }
};

// Positions as the test hands them out.
class TestLocation : public AttendancePositioning {
public:
    bool serviceOn = true;
    // Used for both the check and the request, so a refusal stays a refusal after the user is
    // asked.
    AttendanceLocationPermission status = AttendanceLocationPermission::whileInUse;
    // Left empty, it makes currentPosition() throw, which plays a device that finds no position.
    std::optional<AttendancePositionFix> next;
    bool holdFix = false;
    // objectNameChanged serves as a ready-made signal to wait on, so the class needs no signal of
    // its own. It fires only when the name really changes, so releasing a held fix needs a name
    // different from the current one.
    QObject gate;
    int requests = 0;

    QCoro::Task<bool> serviceEnabled() override { co_return serviceOn; }
    QCoro::Task<AttendanceLocationPermission> checkPermission() override { co_return status; }
    QCoro::Task<AttendanceLocationPermission> requestPermission() override { co_return status; }
    QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds) override
    {
        // Counted before any wait, so a test can tell that the request is under way while its
        // result is still held back.
        ++requests;
        if (holdFix)
            co_await qCoro(&gate, &QObject::objectNameChanged);
        if (!next)
            throw std::runtime_error("no fix");
        // Read after the gate opens: a value set while the fix is held is the one handed out. The
        // time limit passed in plays no part.
        co_return *next;
    }
    void openAppSettings() override {}
};

// Joins the graph, the fake ERP, a navigator and one screen state without QML. The base is built
// first, so the override gets its copy of the location before the member takes the rest by move.
// The URL opener captures this early but touches the members only when it is called, after they
// exist.
struct Settings : GraphFixture {
    explicit Settings(std::shared_ptr<TestLocation> where = std::make_shared<TestLocation>())
        : GraphFixture({rt::overrideWithValue(attendancePositioningProvider, std::shared_ptr<AttendancePositioning>(where)),
                        rt::overrideWithValue(externalUrlOpenerProvider,
                                              ExternalUrlOpener([this](const QUrl &u) {
                                                  // Records each address instead of opening a browser,
                                                  // so a test can compare it. mapOpens decides the
                                                  // reported success.
                                                  opened << u;
                                                  return mapOpens;
                                              }))},
                       BackendProfile::company, TestErp::onTestOrigin),
          location(std::move(where))
    {
        connectivity->set(true);
        answerCapabilities({});
        // Ties the navigator and the snack bars to host, which is then passed to the states.
        // Dialogs they open appear as entries of this navigator, where the tests read and answer
        // them.
        hostLink = rt::HostLink::attach(&host);
        hostLink->setNavigator(&navigator);
        hostLink->setSnackBars(&snackBars);
        // The handlers hold their own share of the ERP and do not point at this fixture. erp
        // already exists here because member initializers run before the constructor's body.
        backend.on("GET", settingsPath, [erp = erp](const RecordedRequest &r) { return erp->answer(r); });
        backend.on("PUT", settingsPath, [erp = erp](const RecordedRequest &r) { return erp->answer(r); });
    }

    // Pass signedIn as true when the test has already signed in and filled session, as it must for
    // another role or to go offline before the first load.
    void open(qint64 branchId = 7, std::optional<qint64> managementBranch = std::nullopt, bool signedIn = false)
    {
        if (!signedIn)
            session = signIn(admin);
        handle = std::make_unique<rt::ContainerHandle>(*container);
        state = std::make_unique<AttendanceSettingsScreenState>(&host);
        // Everything the screen needs is set before componentComplete(), as QML would do it. The
        // load starts from these values.
        state->setContainer(handle.get());
        state->setSession(session);
        state->setBranchId(branchId);
        state->setManagementBranch(managementBranch);
        state->componentComplete();
        settle();
    }

    // Returns at once when nothing is running, so it cannot tell "finished" from "not started
    // yet". Code that has just triggered work must first let it begin, as save() does.
    bool settle()
    {
        return pumpUntil([this] { return !state->loading() && !state->saving() && !state->verifying(); });
    }

    // Ask again after a save, a reload or a branch switch, as each may replace the form. It is
    // null unless the body is Form.
    AttendanceSettingsFormState *form() { return state->form(); }

    // Waits briefly for the save to start, then for its end. The first wait is short and its
    // result is ignored because a draft that fails its checks never starts saving, and the tests
    // of those checks come through here as well.
    void save()
    {
        form()->submit();
        pumpUntil([this] { return state->saving(); }, std::chrono::milliseconds(200));
        settle();
        pumpEvents();
    }

    // Reports hidden first so that resumed is a real return. settle() then waits for the check of
    // the office scope which that return starts.
    void returnToForeground()
    {
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        pumpEvents();
        settle();
    }

    // Plays an explicit change of access rights, which reloads the settings and drops the draft,
    // unlike the check on a return to the foreground.
    void invalidateAccess()
    {
        container->read(managementAccessRevisionProvider.notifier())->invalidate();
        pumpEvents();
    }

    // Answers the dialog on top: true for its second button, an empty result for the first.
    bool answerDialog(const QVariant &result)
    {
        // The dialog may open some event turns after the call that asks for it. When none appears
        // the result is false, so a QVERIFY around the call also proves that the question was
        // asked.
        if (!pumpUntil([this] { return navigator.depth() > 0; }))
            return false;
        // Closes the entry with the value a button would return. This can be a whole result, such
        // as the coordinates, and not just true.
        navigator.pop(result);
        pumpEvents();
        return true;
    }

    QList<RecordedRequest> puts() const { return backend.requestsTo(settingsPath, "PUT"); }
    QList<RecordedRequest> gets() const { return backend.requestsTo(settingsPath, "GET"); }

    // Shared with the request handlers, so a change made here by a test shows in the next answer.
    std::shared_ptr<Erp> erp = std::make_shared<Erp>();
    std::shared_ptr<TestLocation> location;
    QList<QUrl> opened;
    bool mapOpens = true;
    AuthSessionPtr session;
    QObject host;
    rt::HostLink *hostLink = nullptr;
    rt::Navigator navigator;
    rt::SnackBars snackBars;
    // Declared after host, navigator and the graph but before state, so destruction runs from the
    // screen state down to the things it uses.
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<AttendanceSettingsScreenState> state;
};

using Body = AttendanceSettingsScreenState::Body;

} // namespace

class AttendanceSettingsStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test and each data row. The lifecycle object is shared by
    // the whole process, so a row that stopped while hidden would otherwise leave the next one
    // starting in the background.
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }
    void entryOnlyWhereOffered_data();
    void entryOnlyWhereOffered();
    void loadOutcomes_data();
    void loadOutcomes();
    void offlineStartLoadsOnReturn();
    void saveOutcomes_data();
    void saveOutcomes();
    void conflictKeepsTheDraftUntilReload();
    void invalidationDuringSaveLoadsAgainAfterIt();
    void foregroundRecheckAgainstExplicitInvalidation_data();
    void foregroundRecheckAgainstExplicitInvalidation();
    void offlineLocksAndKeepsTheDraft();
    void branchChangeIsFinal();
    void submitChecks_data();
    void submitChecks();
    void untouchedDaysOffAreNotWritten();
    void shiftAndAreaLimits();
    void branchSwitchAsksFirst();
    void leavingAsksFirst();
    void areaActions();
    void positionFix_data();
    void positionFix();
    void fixOvertakenByABranchChangeIsDropped();
    void coordinatesDialogProposesAndFills();
};

void AttendanceSettingsStateTest::entryOnlyWhereOffered_data()
{
    // The first two rows differ from the others in that all conditions hold: a suitable role, a
    // connection and an ERP that allows it. Each remaining row breaks one of them and expects no
    // entry.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("roleCode");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("canConfigure");
    QTest::addColumn<bool>("shown");
    QTest::newRow("administrator") << "admin" << "admin" << true << true << true;
    QTest::newRow("branch director") << "director" << "branch_director" << true << true << true;
    QTest::newRow("manager") << "manager" << "manager" << true << true << false;
    QTest::newRow("offline") << "admin" << "admin" << false << true << false;
    QTest::newRow("ERP refuses") << "admin" << "admin" << true << false << false;
}

void AttendanceSettingsStateTest::entryOnlyWhereOffered()
{
    QFETCH(QString, role);
    QFETCH(QString, roleCode);
    QFETCH(bool, online);
    QFETCH(bool, canConfigure);
    QFETCH(bool, shown);
    Settings s;
    // The refusal is set before signing in, so the entry cannot see an allowed answer first.
    if (!canConfigure)
        s.erp->readStatus = 403;
    s.session = s.signIn(TestUser{.id = QStringLiteral("5"), .role = role, .roleCode = roleCode});
    s.connectivity->set(online);
    // The entry is tested without open(), so it gets a handle of its own. The handle is declared
    // first and therefore outlives the entry.
    rt::ContainerHandle handle(*s.container);
    SmartAttendanceSettingsEntryState entry(&s.host);
    entry.setContainer(&handle);
    entry.componentComplete();
    // An expected entry ends the wait as soon as it shows, so 5 seconds is only an upper limit.
    // Absence has no event to wait for, and 300 ms bounds what each hidden row costs.
    pumpUntil([&] { return entry.shown(); }, std::chrono::milliseconds(shown ? 5000 : 300));
    QCOMPARE(entry.shown(), shown);
    if (!shown)
        return;
    entry.open();
    QVERIFY(pumpUntil([&] { return s.navigator.depth() == 1; }));
    // The navigator keeps the properties handed to the opened page. Branch 7 there comes from the
    // ERP's answer and not from the test.
    const QVariantMap properties = s.navigator.entry(0).value(QStringLiteral("properties")).toMap();
    QCOMPARE(properties.value(QStringLiteral("branchId")).toLongLong(), 7);
    // Only the key is required. The page must be given the property even when no management branch
    // is chosen.
    QVERIFY(properties.contains(QStringLiteral("managementBranchId")));
    QVERIFY(properties.value(QStringLiteral("session")).value<AuthSessionPtr>() == s.session);
    // The spy must exist before the pop, or a signal sent during it would be missed.
    QSignalSpy changed(&entry, &SmartAttendanceSettingsEntryState::settingsChanged);
    s.navigator.pop();
    // wait() sees only signals that arrive after it starts, so the count covers one sent during
    // pop().
    QVERIFY(changed.wait(2000) || changed.count() == 1);
}

void AttendanceSettingsStateTest::loadOutcomes_data()
{
    // Body is carried as int, which Qt Test can store without registering the enum. An empty
    // message means that the text is not compared.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("brokenBound");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("loaded") << 200 << false << int(Body::Form) << QString();
    QTest::newRow("refused") << 403 << false << int(Body::Unavailable) << QString();
    QTest::newRow("not found") << 404 << false << int(Body::Unavailable) << QString();
    QTest::newRow("server error") << 500 << false << int(Body::Failed) << QString();
    // The request itself succeeds, yet the area's accuracy of 36 m is over the limit of 35 m. The
    // client then refuses the whole reply instead of showing a form it could not save.
    QTest::newRow("reply out of bounds") << 200 << true << int(Body::Failed)
                                         << QStringLiteral("ERP trả về cấu hình chấm công chưa hợp lệ.");
}

void AttendanceSettingsStateTest::loadOutcomes()
{
    QFETCH(int, status);
    QFETCH(bool, brokenBound);
    QFETCH(int, body);
    QFETCH(QString, message);
    Settings s;
    if (status != 200)
        s.erp->readStatus = status;
    if (brokenBound)
        s.erp->settings["geofences"] = json::array{area(11, 21.0, 105.0, 36)};
    s.open();
    QCOMPARE(int(s.state->body()), body);
    // Checked both ways: a form exists when the body is Form and is null for each other outcome.
    QCOMPARE(s.state->form() != nullptr, body == int(Body::Form));
    if (!message.isEmpty())
        QCOMPARE(widgets::Panels::errorText(s.state->error()), message);
    // A failed load can be tried again. Both causes are removed whichever applied, so one path
    // serves the server error and the invalid reply.
    if (body == int(Body::Failed)) {
        s.erp->readStatus.reset();
        s.erp->settings["geofences"] = json::array{area(11, 21.0, 105.0)};
        s.state->retry();
        s.settle();
        QCOMPARE(s.state->body(), Body::Form);
    }
    // The notification switches carry the roles' own names.
    if (s.state->form())
        QCOMPARE(s.state->form()->roleLabels(), (QStringList{u"Giám đốc chi nhánh"_qs, u"Trưởng phòng tuyển dụng khu vực"_qs}));
}

void AttendanceSettingsStateTest::offlineStartLoadsOnReturn()
{
    Settings s;
    // Signs in while still online and only then cuts the connection, so the screen opens with a
    // valid session and no network.
    s.session = s.signIn(admin);
    s.connectivity->set(false);
    pumpEvents();
    s.open(7, std::nullopt, true);
    QCOMPARE(s.state->body(), Body::Offline);
    QCOMPARE(s.state->panelText(), QStringLiteral("Kết nối Internet để xem và sửa cấu hình chấm công."));
    // Offline the screen must not even try to read.
    QVERIFY(s.gets().isEmpty());
    // No retry() is called: the return of the connection alone has to start the first load.
    s.connectivity->set(true);
    QVERIFY(pumpUntil([&] { return s.state->body() == Body::Form; }));
}

void AttendanceSettingsStateTest::saveOutcomes_data()
{
    // reads counts all GET requests including the first load, so 2 means that the screen reloaded
    // after the save. draftKept is the state's conflict flag and not a sign of edits, which is why
    // the server error row has false.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("tamper");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("body");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("draftKept");
    QTest::addColumn<int>("reads");
    QTest::newRow("saved") << 200 << false << true << int(Body::Form) << "ERP đã lưu cấu hình cho chi nhánh." << false << 1;
    QTest::newRow("conflict with edits") << 409 << false << true << int(Body::Form)
                                         << "Cấu hình ERP đã thay đổi. Bản nháp vẫn được giữ." << true << 1;
    // With no edits there is nothing to lose, so the conflict is settled by a reload and no
    // question.
    QTest::newRow("conflict without edits") << 409 << false << false << int(Body::Form)
                                            << "Cấu hình đã thay đổi. Đã tải lại từ ERP." << false << 2;
    // The write was accepted but the reply shows other weekdays, so the screen reads again to
    // learn what the ERP really holds.
    QTest::newRow("echo not confirmed") << 200 << true << true << int(Body::Form)
                                        << "ERP chưa xác nhận lịch làm việc hoặc nhóm nhận thông báo." << false << 2;
    QTest::newRow("refused") << 403 << false << true << int(Body::Unavailable) << "" << false << 1;
    // Here the notice is the ERP's own message, which the fake sends with any refused save,
    // whatever the status.
    QTest::newRow("server error") << 500 << false << true << int(Body::Form) << "Cấu hình đã thay đổi ở nơi khác." << false << 1;
}

void AttendanceSettingsStateTest::saveOutcomes()
{
    QFETCH(int, status);
    QFETCH(bool, tamper);
    QFETCH(bool, edited);
    QFETCH(int, body);
    QFETCH(QString, notice);
    QFETCH(bool, draftKept);
    QFETCH(int, reads);
    Settings s;
    s.open();
    if (status != 200)
        s.erp->saveStatus = status;
    s.erp->tamperEcho = tamper;
    if (edited)
        s.form()->setWeekday(6, true);
    s.save();
    // One PUT in each row, including the one without edits: submitting an unchanged form still
    // sends it.
    QCOMPARE(s.puts().size(), 1);
    QCOMPARE(int(s.state->body()), body);
    if (tamper) // the unverified write's own text, whatever it is
        notice = s.state->notice();
    QCOMPARE(s.state->notice(), notice);
    // For the unconfirmed reply the comparison above is between equal values, so this line carries
    // that row: some notice must be there. Only the refused screen, which has no form, may stay
    // without one.
    QVERIFY(!notice.isEmpty() || body == int(Body::Unavailable));
    QCOMPARE(s.state->draftKept(), draftKept);
    QCOMPARE(s.gets().size(), reads);
    // A kept draft can be read but not sent, since it rests on an outdated fingerprint. Reloading
    // is the way out that the form offers.
    if (draftKept) {
        QVERIFY(s.form()->hasUnsavedChanges());
        QVERIFY(!s.form()->saveEnabled());
        QVERIFY(s.form()->showReload());
    }
    if (status == 200 && !tamper) {
        // The count went from 0 to 1, so "fp-1" shows that the screen took the fingerprint from
        // the save's reply. The next save would otherwise conflict with this one.
        QCOMPARE(s.state->settings()->fingerprint, QStringLiteral("fp-1"));
        QVERIFY(!s.form()->hasUnsavedChanges()); // a new form from the saved settings
    }
}

void AttendanceSettingsStateTest::conflictKeepsTheDraftUntilReload()
{
    Settings s;
    s.open();
    // Affects saves only, so the reload at the end can still read.
    s.erp->saveStatus = 409;
    s.form()->setWeekday(6, true);
    s.save();
    QVERIFY(s.state->draftKept());
    s.form()->submit(); // blocked: nothing sent
    pumpEvents();
    QCOMPARE(s.puts().size(), 1);
    s.form()->reload();
    QVERIFY(s.answerDialog(QVariant())); // "Giữ bản nháp"
    QVERIFY(s.state->draftKept());
    s.form()->reload();
    QVERIFY(s.answerDialog(true)); // "Tải lại"
    s.settle();
    QVERIFY(!s.state->draftKept());
    QVERIFY(!s.form()->hasUnsavedChanges());
    // The first load and the confirmed reload. The reload that was turned down sent nothing.
    QCOMPARE(s.gets().size(), 2);
}

void AttendanceSettingsStateTest::invalidationDuringSaveLoadsAgainAfterIt()
{
    Settings s;
    s.open();
    auto held = std::make_shared<DeferredResponse>();
    // Queued for one request ahead of the standing handler. The answer stays open until the test
    // responds, which keeps the save in flight.
    s.backend.queue("PUT", settingsPath, Response::later(held));
    s.form()->setWeekday(6, true);
    // submit() is called directly because save() would wait for an end that cannot come while the
    // answer is held.
    s.form()->submit();
    QVERIFY(held->waitForRequest());
    QVERIFY(s.state->saving());
    // The draft is given up at once, while the save is still on its way. The second read starts
    // without waiting for it.
    s.invalidateAccess();
    QCOMPARE(s.state->notice(), QStringLiteral("ERP đã tải lại cấu hình. Hãy nhập lại các thay đổi chưa lưu."));
    pumpUntil([&] { return s.gets().size() == 2; });
    // The held answer bypasses Erp::answer(), so the count has to be raised by hand. From here on
    // the save's reply and later reads carry "fp-5", while the second read had "fp-0".
    s.erp->saves = 5;
    held->respond(Response::json(json::object{{"ok", true}, {"data", s.erp->data(7)}}));
    // The second read may have run before the write was stored, so the end of the save must bring
    // a third.
    QVERIFY(pumpUntil([&] { return s.gets().size() == 3; }));
    s.settle();
    // The save's answer was ignored; the screen shows what the last load read.
    QCOMPARE(s.state->settings()->fingerprint, QStringLiteral("fp-5"));
    QVERIFY(s.state->notice() != QStringLiteral("ERP đã lưu cấu hình cho chi nhánh."));
}

void AttendanceSettingsStateTest::foregroundRecheckAgainstExplicitInvalidation_data()
{
    // The rows follow one rule: a new fingerprint or a failed read keeps the draft, while a change
    // in branches or rights, or an explicit invalidation, replaces it. An empty change leaves the
    // ERP as it was.
    QTest::addColumn<bool>("explicitly");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("draftKept");
    QTest::addColumn<bool>("reloaded");
    QTest::addColumn<QString>("notice");
    QTest::newRow("foreground, nothing changed") << false << "" << false << false << "";
    QTest::newRow("foreground, new fingerprint") << false << "fingerprint" << true << false
                                                 << "Cấu hình ERP đã thay đổi. Bản nháp vẫn được giữ.";
    QTest::newRow("foreground, branches changed") << false << "branches" << false << true
                                                  << "Quyền hoặc cấu hình đã thay đổi. Đã tải lại từ ERP.";
    QTest::newRow("foreground, toggle right changed") << false << "toggle" << false << true
                                                      << "Quyền hoặc cấu hình đã thay đổi. Đã tải lại từ ERP.";
    QTest::newRow("foreground, unreadable") << false << "unreadable" << true << false
                                            << "Chưa xác minh được cấu hình ERP. Bản nháp vẫn được giữ.";
    QTest::newRow("explicit invalidation") << true << "" << false << true
                                           << "ERP đã tải lại cấu hình. Hãy nhập lại các thay đổi chưa lưu.";
}

void AttendanceSettingsStateTest::foregroundRecheckAgainstExplicitInvalidation()
{
    QFETCH(bool, explicitly);
    QFETCH(QString, change);
    QFETCH(bool, draftKept);
    QFETCH(bool, reloaded);
    QFETCH(QString, notice);
    Settings s;
    s.open();
    // Each row needs an edit, otherwise no draft would be at stake and keeping could not be told
    // from reloading.
    s.form()->setWeekday(6, true);
    // A reload may delete the form. QPointer then turns null instead of pointing at freed memory,
    // and it also tells a new form at a reused address from the old one.
    QPointer<AttendanceSettingsFormState> before = s.form();
    // Moves the fingerprint from "fp-0" to "fp-3" without a save by this screen. The other
    // branches of this chain leave the fingerprint alone, so each row tests one cause.
    if (change == u"fingerprint")
        s.erp->saves = 3;
    else if (change == u"branches")
        s.erp->branches.pop_back();
    else if (change == u"toggle")
        s.erp->canToggle = false;
    else if (change == u"unreadable")
        s.erp->readStatus = 500;
    if (explicitly)
        s.invalidateAccess();
    else
        s.returnToForeground();
    s.settle();
    // The first load, the re-check of a return to the foreground, and the reload.
    QCOMPARE(s.gets().size(), 1 + (explicitly ? 0 : 1) + (reloaded ? 1 : 0));
    QCOMPARE(s.state->draftKept(), draftKept);
    QCOMPARE(s.state->notice(), notice);
    // Only a reload drops the draft.
    QCOMPARE(before.isNull() || before != s.form(), reloaded);
    QCOMPARE(s.form()->hasUnsavedChanges(), !reloaded);
}

void AttendanceSettingsStateTest::offlineLocksAndKeepsTheDraft()
{
    Settings s;
    s.open();
    s.form()->setWeekday(6, true);
    s.connectivity->set(false);
    pumpEvents();
    QCOMPARE(s.state->body(), Body::Form);
    QCOMPARE(s.state->notice(), QStringLiteral("Mất kết nối. Bản nháp được giữ lại, hãy kết nối để lưu."));
    // Losing the connection keeps the form on screen but locks it: edits, saving and leaving are
    // all refused below, each with its own check.
    QVERIFY(s.form()->locked());
    QVERIFY(!s.form()->saveEnabled());
    QCOMPARE(s.form()->saveText(), QStringLiteral("Lưu cấu hình"));
    s.form()->setWeekday(7, true); // refused while locked
    // Day 7 is tested as bit 1 << 7, value 128. The mask must not contain it, since the locked
    // form has to ignore the edit.
    QVERIFY(!(s.form()->weekdays() & (1 << 7)));
    // A false result alone does not prove that no question was asked, so the depth is checked
    // after the events have run.
    QVERIFY(!s.state->mayLeave()); // back refused without a dialog
    pumpEvents();
    QCOMPARE(s.navigator.depth(), 0);
    s.form()->submit();
    pumpEvents();
    QVERIFY(s.puts().isEmpty());
    s.connectivity->set(true);
    pumpEvents();
    // The return of the connection starts a check and not a reload. It has to finish before the
    // form unlocks and the notice goes away.
    s.settle();
    // Back online the scope is checked again and the draft stays.
    QCOMPARE(s.gets().size(), 2);
    QVERIFY(s.form()->hasUnsavedChanges());
    QVERIFY(s.form()->saveEnabled());
    QCOMPARE(s.state->notice(), QString());
}

void AttendanceSettingsStateTest::branchChangeIsFinal()
{
    Settings s;
    // A branch director is used here instead of the default administrator, so the session is made
    // before open().
    s.session = s.signIn(TestUser{.id = QStringLiteral("21"), .role = QStringLiteral("director"),
                                  .roleCode = QStringLiteral("branch_director")});
    s.open(7, std::nullopt, true);
    QCOMPARE(s.state->body(), Body::Form);
    auto selection = s.container->read(managementBranchSelectionProvider.notifier());
    // Branch 9 is chosen elsewhere while the screen shows 7. The draft belongs to 7, so the screen
    // stops instead of following the choice.
    selection->select(s.session, ManagementBranchChoice{9, QStringLiteral("Đà Nẵng"), false});
    pumpEvents();
    QCOMPARE(s.state->body(), Body::BranchChanged);
    QCOMPARE(s.state->panelText(), QStringLiteral("Chi nhánh đã thay đổi. Vui lòng mở lại cấu hình."));
    // Taking the choice back does not revive the screen: once the branch has changed it must be
    // opened again.
    selection->select(s.session, std::nullopt);
    pumpEvents();
    QCOMPARE(s.state->body(), Body::BranchChanged);
}

void AttendanceSettingsStateTest::submitChecks_data()
{
    // edit is a small notation: either a named edit or one or more shifts written as start-end. An
    // empty message means that the draft must pass and be sent.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("message");
    const QString shiftText = QStringLiteral("Nhập giờ dạng HH:mm. Các ca phải theo thứ tự và không trùng nhau.");
    QTest::newRow("no weekday") << "no weekday" << "Chọn ít nhất một ngày làm việc.";
    // An end equal to the next start is not an overlap. The row with 11:00 after 12:00 is.
    QTest::newRow("touching shifts") << "08:00-12:00 12:00-17:00" << "";
    QTest::newRow("spaces around times") << " 08:00 - 12:00 " << "";
    QTest::newRow("overlapping shifts") << "08:00-12:00 11:00-17:00" << shiftText;
    QTest::newRow("reversed shift") << "12:00-08:00" << shiftText;
    // A shift may not run past midnight, because its end must come after its start on the same
    // day.
    QTest::newRow("overnight shift") << "22:00-06:00" << shiftText;
    QTest::newRow("one-digit hour") << "8:00-12:00" << shiftText;
    QTest::newRow("new area without position") << "new area" << "Chọn vị trí cho từng khu vực văn phòng.";
    // 99 is the first value below the lower bound of 100.
    QTest::newRow("radius out of bounds") << "radius 99" << "Kiểm tra bán kính 100–150 m và sai số tối đa 1–35 m.";
}

void AttendanceSettingsStateTest::submitChecks()
{
    QFETCH(QString, edit);
    QFETCH(QString, message);
    Settings s;
    s.open();
    AttendanceSettingsFormState *f = s.form();
    // Clears all seven days, not just the five that were loaded, so the edit does not depend on
    // the fake's settings.
    if (edit == u"no weekday") {
        for (int d = 1; d <= 7; ++d)
            f->setWeekday(d, false);
    } else if (edit == u"new area") {
        f->addOffice();
    } else if (edit == u"radius 99") {
        f->setOfficeRadius(0, QStringLiteral("99"));
    } else {
        // Cards are separated by one space; " 08:00 - 12:00 " is one card with spaces around its times.
        const QStringList cards = edit.contains(QStringLiteral(" - ")) ? QStringList{edit} : edit.split(u' ');
        for (int i = 0; i < cards.size(); ++i) {
            // The loaded form already has one shift, so the first card overwrites it and only
            // further cards add one.
            if (i > 0)
                f->addShift();
            // " 08:00 - 12:00 " splits into " 08:00 " and " 12:00 ". The spaces reach the form,
            // which has to trim them itself.
            const QStringList ends = cards[i].split(u'-');
            f->setShiftStart(i, ends[0]);
            f->setShiftEnd(i, ends[1]);
        }
    }
    s.save();
    QCOMPARE(f->message(), message);
    // A rejected draft must not reach the ERP at all, so the request count is checked together
    // with the message.
    QCOMPARE(s.puts().size(), message.isEmpty() ? 1 : 0);
}

void AttendanceSettingsStateTest::untouchedDaysOffAreNotWritten()
{
    Settings s;
    s.open();
    AttendanceSettingsFormState *f = s.form();
    // Removing a day and adding it again gives the loaded list, and the form must then report no
    // changes. It compares values and does not remember that something was touched. The weekday
    // below is checked in the same way.
    f->removeDayOff(QStringLiteral("2027-01-01"));
    QVERIFY(f->hasUnsavedChanges());
    f->addDayOff(QStringLiteral("2027-01-01"));
    QVERIFY(!f->hasUnsavedChanges());
    f->setWeekday(3, false);
    f->setWeekday(3, true);
    QVERIFY(!f->hasUnsavedChanges());
    f->setWeekday(6, true);
    s.save();
    QCOMPARE(s.puts().size(), 1);
    // The key is missing altogether rather than sent with the old list, so a save of weekdays
    // leaves the stored days off alone.
    QVERIFY(!s.puts().last().json()->as_object().contains("days_off"));

    // Taken from s.form() again, since the save above replaced the form that f pointed to.
    s.form()->addDayOff(QStringLiteral("2027-04-30"));
    s.save();
    const json::object sent = s.puts().last().json()->as_object();
    // Once a day changes, the whole list is sent and not just the new day.
    QCOMPARE(sent.at("days_off"), json::value(json::array{"2027-01-01", "2027-04-30"}));
}

void AttendanceSettingsStateTest::shiftAndAreaLimits()
{
    Settings s;
    s.open();
    AttendanceSettingsFormState *f = s.form();
    // The testers watch the models through all the changes below and report wrong row signals or
    // indexes as test failures.
    QAbstractItemModelTester shifts(f->shifts(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester offices(f->offices(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The last remaining shift cannot be removed, so a form never ends up without one. With six
    // shifts the same row becomes removable.
    QVERIFY(!f->shifts()->data(f->shifts()->index(0), ShiftDraftModel::RemovableRole).toBool());
    while (f->canAddShift())
        f->addShift();
    QCOMPARE(f->shifts()->rowCount(), 6);
    QVERIFY(f->shifts()->data(f->shifts()->index(0), ShiftDraftModel::RemovableRole).toBool());
    while (f->canAddOffice())
        f->addOffice();
    // The limit counts the loaded area, so the loop adds 19. The last row has index 19 and its
    // title counts from 1, which gives 20.
    QCOMPARE(f->offices()->rowCount(), 20);
    QCOMPARE(f->offices()->data(f->offices()->index(19), OfficeDraftModel::TitleRole).toString(),
             QStringLiteral("Khu vực 20"));
}

void AttendanceSettingsStateTest::branchSwitchAsksFirst()
{
    Settings s;
    s.open();
    s.form()->setWeekday(6, true);
    // Tells a refused choice from no choice: after a refusal the branch is the same but the
    // version has gone up by one, so the field is told to show the old branch again.
    const int version = s.form()->branchFieldVersion();
    s.form()->chooseBranch(1);
    QVERIFY(s.answerDialog(QVariant())); // "Tiếp tục chỉnh sửa"
    QCOMPARE(s.form()->branchFieldVersion(), version + 1);
    // Refusing must not read anything: the one request is still the first load.
    QCOMPARE(s.gets().size(), 1);
    s.form()->chooseBranch(1);
    QVERIFY(s.answerDialog(true)); // "Đổi chi nhánh"
    s.settle();
    QCOMPARE(s.state->settings()->branchId, 9);
    // The id and the request are checked together because the fake gives both branches the same
    // settings.
    QCOMPARE(s.gets().last().queryValue(QStringLiteral("branch_id")), QStringLiteral("9"));
}

void AttendanceSettingsStateTest::leavingAsksFirst()
{
    Settings s;
    s.open();
    // With no edits, leaving is allowed at once. With edits the same call returns false and opens
    // the dialog itself, so calling it is not a mere question.
    QVERIFY(s.state->mayLeave());
    s.form()->setWeekday(6, true);
    QVERIFY(!s.state->mayLeave());
    QVERIFY(pumpUntil([&] { return s.navigator.depth() == 1; }));
    QCOMPARE(s.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("title")).toString(),
             QStringLiteral("Thoát cấu hình chấm công?"));
    QVERIFY(s.answerDialog(QVariant()));
    // The first button returns an empty result, which means staying, and the draft must still be
    // there.
    QVERIFY(s.form()->hasUnsavedChanges());
}

void AttendanceSettingsStateTest::areaActions()
{
    Settings s;
    // Set before open(), so the form starts with two saved areas at indexes 0 and 1, and the added
    // one becomes index 2.
    s.erp->settings["geofences"] = json::array{area(11, 21.0285, 105.8542), area(12, 21.03, 105.85)};
    s.open();
    AttendanceSettingsFormState *f = s.form();
    f->addOffice();
    // One action has two effects. An area that was never saved is removed from the list, while a
    // saved one keeps its row and is switched off.
    f->officeAction(2, QStringLiteral("disable")); // "Bỏ khu vực" of the new one
    QVERIFY(s.answerDialog(true));
    QCOMPARE(f->offices()->rowCount(), 2);
    QVERIFY(f->officeActions().isEmpty());
    // Without the area controls only switching off is offered.
    f->officeAction(1, QStringLiteral("disable"));
    QVERIFY(s.answerDialog(true));
    QVERIFY(!f->offices()->at(1)->enabled);
    QVERIFY(f->officeActions().isEmpty());
    s.save();
    const json::array sent = s.puts().last().json()->as_object().at("geofences").as_array();
    // The switched-off area is still sent, with enabled false. Leaving it out would tell the ERP
    // something else than switching it off.
    QCOMPARE(sent.size(), 2u);
    QCOMPARE(sent[1].at("enabled").as_bool(), false);
}

void AttendanceSettingsStateTest::positionFix_data()
{
    // Each refused row breaks one condition and leaves the others in order. An accuracy of -1
    // marks the row in which the device gives no position.
    QTest::addColumn<bool>("serviceOn");
    QTest::addColumn<int>("permission");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<bool>("mocked");
    QTest::addColumn<QString>("message");
    QTest::newRow("accepted") << true << int(AttendanceLocationPermission::whileInUse) << 20.0 << 1 << false << QString();
    QTest::newRow("service off") << false << int(AttendanceLocationPermission::whileInUse) << 20.0 << 1 << false
                                 << "Hãy bật dịch vụ vị trí để định vị văn phòng.";
    QTest::newRow("denied for good") << true << int(AttendanceLocationPermission::deniedForever) << 20.0 << 1 << false
                                     << "Hãy cấp quyền vị trí khi dùng ứng dụng rồi thử lại.";
    // One metre over the limit of 35 m, the widest the form accepts.
    QTest::newRow("too inaccurate") << true << int(AttendanceLocationPermission::always) << 36.0 << 1 << false
                                    << "Vị trí GPS chưa đủ chính xác. Hãy thử lại tại văn phòng.";
    QTest::newRow("too old") << true << int(AttendanceLocationPermission::always) << 20.0 << 60 << false
                             << "Vị trí GPS chưa đủ chính xác. Hãy thử lại tại văn phòng.";
    // The accuracy of 5 m is excellent, so only the mocked flag can be the reason for refusing it.
    QTest::newRow("mocked") << true << int(AttendanceLocationPermission::always) << 5.0 << 1 << true
                            << "Vị trí GPS chưa đủ chính xác. Hãy thử lại tại văn phòng.";
    QTest::newRow("no fix") << true << int(AttendanceLocationPermission::always) << -1.0 << 1 << false
                            << "Chưa lấy được vị trí. Hãy thử lại.";
}

void AttendanceSettingsStateTest::positionFix()
{
    QFETCH(bool, serviceOn);
    QFETCH(int, permission);
    QFETCH(double, accuracy);
    QFETCH(int, ageSeconds);
    QFETCH(bool, mocked);
    QFETCH(QString, message);
    Settings s;
    s.location->serviceOn = serviceOn;
    s.location->status = AttendanceLocationPermission(permission);
    // For -1 nothing is set and the position source throws. The time is taken from the clock now,
    // so the age of the fix stays right however long the setup took.
    if (accuracy > 0)
        s.location->next = AttendancePositionFix{21.03, 105.85, accuracy, QDateTime::currentDateTimeUtc().addSecs(-ageSeconds), mocked};
    s.open();
    // Raises the area's own limit from 30 to the maximum of 35, so the row with 36 fails at the
    // widest setting too.
    s.form()->setOfficeAccuracy(0, QStringLiteral("35"));
    s.form()->fillOfficeLocation(0);
    if (message.isEmpty()) {
        QVERIFY(pumpUntil([&] { return s.navigator.depth() == 1; }));
        // An accepted position is only proposed. The dialog's state comes with the entry's
        // properties and is read while that entry is open.
        auto *dialog = s.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("dialog"))
                           .value<OfficeCoordinatesDialogState *>();
        QVERIFY(dialog);
        // A measured position is written with six decimals, while coordinates loaded from the ERP
        // appear as they were stored.
        QCOMPARE(dialog->text(), QStringLiteral("21.030000, 105.850000"));
        QVERIFY(s.answerDialog(QVariant())); // cancelled: the area is unchanged
        QCOMPARE(*s.form()->offices()->at(0)->latitude, 21.0285);
    } else {
        // A refusal ends the search, leaves its reason in the form's message and opens no dialog.
        QVERIFY(pumpUntil([&] { return !s.form()->locating(); }));
        QCOMPARE(s.form()->message(), message);
        QCOMPARE(s.navigator.depth(), 0);
    }
    QVERIFY(!s.state->locating());
}

void AttendanceSettingsStateTest::fixOvertakenByABranchChangeIsDropped()
{
    Settings s;
    // Holds the position back so that the branch can change between the request and its answer.
    s.location->holdFix = true;
    s.location->next = AttendancePositionFix{21.03, 105.85, 10, QDateTime::currentDateTimeUtc(), false};
    s.open();
    s.form()->fillOfficeLocation(0);
    // Waits until the source has really been asked. Switching earlier would test a request that
    // never started.
    QVERIFY(pumpUntil([&] { return s.location->requests == 1; }));
    QVERIFY(s.form()->locating());
    // Saving is blocked during the search, since the area's position may be about to change.
    QVERIFY(!s.form()->saveEnabled());
    QPointer<AttendanceSettingsFormState> first = s.form();
    s.form()->chooseBranch(1); // nothing edited: switches at once
    s.settle();
    QCOMPARE(s.state->settings()->branchId, 9);
    // The first name given to the gate object, so it counts as a change and lets the waiting
    // request go on with its position.
    s.location->gate.setObjectName(QStringLiteral("go"));
    pumpEvents(10);
    QVERIFY(pumpUntil([&] { return !s.state->locating(); }));
    QCOMPARE(s.navigator.depth(), 0);
    // The switch may have deleted the first form, so the pointer is tested before it is used.
    // Neither form may show anything about the late position.
    QVERIFY(first.isNull() || first->message().isEmpty());
    QCOMPARE(s.form()->message(), QString());
}

void AttendanceSettingsStateTest::coordinatesDialogProposesAndFills()
{
    Settings s;
    s.open();
    s.form()->editOffice(0);
    QVERIFY(pumpUntil([&] { return s.navigator.depth() == 1; }));
    auto *dialog = s.navigator.entry(0).value(QStringLiteral("properties")).toMap().value(QStringLiteral("dialog"))
                       .value<OfficeCoordinatesDialogState *>();
    QVERIFY(dialog);
    QCOMPARE(dialog->text(), QStringLiteral("21.0285, 105.8542"));
    // Three parts are no coordinate pair. The dialog then shows an error and its confirmation is
    // an invalid QVariant, so a bad text cannot be confirmed.
    dialog->setText(QStringLiteral("21.1, 105.9, 1"));
    QCOMPARE(dialog->errorText(), QStringLiteral("Nhập tọa độ hợp lệ theo dạng vĩ độ, kinh độ."));
    QVERIFY(!dialog->confirmation().isValid());
    dialog->setText(QStringLiteral(" 21.1 , 105.9 "));
    // Moves the pin 10 units sideways from the typed point. The latitude stays and the longitude
    // grows by 0.000289 degrees, about 30 m at this latitude. The text changes to six decimals.
    dialog->setPin(10, 0);
    QCOMPARE(dialog->text(), QStringLiteral("21.100000, 105.900289"));
    dialog->openMap();
    pumpEvents();
    // The comma is percent-encoded and the trailing zeros are gone, so the address has 21.1 where
    // the field shows 21.100000.
    QCOMPARE(s.opened.last().toString(),
             QStringLiteral("https://www.google.com/maps/search/?api=1&query=21.1%2C105.900289"));
    // Kept as a value before the app goes to the background and used as the dialog's result
    // afterwards.
    const QVariant point = dialog->confirmation();
    QVERIFY(point.isValid());
    // Back from the map page: the scope is checked again and nothing changed.
    s.returnToForeground();
    QCOMPARE(s.gets().size(), 2);
    // Succeeds only while the dialog is still open, so it also shows that the check on return did
    // not close it.
    QVERIFY(s.answerDialog(point));
    QCOMPARE(s.form()->message(), QStringLiteral("Đã chọn tọa độ. Chọn Lưu cấu hình để áp dụng."));
    // The area is marked as moved before any save, in line with the message that asks the user to
    // save.
    QCOMPARE(s.form()->offices()->data(s.form()->offices()->index(0), OfficeDraftModel::PositionLineRole).toString(),
             QStringLiteral("Đã chọn vị trí mới"));
    s.save();
    const json::object sent = s.puts().last().json()->as_object().at("geofences").as_array()[0].as_object();
    // The rounded longitude from the text is what gets sent. QCOMPARE allows for tiny rounding
    // differences between doubles.
    QCOMPARE(sent.at("longitude").as_double(), 105.900289);
}

// Supplies main() for this test program, with the application object and event loop that pumping
// events relies on. The .moc include must stay after the class, whose meta-object code it
// contains.
QTEST_MAIN(AttendanceSettingsStateTest)
#include "attendance_settings_state_test.moc"
