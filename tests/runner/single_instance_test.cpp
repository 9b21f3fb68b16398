// One interactive instance per user, between real starts of the program: a later start hands its
// link to the first and ends; the first brings its window back and passes the link to its app-link
// source. The program runs with a library that reports what that source gives (app_links_app.cpp),
// each case in a runtime folder of its own.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Starts real processes of the program and judges them by the lines they print. Start wraps one
// process and gathers its two streams, start and startFirst launch it in a controlled environment,
// and message and handOff build raw bytes that a test can write to the socket itself. A first
// start must have printed "minimised" before a test sends it something. Several cases then end
// with handOverSentinel, after which linksHeard shows whether an earlier hand-off got through as
// well.
const QByteArray kSentinel = "zovirileads://auth?code=sentinel";

// One start of the program, its output collected as it comes.
struct Start {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray out;
    QByteArray err;

    // Reading empties the buffers of QProcess, so the pieces are appended. Checks on out and err
    // see no more than the last collect has taken.
    void collect()
    {
        out += process->readAllStandardOutput();
        err += process->readAllStandardError();
    }
    // Waits until the output has the line `line`; false when it does not come or the program ends.
    bool waitForLine(const QByteArray &line, int ms = 30000)
    {
        QDeadlineTimer deadline(ms);
        // A whole line has to match: "initial" does not find "initial none". The output is
        // searched before the process state, so a line that arrives together with the end of the
        // program still counts.
        while (!lines().contains(line)) {
            if (deadline.hasExpired() || process->state() == QProcess::NotRunning)
                return false;
            process->waitForReadyRead(50);
            collect();
        }
        return true;
    }
    // Waits until standard error has `text`.
    bool waitForError(const QByteArray &text, int ms = 10000)
    {
        // This runs the event loop while it waits and, unlike waitForLine, does not give up early
        // when the process has ended.
        return QTest::qWaitFor([&] {
            collect();
            return err.contains(text);
        }, ms);
    }
    bool finish(int ms = 30000)
    {
        // waitForFinished also returns false for a process that had already ended before the call,
        // so finish is called once per start. The output is collected after a timeout too, for the
        // failure message.
        const bool ended = process->waitForFinished(ms);
        collect();
        return ended;
    }
    QList<QByteArray> lines() const { return out.split('\n'); }
    QList<QByteArray> linksHeard() const
    {
        // "link " is five characters, hence mid(5). A link reported as "initial ..." is not
        // counted here.
        QList<QByteArray> links;
        for (const QByteArray &line : lines()) {
            if (line.startsWith("link "))
                links << line.mid(5);
        }
        return links;
    }
    ~Start()
    {
        // Tests leave their first instance running, also when a check returns early, and it ends
        // here. Being killed, it cannot tidy its runtime folder, which the next row does not use.
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
    }
};

// The length is a parameter of its own so that a test can announce something other than what it
// sends. The layout is magic, four bytes of length with the highest first, then the body. For the
// 32-character sentinel, handOff gives "VDL1", 00 00 00 20 and the link, 40 bytes together.
QByteArray message(QByteArrayView magic, quint32 length, QByteArrayView body)
{
    QByteArray bytes(magic.data(), magic.size());
    char size[4];
    qToBigEndian(length, size);
    bytes.append(size, 4);
    bytes.append(body.data(), body.size());
    return bytes;
}

QByteArray handOff(QByteArrayView link)
{
    return message("VDL1", quint32(link.size()), link);
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void aLaterStartHandsItsLinkToTheFirstAndEnds_data();
    void aLaterStartHandsItsLinkToTheFirstAndEnds();
    void theLaunchingLinkIsTheInitialLink_data();
    void theLaunchingLinkIsTheInitialLink();
    void whatACrashedInstanceLeftDoesNotBlockANewStart_data();
    void whatACrashedInstanceLeftDoesNotBlockANewStart();
    void hostileHandOffsAreRefused_data();
    void hostileHandOffsAreRefused();
    void silentConnectionsDoNotLockOutLaterStarts();
    void theNotificationActionModeTakesNoPart();

private:
    std::unique_ptr<Start> start(const QStringList &arguments, bool reportFirstFrame = false);
    // The first start, its window minimised.
    std::unique_ptr<Start> startFirst(const QStringList &arguments = {});
    // A later start handing over the sentinel link, which the first then reports: everything
    // handed over before it has been dealt with by then.
    void handOverSentinel(Start &first);
    QString folder() const { return QDir(m_runtime->path()).filePath(QStringLiteral("vn.zoviri.desktop")); }

    // The installed copy is shared by the whole run, while m_runtime is replaced by init before
    // each data row.
    QTemporaryDir m_install;
    QString m_program;
    std::unique_ptr<QTemporaryDir> m_runtime;
};

void SingleInstanceTest::initTestCase()
{
    QVERIFY(m_install.isValid());
    // The program is copied so that a data/app.so of the test's choosing can lie beside it, which
    // is where it looks for its library.
    m_program = m_install.filePath(QStringLiteral("vudar"));
    QVERIFY(QFile::copy(QStringLiteral(VUDAR_PROGRAM_PATH), m_program));
    QFile::setPermissions(m_program, QFile::permissions(m_program) | QFileDevice::ExeOwner);
    QVERIFY(QDir(m_install.path()).mkdir(QStringLiteral("data")));
    QVERIFY(QFile::copy(QStringLiteral(VUDAR_APP_LINKS_APP_PATH), m_install.filePath(QStringLiteral("data/app.so"))));
}

void SingleInstanceTest::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
}

std::unique_ptr<Start> SingleInstanceTest::start(const QStringList &arguments, bool reportFirstFrame)
{
    auto s = std::make_unique<Start>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Both folders point into the test's own directory, so a start does not meet an instance that
    // belongs to the user's session.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    env.insert(QStringLiteral("HOME"), m_runtime->path());
    // A program asked to report its first frame ends after doing so. An inherited variable would
    // therefore end a first instance that has to stay up, which is why it is removed and not
    // merely left unset.
    if (reportFirstFrame)
        env.insert(QStringLiteral("VUDAR_REPORT_FIRST_FRAME"), QStringLiteral("1"));
    else
        env.remove(QStringLiteral("VUDAR_REPORT_FIRST_FRAME"));
    s->process->setProcessEnvironment(env);
    s->process->start(m_program, arguments);
    return s;
}

std::unique_ptr<Start> SingleInstanceTest::startFirst(const QStringList &arguments)
{
    auto first = start(arguments);
    // A start that does not come up is still returned, with its standard error in a warning, so
    // callers need no null check.
    if (!first->waitForLine("minimised"))
        qWarning("The first start did not come up: %s", first->err.constData());
    return first;
}

void SingleInstanceTest::handOverSentinel(Start &first)
{
    auto later = start({QString::fromLatin1(kSentinel)});
    QVERIFY(later->finish());
    QCOMPARE(later->process->exitCode(), 0);
    QVERIFY2(first.waitForLine("link " + kSentinel), first.err.constData());
}

void SingleInstanceTest::aLaterStartHandsItsLinkToTheFirstAndEnds_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("heard");
    QTest::newRow("a push link") << QStringList{"zovirileads://push?type=lead_created&lead_id=5&backend_profile=erp-vxrp"}
                                 << QByteArrayList{"zovirileads://push?type=lead_created&lead_id=5&backend_profile=erp-vxrp"};
    QTest::newRow("the sign-in return") << QStringList{"zovirileads://auth?code=abc&state=xyz"}
                                        << QByteArrayList{"zovirileads://auth?code=abc&state=xyz"};
    QTest::newRow("nothing") << QStringList{} << QByteArrayList{};
    // Arguments that are not links are passed over, and of two links the first one counts.
    QTest::newRow("other arguments around the link")
        << QStringList{"--verbose", "Xin chào", "zovirileads://auth?code=1", "zovirileads://auth?code=2"}
        << QByteArrayList{"zovirileads://auth?code=1"};
    // Handed over, but the application does not act on it: the window comes back, nothing else.
    QTest::newRow("a link of ours that names nothing") << QStringList{"zovirileads://settings"} << QByteArrayList{};
    QTest::newRow("a conversation on another host") << QStringList{"https://example.net/inbox?conversation_id=12"}
                                                    << QByteArrayList{};
}

void SingleInstanceTest::aLaterStartHandsItsLinkToTheFirstAndEnds()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, heard);
    auto first = startFirst();
    QVERIFY2(first->lines().contains("initial none"), first->out.constData());

    // Asked to report its first frame, a start that showed a window would say so.
    auto later = start(arguments, true);
    QVERIFY(later->finish());
    QCOMPARE(later->process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(later->process->exitCode(), 0);
    // Exit code 0 alone would also fit a start that showed its window and ended, so the empty
    // output is what proves that it did not.
    QVERIFY2(later->out.isEmpty(), later->out.constData());

    // Waiting here, before the sentinel is sent, ties the restored window to the start under test.
    // The sentinel's own hand-off finds the window already back, which is why one "restored" line
    // is expected after two hand-offs.
    QVERIFY2(first->waitForLine("restored"), first->err.constData());
    handOverSentinel(*first);
    QCOMPARE(first->linksHeard(), heard + QByteArrayList{kSentinel});
    QCOMPARE(first->lines().count("restored"), 1);
    QVERIFY(!first->err.contains("refused"));
}

void SingleInstanceTest::theLaunchingLinkIsTheInitialLink_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("initial");
    QTest::newRow("a push link") << QStringList{"zovirileads://push?type=message_received&conversation_id=12"}
                                 << QByteArray("zovirileads://push?type=message_received&conversation_id=12");
    QTest::newRow("none") << QStringList{} << QByteArray("none");
    QTest::newRow("one the application does not act on") << QStringList{"zovirileads://settings"} << QByteArray("none");
    QTest::newRow("not a link") << QStringList{"--anything", "Xin chào"} << QByteArray("none");
}

void SingleInstanceTest::theLaunchingLinkIsTheInitialLink()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, initial);
    auto first = startFirst(arguments);
    QVERIFY2(first->lines().contains("initial " + initial), first->out.constData());
    // The launching link is given once, as the initial link, and not repeated as a link heard.
    QVERIFY(first->linksHeard().isEmpty());
}

void SingleInstanceTest::whatACrashedInstanceLeftDoesNotBlockANewStart_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("an instance killed while running") << true;
    QTest::newRow("a plain file where the socket was") << false;
}

void SingleInstanceTest::whatACrashedInstanceLeftDoesNotBlockANewStart()
{
    QFETCH(bool, killed);
    const QString socket = QDir(folder()).filePath(QStringLiteral("instance"));
    if (killed) {
        auto crashed = startFirst();
        // A killed process runs no cleanup, which is how the lock and the socket come to stay.
        crashed->process->kill();
        QVERIFY(crashed->finish());
        // It left its lock and its socket behind.
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(QFileInfo::exists(QDir(folder()).filePath(QStringLiteral("instance.lock"))));
    } else {
        QVERIFY(QDir(m_runtime->path()).mkdir(QStringLiteral("vn.zoviri.desktop")));
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // The file object goes out of scope with this block, which writes the text out before the
        // next start looks at the path.
        QFile file(socket);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("left over");
    }
    const QByteArray link = "zovirileads://auth?code=after";
    auto next = start({QString::fromLatin1(link)}, true);
    QVERIFY(next->finish());
    // A start that handed its link to another instance would return 0 as well. The "initial" and
    // "first-frame" lines below show that this one became the first instance itself.
    QCOMPARE(next->process->exitCode(), 0);
    QVERIFY2(next->lines().contains("initial " + link), next->err.constData());
    QVERIFY2(next->lines().contains("first-frame"), next->err.constData());
}

void SingleInstanceTest::hostileHandOffsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a hand-off") << QByteArray("GET / HTTP/1.1\r\n\r\n");
    // The length 9 matches the body, so the magic is all that is wrong. In the next row 8193 bytes
    // really follow, which leaves the size as the reason.
    QTest::newRow("another version") << message("VDL2", 9, "zovirilea");
    QTest::newRow("a link too long") << message("VDL1", 8193, QByteArray(8193, 'a'));
    QTest::newRow("a length of 4 GiB") << message("VDL1", 0xFFFFFFFFu, "zovirileads://auth?code=big");
    QTest::newRow("two links") << handOff("zovirileads://auth?code=one") + handOff("zovirileads://auth?code=two");
    QTest::newRow("a link and more") << handOff("zovirileads://auth?code=one") + "x";
    QTest::newRow("broken UTF-8") << handOff("zovirileads://auth?code=\xff\xfe");
    QTest::newRow("a control character") << handOff("zovirileads://auth?code=a\nb");
    QTest::newRow("a relative link") << handOff("auth?code=rel");
    // 40 bytes are announced and 24 sent. The test does not close the connection, so the program
    // has to give up waiting by itself, within the ten seconds the test allows.
    QTest::newRow("a message that never ends") << message("VDL1", 40, "zovirileads://auth?code=");
}

void SingleInstanceTest::hostileHandOffsAreRefused()
{
    QFETCH(QByteArray, bytes);
    auto first = startFirst();
    QLocalSocket socket;
    socket.connectToServer(QDir(folder()).filePath(QStringLiteral("instance")));
    QVERIFY(socket.waitForConnected(5000));
    socket.write(bytes);
    // A refusal may close the connection before the write is reported as done, and that is as good
    // an outcome.
    QVERIFY(socket.waitForBytesWritten(5000) || socket.state() != QLocalSocket::ConnectedState);
    // Closed without the answer that a hand-off gets.
    QDeadlineTimer deadline(10000);
    while (socket.state() != QLocalSocket::UnconnectedState && !deadline.hasExpired())
        socket.waitForDisconnected(100);
    QCOMPARE(socket.state(), QLocalSocket::UnconnectedState);
    QVERIFY(!socket.readAll().contains('k'));

    handOverSentinel(*first);
    QCOMPARE(first->linksHeard(), QByteArrayList{kSentinel});
    // Only the sentinel's hand-off brought the window back.
    QCOMPARE(first->lines().count("restored"), 1);
    // Standard error is a stream of its own and may arrive later than the sentinel's line on
    // standard output, so it is waited for.
    QVERIFY2(first->waitForError("refused a hand-off"), first->err.constData());
    // What was sent never reaches the log: a sign-in return carries a one-time code.
    QVERIFY2(!first->err.contains("code="), first->err.constData());
}

void SingleInstanceTest::silentConnectionsDoNotLockOutLaterStarts()
{
    auto first = startFirst();
    // The vector keeps the eight connections open, without a byte sent, until the test ends. The
    // sentinel has to get through while they are there.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(QDir(folder()).filePath(QStringLiteral("instance")));
        QVERIFY(silent.back()->waitForConnected(5000));
    }
    handOverSentinel(*first);
    QCOMPARE(first->linksHeard(), QByteArrayList{kSentinel});
}

void SingleInstanceTest::theNotificationActionModeTakesNoPart()
{
    auto first = startFirst();
    auto worker = start({QStringLiteral("--notification-action-worker"), QStringLiteral("zovirileads://auth?code=worker")});
    QVERIFY(worker->finish());
    // Exit code 7 and the "worker" line show that the library ran in this mode although a first
    // instance was up. Its link must not be heard there, and the one "restored" line belongs to
    // the sentinel.
    QCOMPARE(worker->process->exitCode(), 7);
    QVERIFY(worker->lines().contains("worker"));
    handOverSentinel(*first);
    QCOMPARE(first->linksHeard(), QByteArrayList{kSentinel});
    QCOMPARE(first->lines().count("restored"), 1);
}

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
