// The push notification card: what it says in each situation, what its action does, that a second
// press while busy does nothing, and how it looks in light and dark.

#include "core/theme/system_brightness.h"
#include "features/notifications/push_notification_card_state.h"
#include "runtime/host_link.h"
#include "runtime/snack_bars.h"
#include "support/accessible_name.h"
#include "support/provider_test_support.h"
#include "support/qml_harness.h"

#include <QCoroSignal>
#include <QDir>
#include <QQuickItem>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using Permission = PushPermissionStatus;
using Registration = PushRegistrationState;

// Checks the card at three levels: the status table as a pure function, the state object with its
// actions, and the QML card as drawn. Service plays the push service: its fields are what the card
// reads, its broadcasts announce changes, and the actions it is asked for are noted in calls. Card
// connects one Service to one state object and waits for the first permission check; the drawn
// test gives a Service to each of three QML cards. The two enums are registered as metatypes so
// that they can be columns of a data table.
Q_DECLARE_METATYPE(vudar::PushPermissionStatus)
Q_DECLARE_METATYPE(vudar::PushRegistrationState)

namespace {

// Opens once: what an action held open by the test waits for.
class Gate : public QObject {
    Q_OBJECT
public:
    // Decides whether the next reconnect waits. It starts open, so actions finish by themselves
    // unless a test closes it.
    bool closed = false;
    void open()
    {
        // Cleared before the signal, so a reconnect started by whoever is woken passes straight
        // through.
        closed = false;
        emit opened();
    }
signals:
    void opened();
};

QCoro::Task<Permission> answer(Permission value)
{
    co_return value;
}

// The gate is taken as a shared pointer by value, so the coroutine keeps it alive while suspended.
// fail is copied at the call: changing it while the gate is closed does not affect the action
// already waiting.
QCoro::Task<void> reconnectNow(std::shared_ptr<Gate> gate, bool fail)
{
    if (gate->closed)
        co_await qCoro(gate.get(), &Gate::opened);
    if (fail)
        throw std::runtime_error("no");
}

QCoro::Task<std::optional<bool>> erpNow(bool fail)
{
    // Thrown inside the coroutine, so it reaches the card when it awaits the task, as a failed
    // network call would.
    if (fail)
        throw std::runtime_error("no");
    // No value stands for an ERP that has no registration status to give, which is neither yes nor
    // no.
    co_return std::nullopt;
}

QCoro::Task<bool> previewNow(bool shown)
{
    co_return shown;
}

// A push service as the card sees it; the test says what it reports and records what is asked.
struct Service {
    // The defaults describe a connected device on which each action succeeds; a test changes just
    // what its case needs.
    Permission permission = Permission::enabled;
    Registration registration = Registration::registered;
    // The user's answer to the permission prompt. It is kept apart from permission, so the prompt
    // can end differently from what the card showed before it.
    Permission afterRequest = Permission::enabled;
    bool previewShown = true;
    bool fail = false;
    bool openSettings = true;
    QStringList calls;
    // Changing permission or registration above tells nobody: a card that is already running
    // learns of a change through these broadcasts.
    rt::Broadcast<Permission> permissions;
    rt::Broadcast<Registration> registrations;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    // The lambdas read the fields at the time they are called, so a test may change a Service
    // after handing its operations over. They hold this, so the Service must stay where it is
    // while they are in use.
    PushCardOperations operations()
    {
        PushCardOperations ops;
        ops.currentPermission = [this] { return permission; };
        ops.currentRegistration = [this] { return registration; };
        ops.permissionChanges = [this](std::function<void(Permission)> f) { return permissions.listen(std::move(f)); };
        ops.registrationChanges = [this](std::function<void(Registration)> f) { return registrations.listen(std::move(f)); };
        ops.refreshPermission = [this] { return answer(permission); };
        ops.retryInitialization = [this] {
            calls << QStringLiteral("retry");
            return answer(permission);
        };
        ops.refreshRegistration = [this](bool forceTask) {
            // The two texts let a test see whether the card asked for the task registration to be
            // forced.
            calls << (forceTask ? QStringLiteral("reconnect task") : QStringLiteral("reconnect"));
            return reconnectNow(gate, fail);
        };
        ops.requestPermission = [this] {
            calls << QStringLiteral("request");
            return answer(afterRequest);
        };
        ops.checkDeviceOnErp = [this] {
            calls << QStringLiteral("erp");
            return erpNow(fail);
        };
        ops.showPreview = [this] {
            calls << QStringLiteral("preview");
            return previewNow(previewShown);
        };
        ops.openSettings = [this] {
            calls << QStringLiteral("settings");
            return openSettings;
        };
        return ops;
    }
};

struct Card {
    Service service;
    QObject host;
    rt::SnackBars bars;
    // A member with host as its parent. Declared after service, host and bars, it is destroyed
    // before them, so host never tries to delete it and its operations do not outlive the service.
    PushNotificationCardState state{&host};

    explicit Card(bool attendance = false, bool task = false)
    {
        // Snack bars, flags and operations are in place before componentComplete(), so the first
        // permission check already has all of them. The constructor then waits for that check, and
        // a test starts from a card that shows a settled status.
        rt::HostLink::attach(&host)->setSnackBars(&bars);
        state.setFlags(attendance, task);
        state.setOperations(service.operations());
        state.componentComplete();
        pumpUntil([this] { return !state.permissionLoading(); });
    }
    bool idle() { return pumpUntil([this] { return !state.busy(); }); }
};

// The three cards get no container, so their operations have to come from the test. The theme
// animation is cut to zero so that a picture is not taken halfway through a colour change.
const QByteArray kView = R"(
import QtQuick
import QtQuick.Layouts
import Vudar.Widgets
import Vudar.Notifications

AppFrame {
    id: root
    themeAnimationDuration: 0
    homePage: Component {
        Item {
            ColumnLayout {
                x: 24; y: 24; width: 520; spacing: 16
                PushNotificationCard { objectName: "connected"; container: null; Layout.fillWidth: true }
                PushNotificationCard { objectName: "notRequested"; container: null; taskPush: true; Layout.fillWidth: true }
                PushNotificationCard { objectName: "failed"; container: null; attendancePush: true; Layout.fillWidth: true }
            }
        }
    }
}
)";

} // namespace

class PushNotificationCardTest : public QObject {
    Q_OBJECT

private slots:
    // The override is shared by the whole process and would colour the tests that follow.
    void cleanup() { SystemBrightness::instance()->setOverride(std::nullopt); }

    void statusTable_data()
    {
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<Registration>("registration");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("attendance");
        QTest::addColumn<bool>("task");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("action");
        // Shared by two rows: a device that is registering, and one whose registration failed
        // without the attendance flag.
        const QString connecting = QStringLiteral("Quyền thông báo đã bật. Ứng dụng đang kết nối với ERP để nhận tin mới.");
        // With no flag set, a connected card has nothing to describe, hence the empty text.
        QTest::newRow("connected, no flags") << Permission::enabled << Registration::registered << false << false << false
                                             << "Đã kết nối" << "" << "Mở cài đặt";
        QTest::newRow("connected, both") << Permission::enabled << Registration::registered << false << true << true
                                         << "Đã kết nối" << "Nhận thông báo chấm công và giao việc trong chi nhánh." << "Mở cài đặt";
        QTest::newRow("connected, attendance")
            << Permission::enabled << Registration::registered << false << true << false << "Đã kết nối"
            << "Nhận thông báo giờ đến và giờ về đã xác minh của nhân viên thuộc phạm vi quản lý." << "Mở cài đặt";
        QTest::newRow("registering") << Permission::enabled << Registration::registering << false << false << false
                                     << "Đang kết nối" << connecting << "Kết nối lại";
        // Same permission and registration as the next such row but with attendance set, which is
        // what brings up the text about the failed registration.
        QTest::newRow("unavailable, attendance")
            << Permission::enabled << Registration::unavailable << false << true << false << "Chưa kết nối"
            << "Chưa đăng ký được thiết bị với ERP. Nhấn Kết nối lại để thử lại." << "Kết nối lại";
        QTest::newRow("unavailable, no attendance") << Permission::enabled << Registration::unavailable << false << false << true
                                                    << "Chưa kết nối" << connecting << "Kết nối lại";
        QTest::newRow("denied") << Permission::denied << Registration::idle << false << false << false << "Đang tắt"
                                << "Quyền thông báo đã bị tắt. Mở Cài đặt để bật lại cho DEZUR UVODE." << "Mở cài đặt";
        // The task flag changes the description alone; chip and action are the same as in the row
        // without it.
        QTest::newRow("not requested, task") << Permission::notRequested << Registration::idle << false << false << true
                                             << "Chưa bật" << "Bật để nhận thông báo giao việc khi không mở ứng dụng."
                                             << "Bật thông báo";
        QTest::newRow("not requested") << Permission::notRequested << Registration::idle << false << false << false
                                       << "Chưa bật"
                                       << "Bật để nhận tin nhắn mới, Lead mới và phân công khi không mở ứng dụng."
                                       << "Bật thông báo";
        // With the permission unavailable, loading tells a check still under way from a service
        // that could not be reached. The action is "Thử lại" in both.
        QTest::newRow("checking") << Permission::unavailable << Registration::idle << true << false << false << "Đang kiểm tra"
                                  << "Đang kiểm tra quyền thông báo trên thiết bị." << "Thử lại";
        QTest::newRow("not ready") << Permission::unavailable << Registration::idle << false << false << false
                                   << "Chưa sẵn sàng"
                                   << "Chưa kết nối được dịch vụ thông báo. Nhấn thử lại để kiểm tra cấu hình và mạng."
                                   << "Thử lại";
    }

    void statusTable()
    {
        QFETCH(Permission, permission);
        QFETCH(Registration, registration);
        QFETCH(bool, loading);
        QFETCH(bool, attendance);
        QFETCH(bool, task);
        // Worked out from the five inputs alone, so this table needs no card, service or event
        // loop.
        const PushCardStatus status = PushCardStatus::of(permission, registration, loading, attendance, task);
        QTEST(status.chip, "chip");
        QTEST(status.description, "description");
        QTEST(status.action, "action");
        // Registration counts only together with the permission: both must hold, whatever the
        // flags say.
        QCOMPARE(status.connected, permission == Permission::enabled && registration == Registration::registered);
    }

    // What the action does for the permission shown, and what the user is told.
    void actions()
    {
        Card reconnect(false, true);
        // The broadcast updates the card and the field keeps the service's own answer in line with
        // it. The chip is compared right after, without pumping events, and retrying reads the
        // same as registering.
        reconnect.service.registrations.add(Registration::retrying);
        reconnect.service.registration = Registration::retrying;
        QCOMPARE(reconnect.state.chip(), QStringLiteral("Đang kết nối"));
        // Holds the reconnect open, so the second press surely arrives while the first is still
        // busy.
        reconnect.service.gate->closed = true;
        reconnect.state.runAction();
        reconnect.state.runAction(); // pressed twice quickly: runs once
        QVERIFY(reconnect.state.busy());
        reconnect.service.gate->open();
        QVERIFY(reconnect.idle());
        // One entry for two presses, and "task" in it because this card was built with the task
        // flag.
        QCOMPARE(reconnect.service.calls, QStringList{QStringLiteral("reconnect task")});

        // The gate was left open, so this reconnect goes straight to its failure. The card must
        // report it and stop being busy.
        reconnect.service.fail = true;
        reconnect.state.runAction();
        QVERIFY(reconnect.idle());
        QCOMPARE(reconnect.bars.text(), QStringLiteral("Không thể cập nhật thông báo. Hãy thử lại."));

        Card request;
        // Announced through the broadcast alone; the field still says enabled. That the action
        // asks for the permission shows that it follows what the card displays.
        request.service.permissions.add(Permission::notRequested);
        request.service.afterRequest = Permission::denied;
        request.state.runAction();
        QVERIFY(request.idle());
        QCOMPARE(request.service.calls, QStringList{QStringLiteral("request")});
        QCOMPARE(request.bars.text(), QStringLiteral("Thông báo chưa được bật. Bạn có thể thử lại hoặc mở Cài đặt."));

        Card retry;
        // The field is set as well, because it is what the retry returns: still unavailable, so
        // the user is told to check the network. With the broadcast alone the retry would come
        // back as enabled.
        retry.service.permission = Permission::unavailable;
        retry.service.permissions.add(Permission::unavailable);
        retry.state.runAction();
        QVERIFY(retry.idle());
        QCOMPARE(retry.bars.text(), QStringLiteral("Chưa kết nối được dịch vụ thông báo. Vui lòng kiểm tra mạng và thử lại."));

        Card connected;
        connected.state.runAction();
        QVERIFY(connected.idle());
        // On a connected device the same action leads to the settings and touches neither
        // permission nor registration.
        QCOMPARE(connected.service.calls, QStringList{QStringLiteral("settings")});
    }

    void diagnostics()
    {
        Card card;
        card.state.showTestNotification();
        QVERIFY(card.idle());
        QCOMPARE(card.bars.text(), QStringLiteral("Đã hiển thị thông báo thử trên thiết bị."));
        // Cleared between the steps, so that each text compared must come from the step just run.
        card.bars.clear();
        card.state.checkWithErp();
        QVERIFY(card.idle());
        // checkDeviceOnErp gave no value, and the card words that differently from a failed check.
        QCOMPARE(card.bars.text(), QStringLiteral("Chưa có trạng thái đăng ký từ ERP. Kiểm tra lại sau."));
        card.bars.clear();
        card.service.fail = true;
        card.state.checkWithErp();
        QVERIFY(card.idle());
        // The same check, now throwing: the card ends its busy state and reports that the check
        // was not completed.
        QCOMPARE(card.bars.text(), QStringLiteral("Chưa hoàn tất kiểm tra. Vui lòng thử lại."));
    }

    // Three cards in their situations; a connected card without flags has no description and no action.
    void looksRight_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void looksRight()
    {
        QFETCH(bool, dark);
        SystemBrightness::instance()->setOverride(dark ? Brightness::Dark : Brightness::Light);
        QmlHarness h;
        QVERIFY2(h.loadInline(kView), qPrintable(h.errors()));
        Service connected, notRequested, failed;
        // The first Service keeps its defaults. The third also keeps the permission enabled and
        // fails in its registration, so its chip differs from the first for that reason alone.
        notRequested.permission = Permission::notRequested;
        failed.registration = Registration::unavailable;
        const std::pair<const char *, Service *> cards[] = {{"connected", &connected}, {"notRequested", &notRequested}, {"failed", &failed}};
        for (const auto &[name, service] : cards) {
            auto *state = h.find<QQuickItem>(QString::fromLatin1(name))->property("state").value<PushNotificationCardState *>();
            QVERIFY(state);
            // Unlike in Card, the operations arrive after the page has loaded, so a card must take
            // up a service that is given late.
            state->setOperations(service->operations());
        }
        QVERIFY(pumpUntil([&] { return h.find(QStringLiteral("pushCardChip")) != nullptr; }));
        QVERIFY(h.waitForFrame());
        QQuickItem *first = h.find(QStringLiteral("connected"));
        // Searches inside one card, since all three use the same object names and a search of the
        // whole page could return another card's item. Null if there is none.
        const auto child = [&](QQuickItem *card, const char *name) {
            for (QQuickItem *item : card->findChildren<QQuickItem *>(QString::fromLatin1(name)))
                return item;
            return static_cast<QQuickItem *>(nullptr);
        };
        // Retried, because the chip's text settles some time after the operations are set.
        QTRY_COMPARE(child(first, "pushCardChip")->property("text").toString(), QStringLiteral("Đã kết nối"));
        QVERIFY(!child(first, "pushCardDescription")->isVisible());
        // The status table does give this situation an action, "Mở cài đặt", but the card shows no
        // button for it; the options control next to it stays.
        QVERIFY(!child(first, "pushCardAction")->isVisible());
        QVERIFY(child(first, "pushCardErpCheck")->isVisible());
        QCOMPARE(accessibleName(child(first, "pushCardOptions")), QStringLiteral("Tùy chọn thông báo"));
        QQuickItem *second = h.find(QStringLiteral("notRequested"));
        QTRY_COMPARE(child(second, "pushCardAction")->property("text").toString(), QStringLiteral("Bật thông báo"));
        // The check with ERP is offered on the connected card and not on one whose permission was
        // never asked for.
        QVERIFY(!child(second, "pushCardErpCheck")->isVisible());
        QQuickItem *third = h.find(QStringLiteral("failed"));
        QTRY_COMPARE(child(third, "pushCardChip")->property("text").toString(), QStringLiteral("Chưa kết nối"));
        // One more frame, so that the picture holds the texts just compared.
        QVERIFY(h.waitForFrame());
        const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(h.grabToPng(dir + (dark ? QStringLiteral("/push-card-dark.png") : QStringLiteral("/push-card-light.png"))));
        }
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

// Both Gate and the test class declare Q_OBJECT in this source file, so moc's output has to be
// included below them for their signals and slots to link.
QTEST_MAIN(PushNotificationCardTest)
#include "push_notification_card_test.moc"
