// The check-in capture end to end over the fake backend, through the attendance page's own request
// function, with a fake camera, a fake location source and a fake face analysis (the desktop's own
// analysis where a case is about it); time moves on a manual clock.

#include "core/attendance/attendance_calendar_date.h"
#include "core/attendance/attendance_selfie_folder.h"
#include "core/providers/graph_fixture.h"
#include "features/attendance/own/attendance_screen_state.h"
#include "features/attendance/capture/native_attendance_capture_screen.h"
#include "plugins/attendance_camera_channel.h"
#include "runtime/app_lifecycle.h"
#include "runtime/container_handle.h"
#include "runtime/host_link.h"
#include "runtime/method_channel.h"
#include "runtime/navigator.h"
#include "support/page_host.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <qcorosignal.h>
#include <QTemporaryDir>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Prefix shared by the stubbed routes and posts(), so both agree on the address. A GET on it
// answers the month, while POSTs go to /capture/session and then /capture below it.
const QString base = QStringLiteral("/api/erp-mobile/v1/attendance");
// Channel the fixture registers its fake face analysis under. It has to match the name the capture
// screen calls, or faceCalls would stay at 0.
const QString faceChannel = QStringLiteral("vn.zoviri.vudar/attendance_camera");
const TestUser employee{.id = QStringLiteral("7"), .name = QStringLiteral("An")};
const TestUser other{.id = QStringLiteral("8"), .name = QStringLiteral("Bình")};

// Builds 4096 bytes that start with FF D8, the JPEG start-of-image marker, and are filler after
// that. It cannot be decoded as a picture. The tests only need a recognisable header and bytes
// they can compare after the upload.
QByteArray fakeJpeg()
{
    QByteArray jpeg(4096, 'p');
    jpeg[0] = char(0xFF);
    jpeg[1] = char(0xD8);
    return jpeg;
}

// State shared between a test and the camera fakes. The fakes hold it by shared_ptr, so a test can
// set a failure beforehand and still inspect the photos and options after the screen has dropped
// its controller.
struct FakeCamera {
    bool front = true;
    // Empty means initialize() succeeds. Other text is passed on as the AttendanceCameraFailure,
    // as "CameraAccessDenied" is in openingFailures.
    QString initFailure;
    // Paths in the order they were taken. Entries stay after the file itself is deleted, which
    // lets a test check that a photo existed and is now gone.
    QStringList written;
    QTemporaryDir folder;
    int opened = 0;
    AttendanceCameraOptions options;
};

class FakeController final : public AttendanceCameraController {
public:
    explicit FakeController(std::shared_ptr<FakeCamera> camera) : m_camera(std::move(camera)) {}
    // On failure the exception reaches whoever awaits the task, and initialized() stays false
    // because the flag is set only after the check.
    QCoro::Task<> initialize() override
    {
        if (!m_camera->initFailure.isEmpty())
            throw AttendanceCameraFailure(m_camera->initFailure);
        m_initialized = true;
        co_return;
    }
    void lockCaptureOrientation() override {}
    bool initialized() const override { return m_initialized; }
    bool hasError() const override { return false; }
    // Writes a real file, because the screen is expected to read and delete it by path. The number
    // in the name comes from the size of the list, which does not shrink, so the first photo is
    // photo-0.jpg and the next photo-1.jpg even if the first was deleted.
    QCoro::Task<QString> takePicture() override
    {
        const QString path = m_camera->folder.filePath(QStringLiteral("photo-%1.jpg").arg(m_camera->written.size()));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(fakeJpeg());
        // Closing flushes the bytes to disk before the path is handed to the caller, which may
        // read the file straight away.
        file.close();
        m_camera->written << path;
        co_return path;
    }
    void setPreview(QVideoSink *) override {}

private:
    std::shared_ptr<FakeCamera> m_camera;
    bool m_initialized = false;
};

class FakeCameras final : public AttendanceCameras {
public:
    explicit FakeCameras(std::shared_ptr<FakeCamera> camera) : m_camera(std::move(camera)) {}
    // The back camera is listed first, so simply taking the first entry would pick the wrong one.
    // With front set to false the second entry keeps the id "front" but no longer counts as a
    // front camera, so the choice has to rest on the flag and not on the id.
    QCoro::Task<QList<AttendanceCameraInfo>> list() override
    {
        co_return QList<AttendanceCameraInfo>{{QStringLiteral("back"), false}, {QStringLiteral("front"), m_camera->front}};
    }
    // Records the options for the test to check, and gives each controller the same FakeCamera, so
    // photos from a reopened camera land in the same list.
    std::unique_ptr<AttendanceCameraController> create(const AttendanceCameraInfo &, AttendanceCameraOptions options) override
    {
        ++m_camera->opened;
        m_camera->options = options;
        return std::make_unique<FakeController>(m_camera);
    }

private:
    std::shared_ptr<FakeCamera> m_camera;
};

// A QObject whose signal can be awaited through qCoro. The signal is not remembered: emitted while
// nothing awaits it, it is lost, so a test waits for FakeLocation::waiting before it emits.
class Gate : public QObject {
    Q_OBJECT
signals:
    void released();
};

// State shared between a test and the positioning fake. The defaults describe a working device:
// service on, permission granted, no time-out and an answer without delay.
struct FakeLocation {
    bool enabled = true;
    AttendanceLocationPermission permission = AttendanceLocationPermission::whileInUse;
    AttendancePositionFix fix;
    // Makes the request for a position throw a time-out, whatever fix holds.
    bool timeOut = false;
    // While held, a fix waits for the test to release the gate.
    bool held = false;
    // Set in the same run that suspends on the gate. Once a test sees it from the event loop, the
    // coroutine is already listening and released() will reach it.
    bool waiting = false;
    Gate gate;
    int settingsOpened = 0;
};

class FakePositioning final : public AttendancePositioning {
public:
    explicit FakePositioning(std::shared_ptr<FakeLocation> location) : m_location(std::move(location)) {}
    QCoro::Task<bool> serviceEnabled() override { co_return m_location->enabled; }
    QCoro::Task<AttendanceLocationPermission> checkPermission() override { co_return m_location->permission; }
    QCoro::Task<AttendanceLocationPermission> requestPermission() override { co_return m_location->permission; }
    // The time limit passed in is ignored; a time-out happens only when the test asks for one
    // through timeOut. The order is gate first, then time-out, then fix, so values changed while
    // the gate is held still take effect.
    QCoro::Task<AttendancePositionFix> currentPosition(std::chrono::milliseconds) override
    {
        // The coroutine keeps its own reference, so the gate it awaits stays alive for the whole
        // wait.
        const std::shared_ptr<FakeLocation> location = m_location;
        if (location->held) {
            location->waiting = true;
            co_await qCoro(&location->gate, &Gate::released);
            location->waiting = false;
        }
        if (location->timeOut)
            throw rt::TimeoutException();
        co_return m_location->fix;
    }
    void openAppSettings() override { ++m_location->settingsOpened; }

private:
    std::shared_ptr<FakeLocation> m_location;
};

// A valid session that tests alter one field at a time. Its limits explain their numbers: 600
// seconds means that 11 minutes is past expiry, and 50 m means that an accuracy of 12 passes while
// 50.5 does not.
json::object sessionReply()
{
    json::object reply = json::parse(R"({"capture_mode":"single_face","action":"checkin","work_date":"2025-03-07",
        "expires_in_seconds":600,"location":{"required":true,"maximum_accuracy_m":50},
        "camera":{"front_only":true,"single_face":true,"library_upload_allowed":false},"liveness_steps":[]})").as_object();
    // 64 characters are accepted. The "short token" row sends 63 and is refused.
    reply["capture_token"] = std::string(64, 'T');
    return reply;
}

// Wraps data the way the backend does, with ok true only for status 200. The message is present in
// each reply, and the 409 and 429 rows expect to see exactly this text on screen.
Response envelope(json::object data, int status = 200)
{
    return Response::json(json::object{{"ok", status == 200}, {"data", std::move(data)}, {"message", "ERP từ chối"}}, status);
}

json::object month()
{
    return json::parse(R"({"permissions": {"can_capture": true, "can_create_request": true},
        "summary": {"worked_days": 1}, "daily": [], "requests": []})").as_object();
}

// The defaults describe a face that is accepted: one person, looking straight ahead, centred. Each
// argument spoils one property, so face(1, 12) is a single centred face with the head turned.
QVariantMap face(qint64 count = 1, double yaw = 0, bool centered = true)
{
    return {{QStringLiteral("count"), count}, {QStringLiteral("usable"), true}, {QStringLiteral("yaw"), yaw},
            {QStringLiteral("pitch"), 0.0}, {QStringLiteral("roll"), 0.0}, {QStringLiteral("centered"), centered}};
}

// Kept apart from Capture so that it can be a base class. The fakes have to exist before
// GraphFixture's constructor receives the overrides built from them.
struct CaptureDevices {
    std::shared_ptr<FakeCamera> camera = std::make_shared<FakeCamera>();
    std::shared_ptr<FakeLocation> location = std::make_shared<FakeLocation>();
    // Starts at the real time but moves only through advance(), so expiry and the age of a fix do
    // not depend on how long a test takes.
    std::shared_ptr<rt::ManualClock> captureClock = std::make_shared<rt::ManualClock>(QDateTime::currentDateTimeUtc());

    // Each fake is handed over as a pointer to its interface, the type the provider deals in. The
    // test keeps the state objects and steers the fakes through them.
    std::vector<rt::ProviderOverride> devices()
    {
        return {rt::overrideWithValue(attendanceCamerasProvider, std::shared_ptr<AttendanceCameras>(std::make_shared<FakeCameras>(camera))),
                rt::overrideWithValue(attendancePositioningProvider,
                                      std::shared_ptr<AttendancePositioning>(std::make_shared<FakePositioning>(location))),
                rt::overrideWithValue(attendanceCaptureClockProvider, std::shared_ptr<rt::Clock>(captureClock))};
    }
};

// The order of the bases matters. Bases are constructed in the order listed, and devices() is
// called while GraphFixture is being initialised, so CaptureDevices has to come first or its
// pointers would not exist yet.
struct Capture : CaptureDevices, GraphFixture {
    QVariant faceAnswer = face();
    int faceCalls = 0;

    // Sets up a case that succeeds: online, a fix 5 seconds old and accurate to 12 m, and good
    // answers on all three routes. Tests then change what they need before open().
    Capture() : CaptureDevices(), GraphFixture(devices(), BackendProfile::company, TestErp::onTestOrigin)
    {
        connectivity->set(true);
        answerCapabilities({});
        location->fix = {10.77, 106.70, 12, captureClock->now().addSecs(-5), false};
        // Answers set with on() are standing ones. A reply added later with queue() is served
        // first and once, after which the standing answer applies again.
        backend.on("GET", base, envelope(month()));
        backend.on("POST", base + QStringLiteral("/capture/session"), envelope(sessionReply()));
        backend.on("POST", base + QStringLiteral("/capture"),
                   envelope(json::object{{"attendance_id", 501}, {"action", "checkin"},
                                         {"verification_source", "camera_gps"}, {"message", "Đã chấm vào"}}));
        // The lambda is not a coroutine itself; it returns the task of a member function. That
        // coroutine then depends on the fixture and not on the lifetime of the lambda object.
        rt::ChannelRegistry::instance().setHandler(faceChannel, [this](QString, QVariant) -> QCoro::Task<QVariant> {
            return answerFace();
        });
    }
    // The registry belongs to the process and the handler holds a pointer to this fixture, so it
    // has to go before the fixture does.
    ~Capture() { rt::ChannelRegistry::instance().removeHandler(faceChannel); }

    QCoro::Task<QVariant> answerFace()
    {
        ++faceCalls;
        co_return faceAnswer;
    }

    // Signs in first, then waits until the attendance page is loaded, because the capture screen
    // works through that page. Anything that should affect the first load has to be set before
    // this call.
    void open()
    {
        signIn(employee);
        handle = std::make_unique<rt::ContainerHandle>(*container);
        screen = std::make_unique<AttendanceScreenState>(&host);
        screen->setContainer(handle.get());
        screen->componentComplete();
        QVERIFY(pumpUntil([this] { return screen->viewState() == AttendanceScreenState::ViewState::Loaded; }));
        capture = std::make_unique<NativeAttendanceCaptureScreen>(&host);
        capture->setContainer(handle.get());
        capture->setScreen(screen.get());
        capture->componentComplete();
    }

    // True means only that the screen is no longer busy, not that the camera opened.
    // openingFailures relies on this: it expects true and then checks the error message.
    bool opened()
    {
        capture->openCamera();
        return pumpUntil([this] { return !capture->busy(); });
    }
    // As with opened(), a refused photo also returns true. It cannot be used while the fix is
    // held, since the screen stays busy until the gate is released; those tests call capture()
    // directly.
    bool shot()
    {
        capture->capture();
        return pumpUntil([this] { return !capture->busy(); });
    }
    bool retried()
    {
        capture->retry();
        return pumpUntil([this] { return !capture->busy(); });
    }
    // Matches the whole path, so the count for /capture leaves out the POST to /capture/session.
    QList<RecordedRequest> posts(const QString &path) const { return backend.requestsTo(base + path, "POST"); }

    // Parent of both screens, which are also held by unique_ptr. Members are destroyed in reverse
    // order, so the screens go first and detach from their parent, and host does not delete them a
    // second time.
    QObject host;
    std::unique_ptr<rt::ContainerHandle> handle;
    std::unique_ptr<AttendanceScreenState> screen;
    std::unique_ptr<NativeAttendanceCaptureScreen> capture;
};

} // namespace

// Slots ending in _data supply rows for the slot of the same name, which runs once per row. Each
// run builds its own Capture, so no backend answer or clock time carries over.
class AttendanceCaptureScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The lifecycle state is shared by the process, and leavingTheForegroundDropsThePhoto ends
    // with it hidden. Resetting it before each run keeps the next test from starting in the
    // background.
    void init() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }
    void captureEndToEnd();
    void retrySendsTheIdenticalBody();
    void refusalsEndTheAttempt_data();
    void refusalsEndTheAttempt();
    void sendRecheckedAfterTheFix_data();
    void sendRecheckedAfterTheFix();
    void openingFailures_data();
    void openingFailures();
    void photoRefused_data();
    void photoRefused();
    void staleOrImpreciseFix_data();
    void staleOrImpreciseFix();
    void leavingTheForegroundDropsThePhoto();
    void selfieFolderIsOwnersOnlyAndClearedAtStart();
    void pageDrivesTheCapture();
};

void AttendanceCaptureScreenTest::captureEndToEnd()
{
    Capture c;
    c.open();
    QCOMPARE(c.capture->title(), QStringLiteral("Chấm công trực tiếp"));
    QVERIFY(c.capture->showConsent());
    QCOMPARE(c.capture->openLabel(), QStringLiteral("Đồng ý và mở camera"));
    QVERIFY(c.opened());
    // The general title gives way to one for the action the session names, here "checkin".
    QCOMPARE(c.capture->title(), QStringLiteral("Vào ca"));
    QCOMPARE(c.capture->message(), QStringLiteral("Chưa kiểm tra được hình trực tiếp. Hãy căn mặt và bấm Chụp ảnh."));
    QVERIFY(c.capture->showCamera());
    QVERIFY(c.capture->showCapture());
    QVERIFY(!c.capture->showConsent());
    QCOMPARE(c.camera->options.resolution, AttendanceCameraOptions::Resolution::medium);
    QVERIFY(!c.camera->options.audio);
    const QList<RecordedRequest> sessions = c.posts(QStringLiteral("/capture/session"));
    QCOMPARE(sessions.size(), 1);
    // Compares the whole body, so an extra field in the session request would fail the test too.
    QCOMPARE(json::parse(sessions[0].body.toStdString()), json::value(json::object{{"capture_mode", "single_face"}}));

    QSignalSpy finished(c.capture.get(), &NativeAttendanceCaptureScreen::finished);
    QVERIFY(c.shot());
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished[0][0].toMap().value(QStringLiteral("message")).toString(), QStringLiteral("Đã chấm vào"));
    QCOMPARE(c.faceCalls, 1);
    // The photo was read and deleted at once.
    QCOMPARE(c.camera->written.size(), 1);
    QVERIFY(!QFile::exists(c.camera->written[0]));
    const QList<RecordedRequest> sent = c.posts(QStringLiteral("/capture"));
    QCOMPARE(sent.size(), 1);
    const json::object body = json::parse(sent[0].body.toStdString()).as_object();
    QCOMPARE(body.at("capture_token").as_string(), json::string(std::string(64, 'T')));
    QCOMPARE(body.at("gps_is_mocked").as_bool(), false);
    const std::string_view photo = body.at("selfie_image_data").as_string();
    QVERIFY(photo.starts_with("data:image/jpeg;base64,"));
    // 23 is the length of "data:image/jpeg;base64,". What follows must decode to exactly the bytes
    // the camera wrote, so the photo is sent without being encoded again.
    QCOMPARE(QByteArray::fromBase64(QByteArray(photo.substr(23).data(), qsizetype(photo.size() - 23))), fakeJpeg());
    QVERIFY(!c.capture->pendingSubmission());
}

// When the reply breaks off, the client cannot tell whether the check-in was recorded. It
// therefore keeps the submission and resends it unchanged. The broken reply is queued for one
// request, so the retry gets the standing success.
void AttendanceCaptureScreenTest::retrySendsTheIdenticalBody()
{
    Capture c;
    c.open();
    QVERIFY(c.opened());
    // The answer breaks off: the attempt may have been recorded.
    c.backend.queue("POST", base + QStringLiteral("/capture"),
                    Response::faulty(Fault::DropMidResponseBody,
                                     envelope(json::object{{"attendance_id", 501}, {"action", "checkin"}})));
    QSignalSpy first(c.capture.get(), &NativeAttendanceCaptureScreen::finished);
    QVERIFY(c.shot());
    QCOMPARE(c.posts(QStringLiteral("/capture")).size(), 1);
    QCOMPARE(first.size(), 0);
    QCOMPARE(c.capture->message(), QStringLiteral("Chưa nhận được kết quả. Thử lại sẽ dùng cùng lượt chấm công."));
    QVERIFY(c.capture->showRetrySubmission());
    QVERIFY(c.capture->pendingSubmission());
    // A retry after the session's expiry still resends the same attempt.
    c.captureClock->advance(std::chrono::minutes(11));
    QSignalSpy finished(c.capture.get(), &NativeAttendanceCaptureScreen::finished);
    QVERIFY(c.retried());
    QCOMPARE(finished.size(), 1);
    const QList<RecordedRequest> sent = c.posts(QStringLiteral("/capture"));
    QCOMPARE(sent.size(), 2);
    // Equal bytes mean the same token, photo and position, which lets the backend recognise the
    // attempt.
    QCOMPARE(sent[1].body, sent[0].body);
    // The retry uses the stored submission and does not analyse a face again.
    QCOMPARE(c.faceCalls, 1);
}

// The pending column separates a final answer from an uncertain one. 409 and 429 end the attempt
// with the backend's own message. A 500, or a 200 whose receipt cannot be confirmed, keeps it for
// another try.
void AttendanceCaptureScreenTest::refusalsEndTheAttempt_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("ERP từ chối");
    const QString unconfirmed = QStringLiteral("Chưa xác minh được biên nhận. Thử gửi lại để đối soát với ERP.");
    QTest::newRow("409 is final") << 409 << QString() << false << refused;
    QTest::newRow("429 is final") << 429 << QString() << false << refused;
    QTest::newRow("500 keeps the attempt") << 500 << QString() << true
                                           << QStringLiteral("Chưa nhận được kết quả. Thử lại sẽ dùng cùng lượt chấm công.");
    // This row and the two after it each break one part of the receipt: an id that is not
    // positive, an action other than the session's "checkin", and a missing verification source.
    QTest::newRow("id 0") << 200 << R"({"attendance_id":0,"action":"checkin","verification_source":"camera_gps"})" << true << unconfirmed;
    QTest::newRow("other action") << 200 << R"({"attendance_id":5,"action":"checkout","verification_source":"camera_gps"})" << true << unconfirmed;
    QTest::newRow("no source") << 200 << R"({"attendance_id":5,"action":"checkin"})" << true << unconfirmed;
}

void AttendanceCaptureScreenTest::refusalsEndTheAttempt()
{
    QFETCH(int, status);
    QFETCH(QString, reply);
    QFETCH(bool, pending);
    QFETCH(QString, message);
    Capture c;
    c.open();
    // The receipt must name the camera and GPS.
    AttendanceCaptureInputs inputs = c.screen->captureInputs();
    inputs.requireCameraGpsReceipt = true;
    c.capture->setInputs(inputs);
    QVERIFY(c.opened());
    // An empty reply column stands for an envelope without data, where the status alone decides
    // the outcome.
    c.backend.queue("POST", base + QStringLiteral("/capture"),
                    reply.isEmpty() ? envelope({}, status) : envelope(json::parse(reply.toStdString()).as_object()));
    QSignalSpy finished(c.capture.get(), &NativeAttendanceCaptureScreen::finished);
    QVERIFY(c.shot());
    QCOMPARE(finished.size(), 0);
    QCOMPARE(c.capture->message(), message);
    QCOMPARE(c.capture->pendingSubmission().has_value(), pending);
    QCOMPARE(c.capture->showRetrySubmission(), pending);
}

void AttendanceCaptureScreenTest::sendRecheckedAfterTheFix_data()
{
    QTest::addColumn<bool>("changeAccount");
    QTest::addColumn<QString>("message");
    QTest::newRow("account changed") << true << QStringLiteral("Tài khoản hoặc vai trò đã thay đổi. Hãy mở lại Chấm công.");
    QTest::newRow("offline") << false << QStringLiteral("Đang ngoại tuyến. Kết nối lại để tiếp tục chấm công.");
}

// Getting a fix can take a while, so the account and the connection must be checked again after it
// arrives. The gate holds the capture at that point while the test changes one of them.
void AttendanceCaptureScreenTest::sendRecheckedAfterTheFix()
{
    QFETCH(bool, changeAccount);
    QFETCH(QString, message);
    Capture c;
    c.open();
    QVERIFY(c.opened());
    // Between the photo and the dispatch the account or the connection goes.
    c.location->held = true;
    c.capture->capture();
    QVERIFY(pumpUntil([&] { return c.location->waiting; }));
    if (changeAccount)
        c.signIn(other, QStringLiteral("t2"));
    else
        c.connectivity->set(false);
    // Lets the change reach the screen before the fix does.
    pumpEvents(5);
    emit c.location->gate.released();
    QVERIFY(pumpUntil([&] { return !c.capture->busy(); }));
    QCOMPARE(c.posts(QStringLiteral("/capture")).size(), 0);
    QCOMPARE(c.capture->message(), message);
    // Nothing was sent, so there is no uncertain attempt to keep.
    QVERIFY(!c.capture->pendingSubmission());
}

// The settings column is true where the system settings are the way forward: permission denied
// forever, or camera access refused. After a plain denial the app can still ask again, so no
// button is offered.
void AttendanceCaptureScreenTest::openingFailures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("settings");
    QTest::newRow("location off") << "off" << QStringLiteral("Bật Dịch vụ định vị để xác nhận nơi chấm công.") << false;
    QTest::newRow("denied forever") << "forever" << QStringLiteral("Cần cấp quyền vị trí khi dùng app để chấm công.") << true;
    QTest::newRow("denied") << "denied" << QStringLiteral("Cần cấp quyền vị trí khi dùng app để chấm công.") << false;
    QTest::newRow("camera refused") << "camera" << QStringLiteral("Cần cấp quyền camera để chụp ảnh chấm công.") << true;
    QTest::newRow("no front camera") << "front" << QStringLiteral("Thiết bị không có camera trước khả dụng.") << false;
    QTest::newRow("404") << "404" << QStringLiteral("ERP chưa bật chế độ tự chụp. Vui lòng liên hệ quản trị viên.") << false;
    QTest::newRow("other mode") << "mode" << QStringLiteral("ERP chưa bật chế độ tự chụp. Vui lòng liên hệ quản trị viên.") << false;
    QTest::newRow("short token") << "token" << QStringLiteral("Phiên camera nhận từ ERP không hợp lệ.") << false;
}

void AttendanceCaptureScreenTest::openingFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, settings);
    Capture c;
    json::object reply = sessionReply();
    if (fault == u"off")
        c.location->enabled = false;
    else if (fault == u"forever")
        c.location->permission = AttendanceLocationPermission::deniedForever;
    else if (fault == u"denied")
        c.location->permission = AttendanceLocationPermission::denied;
    else if (fault == u"camera")
        c.camera->initFailure = QStringLiteral("CameraAccessDenied");
    else if (fault == u"front")
        c.camera->front = false;
    else if (fault == u"404")
        c.backend.on("POST", base + QStringLiteral("/capture/session"), envelope({}, 404));
    else if (fault == u"mode")
        reply["capture_mode"] = "liveness";
    else if (fault == u"token")
        reply["capture_token"] = std::string(63, 'T');
    // Registering the route again replaces the constructor's answer. It has to happen before the
    // camera is opened, because that is when the session is requested.
    if (fault == u"mode" || fault == u"token")
        c.backend.on("POST", base + QStringLiteral("/capture/session"), envelope(reply));
    c.open();
    QVERIFY(c.opened());
    QCOMPARE(c.capture->message(), message);
    QCOMPARE(c.capture->showSettingsButton(), settings);
    QVERIFY(c.capture->showConsent());
    QVERIFY(!c.capture->showCamera());
    if (settings) {
        c.capture->openSettings();
        // Both rows with a settings button arrive here, so a refused camera also opens the
        // settings through the positioning interface.
        QCOMPARE(c.location->settingsOpened, 1);
    }
}

// The first four rows are judged to be bad photos and share one message. An answer of the wrong
// type gives the general failure text, and the desktop analysis reports that it could not check
// the photo.
void AttendanceCaptureScreenTest::photoRefused_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QString>("message");
    const QString refused = QStringLiteral("Ảnh cần đúng một người nhìn thẳng ở giữa khung hình. Vui lòng thử lại.");
    QTest::newRow("two faces") << QVariant(face(2)) << false << refused;
    QTest::newRow("turned head") << QVariant(face(1, 12)) << false << refused;
    QTest::newRow("off centre") << QVariant(face(1, 0, false)) << false << refused;
    QTest::newRow("no answer") << QVariant() << false << refused;
    QTest::newRow("not a map") << QVariant(QStringLiteral("face")) << false
                               << QStringLiteral("Chưa thể ghi nhận chấm công. Vui lòng thử lại.");
    QTest::newRow("this desktop") << QVariant() << true << QStringLiteral("Chưa kiểm tra được ảnh camera. Vui lòng thử lại.");
}

void AttendanceCaptureScreenTest::photoRefused()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, desktop);
    QFETCH(QString, message);
    Capture c;
    c.faceAnswer = answer;
    // Registered after the fixture's constructor, so it takes the place of the fake handler. The
    // row's empty answer is then not used.
    if (desktop)
        plugins::registerAttendanceCameraChannel();
    c.open();
    QVERIFY(c.opened());
    QVERIFY(c.shot());
    QCOMPARE(c.capture->message(), message);
    // The camera stays open for another photo while the session lasts; the photo is gone.
    QVERIFY(c.capture->showCapture());
    // Retrying the position makes sense only while a photo is kept, and this one was deleted.
    QVERIFY(!c.capture->showRetryGps());
    QCOMPARE(c.posts(QStringLiteral("/capture")).size(), 0);
    QCOMPARE(c.camera->written.size(), 1);
    QVERIFY(!QFile::exists(c.camera->written[0]));
}

// Each row spoils one property of a good fix. An age of -1 puts the fix one second ahead of the
// clock, 50.5 is just over the session's 50 m, and an accuracy of 0 counts as unknown, not as
// perfect.
void AttendanceCaptureScreenTest::staleOrImpreciseFix_data()
{
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<bool>("mocked");
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<QString>("message");
    const QString stale = QStringLiteral("Chưa lấy được GPS mới và đủ chính xác. Thử lại gần cửa sổ hoặc ngoài trời.");
    QTest::newRow("36 s old") << 36 << 12.0 << false << false << stale;
    QTest::newRow("from the future") << -1 << 12.0 << false << false << stale;
    QTest::newRow("mocked") << 5 << 12.0 << true << false << stale;
    QTest::newRow("above the limit") << 5 << 50.5 << false << false << stale;
    QTest::newRow("no accuracy") << 5 << 0.0 << false << false << stale;
    QTest::newRow("time-out") << 5 << 12.0 << false << true
                              << QStringLiteral("Chưa lấy được GPS. Hãy thử lại gần cửa sổ hoặc ngoài trời.");
}

void AttendanceCaptureScreenTest::staleOrImpreciseFix()
{
    QFETCH(int, ageSeconds);
    QFETCH(double, accuracy);
    QFETCH(bool, mocked);
    QFETCH(bool, timeOut);
    QFETCH(QString, message);
    Capture c;
    // Replaces the constructor's fix. The time comes from the manual clock, so the age is exact
    // when the photo is taken.
    c.location->fix = {10.77, 106.70, accuracy, c.captureClock->now().addSecs(-ageSeconds), mocked};
    c.location->timeOut = timeOut;
    c.open();
    QVERIFY(c.opened());
    QVERIFY(c.shot());
    QCOMPARE(c.capture->message(), message);
    QVERIFY(c.capture->showRetryGps());
    // Unlike after a refused photo, the camera is closed here: the photo was good and is kept, and
    // only the position is missing.
    QVERIFY(!c.capture->showCamera());
    QCOMPARE(c.posts(QStringLiteral("/capture")).size(), 0);

    // The photo waits a minute for a better fix, then goes.
    c.captureClock->advance(std::chrono::seconds(59));
    QVERIFY(c.capture->showRetryGps());
    // Completes the 60 seconds. The checks follow advance() directly, with no events pumped in
    // between, so expiry has to take effect within that call.
    c.captureClock->advance(std::chrono::seconds(1));
    QVERIFY(!c.capture->showRetryGps());
    QCOMPARE(c.capture->message(), QStringLiteral("Phiên ảnh đã hết hiệu lực. Mở lại camera để tiếp tục."));
    QVERIFY(c.capture->showConsent());
    QCOMPARE(c.capture->openLabel(), QStringLiteral("Mở lại camera"));
}

void AttendanceCaptureScreenTest::leavingTheForegroundDropsThePhoto()
{
    Capture c;
    // The simplest way to end up with a kept photo: the shot passes the face check and then finds
    // no position. Opening the camera still works, which shows that it does not need a fix.
    c.location->timeOut = true;
    c.open();
    QVERIFY(c.opened());
    QVERIFY(c.shot());
    QVERIFY(c.capture->showRetryGps());
    // A system prompt over the application keeps it.
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::inactive);
    QVERIFY(c.capture->showRetryGps());
    // Unlike inactive, hidden means the app has left the screen, so the kept photo is dropped and
    // a new capture is needed.
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    QVERIFY(!c.capture->showRetryGps());
    QCOMPARE(c.capture->message(), QStringLiteral("Ảnh tạm đã được xóa khi app chuyển nền. Mở lại camera để chấm công."));
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);

    // With the camera open instead, it pauses.
    QVERIFY(c.opened());
    QVERIFY(c.capture->showCamera());
    rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
    QVERIFY(!c.capture->showCamera());
    QCOMPARE(c.capture->message(), QStringLiteral("Camera đã tạm dừng. Mở lại để chấm công."));
}

void AttendanceCaptureScreenTest::selfieFolderIsOwnersOnlyAndClearedAtStart()
{
    const QString folder = attendanceSelfieFolder();
    QVERIFY(!folder.isEmpty());
    // Masks out the owner and current-user bits. Whatever remains would be access for the group or
    // others, and there must be none.
    QCOMPARE(QFile::permissions(folder) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
                                           | QFile::WriteUser | QFile::ExeUser),
             QFileDevice::Permissions());
    // Opened up by someone else, it is closed again before use.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther);
    // The second call must return the same folder and also restore its permissions, so the check
    // happens on each call and not only when the folder is created.
    QCOMPARE(attendanceSelfieFolder(), folder);
    QVERIFY(!(QFile::permissions(folder) & QFile::ReadOther));
    QFile leftover(folder + QStringLiteral("/left.jpg"));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("x");
    leftover.close();
    // Registering the channel clears the folder, which removes photos left behind by a run that
    // ended early.
    plugins::registerAttendanceCameraChannel();
    QVERIFY(!QFile::exists(leftover.fileName()));
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Runs the same capture through the QML page and navigator, to check that the buttons reach the
// screen object and that the page closes with the result.
void AttendanceCaptureScreenTest::pageDrivesTheCapture()
{
    Capture c;
    c.open();
    QmlHarness h(QSize(900, 700));
    QVERIFY2(loadHostedPage(h, c.handle.get()), qPrintable(h.errors()));
    auto *navigator = hostNavigator(h);
    QVERIFY(navigator);
    rt::Route route = rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Attendance/AttendanceCapturePage.qml")),
                                      {{QStringLiteral("container"), QVariant::fromValue(c.handle.get())},
                                       {QStringLiteral("screen"), QVariant::fromValue<QObject *>(c.screen.get())}});
    QVariant result;
    bool closed = false;
    // Captures nothing and takes everything as parameters, because a coroutine copies its
    // parameters into its frame while captures stay in the lambda object. The two pointers refer
    // to locals that have to outlive the push.
    auto pushed = [](rt::Navigator *n, rt::Route r, QVariant *out, bool *done) -> QCoro::Task<> {
        *out = co_await n->push(std::move(r));
        *done = true;
    };
    // The task is not awaited. It runs until push() suspends and carries on from the event loop,
    // setting closed once the page has been left.
    pushed(navigator, std::move(route), &result, &closed);
    // Looks the item up again on each poll, since the page may still be loading. Returns null if
    // the item does not appear or stays hidden, so callers must check before using it.
    const auto shown = [&h](const char *name) {
        QObject *item = nullptr;
        pumpUntil([&] { return (item = h.findObject(QString::fromLatin1(name))) && item->property("visible").toBool(); });
        return item && item->property("visible").toBool() ? item : nullptr;
    };
    QObject *open = shown("attendanceCaptureOpen");
    QVERIFY(open);
    QVERIFY(QMetaObject::invokeMethod(open, "clicked"));
    QVERIFY(shown("attendanceCapturePreview"));
    QObject *title = h.findObject(QStringLiteral("attendanceCaptureTitle"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Vào ca"));
    QObject *shoot = shown("attendanceCaptureShoot");
    QVERIFY(shoot);
    // While the capture is being sent, Escape does not leave the page.
    c.location->held = true;
    QVERIFY(QMetaObject::invokeMethod(shoot, "clicked"));
    // Waits until the capture is held at the position step, so Escape is pressed while the screen
    // is certainly busy.
    QVERIFY(pumpUntil([&] { return c.location->waiting; }));
    QVERIFY(shown("attendanceCaptureProgress"));
    QTest::keyClick(h.window(), Qt::Key_Escape);
    pumpEvents(5);
    QVERIFY(!closed);
    // The one page pushed above is still there.
    QCOMPARE(navigator->depth(), 1);
    emit c.location->gate.released();
    // Once the fix arrives, the page closes by itself and its result carries the backend's
    // message. The single POST checked below shows that Escape did not cause a second one.
    QVERIFY(pumpUntil([&] { return closed; }));
    QCOMPARE(result.toMap().value(QStringLiteral("message")).toString(), QStringLiteral("Đã chấm vào"));
    QCOMPARE(c.posts(QStringLiteral("/capture")).size(), 1);
    QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
}

QTEST_MAIN(AttendanceCaptureScreenTest)
#include "attendance_capture_screen_test.moc"
