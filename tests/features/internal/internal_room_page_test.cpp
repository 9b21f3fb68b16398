// The Internal tab in real QML, offscreen, over the provider graph and the fake backend: who enters
// the company room, a pin and a recall through the message actions, the owner gate of an open
// task sheet, and notification targets opened once (or refused before any request).

#include "features/internal/internal_fixture.h"

#include "core/providers/capabilities_providers.h"
#include "shared/widgets/media/camera_capture.h"
#include "features/internal/company/internal_room_state.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "support/page_host.h"

#include <QBuffer>
#include <QPainter>
#include <QQmlProperty>
#include <QTemporaryDir>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;
using vudar::internal::InternalRoomState;

namespace {

// The handler counts each report and clears the target, as a real holder would. Tests wait on
// handledCount to learn that a target is finished with.
const HostedPage roomView{.page = R"(InternalScreen {
    active: true
    target: root.target
    onTargetHandled: (handled) => { root.lastHandled = handled; root.handledCount++; root.target = null }
})",
                          .imports = {"Vudar.Internal"},
                          .frame = {"property var target: null", "property int handledCount: 0", "property var lastHandled: null"}};

// Member order matters, since destruction runs in reverse: the QML harness goes first, then the
// handle on the container, then the graph, and last the server its handlers point to.
struct Page {
    RoomServer server;
    GraphFixture g;
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(900, 700)};

    explicit Page(json::object capabilities = roomCapabilities(), std::vector<rt::ProviderOverride> overrides = {})
        : g(std::move(overrides))
    {
        g.answerCapabilities(capabilities);
        server.install(g);
        g.signIn(TestUser{});
        // Waits for the verified capabilities before making the handle, so a page loaded later
        // starts with the user's rights already known.
        QVERIFY(pumpUntil([&] { return g.container->read(verifiedCapabilitiesProvider).has_value(); }));
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    bool load() { return loadHostedPage(h, handle.get(), roomView); }
    // Looked up afresh on each call and null while the room item does not exist, as on a locked
    // page; tests call it directly only after ready() has passed.
    InternalRoomState *state() const
    {
        QQuickItem *room = h.find(QStringLiteral("internalRoom"));
        return room ? room->property("state").value<InternalRoomState *>() : nullptr;
    }
    // Needs the exact row count and an idle state together, so a page still loading does not pass.
    bool ready(int rows)
    {
        return pumpUntil([&] { return state() && state()->messages()->rowCount() == rows && !state()->loading(); });
    }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // Waits until the named object exists and is visible, then invokes its clicked signal
    // directly. No mouse event is sent, so position and overlap play no part. False means it never
    // showed or has no such signal.
    bool click(const QString &name)
    {
        QObject *item = nullptr;
        if (!pumpUntil([&] { return (item = h.findObject(name)) && item->property("visible").toBool(); }))
            return false;
        return QMetaObject::invokeMethod(item, "clicked");
    }
    // An empty string stands for no snack bar, so callers can poll this before one appears.
    QString snack() const
    {
        QObject *text = h.findObject(QStringLiteral("snackBarText"));
        return text ? text->property("text").toString() : QString();
    }
};

} // namespace

class InternalRoomPageTest : public QObject {
    Q_OBJECT

private slots:
    void entry_data()
    {
        QTest::addColumn<json::object>("capabilities");
        QTest::addColumn<QString>("locked");
        // Builds a capabilities answer from view_inbox false plus the given keys; a key in extra
        // overrides the default.
        const auto caps = [](json::object extra) {
            json::object data{{"view_inbox", false}};
            for (auto &kv : extra)
                data[kv.key()] = kv.value();
            return json::object{{"ok", true}, {"data", data}};
        };
        // The text expected on the locked panel. Rows with an empty string expect the room to open
        // instead.
        const QString noRight = QStringLiteral("Tài khoản chưa được cấp quyền vào phòng Nội bộ.");
        QTest::newRow("granted") << caps({{"view_internal_room", true}}) << QString();
        // Without any room key the user gets in; only an explicit false refuses.
        QTest::newRow("key absent") << caps({}) << QString();
        QTest::newRow("refused") << caps({{"view_internal_room", false}}) << noRight;
        // This row and the next two leave view_internal_room out, which alone would admit the user
        // as in "key absent". The branch keys are therefore what locks the room.
        QTest::newRow("branch room required") << caps({{"branch_internal_required", true}}) << noRight;
        QTest::newRow("branch chooser") << caps({{"branch_internal_admin_select", true}}) << noRight;
        QTest::newRow("branch room member")
            << caps({{"branch_internal_read", true}, {"branch_internal_branch_id", 3}}) << noRight;
    }

    void entry()
    {
        QFETCH(json::object, capabilities);
        QFETCH(QString, locked);
        Page p(capabilities);
        // The room has messages even in the refused rows, so a page that wrongly asked for them
        // would get a normal answer.
        p.server.fill(1001, 1003);
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        if (locked.isEmpty()) {
            QVERIFY(p.ready(3));
            return;
        }
        QQuickItem *panel = nullptr;
        QVERIFY(pumpUntil([&] { return (panel = p.h.find(QStringLiteral("internalLocked"))) && panel->isVisible(); }));
        QCOMPARE(panel->property("message").toString(), locked);
        // A locked page must not merely hide the room: no page of messages may have been
        // requested.
        QVERIFY(p.g.backend.requestsTo(roomPath, "GET").isEmpty());
    }

    void pinAndRecall()
    {
        Page p;
        p.server.fill(1001, 1005);
        // Makes 1005 the signed-in user's own message, the one recalled below. It comes after
        // fill, which would overwrite it, and before the copy taken for the answer.
        p.server.messages[1005]["author_id"] = "7";
        // A copy, as is the recalled one: the stored messages stay unpinned and not recalled. The
        // waits below can therefore pass only if the room takes its new state from the PUT and
        // DELETE answers, not from a reloaded page.
        json::object pinned = p.server.messages[1003];
        pinned["pinned"] = true;
        json::object recalled = p.server.messages[1005];
        recalled["recalled_at"] = "2026-01-01T02:00:00Z";
        p.g.backend.on("PUT", api(QStringLiteral("/internal/chat/1003/pin")),
                       Response::json(json::object{{"ok", true}, {"data", pinned}}));
        p.g.backend.on("DELETE", api(QStringLiteral("/internal/chat/1005")),
                       Response::json(json::object{{"ok", true}, {"data", recalled}}));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(5));

        p.state()->messageAction(QStringLiteral("1003"));
        QVERIFY(p.click(QStringLiteral("actionPin")));
        // The pinned text is that of 1003, filled in as "Tin 1003".
        QVERIFY(pumpUntil([&] { return p.state()->pinnedText() == u"Tin 1003"; }));
        // The request must ask for pinning explicitly, since the same path could carry false as
        // well.
        QCOMPARE(p.g.backend.requestsTo(api(QStringLiteral("/internal/chat/1003/pin")), "PUT").constFirst().json()->at("pinned"),
                 json::value(true));

        // The first sheet is gone before the next one opens.
        QVERIFY(pumpUntil([&] { return !p.h.findObject(QStringLiteral("internalMessageActions")); }));
        p.state()->messageAction(QStringLiteral("1005"));
        QVERIFY(p.click(QStringLiteral("actionRecall")));
        // Recalling asks for confirmation first; the DELETE depends on this second click.
        QVERIFY(p.click(QStringLiteral("appDialogAccept")));
        // Row 0 is the newest message, here 1005, so the model runs opposite to the order in which
        // a page is sent.
        QVERIFY(pumpUntil([&] { return p.state()->messages()->at(0).message.recalled; }));
        // A recalled message offers no actions.
        const int depth = p.navigator()->depth();
        p.state()->messageAction(QStringLiteral("1005"));
        // Gives a wrongly opened sheet time to be pushed; comparing the depth at once could pass
        // too early.
        pumpEvents(5);
        QCOMPARE(p.navigator()->depth(), depth);
    }

    // An action's answer for another message is ignored.
    void answerForAnotherMessageIgnored()
    {
        Page p;
        p.server.fill(1001, 1003);
        // The PUT for 1002 will answer with message 1001, marked as pinned. Were it applied,
        // pinnedText would become "Tin 1001".
        json::object other = p.server.messages[1001];
        other["pinned"] = true;
        p.g.backend.on("PUT", api(QStringLiteral("/internal/chat/1002/pin")),
                       Response::json(json::object{{"ok", true}, {"data", other}}));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(3));
        p.state()->messageAction(QStringLiteral("1002"));
        QVERIFY(p.click(QStringLiteral("actionPin")));
        // The text is empty from the start, so checking it at once would prove nothing. The test
        // first waits for the request to be recorded, then pumps events so the answer can be
        // handled.
        QVERIFY(pumpUntil([&] { return !p.g.backend.requestsTo(api(QStringLiteral("/internal/chat/1002/pin"))).isEmpty(); }));
        pumpEvents(10);
        QVERIFY(p.state()->pinnedText().isEmpty());
    }

    // Signing in as another user while the task list is open locks it, and it stays locked
    // after switching back.
    // The webcam's photo or video becomes a pending file named after itself; without a webcam the
    // user is told so and nothing is added.
    // A webcam photo is kept as a JPEG of quality 92.
    void cameraPhotoQuality()
    {
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(QColor(32, 72, 96));
        // The painter is a temporary and ends with this statement, so the picture is no longer
        // being painted on when it is saved.
        QPainter(&picture).fillRect(QRect(40, 40, 120, 80), QColor(250, 200, 80));
        QTemporaryDir dir;
        const QString kept = dir.filePath(QStringLiteral("a.jpg"));
        QVERIFY(widgets::saveCameraPhoto(picture, kept));
        // The same picture encoded in memory at quality 92. Comparing whole files catches another
        // quality or a changed size, which a look at the decoded image might miss.
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&expected, "JPG", 92));
        QFile file(kept);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), expected.data());
        // A null image must be reported as a failure.
        QVERIFY(!widgets::saveCameraPhoto(QImage(), dir.filePath(QStringLiteral("b.jpg"))));
    }

    // The source is what gets passed to pick(): "camera" takes a photo, "record" a video. The last
    // row has no extension because it ends before a file exists.
    void camera_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("extension");
        QTest::newRow("photo") << true << "camera" << ".jpg";
        QTest::newRow("video") << true << "record" << ".mp4";
        QTest::newRow("no webcam") << false << "camera" << "";
    }

    void camera()
    {
        QFETCH(bool, present);
        QFETCH(QString, source);
        QFETCH(QString, extension);
        // Both branches are wrapped in the factory type so that the conditional has one common
        // type whichever function is chosen.
        const widgets::CameraDeviceFactory factory = present ? widgets::CameraDeviceFactory(testCamera)
                                                              : widgets::CameraDeviceFactory(noCamera);
        // The override goes in with the container, before the page loads, so the room never sees
        // the real webcam.
        Page p(roomCapabilities(), {rt::overrideWithValue(widgets::cameraDeviceProvider, factory)});
        p.server.fill(1001, 1002);
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(2));
        p.state()->pick(source);
        // Without a webcam the notice is the whole result: no sheet, no pending file, and picking
        // is false again so the state is not left waiting for a camera.
        if (!present) {
            QVERIFY(pumpUntil([&] { return p.snack() == u"Không tìm thấy camera trên máy này."; }));
            QVERIFY(!p.h.find(QStringLiteral("cameraSheet")));
            QCOMPARE(p.state()->pendingFiles()->count(), 0);
            QVERIFY(!p.state()->picking());
            return;
        }
        QQuickItem *view = nullptr;
        // The view has to be showing the camera picture before the button is clicked; finding the
        // item alone is not enough.
        QVERIFY(pumpUntil([&] { return (view = p.h.find(QStringLiteral("cameraView"))) && view->property("showing").toBool(); }));
        QVERIFY(p.click(QStringLiteral("cameraAction")));
        // One button both starts and stops a recording. The second click waits for recording to be
        // true, otherwise it could arrive before there is anything to stop.
        if (source == u"record") {
            QVERIFY(pumpUntil([&] { return view->property("recording").toBool(); }));
            QVERIFY(p.click(QStringLiteral("cameraAction")));
        }
        // Both conditions are needed: the file has been added and the pick has ended.
        QVERIFY(pumpUntil([&] { return p.state()->pendingFiles()->count() == 1 && !p.state()->picking(); }));
        const QString name = p.state()->pendingFiles()->data(p.state()->pendingFiles()->index(0), internal::PendingFilesModel::NameRole).toString();
        // Only the two ends of the name are fixed; the part between them is left open.
        QVERIFY2(name.startsWith(u"zoz-camera-") && name.endsWith(extension), qPrintable(name));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // The server has no tasks, so the visible empty list shows that the sheet opened and loaded
    // for user 7 before the account changes.
    void ownerGateLocksOnChangeOfAccount()
    {
        Page p;
        p.server.fill(1001, 1002);
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(2));
        p.state()->openTasks();
        QQuickItem *empty = nullptr;
        QVERIFY(pumpUntil([&] { return (empty = p.h.find(QStringLiteral("tasksEmpty"))) && empty->isVisible(); }));
        // The sheet found here is kept for the rest of the test, so the lock is looked for inside
        // this very sheet and not in one opened later.
        QQuickItem *sheet = p.h.find(QStringLiteral("internalTasksSheet"));
        QVERIFY(sheet);
        const auto lockedShown = [&] {
            QQuickItem *locked = sheet->findChild<QQuickItem *>(QStringLiteral("internalOwnerLocked"));
            return locked && locked->isVisible();
        };
        // The gate must start open, or the wait after the change of account would prove nothing.
        QVERIFY(!lockedShown());
        TestUser other;
        other.id = QStringLiteral("8");
        p.g.signIn(other, QStringLiteral("t2"));
        QVERIFY(pumpUntil(lockedShown));
        // User 7 again, but in a new session with its own token. The events pumped next give the
        // sheet a chance to unlock by mistake before the final check.
        p.g.signIn(TestUser{}, QStringLiteral("t3"));
        pumpEvents(10);
        QVERIFY(lockedShown());
    }

    // An older message a notification opens is shown in its own sheet and never joins the
    // timeline, so the next older page still starts at the timeline's oldest message.
    void olderMessageTargetStaysOutOfTheTimeline()
    {
        Page p;
        // With 60 messages the first page holds 1011 to 1060. Message 1002 is outside it, so
        // opening it takes the separate request answered below.
        p.server.fill(1001, 1060);
        p.g.backend.on("GET", api(QStringLiteral("/internal/chat/1002")),
                       Response::json(json::object{{"ok", true}, {"data", p.server.messages[1002]}}));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(50));
        p.h.root()->setProperty("target", QVariantMap{{QStringLiteral("messageId"), QStringLiteral("1002")}});
        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("internalMessageSheet")) != nullptr; }));
        // The sheet can exist before its message has arrived, so the text is awaited separately.
        QVERIFY(pumpUntil([&] { return p.h.find(QStringLiteral("internalMessageSheet"))->property("row").toMap().value(QStringLiteral("text")).toString() == u"Tin 1002"; }));
        QCOMPARE(p.state()->messages()->rowCount(), 50);
        p.navigator()->pop();
        // The target is reported once the sheet has been closed by the pop above.
        QVERIFY(pumpUntil([&] { return p.h.root()->property("handledCount").toInt() == 1; }));
        p.state()->loadOlder();
        // The 50 loaded rows plus 1001 to 1010 make 60. Had 1002 joined the timeline, the next
        // page would have started below it and brought only 1001, for 52 rows.
        QVERIFY(p.ready(60));
        QCOMPARE(p.g.backend.requestsTo(roomPath, "GET").last().queryValue(QStringLiteral("before_id")), QStringLiteral("1011"));
    }

    void taskTargetOpenedOnce()
    {
        Page p;
        p.server.fill(1001, 1002);
        // The progress of 37 comes back in the sheet's text, which shows that the detail is filled
        // from this answer.
        json::object task{{"id", "701"}, {"title", "Gọi lại ứng viên"}, {"status", "todo"}, {"progress", 37}, {"can_edit", true}};
        p.g.backend.on("GET", api(QStringLiteral("/internal/tasks/701")), Response::json(json::object{{"ok", true}, {"data", task}}));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(2));
        // The target names a task and a message at once, to show which is opened. Message 1002 is
        // already in the loaded page.
        p.h.root()->setProperty("target", QVariantMap{{QStringLiteral("taskId"), QStringLiteral("701")},
                                                      {QStringLiteral("messageId"), QStringLiteral("1002")}});
        QQuickItem *detail = nullptr;
        QVERIFY(pumpUntil([&] { return (detail = p.h.find(QStringLiteral("internalTaskDetail"))) != nullptr; }));
        QQuickItem *progress = p.h.find(QStringLiteral("taskProgress"));
        QVERIFY(pumpUntil([&] { return progress->property("text").toString() == u"Tiến độ 37%"; }));
        // The task wins over the message; the target is reported once the sheet closes.
        QCOMPARE(p.h.root()->property("handledCount").toInt(), 0);
        p.navigator()->pop();
        QVERIFY(pumpUntil([&] { return p.h.root()->property("handledCount").toInt() == 1; }));
        // Forgotten by its holder, it is not opened again.
        p.g.clock->advance(std::chrono::seconds(20));
        // With the clock moved on 20 seconds, pumping lets any work that has fallen due run before
        // the requests are counted.
        pumpEvents(20);
        // Exactly one request for the task, even after the wait; a second would mean the target
        // was opened again.
        QCOMPARE(p.g.backend.requestsTo(api(QStringLiteral("/internal/tasks/701")), "GET").size(), 1);
        QVERIFY(p.g.backend.requestsTo(api(QStringLiteral("/internal/chat/1002")), "GET").isEmpty());
    }

    // Each id would do harm if pasted into a path: "../tasks/1" would lead from the chat to a
    // task, and "7?x=1" would add a query. The 20-digit id is beyond the qint64 range, while the
    // 19-digit one fits and is still refused as a task id.
    void targetWithBadIdNeverReachesAPath_data()
    {
        QTest::addColumn<QVariantMap>("target");
        QTest::addColumn<QString>("notice");
        QTest::newRow("message climbs") << QVariantMap{{QStringLiteral("messageId"), QStringLiteral("../tasks/1")}}
                                        << "Không tìm thấy tin nhắn này trong phòng Nội bộ.";
        QTest::newRow("message of 20 digits") << QVariantMap{{QStringLiteral("messageId"), QStringLiteral("12345678901234567890")}}
                                              << "Không tìm thấy tin nhắn này trong phòng Nội bộ.";
        QTest::newRow("task of 19 digits") << QVariantMap{{QStringLiteral("taskId"), QStringLiteral("1234567890123456789")}}
                                           << "Không mở được công việc này.";
        QTest::newRow("task with a query") << QVariantMap{{QStringLiteral("taskId"), QStringLiteral("7?x=1")}}
                                           << "Không mở được công việc này.";
    }

    void targetWithBadIdNeverReachesAPath()
    {
        QFETCH(QVariantMap, target);
        QFETCH(QString, notice);
        Page p;
        p.server.fill(1001, 1002);
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.ready(2));
        // Taken once the room is ready, so that the loop at the end looks only at requests made
        // after the target was set.
        const qsizetype before = p.g.backend.requestCount();
        p.h.root()->setProperty("target", target);
        // A refused target is still reported as handled, exactly once, so its holder clears it.
        QVERIFY(pumpUntil([&] { return p.h.root()->property("handledCount").toInt() == 1; }));
        QVERIFY(pumpUntil([&] { return p.snack() == notice; }));
        // The trailing slashes matter: they match paths to a single message or task, while a fresh
        // request for the room page or the task list may pass.
        for (const RecordedRequest &r : p.g.backend.requests().mid(before))
            QVERIFY2(!r.path.contains(QStringLiteral("/internal/chat/")) && !r.path.contains(QStringLiteral("/internal/tasks/")),
                     qPrintable(r.path));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after the class.
QTEST_MAIN(InternalRoomPageTest)
#include "internal_room_page_test.moc"
