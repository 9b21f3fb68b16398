// The program's headless mode for one notification action, run as the native side starts it:
// the action on standard input, the outcome on standard output, the session in the real keyring
// of the private session bus that ctest starts for this file.

#include "core/network/api_client_fixture.h"
#include "core/notifications/conversation_push.h"
#include "plugins/keychain_secure_storage.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
using vudar::testing::Response;

namespace {

// Starts the real program as a separate process for one notification action and compares its exit
// code, its output and the requests it makes. The session travels through the keyring:
// storeSession writes it here and the program reads it there. The requests go to m_backend, which
// lives in this process and answers only while the event loop turns, so run waits in a loop of its
// own. The slots share the backend and the keyring, so those that count requests clear the earlier
// ones first.
struct Run {
    // Stays -1 when the program could not be copied into place, and is -1 after a crash or a kill,
    // so a comparison with 0 or 1 fails.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Serves twice: as the data of the action and, parsed here, as the source of the expected reply
// id. The ids 12 and 77 come back in the request paths.
const char *const kPush = R"({"kvo_notification_version":"1","backend_profile":"erp-vxrp","workspace_id":"1",
    "user_id":"42","conversation_id":"12","event_id":"77","message_id":"9"})";

} // namespace

class NotificationActionWorkerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void nothingPendingIsReportedAsNotCarriedOut();
    void aBrokenActionEndsWithAnError();
    void repliesOnceThroughTheProgram();
    void marksReadOnceThroughTheProgram();

private:
    // The program copied beside `library` (as data/app.so), run with `input` and the arguments;
    // the event loop keeps running meanwhile, so the fake backend answers.
    Run run(const QString &library, const QByteArray &input, const QStringList &arguments = {});
    void storeSession();

    testing::FakeBackend m_backend;
    // The started program is told no service name, so the session is stored under the default
    // service.
    std::shared_ptr<plugins::KeychainSecureStorage> m_keychain = std::make_shared<plugins::KeychainSecureStorage>();
};

void NotificationActionWorkerTest::initTestCase()
{
    // A write is tried before anything else; QSKIP in initTestCase skips the whole class, so a
    // machine without a keyring reports no false failures.
    try {
        waitForTask(m_keychain->write(QStringLiteral("worker_test_probe"), QStringLiteral("1")));
    } catch (const std::exception &e) {
        QSKIP(qPrintable(QStringLiteral("No secret service on the session bus: %1").arg(QString::fromUtf8(e.what()))));
    }
}

Run NotificationActionWorkerTest::run(const QString &library, const QByteArray &input, const QStringList &arguments)
{
    // Each run gets a folder of its own, deleted on return, so the same program can be paired with
    // a different library each time.
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("vudar"));
    if (!QFile::copy(QStringLiteral(VUDAR_PROGRAM_PATH), program) || !QDir(dir.path()).mkdir(QStringLiteral("data"))
        || !QFile::copy(library, dir.filePath(QStringLiteral("data/app.so"))))
        return {};
    // Without the execute bit for the owner the copy could not be started.
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    QProcess process;
    QEventLoop loop;
    // A blocking waitForFinished would stop this thread, and the program would wait in vain for
    // the backend's answers.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // Ends the wait when the program hangs, and also when it never starts, since finished is not
    // emitted then.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(program, QStringList{QStringLiteral("--notification-action-worker")} + arguments);
    process.write(input);
    // Gives the program the end of its input once the buffered bytes are written; a reader that
    // waits for the end would otherwise hang until the timeout.
    process.closeWriteChannel();
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        // A killed process does not count as a normal exit, so a timeout comes back as exit code
        // -1.
        process.kill();
        process.waitForFinished();
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

void NotificationActionWorkerTest::storeSession()
{
    // Saves the session under the company profile and then selects that profile, both in the
    // keyring that the program opens.
    const SecureTokenStore store(m_keychain, BackendProfile::company);
    SessionSpec spec;
    spec.profile = BackendProfile::company;
    spec.device = QStringLiteral("3f2b8c1e-9d4a-4c7b-8e21-5a6f0d9c7b13");
    spec.generation = QStringLiteral("gen-1");
    waitForTask(store.saveSession(makeSession(spec)));
    waitForTask(store.selectProfile(BackendProfile::company));
}

void NotificationActionWorkerTest::nothingPendingIsReportedAsNotCarriedOut()
{
    // Empty input is not an error: the exit code is 0 and the outcome false.
    const Run r = run(QStringLiteral(VUDAR_APP_LIBRARY_PATH), QByteArray());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("false\n"));
}

void NotificationActionWorkerTest::aBrokenActionEndsWithAnError()
{
    // Valid JSON, but an array: it gets past the parser and must be stopped by the check for an
    // object.
    const Run r = run(QStringLiteral(VUDAR_APP_LIBRARY_PATH), QByteArray("[\"kvo_read\"]"));
    QCOMPARE(r.exitCode, 1);
    // finishAction is not sent after an error.
    QCOMPARE(r.out, QByteArray());
    QVERIFY2(r.err.contains("not a JSON object"), r.err.constData());
}

void NotificationActionWorkerTest::repliesOnceThroughTheProgram()
{
    storeSession();
    m_backend.clearRequests();
    const ConversationPush push = *ConversationPush::tryParse(boost::json::parse(kPush).as_object());
    // Computed from the text without outer spaces, while the action below carries it with a space
    // at each end. The ids match only if the program trims the text before it derives the id.
    const QString replyId = push.replyId(QStringLiteral("Dạ em nhận ạ"));
    m_backend.on("POST", ClientFixture::api("/conversations/12/messages"),
                 Response::json(boost::json::object{
                     {"data", {{"message", {{"id", "m-5"}, {"conversation_id", "12"}, {"local_id", replyId.toStdString()}}}}}}));
    const boost::json::object action{{"data", boost::json::parse(kPush)}, {"action", "kvo_reply"}, {"input", " Dạ em nhận ạ "}};
    // The library built for this test reads the backend's address from the argument; the port is
    // known only at run time.
    const Run r = run(QStringLiteral(VUDAR_ACTION_WORKER_APP_PATH), QByteArray::fromStdString(boost::json::serialize(action)),
                      {QStringLiteral("--backend=") + m_backend.url(QStringLiteral("/api/v1")).toString()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out == "true\n", r.err.constData());
    const auto sent = m_backend.requestsTo(ClientFixture::api("/conversations/12/messages"));
    QCOMPARE(sent.size(), 1);
    // One request to the message route and one in total: nothing was repeated and no other route
    // was called.
    QCOMPARE(m_backend.requestCount(), 1);
    QCOMPARE(sent.first().header("Idempotency-Key"), replyId.toUtf8());
    QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer acc-1"));
    QCOMPARE(sent.first().json()->as_object().at("text").as_string(), "Dạ em nhận ạ");
}

void NotificationActionWorkerTest::marksReadOnceThroughTheProgram()
{
    storeSession();
    m_backend.clearRequests();
    // The answer says acknowledged false, yet the run must still call the notification route and
    // report true.
    m_backend.on("POST", ClientFixture::api("/conversations/12/read"),
                 Response::json(boost::json::parse(R"({"data":{"acknowledged":false,"through_message_id":"9"}})")));
    m_backend.on("POST", ClientFixture::api("/notifications/77/read"), Response::json(boost::json::object{{"ok", true}}));
    const boost::json::object action{{"data", boost::json::parse(kPush)}, {"action", "kvo_read"}};
    const Run r = run(QStringLiteral(VUDAR_ACTION_WORKER_APP_PATH), QByteArray::fromStdString(boost::json::serialize(action)),
                      {QStringLiteral("--backend=") + m_backend.url(QStringLiteral("/api/v1")).toString()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out == "true\n", r.err.constData());
    QCOMPARE(m_backend.requestsTo(ClientFixture::api("/conversations/12/read")).size(), 1);
    QCOMPARE(m_backend.requestsTo(ClientFixture::api("/notifications/77/read")).size(), 1);
    // With one request to each route, a total of two rules out a third to any other path.
    QCOMPARE(m_backend.requestCount(), 2);
}

QTEST_GUILESS_MAIN(NotificationActionWorkerTest)
#include "notification_action_worker_dbus_test.moc"
