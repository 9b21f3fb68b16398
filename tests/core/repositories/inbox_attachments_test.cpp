/*
 * Sends files through the inbox repository and checks the trail they leave: the staged copy, the
 * outbox entry, the message row and the upload request. A send copies the file into the staging
 * folder, queues it under a key and uploads it; the same key names the copy, the entry and the
 * request, so tests read it from the request header and look up the rest. Confirmation clears copy
 * and entry, while a failure leaves them for retryOutbox as long as a retry is possible. Further
 * tests change the account midway or plant links in the staging folder.
 */
#include "core/repositories/inbox_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <boost/json/object.hpp>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::InboxFixture;
using vudar::testing::stagingRoot;
using vudar::testing::uploadConfirmation;
using vudar::testing::waitForTask;
using vudar::testing::writeFile;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

// The tests send to conversation 42, so this one path receives first sends and retries alike.
const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");

// A missing key throws from at(), so an incomplete outbox payload fails the test instead of
// comparing as an empty text.
QString stringOf(const json::object &map, const char *key)
{
    return QString::fromStdString(std::string(map.at(key).as_string()));
}

// Returns the message of the ApiFailure, or a marker when the task succeeded, so that a comparison
// prints the difference. Exceptions of other types pass through to the test.
template <typename Task>
QString failureOf(Task task)
{
    try {
        waitForTask(std::move(task));
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<no failure>");
}

} // namespace

// The tests build their own InboxFixture and temporary folders, so no files, rows or requests
// carry over from one to the next.
class InboxAttachmentsTest : public QObject {
    Q_OBJECT
private slots:
    void sizeLimits_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << qint64(0) << false;
        QTest::newRow("one byte") << qint64(1) << true;
        // The limit is inclusive: 25 * 1024 * 1024 = 26214400 bytes are accepted, and 26214401 are
        // refused.
        QTest::newRow("exactly 25 MiB") << qint64(26214400) << true;
        QTest::newRow("one byte more") << qint64(26214401) << false;
    }
    void sizeLimits() {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("hồ sơ.pdf"), size);
        f.backend.on("POST", messagesPath, uploadConfirmation);
        if (!accepted) {
            QCOMPARE(failureOf(f.repo().sendAttachment(QStringLiteral("42"), path, {})),
                     QString::fromUtf8("Tệp phải có dung lượng từ 1 byte đến 25 MB."));
            QCOMPARE(f.backend.requestCount(), 0);
            // The staging folder may not exist yet or may be empty; both show that a refused file
            // left no copy behind.
            QVERIFY(!QDir(stagingRoot(f)).exists() || QDir(stagingRoot(f)).isEmpty());
            QCOMPARE(f.messageRows(), 0);
            return;
        }
        qint64 lastSent = 0;
        bool staged = false;
        // The two callbacks report different steps: the first gives the progress of the upload,
        // the other says that the file was staged. The longer wait leaves time for the 25 MiB row.
        const ChatMessage sent = waitForTask(f.repo().sendAttachment(
            QStringLiteral("42"), path, [&](qint64 bytes, qint64) { lastSent = bytes; }, nullptr, [&] { staged = true; }), 60s);
        QVERIFY(staged);
        QCOMPARE(sent->id, QStringLiteral("777"));
        const RecordedRequest request = f.backend.requestsTo(messagesPath).first();
        QMap<QString, vudar::testing::MultipartPart> parts;
        for (const auto &part : request.multipartParts())
            parts.insert(part.name, part);
        QCOMPARE(parts.value(QStringLiteral("type")).body, QByteArray("attachment"));
        // The key appears in the header and in the form, which ties a repeated request to the same
        // local message.
        QCOMPARE(QString::fromUtf8(parts.value(QStringLiteral("local_id")).body), QString::fromUtf8(request.header("Idempotency-Key")));
        QCOMPARE(parts.value(QStringLiteral("file")).fileName, QString::fromUtf8("hồ sơ.pdf"));
        QCOMPARE(parts.value(QStringLiteral("file")).headers.value("Content-Type"), QByteArray("application/pdf"));
        // The size is compared with the row's value, so the largest accepted file must arrive
        // whole.
        QCOMPARE(parts.value(QStringLiteral("file")).body.size(), size);
        QVERIFY(lastSent > 0);
        // Confirmed: the staged copy is gone, the original stays.
        QVERIFY(QDir(stagingRoot(f)).isEmpty());
        QVERIFY(QFile::exists(path));
        // The local message and its confirmation share one row; a second row would show the file
        // twice in the conversation.
        QCOMPARE(f.messageRows(), 1);
    }

    void failedUploadStaysStagedAndGoesThroughTheOutbox_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("mimeType");
        const QByteArray unknown = "application/octet-stream";
        // The extension is lowered for the staged name, and the type is found regardless of case:
        // "ẢNH.JPG" gives ".jpg" and image/jpeg.
        QTest::newRow("capital extension") << QStringLiteral("ẢNH.JPG") << QStringLiteral(".jpg") << QByteArray("image/jpeg");
        // An extension of eleven characters is not carried over to the staged name, and the type
        // falls back to the general one.
        QTest::newRow("long extension") << QStringLiteral("data.abcdefghijk") << QString() << unknown;
        // The MIME table knows this whole name, but it has no extension.
        QTest::newRow("no extension") << QStringLiteral("README") << QString() << unknown;
    }
    void failedUploadStaysStagedAndGoesThroughTheOutbox() {
        QFETCH(QString, name);
        QFETCH(QString, suffix);
        QFETCH(QByteArray, mimeType);
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), name, 2048);
        // The queued 503 meets the first upload. The standing answer below it then serves the
        // retry, so both phases use one route.
        f.backend.queue("POST", messagesPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));
        f.backend.on("POST", messagesPath, uploadConfirmation);

        try {
            waitForTask(f.repo().sendAttachment(QStringLiteral("42"), path, {}));
            QFAIL("the failed upload was reported as sent");
        } catch (const QueuedSendFailure &) {
            // The more specific failure is checked by name, because callers of a file send are to
            // get the plain ApiFailure with the server's status.
            QFAIL("a file send throws the plain failure");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.statusCode(), std::optional<int>(503));
        }
        // The key is made inside the repository, so the recorded request is where the test learns
        // it.
        const QString key = QString::fromUtf8(f.backend.requestsTo(messagesPath).first().header("Idempotency-Key"));
        const auto entry = f.outboxEntry(key);
        QVERIFY(entry);
        QCOMPARE(entry->kind, QStringLiteral("attachment"));
        const json::object payload = boost::json::parse(entry->payload.toStdString()).as_object();
        const QString staged = stringOf(payload, "file_path");
        // The staged file is named by key and not by the user's name: "ẢNH.JPG" is stored as the
        // key followed by ".jpg". Files of equal name therefore do not collide, and the original
        // name travels in the payload.
        QCOMPARE(QFileInfo(staged).fileName(), key + suffix);
        QCOMPARE(QFileInfo(staged).absolutePath(), stagingRoot(f));
        // A leftover ".partial" file would mean that the copy was not finished or not moved to its
        // final name.
        QVERIFY(!QFile::exists(staged + QStringLiteral(".partial")));
        QCOMPARE(stringOf(payload, "file_name"), name);
        QCOMPARE(payload.at("file_size").as_int64(), 2048);
        QCOMPARE(stringOf(payload, "mime_type").toUtf8(), mimeType);
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));
        QCOMPARE(waitForTask(f.repo().stagedAttachmentPreview(staged)).size(), 2048);

        // The fixture's clock is moved ahead before the retry, which spares the test a real wait.
        f.clock->advance(4s);
        qint64 total = 0;
        // The result counts the entries that were sent. Progress is reported for a retry just as
        // for a first send.
        QCOMPARE(waitForTask(f.repo().retryOutbox(std::nullopt, [&](qint64, qint64 all) { total = all; })), 1);
        QVERIFY(total > 0);
        const RecordedRequest retry = f.backend.requestsTo(messagesPath).last();
        // The retry has to reuse the key. With a new one, the server could not recognise an upload
        // that it had already received.
        QCOMPARE(QString::fromUtf8(retry.header("Idempotency-Key")), key);
        for (const auto &part : retry.multipartParts())
            if (part.name == u"file")
                QCOMPARE(part.headers.value("Content-Type"), mimeType);
        QVERIFY(!QFile::exists(staged));
        QVERIFY(!f.outboxEntry(key));
        // The row is still found by its local key after the confirmation, but its id is now the
        // server's.
        QCOMPARE(QString::fromStdString(std::string(f.storedMessage(key)->at("id").as_string())), QStringLiteral("777"));
    }

    // The confirmed message and the removal of its entry are one write: when the removal is
    // refused, the message is not kept as delivered beside an entry that would send it again.
    void confirmationIsOneWrite_data() {
        QTest::addColumn<bool>("retry");
        QTest::newRow("first send") << false;
        QTest::newRow("retry") << true;
    }
    // Both paths to a confirmation are covered. In the first case the trigger is there before the
    // send; in the second the send fails with 503, and the trigger is added before the retry.
    void confirmationIsOneWrite() {
        QFETCH(bool, retry);
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.pdf"), 64);
        if (retry)
            f.backend.queue("POST", messagesPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));
        f.backend.on("POST", messagesPath, uploadConfirmation);
        const LocalDatabaseHandle handle = waitForTask(f.database->database());
        // The trigger aborts the DELETE on the outbox but does not end a surrounding transaction
        // by itself. The message update is undone only if both changes share a transaction that is
        // rolled back on the error.
        auto refuseRemoval = [&] {
            waitForTask(handle.run([](SqliteConnection &connection) {
                connection.execute("CREATE TRIGGER refuse BEFORE DELETE ON outbox BEGIN SELECT RAISE(ABORT, 'busy'); END");
            }));
        };
        if (!retry)
            refuseRemoval();
        // Both rows end in an exception, for different reasons: the first send fails on the
        // refused removal, the other on the 503. Which one it is does not matter here.
        try {
            waitForTask(f.repo().sendAttachment(QStringLiteral("42"), path, {}));
            QFAIL("reported as sent");
        } catch (const std::exception &) {
        }
        const QString key = QString::fromUtf8(f.backend.requestsTo(messagesPath).first().header("Idempotency-Key"));
        if (retry) {
            refuseRemoval();
            f.clock->advance(4s);
            (void)waitForTask(f.repo().retryOutbox());
            // Two requests show that the retry did reach the server and was confirmed, so the
            // state checked below comes from the refused write and not from a skipped upload.
            QCOMPARE(f.backend.requestsTo(messagesPath).size(), 2);
        }
        QVERIFY(f.outboxEntry(key));
        // The id still has its local form. A value of 777 would mean that the confirmation was
        // kept although the entry remained.
        QCOMPARE(QString::fromStdString(std::string(f.storedMessage(key)->at("id").as_string())), QStringLiteral("local:") + key);
    }

    // A failed file send keeps its staged copy only while its entry may still send it.
    void stagedCopyAfterAFailedUpload_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<bool>("kept");
        QTest::newRow("refused for good: a retry by hand sends it") << 422 << QByteArray() << true;
        // The code decides here, not the status alone: a closed reply window rules out a later
        // delivery, so the copy would only take up space.
        QTest::newRow("reply window closed: never sent") << 400 << QByteArray("messenger_window_expired") << false;
    }
    void stagedCopyAfterAFailedUpload() {
        QFETCH(int, status);
        QFETCH(QByteArray, code);
        QFETCH(bool, kept);
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        json::object refusal{{"message", "Từ chối"}};
        if (!code.isEmpty())
            refusal["code"] = code.toStdString();
        f.backend.on("POST", messagesPath, Response::json(refusal, status));
        (void)failureOf(f.repo().sendAttachment(QStringLiteral("42"), path, {}));
        const QString key = QString::fromUtf8(f.backend.requestsTo(messagesPath).first().header("Idempotency-Key"));
        // The entry stays in both cases; what differs is whether its file is kept.
        QVERIFY(f.outboxEntry(key));
        QCOMPARE(QDir(stagingRoot(f)).entryList(QDir::Files).size(), kept ? 1 : 0);
        QVERIFY(QFile::exists(path));
    }

    // The account changes between staging and queueing: nothing is queued, so nothing may keep
    // the copy either.
    void stagedCopyOfASendThatNeverQueued() {
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        // Account 8 is saved into a storage of its own first. Its entries can then be copied over
        // in one go while the send is stopped, without passing through the stalled storage.
        auto elsewhere = std::make_shared<InMemorySecureStorage>();
        waitForTask(SecureTokenStore(elsewhere, BackendProfile::zoviri).saveSession(vudar::testing::inboxSession("8")));

        // Stalled storage holds each access until it is released, which lets the test stop the
        // send at its two checks of the account.
        f.storage->setStalled(true);
        auto send = f.repo().sendAttachment(QStringLiteral("42"), path, {});
        QVERIFY(QTest::qWaitFor([&] { return f.storage->waitingCount() == 1; }));
        // Lets the first check pass with the old account, so that staging begins.
        QVERIFY(f.storage->releaseOne());
        // Staged, and checking the account again.
        QVERIFY(QTest::qWaitFor([&] {
            return f.storage->waitingCount() == 1 && QDir(stagingRoot(f)).entryList(QDir::Files).size() == 1;
        }));
        // Stalling ends before the entries are replaced, so later accesses run freely. The access
        // already waiting stays held until releaseOne, and by then it finds account 8.
        f.storage->setStalled(false);
        for (auto it = elsewhere->entries().cbegin(); it != elsewhere->entries().cend(); ++it)
            f.storage->setValue(it.key(), it.value());
        QVERIFY(f.storage->releaseOne());
        QVERIFY(failureOf(std::move(send)) != u"<no failure>");
        QCOMPARE(f.backend.requestCount(), 0);
        // Hidden files are included, so a temporary file left by staging would be noticed as well.
        QVERIFY(QDir(stagingRoot(f)).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A staged path that a link leads anywhere, in the path, at the file or as the folder, is
    // not owned: it is neither previewed nor uploaded nor deleted, and what lies outside stays.
    void linksInStagedPathsAreNotOwned_data() {
        QTest::addColumn<QString>("plant");
        QTest::newRow("link to a file outside") << QStringLiteral("file link");
        QTest::newRow("dot-dot through a linked folder") << QStringLiteral("dot-dot");
        QTest::newRow("link to another staged file") << QStringLiteral("inner link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("staging folder is a link") << QStringLiteral("folder link");
    }
    void linksInStagedPathsAreNotOwned() {
        QFETCH(QString, plant);
        InboxFixture f;
        QTemporaryDir outside;
        // A fixed key lets the test plant files under the name that the staged copy of this entry
        // would have.
        const QString key = QStringLiteral("33333333-3333-4333-8333-333333333333");
        const QString name = key + QStringLiteral(".txt");
        const QString root = stagingRoot(f);
        // The file that must stay out of reach, under the staged file's own name.
        const QString secret = writeFile(QDir(outside.path()), name, 64);
        QVERIFY(QDir().mkpath(QDir(outside.path()).filePath(QStringLiteral("sub"))));
        QString path = QDir(root).filePath(name);
        if (plant == u"folder link") {
            // The parent is created but not the folder itself, since the link needs that name to
            // be free.
            QVERIFY(QDir().mkpath(QFileInfo(root).absolutePath()));
            QVERIFY(QFile::link(outside.path(), root));
        } else {
            QVERIFY(QDir().mkpath(root));
        }
        if (plant == u"file link") {
            QVERIFY(QFile::link(secret, path));
        } else if (plant == u"dot-dot") {
            // A real staged file of that name too: "root/x/.." reads as "root" only as text.
            writeFile(QDir(root), name, 10);
            // The link x leads to "sub" outside. As text, root/x/../name shortens to root/name, a
            // real staged file; the file system follows x first, and its parent is the outside
            // folder, so the path ends at the secret file. A check on the text alone would accept
            // it.
            QVERIFY(QFile::link(QDir(outside.path()).filePath(QStringLiteral("sub")), QDir(root).filePath(QStringLiteral("x"))));
            path = root + QStringLiteral("/x/../") + name;
        } else if (plant == u"inner link") {
            const QString other = writeFile(QDir(root), QStringLiteral("44444444-4444-4444-8444-444444444444.txt"), 10);
            // The target lies inside the staging folder, so checking where the link ends is not
            // enough; the link itself has to be refused.
            QVERIFY(QFile::link(other, path));
        } else if (plant == u"dangling") {
            QVERIFY(QFile::link(QDir(outside.path()).filePath(QStringLiteral("gone.txt")), path));
        }
        // An upload would succeed if it were tried, so the request count of 0 below comes from the
        // refusal and not from a missing answer.
        f.backend.on("POST", messagesPath, uploadConfirmation);

        QCOMPARE(failureOf(f.repo().stagedAttachmentPreview(path)), QString::fromUtf8("Không còn bản xem trước của tệp này."));
        // The entry is queued directly, since sendAttachment would choose the path itself. It
        // carries the current account's principal, so a mismatch of accounts cannot be the reason
        // for the refusal.
        waitForTask(f.database->enqueueOutbox(QStringLiteral("42"), QStringLiteral("attachment"), key,
                                              json::object{{"local_id", key.toStdString()},
                                                           {"file_path", path.toStdString()},
                                                           {"file_name", "secret.txt"},
                                                           {"mime_type", "text/plain"},
                                                           {"file_size", 64},
                                                           {"_client_principal", f.principal.toStdString()}}));
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(f.backend.requestCount(), 0);
        // The entry stays in the outbox but is marked as not retryable, so the bad path is not
        // taken up again by itself.
        QCOMPARE(f.outboxEntry(key)->isRetryable, qint64(0));
        QCOMPARE(QFileInfo(secret).size(), 64);
        // Writing through the dangling link would have created its target, so its absence shows
        // that nothing was written there.
        QVERIFY(!QFileInfo::exists(QDir(outside.path()).filePath(QStringLiteral("gone.txt"))));
    }

    // Staging never writes through a link: a staging folder that is one refuses the file.
    void stagingIntoALinkedFolderIsRefused() {
        InboxFixture f;
        QTemporaryDir source;
        QTemporaryDir outside;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        QVERIFY(QDir().mkpath(QFileInfo(stagingRoot(f)).absolutePath()));
        QVERIFY(QFile::link(outside.path(), stagingRoot(f)));
        f.backend.on("POST", messagesPath, uploadConfirmation);
        // The send fails at staging, before a message row or a request exists. Going on without a
        // copy would leave nothing to upload on a retry.
        QCOMPARE(failureOf(f.repo().sendAttachment(QStringLiteral("42"), path, {})),
                 QString::fromUtf8("Không thể lưu tệp an toàn để gửi lại."));
        QVERIFY(QDir(outside.path()).isEmpty());
        QCOMPARE(f.backend.requestCount(), 0);
        QCOMPARE(f.messageRows(), 0);
    }

    // Signed in as someone else while the upload waits: the local store now refuses the old
    // account's rows, and the user still sees why the upload failed, not the store's refusal.
    void failureAfterAnAccountSwitchIsTheUploadsOwn() {
        InboxFixture f;
        QTemporaryDir source;
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        const auto held = f.backend.hold("POST", messagesPath);
        auto send = f.repo().sendAttachment(QStringLiteral("42"), path, {});
        QVERIFY(held->waitForRequest());
        // The upload has reached the server by now under the first account. Saving account 8 here
        // means that recording the failure meets a store that belongs to someone else.
        waitForTask(f.store.saveSession(vudar::testing::inboxSession("8")));
        held->respond(Response::json(json::object{{"message", "Bảo trì"}}, 503));
        QCOMPARE(failureOf(std::move(send)), QString::fromUtf8("Bảo trì"));
    }

    // Both refusals come before anything is copied or written. The second passes the session that
    // the caller believes is current; since it differs from the stored one, the file is not sent
    // under the wrong account.
    void refusedBeforeStaging() {
        InboxFixture f;
        QTemporaryDir source;
        QCOMPARE(failureOf(f.repo().sendAttachment(QStringLiteral("42"), QDir(source.path()).filePath(QStringLiteral("none.png")), {})),
                 QString::fromUtf8("Không tìm thấy tệp đã chọn."));
        const QString path = writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        QCOMPARE(failureOf(f.repo().sendAttachment(QStringLiteral("42"), path, {}, vudar::testing::inboxSession("8"))),
                 QString::fromUtf8("Phiên đăng nhập đã thay đổi."));
        QCOMPARE(f.backend.requestCount(), 0);
        QCOMPARE(f.messageRows(), 0);
    }
};

// The guiless main supplies the event loop that waitForTask and qWaitFor depend on. The moc output
// is included below because the Q_OBJECT class has no header.
QTEST_GUILESS_MAIN(InboxAttachmentsTest)
#include "inbox_attachments_test.moc"
