// Opening attachments against the fake backend: the cache, the size limits, account switches
// during a download, the local-file ownership rule and the answer of the attachments channel.

#include "core/platform/attachment_opener.h"
#include "runtime/method_channel.h"
#include "support/signed_in_client.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

using namespace vudar;
using vudar::testing::waitForTask;
using vudar::testing::BodyFraming;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
using vudar::testing::SignedInClient;
using vudar::testing::StreamedBody;

namespace {

// The backend path that most tests open. Its SHA-256 also begins the cached file's name, so tests
// using it as the same user share one cache path, and init() has to empty the folder between them.
const QString attachmentPath = QStringLiteral("/attachments/42");

struct Launches {
    QList<QVariantMap> calls;
    QVariant answer = true;
};

// The channel handler is a free function with no access to the test object, so it finds the record
// through this pointer. It must be set before the first open.
Launches *g_launches = nullptr;

QCoro::Task<QVariant> fakeOpenFile(QString method, QVariant arguments)
{
    // Any other method fails in the way a channel without a native side does, so a changed method
    // name shows up as a failed open.
    if (method != u"openFile")
        throw rt::MissingPluginException();
    g_launches->calls.append(arguments.toMap());
    // A copy: QCoro moves from what it is given.
    QVariant answer = g_launches->answer;
    co_return answer;
}

// Gives the bytes as a finished task, for injected downloaders that need no transfer.
QCoro::Task<QByteArray> ready(QByteArray bytes)
{
    co_return bytes;
}

// Creates the parent folders first, so callers can name a path in a folder that does not exist
// yet. QVERIFY returns from this helper only: after a failure the test is marked as failed, but
// its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Turns the outcome of an open into one string that a data row can hold. The "ApiFailure: " prefix
// tells a failure passed on from the client apart from one raised as AttachmentOpenFailure, even
// when both carry the same text. A successful open gives "no failure", which matches no expected
// message, and exceptions of other types go on to the caller.
QString failureOf(QCoro::Task<QString> task)
{
    try {
        waitForTask(std::move(task));
    } catch (const AttachmentOpenFailure &e) {
        return e.message();
    } catch (const ApiFailure &e) {
        return QStringLiteral("ApiFailure: ") + e.message();
    }
    return QStringLiteral("no failure");
}

// Gives an empty list for a folder that does not exist as well as for an empty one, so tests that
// expect nothing on disk need not know whether the folder was made.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Every entry, links (dangling ones too) included.
QStringList entriesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// An unreadable file and an empty one both give an empty array, so compare the result with
// non-empty content.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The attachment's answer: `size` bytes that the backend holds after the first MiB until resumed.
std::shared_ptr<StreamedBody> heldDownload(SignedInClient &s, qint64 size, BodyFraming framing)
{
    const auto body = StreamedBody::of(size, framing);
    // 1 << 20 is 1,048,576 bytes. `size` has to be larger, or there is nothing left to hold back.
    body->holdAfter = 1 << 20;
    s.backend.on("GET", SignedInClient::api(attachmentPath), Response::streamedBytes(body, "application/pdf"));
    return body;
}

// These texts are compared whole with the failure's message, so a change of wording in the opener
// has to be made here too.
const QString connectionFailure = QStringLiteral("Không thể kết nối máy chủ. Vui lòng thử lại.");
const QString sizeLimit = QStringLiteral("Tệp trống hoặc vượt quá giới hạn 100 MB.");

} // namespace

// Runs the real opener and client against a fake backend, with a fake handler on the attachments
// channel in place of the native launcher. Most tests look at three places after an open: the
// backend's request count, the account's cache folder and the recorded launches. Together they
// show how far an open got before it succeeded or was refused. All tests share one temporary
// folder and one launch record, which init() resets before each data row.
class AttachmentOpenerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_temp;
    Launches m_launches;

private slots:
    // Qt Test calls this once, before the first test. The variable has to be set before any cache
    // path is worked out, since QDir::tempPath() reads TMPDIR on Unix.
    void initTestCase()
    {
        // The cache lives under the temporary directory: keep it inside this test's own folder.
        qputenv("TMPDIR", m_temp.path().toLocal8Bit());
        g_launches = &m_launches;
    }

    // Runs before every test and every data row. Without the wipe, a file cached by one row would
    // answer the next row's open, and its request count would be off.
    void init()
    {
        QDir(m_temp.path()).removeRecursively();
        QDir().mkpath(m_temp.path());
        // Restores the answer as well as the calls, because some rows make the launcher refuse.
        // The record is reset in place, so g_launches stays valid.
        m_launches = {};
        rt::ChannelRegistry::instance().setHandler(AttachmentOpener::channelName, fakeOpenFile);
    }

    // Qt Test also runs this after a failed test, so the handler does not outlast the test that
    // registered it.
    void cleanup() { rt::ChannelRegistry::instance().removeHandler(AttachmentOpener::channelName); }

    void downloadsOnceThenServesTheCacheUntilAFreshCopyIsAsked()
    {
        SignedInClient s;
        // Queued answers are used up in order. The two bodies differ so that the file's content
        // tells which download it came from.
        s.backend.queue("GET", SignedInClient::api(attachmentPath), Response::bytes("first", "image/png"));
        s.backend.queue("GET", SignedInClient::api(attachmentPath), Response::bytes("second", "image/png"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());

        const QString file = waitForTask(opener.open(QStringLiteral("image/png"), QStringLiteral(".."), attachmentPath));
        // The name is the first 24 hex digits of the path's SHA-256, a dash and the cleaned file
        // name. Here ".." cleans to "attachment", and image/png adds ".png".
        const QString expectedName = QString::fromLatin1(
            QCryptographicHash::hash(attachmentPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(24))
            + QStringLiteral("-attachment.png");
        QCOMPARE(QFileInfo(file).fileName(), expectedName);
        QCOMPARE(QFileInfo(file).absolutePath(), AttachmentOpener::cacheFolder(s.principal()));
        QVERIFY(file.startsWith(m_temp.path() + QStringLiteral("/zoviri_vudar_attachments/")));

        const QList<RecordedRequest> sent = s.backend.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].header("Authorization"), QByteArray("Bearer access-7-first"));
        QCOMPARE(m_launches.calls.size(), 1);
        QCOMPARE(m_launches.calls[0].value(QStringLiteral("path")).toString(), file);
        QCOMPARE(m_launches.calls[0].value(QStringLiteral("mimeType")).toString(), QStringLiteral("image/png"));

        // The second open gives the same file while the request count stays at 1, so the bytes
        // came from the cache.
        QCOMPARE(waitForTask(opener.open(QStringLiteral("image/png"), QStringLiteral(".."), attachmentPath)), file);
        QCOMPARE(s.backend.requestCount(), 1);

        // The last argument asks for a fresh copy: a second request goes out, and its bytes
        // replace the old ones under the same name.
        QCOMPARE(waitForTask(opener.open(QStringLiteral("image/png"), QStringLiteral(".."), attachmentPath, true)), file);
        QCOMPARE(s.backend.requestCount(), 2);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("second"));
        // Replacing the file must leave neither the old copy nor a partial one beside it.
        QCOMPARE(filesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList{expectedName});
        // Each open launches the file, whether it was downloaded or found in the cache.
        QCOMPARE(m_launches.calls.size(), 3);

#ifdef Q_OS_UNIX
        // The folders sit in a directory other users can write to: they are ours alone.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // Masking with the group and other bits leaves only access beyond the owner, and the
        // result must be empty. The cache root is checked below in the same way as the account's
        // own folder.
        QCOMPARE(QFileInfo(QFileInfo(file).absolutePath()).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(m_temp.filePath(QStringLiteral("zoviri_vudar_attachments"))).permissions() & others,
                 QFileDevice::Permissions());
#endif
    }

    void refusesUntrustedPathsBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("two slashes") << QStringLiteral("//evil.example/attachments/1");
        QTest::newRow("full url") << QStringLiteral("https://evil.example/attachments/1");
        QTest::newRow("relative") << QStringLiteral("attachments/1");
        QTest::newRow("blank") << QStringLiteral("  ");
        // The blanks in front hide the two slashes from a check that looks only at the first
        // characters of the raw text.
        QTest::newRow("padded two slashes") << QStringLiteral("  //evil.example/x");
        // The C++ literal stands for one slash followed by one backslash, which some URL parsers
        // read as two slashes and so as the start of a host.
        QTest::newRow("backslash host") << QStringLiteral("/\\evil.example/x");
    }

    void refusesUntrustedPathsBeforeAnyRequest()
    {
        QFETCH(QString, path);
        SignedInClient s;
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), path)),
                 QStringLiteral("Đường dẫn tệp không hợp lệ."));
        // Refusing is not enough: the path must be turned down before a request carries the
        // session's credentials anywhere.
        QCOMPARE(s.backend.requestCount(), 0);
        QVERIFY(m_launches.calls.isEmpty());
        // The default downloader checks on its own too.
        try {
            // The scope is empty and belongs to no session. Getting the path message rather than a
            // session message shows that the path is checked first.
            waitForTask(AttachmentOpener::defaultDownloader(s.client.get())(path, SessionScope{}));
            QFAIL("downloaded an untrusted path");
        } catch (const AttachmentOpenFailure &e) {
            QCOMPARE(e.message(), QStringLiteral("Đường dẫn tệp không hợp lệ."));
        }
        QCOMPARE(s.backend.requestCount(), 0);
    }

    // A media path may name the file as it was sent; it reaches the backend percent-encoded.
    void downloadsMediaPathsWithAFileName()
    {
        SignedInClient s;
        const QString path = QStringLiteral("/media/2026/Hợp đồng 100%.pdf");
        s.backend.on("GET", SignedInClient::api(path), Response::bytes("%PDF", "application/pdf"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        const QString file = waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("Hợp đồng.pdf"), path));
        QVERIFY(file.endsWith(QStringLiteral("-Hợp đồng.pdf")));
        // Each UTF-8 byte of a letter is encoded by itself, so "ợ" becomes %E1%BB%A3. The space
        // becomes %20 and the percent sign %25, while the slashes stay as separators.
        QCOMPARE(s.backend.requests().first().target,
                 QByteArray("/api/v1/media/2026/H%E1%BB%A3p%20%C4%91%E1%BB%93ng%20100%25.pdf"));
        QCOMPARE(m_launches.calls.size(), 1);
    }

    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        // A null QString is still a name that was given. This flag makes the test pass
        // std::nullopt instead, for an attachment without any name.
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("expected");

        QTest::newRow("dot dot") << QStringLiteral("..") << false << QStringLiteral("image/png") << QStringLiteral("attachment.png");
        // The type is written in capitals to show that its case does not matter when the extension
        // is chosen.
        QTest::newRow("absent, known type") << QString() << true << QStringLiteral("IMAGE/JPEG") << QStringLiteral("attachment.jpg");
        QTest::newRow("absent, unknown type") << QString() << true << QStringLiteral("application/octet-stream")
                                              << QStringLiteral("attachment");
        // A usable name is kept as it is; the type's extension is added only to the fallback name
        // "attachment".
        QTest::newRow("own name keeps its extension") << QStringLiteral("photo") << false << QStringLiteral("image/jpeg")
                                                      << QStringLiteral("photo");
        // Surrounding blanks are dropped and both kinds of slash separate components, so only the
        // part after the last backslash remains.
        QTest::newRow("last component of either slash") << QStringLiteral(" ../x/y\\Hợp đồng.pdf ") << false
                                                        << QStringLiteral("application/pdf") << QStringLiteral("Hợp đồng.pdf");
        // Nothing follows the last slash, so the name counts as missing and the fallback with the
        // type's extension is used.
        QTest::newRow("trailing slash") << QStringLiteral("dir/") << false << QStringLiteral("video/mp4")
                                        << QStringLiteral("attachment.mp4");
        // Each unwanted character becomes one underscore: seven between the letters, then two in a
        // row for the control characters before ".txt".
        QTest::newRow("reserved and control characters")
            << QStringLiteral("a<b>c:d\"e|f?g*h\x01\x1f.txt") << false << QStringLiteral("text/plain")
            << QStringLiteral("a_b_c_d_e_f_g_h__.txt");
        // 196 letters and ".pdf" make 200 characters. The limit is 140, and the cut is taken from
        // the stem, which leaves 136 letters and the extension.
        QTest::newRow("200 characters") << QString(196, u'n') + QStringLiteral(".pdf") << false
                                        << QStringLiteral("application/pdf") << QString(136, u'n') + QStringLiteral(".pdf");
        // With no extension to keep, the name is simply cut at 140 characters.
        QTest::newRow("long without extension") << QString(150, u'x') << false << QStringLiteral("image/png")
                                                << QString(140, u'x');
        // 140 Vietnamese letters are 420 bytes, more than a Linux file name may have.
        QTest::newRow("long Vietnamese name fits the file system")
            << QString(150, QChar(0x1EC7)) + QStringLiteral(".docx") << false << QStringLiteral("application/octet-stream")
            << QString(72, QChar(0x1EC7)) + QStringLiteral(".docx");
    }

    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, absent);
        QFETCH(QString, mimeType);
        QFETCH(QString, expected);
        const QString safe = AttachmentOpener::safeFileName(absent ? std::nullopt : std::optional(name), mimeType);
        QCOMPARE(safe, expected);
        // The name on disk also carries 25 bytes in front, 24 digest digits and a dash, and 8
        // behind for ".partial" while it downloads. The sum must fit the 255 bytes a file name may
        // have, so the cleaned name has 222.
        QVERIFY(safe.toUtf8().size() + 25 + 8 <= 255);
    }

    // A name from the server, however it is made, gives one file directly in the account's cache
    // folder, behind the path's digest, that the file system can hold.
    void serverNamesStayInTheCacheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("separators") << QStringLiteral("../../../etc/passwd");
        QTest::newRow("back slashes") << QStringLiteral("..\\..\\evil.pdf");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("reserved device name") << QStringLiteral("CON");
        QTest::newRow("reserved name with extension") << QStringLiteral("NUL.txt");
        QTest::newRow("drive colon") << QStringLiteral("C:evil.pdf");
        QTest::newRow("stream colon") << QStringLiteral("a.pdf:hidden");
        QTest::newRow("300 characters") << QString(296, u'n') + QStringLiteral(".pdf");
        // 296 letters of 3 bytes each are 888 bytes before the extension, so a limit counted in
        // characters alone would not be enough.
        QTest::newRow("300 Vietnamese letters") << QString(296, QChar(0x1EC7)) + QStringLiteral(".pdf");
    }
    void serverNamesStayInTheCacheFolder()
    {
        QFETCH(QString, name);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        const QString file = waitForTask(opener.open(QStringLiteral("application/pdf"), name, attachmentPath));
        const QFileInfo info(file);
        QVERIFY(info.isFile());
        // Both sides are made canonical, because the temporary directory may itself be reached
        // through a link. Equal folders mean the file lies directly in the cache, not in a
        // subfolder.
        QCOMPARE(info.dir().canonicalPath(),
                 QDir(AttachmentOpener::cacheFolder(s.session->principalNamespace())).canonicalPath());
        // 24 hex digits, a dash, then at least one character and none of slash, backslash or
        // colon. The \A and \z anchors make the pattern cover the whole name, a trailing newline
        // included.
        QVERIFY2(QRegularExpression(QStringLiteral("\\A[0-9a-f]{24}-[^/\\\\:]+\\z")).match(info.fileName()).hasMatch(),
                 qPrintable(info.fileName()));
        QVERIFY(info.fileName().toUtf8().size() <= 255);
    }

    // The name asks for 200 × 3 + 4 = 604 bytes. It must be shortened enough for the file to be
    // created, and still end in its extension, by which applications recognise the type.
    void longNonAsciiNamesAreCached()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        const QString file = waitForTask(
            opener.open(QStringLiteral("application/pdf"), QString(200, QChar(0x1EC7)) + QStringLiteral(".pdf"), attachmentPath));
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(file.endsWith(QStringLiteral(".pdf")));
    }

    void refusesEmptyAndOversizedDownloads_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("overTheWire");
        QTest::newRow("empty answer from the backend") << qint64(0) << true;
        // One byte more than the largest size accepted, so an off-by-one in the comparison would
        // show here.
        QTest::newRow("one byte over 100 MiB") << AttachmentOpener::maxFileBytes + 1 << false;
    }

    void refusesEmptyAndOversizedDownloads()
    {
        QFETCH(qint64, size);
        QFETCH(bool, overTheWire);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes({}, "application/pdf"));
        // The oversized row injects a downloader that returns the bytes from memory, so it tests
        // the size check made on the result, apart from the limit on the transfer itself. The
        // empty row goes through the backend.
        const AttachmentOpener opener = overTheWire
            ? AttachmentOpener::fromApi(s.client.get())
            : AttachmentOpener::fromApi(s.client.get(), [size](QString, SessionScope) { return ready(QByteArray(size, 'x')); });

        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)),
                 QStringLiteral("Tệp trống hoặc vượt quá giới hạn 100 MB."));
        QCOMPARE(filesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
        QVERIFY(m_launches.calls.isEmpty());
    }

    // Over 100 MiB, declared or not, the transfer is cut off as soon as the limit is passed: the
    // server sees the client go long before the end, and no part of the file stays behind.
    void oversizedDownloadsAreCutOffAtTheLimit_data()
    {
        QTest::addColumn<BodyFraming>("framing");
        QTest::newRow("declared length") << BodyFraming::ContentLength;
        QTest::newRow("chunked") << BodyFraming::Chunked;
        QTest::newRow("until the connection closes") << BodyFraming::CloseDelimited;
    }

    void oversizedDownloadsAreCutOffAtTheLimit()
    {
        QFETCH(BodyFraming, framing);
        SignedInClient s;
        // About twice the limit, so a transfer that was not cut would send clearly more than the
        // bound checked below.
        const auto body = StreamedBody::of(200'000'000, framing);
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::streamedBytes(body, "video/mp4"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());

        QCOMPARE(failureOf(opener.open(QStringLiteral("video/mp4"), QStringLiteral("phim.mp4"), attachmentPath)), sizeLimit);
        // The server notices the closed connection some time after the open has failed, so the
        // flag is waited for rather than read once.
        QVERIFY(QTest::qWaitFor([&] { return body->cutByClient; }, 10000));
        // A declared length can be refused from the headers, before any of the body is needed. The
        // other two framings show their size only once the limit has been received.
        const qint64 reached = framing == BodyFraming::ContentLength ? 0 : AttachmentOpener::maxFileBytes;
        // 40 << 20 allows 40 MiB for bytes that sit in socket buffers or are sent before the
        // server sees the cut.
        QVERIFY2(body->sent < reached + (40 << 20), qPrintable(QString::number(body->sent)));
        QCOMPARE(entriesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
        QVERIFY(m_launches.calls.isEmpty());
    }

    // The download goes to the ".partial" file while it arrives, and onto the cache file once whole.
    void aDownloadIsWrittenAsItArrives()
    {
        SignedInClient s;
        const auto body = heldDownload(s, 3 << 20, BodyFraming::Chunked);
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        const QString cachePath = AttachmentOpener::cacheFilePath(s.principal(), attachmentPath, QStringLiteral("a.pdf"),
                                                                  QStringLiteral("application/pdf"));

        // QCoro tasks start at once, so the open is already under way here; the test goes on to
        // look at the disk before waiting for the result.
        auto task = opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath);
        QVERIFY(body->waitUntilHeld());
        // That the server has sent the first MiB does not mean the client has written it, so the
        // partial file's size is polled until all 1,048,576 bytes are there.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo(cachePath + QStringLiteral(".partial")).size() == (1 << 20); }, 10000));
        // Had the cache file existed already, another open could take the first third of the
        // download for the whole file.
        QVERIFY(!QFileInfo::exists(cachePath));
        body->resume();
        QCOMPARE(waitForTask(std::move(task)), cachePath);
        QCOMPARE(QFileInfo(cachePath).size(), 3 << 20);
        QVERIFY(!QFileInfo::exists(cachePath + QStringLiteral(".partial")));
    }

    // A half answer is removed, never cached, never opened, and the next open downloads again.
    void aTruncatedDownloadIsNeitherCachedNorOpened_data()
    {
        QTest::addColumn<BodyFraming>("framing");
        QTest::addColumn<bool>("reset");
        QTest::newRow("dropped mid-body") << BodyFraming::ContentLength << true;
        QTest::newRow("Content-Length longer than what arrives") << BodyFraming::ContentLength << false;
        QTest::newRow("truncated chunk") << BodyFraming::Chunked << false;
    }

    void aTruncatedDownloadIsNeitherCachedNorOpened()
    {
        QFETCH(BodyFraming, framing);
        QFETCH(bool, reset);
        SignedInClient s;
        // Cut past what the sockets hold, so the client has taken most of the body by then.
        const auto body = StreamedBody::cutShort(96 << 20, framing, (64 << 20) + 1000, reset);
        // The first request gets the broken answer and the second the whole one, so the retry
        // below can succeed only by asking the backend again.
        s.backend.queue("GET", SignedInClient::api(attachmentPath), Response::streamedBytes(body, "application/pdf"));
        s.backend.queue("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF whole", "application/pdf"));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());

        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)),
                 connectionFailure);
        // Confirms that the server did send up to the cut, and that the client had not given up
        // earlier for another reason.
        QCOMPARE(body->sent, (64 << 20) + 1000);
        QCOMPARE(entriesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
        QVERIFY(m_launches.calls.isEmpty());

        const QString file = waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath));
        QCOMPARE(contentOf(file), QByteArray("%PDF whole"));
        // Two requests mean that nothing of the first attempt was taken for a cached file.
        QCOMPARE(s.backend.requestCount(), 2);
    }

    // Two opens of one attachment at once: the second waits for the first's download and takes
    // the cached file, so neither writes over the other's ".partial" file.
    void concurrentOpensDownloadOnce()
    {
        SignedInClient s;
        const auto body = heldDownload(s, 2 << 20, BodyFraming::ContentLength);
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());

        auto first = opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath);
        QVERIFY(body->waitUntilHeld());
        // A separate opener, so the waiting must work across openers and not just within one. This
        // one is a temporary, gone at the end of the statement while its task is still pending, so
        // open() may not depend on the opener living on.
        auto second = AttachmentOpener::fromApi(s.client.get())
                          .open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath);
        // Resumed only after the second open has begun; otherwise the first might finish early and
        // the two would not overlap.
        body->resume();
        const QString a = waitForTask(std::move(first));
        const QString b = waitForTask(std::move(second));
        QCOMPARE(a, b);
        QCOMPARE(QFileInfo(a).size(), 2 << 20);
        QCOMPARE(s.backend.requestCount(), 1);
        // Sharing the download does not merge the opens: each of them still launches the file.
        QCOMPARE(m_launches.calls.size(), 2);
    }

    // Links planted in or at the cache never lead a download, a clean-up or a folder out of it.
    void linksNeverLeadOutOfTheCache_data()
    {
        QTest::addColumn<QString>("plant");
        // Links inside the account's folder are replaced or removed and the open goes on. When the
        // root or the folder itself is a link, the open must fail.
        QTest::addColumn<bool>("opens");
        QTest::newRow("link at the partial file") << QStringLiteral("partial") << true;
        QTest::newRow("link at the cache file") << QStringLiteral("cache file") << true;
        QTest::newRow("dangling link at the cache file") << QStringLiteral("dangling") << true;
        QTest::newRow("planted link among the cached files") << QStringLiteral("planted") << true;
        QTest::newRow("cache root is a link") << QStringLiteral("root") << false;
        QTest::newRow("cache folder is a link") << QStringLiteral("folder") << false;
    }

    void linksNeverLeadOutOfTheCache()
    {
        QFETCH(QString, plant);
        QFETCH(bool, opens);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF downloaded", "application/pdf"));
        const QString outside = m_temp.filePath(QStringLiteral("outside"));
        const QString victim = QDir(outside).filePath(QStringLiteral("victim.pdf"));
        writeFile(victim, "the victim's own");
        const QString folder = AttachmentOpener::cacheFolder(s.principal());
        const QString root = QFileInfo(folder).absolutePath();
        const QString cachePath = AttachmentOpener::cacheFilePath(s.principal(), attachmentPath, QStringLiteral("a.pdf"),
                                                                  QStringLiteral("application/pdf"));
        if (plant == u"root") {
            // The link takes the place of the cache root, which must not exist yet; init() has
            // emptied the temporary folder.
            QVERIFY(QFile::link(outside, root));
        } else if (plant == u"folder") {
            QVERIFY(QDir().mkpath(root));
            QVERIFY(QFile::link(outside, folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            // The "cache file" and "dangling" rows both fall through to the cache path and differ
            // only in what their link points to.
            const QString at = plant == u"partial"    ? cachePath + QStringLiteral(".partial")
                               : plant == u"planted" ? QDir(folder).filePath(QStringLiteral("planted.pdf"))
                                                     : cachePath;
            // made.pdf does not exist. A write that followed the dangling link would create it,
            // and the comparison of the outside folder at the end would show it.
            QVERIFY(QFile::link(plant == u"dangling" ? QDir(outside).filePath(QStringLiteral("made.pdf")) : victim, at));
        }
        const QStringList outsideBefore = entriesIn(outside);

        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        auto task = opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath);
        if (opens) {
            const QString file = waitForTask(std::move(task));
            QCOMPARE(file, cachePath);
            // The link must have been replaced by a real file. Without this check, a link leading
            // to the right bytes would pass the content check below.
            QVERIFY(!QFileInfo(file).isSymLink());
            QCOMPARE(contentOf(file), QByteArray("%PDF downloaded"));
            // The downloaded file is the only entry left, so the planted link has been cleaned up
            // too, although it is neither old nor a partial file.
            QCOMPARE(entriesIn(folder), QStringList{QFileInfo(cachePath).fileName()});
        } else {
            QVERIFY_THROWS_EXCEPTION(AttachmentFileError, waitForTask(std::move(task)));
            // The folders are checked before the download, so a refused cache costs no request.
            QCOMPARE(s.backend.requestCount(), 0);
            QVERIFY(m_launches.calls.isEmpty());
        }
        // The listing catches files added or removed outside, and the content check below catches
        // a write through a link into the existing file.
        QCOMPARE(entriesIn(outside), outsideBefore);
        QCOMPARE(contentOf(victim), QByteArray("the victim's own"));
    }

    // A write that cannot finish leaves neither the half-written file nor a launch behind.
    void aFailedWriteLeavesNoPartialFile()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        const QString cachePath = AttachmentOpener::cacheFilePath(s.principal(), attachmentPath, QStringLiteral("a.pdf"),
                                                                  QStringLiteral("application/pdf"));
        // A folder with something in it stands where the cache file belongs, and a finished
        // download cannot be moved onto it. That makes the write fail without relying on
        // permissions, which would not stop a test run as root.
        QVERIFY(QDir().mkpath(cachePath + QStringLiteral("/blocked")));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        QVERIFY_THROWS_EXCEPTION(AttachmentFileError,
                                 waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)));
        QVERIFY(!QFileInfo::exists(cachePath + QStringLiteral(".partial")));
        QVERIFY(m_launches.calls.isEmpty());
    }

    void aFailedDownloadShowsTheServersMessage()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath),
                     Response::json(boost::json::object{{"message", "Tệp đã bị xóa."}}, 404));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)),
                 QStringLiteral("Tệp đã bị xóa."));
        QCOMPARE(filesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
    }

    // Another account signs in while the answer is on its way: the client refuses the old
    // session's bytes and nothing reaches the disk or the launcher.
    void anAccountSwitchDuringTheDownloadWritesNothing()
    {
        SignedInClient s;
        // The backend keeps this request open until respond() is called, which leaves room to
        // switch accounts while it is in flight.
        auto held = s.backend.hold("GET", SignedInClient::api(attachmentPath));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        auto task = opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath);
        // The switch has to come after the request has gone out. Earlier, the open would be
        // refused before sending, which is a different case.
        QVERIFY(held->waitForRequest());
        s.switchTo(QStringLiteral("8"));
        held->respond(Response::bytes("secret of user 7", "application/pdf"));

        const QString failure = failureOf(std::move(task));
        QVERIFY2(failure.contains(QStringLiteral("Tài khoản đã thay đổi")), qPrintable(failure));
        QCOMPARE(filesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
        QVERIFY(m_launches.calls.isEmpty());
    }

    // The default downloader asks only for the session it was given: after a new sign-in, even of
    // the same user, the old scope's download is never sent.
    void theDefaultDownloaderIsBoundToItsScope_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("another account") << QStringLiteral("8");
        // The user, and so the principal, stays the same and only the sign-in is new, so a check
        // of the principal alone would let the old scope through.
        QTest::newRow("same user signed in again") << QStringLiteral("7");
    }

    void theDefaultDownloaderIsBoundToItsScope()
    {
        QFETCH(QString, user);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        // Taken before the switch, so it describes the session that is about to be replaced.
        const SessionScope scope = waitForTask(s.client->verifiedSessionScope());
        const AuthSessionPtr next = s.switchTo(user);
        // The client is not bound to one principal here, so only the downloader's binding refuses.
        ApiClient unbound(s.config, s.store);
        try {
            waitForTask(AttachmentOpener::defaultDownloader(&unbound)(attachmentPath, scope));
            QFAIL("downloaded for an old session");
        } catch (const AttachmentOpenFailure &e) {
            // The message is the one for a change noticed before sending, which fits the request
            // count of zero checked next.
            QCOMPARE(e.message(), ApiFailure::principalChangedBeforeSend().message());
        }
        QCOMPARE(s.backend.requestCount(), 0);
        // The same downloader works once it is given the new session's generation and principal,
        // so the old scope was the reason for the refusal.
        const SessionScope current{next->credentialGeneration(), next->principalNamespace()};
        QCOMPARE(waitForTask(AttachmentOpener::defaultDownloader(&unbound)(attachmentPath, current)), QByteArray("%PDF"));
    }

    void aChangeAfterTheDownloadWritesNothing_data()
    {
        // 0 signs the same user in again, 1 withdraws the right to the file and 2 signs in user 8;
        // the downloader below carries the change out.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("same user signed in again") << 0 << QStringLiteral("Phiên đăng nhập đã thay đổi.");
        QTest::newRow("right to the file lost") << 1 << QStringLiteral("Phiên đăng nhập đã thay đổi.");
        // The client is bound to the first account, so it notices this change itself and its
        // ApiFailure is passed on, hence the prefix.
        QTest::newRow("another account") << 2 << QStringLiteral("ApiFailure: Tài khoản đã thay đổi.");
    }

    void aChangeAfterTheDownloadWritesNothing()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        SignedInClient s;
        // Both lambdas below capture this by reference: the downloader clears it and the access
        // check reads it.
        bool allowed = true;
        SignedInClient *fixture = &s;
        // The change is made inside the downloader, after the checks that come before a download
        // and before the bytes are written. Only a second check after the download can catch it.
        const AttachmentOpener opener = AttachmentOpener::fromApi(
            s.client.get(),
            [fixture, change, &allowed](QString, SessionScope) {
                if (change == 0)
                    fixture->switchTo(QStringLiteral("7"));
                else if (change == 1)
                    allowed = false;
                else
                    fixture->switchTo(QStringLiteral("8"));
                return ready("bytes");
            },
            [&allowed] { return allowed; });

        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)), message);
        QCOMPARE(filesIn(AttachmentOpener::cacheFolder(s.principal())), QStringList());
        QVERIFY(m_launches.calls.isEmpty());
    }

    void aRightLostBeforehandSendsNothing()
    {
        SignedInClient s;
        // The empty second argument keeps the default downloader, so a request would reach the
        // backend if the access check did not come first.
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get(), {}, [] { return false; });
        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)),
                 QStringLiteral("Bạn không còn quyền mở tệp này."));
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void localFilesMustBeThePrincipalsOwn_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QByteArray>("content");
        // An empty message marks a row whose open must succeed.
        QTest::addColumn<QString>("message");
        QTest::newRow("staged for sending") << QStringLiteral("outbox") << QByteArray("photo") << QString();
        QTest::newRow("in the own cache") << QStringLiteral("cache") << QByteArray("photo") << QString();
        QTest::newRow("another principal's cache") << QStringLiteral("other cache") << QByteArray("photo")
                                                   << QStringLiteral("Tệp thuộc tài khoản khác.");
        QTest::newRow("another principal's outbox") << QStringLiteral("other outbox") << QByteArray("photo")
                                                    << QStringLiteral("Tệp thuộc tài khoản khác.");
        QTest::newRow("anywhere else") << QStringLiteral("elsewhere") << QByteArray("photo")
                                       << QStringLiteral("Tệp thuộc tài khoản khác.");
        // The link itself lies in the right folder; only its target is outside.
        QTest::newRow("link from the own cache to elsewhere") << QStringLiteral("link out") << QByteArray("photo")
                                                              << QStringLiteral("Tệp thuộc tài khoản khác.");
        QTest::newRow("empty staged file") << QStringLiteral("outbox") << QByteArray()
                                           << QStringLiteral("Tệp cục bộ không hợp lệ.");
        QTest::newRow("a folder in the cache") << QStringLiteral("folder") << QByteArray()
                                               << QStringLiteral("Tệp cục bộ không hợp lệ.");
    }

    void localFilesMustBeThePrincipalsOwn()
    {
        QFETCH(QString, where);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        SignedInClient s;
        // Builds a session for user 8 just to learn its folder names. The signed-in user stays the
        // same.
        const QString other = SignedInClient::makeSession(QStringLiteral("8"))->principalNamespace();
        const QString elsewhere = m_temp.filePath(QStringLiteral("elsewhere/photo.jpg"));
        // Written in every row, because the "link out" row needs an existing target.
        writeFile(elsewhere, content);
        // The "link out" row makes its link directly in this folder, and creating a link does not
        // create the folders above it.
        QDir().mkpath(AttachmentOpener::cacheFolder(s.principal()));

        QString path;
        if (where == u"outbox")
            path = QDir(AttachmentOpener::outboxFolder(s.principal())).filePath(QStringLiteral("photo.jpg"));
        else if (where == u"cache")
            path = QDir(AttachmentOpener::cacheFolder(s.principal())).filePath(QStringLiteral("photo.jpg"));
        else if (where == u"other cache")
            path = QDir(AttachmentOpener::cacheFolder(other)).filePath(QStringLiteral("photo.jpg"));
        else if (where == u"other outbox")
            path = QDir(AttachmentOpener::outboxFolder(other)).filePath(QStringLiteral("photo.jpg"));
        else if (where == u"elsewhere")
            path = elsewhere;
        // The path is still empty for the "link out" and "folder" rows, which make their own
        // entries below.
        if (!path.isEmpty() && path != elsewhere)
            writeFile(path, content);
        // Ownership must be judged by where the link leads: by its own path this file would pass
        // as cached.
        if (where == u"link out") {
            path = QDir(AttachmentOpener::cacheFolder(s.principal())).filePath(QStringLiteral("link.jpg"));
            QVERIFY(QFile::link(elsewhere, path));
        }
        if (where == u"folder") {
            path = QDir(AttachmentOpener::cacheFolder(s.principal())).filePath(QStringLiteral("sub"));
            QVERIFY(QDir().mkpath(path));
        }

        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        if (message.isEmpty()) {
            // A local file is opened under its canonical path, which can differ from the one given
            // when the temporary directory is reached through a link.
            QCOMPARE(waitForTask(opener.open(QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg"), path)),
                     QFileInfo(path).canonicalFilePath());
            QCOMPARE(m_launches.calls.size(), 1);
        } else {
            QCOMPARE(failureOf(opener.open(QStringLiteral("image/jpeg"), QStringLiteral("photo.jpg"), path)), message);
            QVERIFY(m_launches.calls.isEmpty());
        }
        // Local paths are settled on disk alone, so no row may reach the backend, whether it
        // succeeds or is refused.
        QCOMPARE(s.backend.requestCount(), 0);
    }

    void withoutAnApplicationTheOpenFails_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<bool>("handled");
        QTest::newRow("false") << QVariant(false) << true;
        QTest::newRow("absent") << QVariant() << true;
        // QVariant would convert this string to true, so the row holds only if the opener asks for
        // a real boolean.
        QTest::newRow("not a boolean") << QVariant(QStringLiteral("true")) << true;
        // Here the handler is removed, so the call fails for lack of a receiver instead of getting
        // an answer. The user must see the same message.
        QTest::newRow("no native side") << QVariant() << false;
    }

    void withoutAnApplicationTheOpenFails()
    {
        QFETCH(QVariant, answer);
        QFETCH(bool, handled);
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        // Set after init() has put the default answer back, and before the open that reads it.
        m_launches.answer = answer;
        if (!handled)
            rt::ChannelRegistry::instance().removeHandler(AttachmentOpener::channelName);
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        QCOMPARE(failureOf(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath)),
                 QStringLiteral("Thiết bị chưa có ứng dụng phù hợp để mở tệp này."));
    }

    void withoutASessionTheScopeFailureIsPassedOn()
    {
        SignedInClient s;
        // Replacing the current session with null signs the user out, while the client stays bound
        // to the old principal.
        waitForTask(s.store.replaceSessionIfCurrent(s.session, nullptr));
        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        try {
            waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath));
            QFAIL("opened without a session");
        } catch (const ApiFailure &e) {
            QCOMPARE(e.message(), QStringLiteral("Tài khoản đã thay đổi."));
            // The code is checked as well as the text, so the client's failure must arrive
            // unchanged and not wrapped in an AttachmentOpenFailure.
            QCOMPARE(e.code(), std::optional<QString>(QStringLiteral("principal_changed")));
        }
        QCOMPARE(s.backend.requestCount(), 0);
    }

    // The first backend open of an opener clears stale and half-written files, then cuts the
    // cache down to its size limit from the oldest file on.
    void theFirstBackendOpenCleansTheCache()
    {
        SignedInClient s;
        s.backend.on("GET", SignedInClient::api(attachmentPath), Response::bytes("%PDF", "application/pdf"));
        const QDir cache(AttachmentOpener::cacheFolder(s.principal()));
        QDir().mkpath(cache.path());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Makes a file of a given size and age in the cache. The time is set last, because
        // changing the size would update it.
        const auto make = [&](const QString &name, qint64 size, QDateTime modified) {
            QFile f(cache.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(size)); // sparse: no real disk use
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        };
        // Eight days is past the age limit, while the three-day-old file below is not: that one
        // must go for its size.
        make(QStringLiteral("stale.pdf"), 10, now.addDays(-8));
        // As new as can be, so only its ".partial" ending can be the reason for removing it.
        make(QStringLiteral("half.pdf.partial"), 10, now);
        // The three videos take 300,000,000 bytes, which is over the cache's size limit, and two
        // of them take 200,000,000, which fits. Removing the oldest is therefore enough, and the
        // other two must stay.
        make(QStringLiteral("oldest.mp4"), 100'000'000, now.addDays(-3));
        make(QStringLiteral("older.mp4"), 100'000'000, now.addDays(-2));
        make(QStringLiteral("newer.mp4"), 100'000'000, now.addDays(-1));
        make(QStringLiteral("recent.pdf"), 10, now.addSecs(-60));

        const AttachmentOpener opener = AttachmentOpener::fromApi(s.client.get());
        const QString opened = waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath));

        QStringList expected{QStringLiteral("newer.mp4"), QStringLiteral("older.mp4"), QStringLiteral("recent.pdf"),
                             QFileInfo(opened).fileName()};
        // Both lists are sorted, so the comparison depends neither on the digest that starts the
        // opened file's name nor on the folder's listing order.
        expected.sort();
        QStringList present = filesIn(cache.path());
        present.sort();
        QCOMPARE(present, expected);

        // Once per opener: a new stale file stays until another opener starts.
        make(QStringLiteral("stale2.pdf"), 10, now.addDays(-9));
        waitForTask(opener.open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath));
        QVERIFY(QFileInfo::exists(cache.filePath(QStringLiteral("stale2.pdf"))));
        // A new opener cleans up on its first open, even though the attachment itself is already
        // in the cache.
        waitForTask(AttachmentOpener::fromApi(s.client.get())
                        .open(QStringLiteral("application/pdf"), QStringLiteral("a.pdf"), attachmentPath));
        QVERIFY(!QFileInfo::exists(cache.filePath(QStringLiteral("stale2.pdf"))));
    }
};

QTEST_GUILESS_MAIN(AttachmentOpenerTest)
#include "attachment_opener_test.moc"
