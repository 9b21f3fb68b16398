#include "core/repositories/inbox_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <boost/json/object.hpp>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::confirmation;
using vudar::testing::InboxFixture;
using vudar::testing::keyOf;
using vudar::testing::uploadConfirmation;
using vudar::testing::waitForTask;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");
const QString notesPath = QStringLiteral("/api/v1/conversations/42/notes");

// A due reply queued straight into the outbox, as an earlier failed send leaves it.
void enqueueReply(InboxFixture &f, const QString &key, const char *text)
{
    waitForTask(f.database->enqueueOutbox(QStringLiteral("42"), QStringLiteral("message"), key,
                                          json::object{{"local_id", key.toStdString()},
                                                       {"text", text},
                                                       {"type", "text"},
                                                       {"_client_principal", f.principal.toStdString()}}));
}

QueuedSendFailure sendExpectingFailure(InboxFixture &f, bool note, const QString &text)
{
    try {
        waitForTask(f.repo().sendText(QStringLiteral("42"), note, text));
    } catch (const QueuedSendFailure &failure) {
        return failure;
    }
    throw std::runtime_error("the send did not fail with QueuedSendFailure");
}

} // namespace

class InboxOutboxTest : public QObject {
    Q_OBJECT
private slots:
    void confirmedReplyReplacesThePendingMessage() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "901"); });
        const ChatMessage sent = waitForTask(f.repo().sendText(QStringLiteral("42"), false, QStringLiteral("  Chào anh  ")));
        QCOMPARE(sent->id, QStringLiteral("901"));

        const RecordedRequest request = f.backend.requestsTo(messagesPath).first();
        const json::object body = vudar::testing::bodyOf(request).as_object();
        // Only the request fields reach the server; the principal marker stays local.
        QCOMPARE(body.size(), std::size_t(3));
        QCOMPARE(body.at("text").as_string(), "Chào anh");
        QCOMPARE(body.at("type").as_string(), "text");
        QCOMPARE(QString::fromStdString(std::string(body.at("local_id").as_string())), keyOf(request));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(keyOf(request)).hasMatch());

        QCOMPARE(sent->localId, keyOf(request));
        QCOMPARE(f.messageRows(), 1);
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(keyOf(request))), QStringLiteral("sent"));
        QVERIFY(!f.outboxEntry(keyOf(request)));
    }

    void timedOutReplyIsRetriedAfterFourSecondsWithTheSameKey() {
        InboxFixture f(300ms);
        f.backend.queue("POST", messagesPath, Response::stall());
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "902"); });

        const QueuedSendFailure failure = sendExpectingFailure(f, false, QStringLiteral("Xin chào"));
        QVERIFY(failure.willRetry());
        QVERIFY(!failure.outcomeUnknown());
        const QString key = keyOf(f.backend.requestsTo(messagesPath).first());
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));

        // Not due before its time.
        f.clock->advance(3900ms);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 1);

        f.clock->advance(100ms);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 1);
        const auto posts = f.backend.requestsTo(messagesPath);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(keyOf(posts.last()), key);
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("sent"));
        QVERIFY(!f.outboxEntry(key));
        QCOMPARE(f.messageRows(), 1);
    }

    void retriesBackOffFromFourSeconds() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, Response::json(json::object{{"message", "Lỗi máy chủ"}}, 503));
        (void)sendExpectingFailure(f, false, QStringLiteral("Xin chào"));
        // Each failed attempt doubles the wait: 4 s, then 8 s, then 16 s.
        for (const auto wait : {4000ms, 8000ms, 16000ms}) {
            const qsizetype before = f.backend.requestsTo(messagesPath).size();
            f.clock->advance(wait - 100ms);
            QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
            QCOMPARE(f.backend.requestsTo(messagesPath).size(), before);
            f.clock->advance(100ms);
            QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
            QCOMPARE(f.backend.requestsTo(messagesPath).size(), before + 1);
        }
        const QString key = keyOf(f.backend.requestsTo(messagesPath).first());
        QCOMPARE(f.outboxEntry(key)->attemptCount, qint64(4));
    }

    void retryLeavesARunningFirstSendAlone() {
        InboxFixture f;
        const auto held = f.backend.hold("POST", messagesPath);
        auto send = f.repo().sendText(QStringLiteral("42"), false, QStringLiteral("Xin chào"));
        QVERIFY(held->waitForRequest());
        // Stored with its outbox entry before it was posted.
        const QString key = keyOf(*held->request());
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("sending"));
        QVERIFY(f.outboxEntry(key));
        // The entry is already due, but its first post is still waiting for the answer.
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 1);
        held->respond(confirmation(*held->request(), "904"));
        QCOMPARE(waitForTask(std::move(send))->id, QStringLiteral("904"));
    }

    // A whole-queue run lists its entries once. A first send that ends after that, while the run
    // is busy with an older entry, leaves its entry confirmed, refused, blocked or scheduled: the
    // run must act on what the entry is by the time it gets there, not on its listed copy.
    void firstSendEndingWhileARunIsBusy_data() {
        QTest::addColumn<bool>("file");
        QTest::addColumn<int>("answerStatus");
        QTest::addColumn<QByteArray>("answerCode");
        QTest::addColumn<QString>("delivery");
        QTest::addColumn<QString>("entry");
        QTest::newRow("reply confirmed") << false << 200 << QByteArray() << QStringLiteral("sent") << QStringLiteral("gone");
        QTest::newRow("file confirmed") << true << 200 << QByteArray() << QStringLiteral("sent") << QStringLiteral("gone");
        QTest::newRow("reply refused for good") << false << 422 << QByteArray() << QStringLiteral("failed")
                                                << QStringLiteral("parked");
        QTest::newRow("reply window-blocked") << false << 400 << QByteArray("META_10_2018278") << QStringLiteral("failed")
                                              << QStringLiteral("blocked");
        QTest::newRow("reply scheduled for later") << false << 503 << QByteArray() << QStringLiteral("failed")
                                                   << QStringLiteral("scheduled");
    }
    void firstSendEndingWhileARunIsBusy() {
        QFETCH(bool, file);
        QFETCH(int, answerStatus);
        QFETCH(QByteArray, answerCode);
        QFETCH(QString, delivery);
        QFETCH(QString, entry);
        InboxFixture f;
        QTemporaryDir source;
        const QString older = QStringLiteral("00000000-0000-4000-8000-000000000001");
        enqueueReply(f, older, "Tin cũ");
        f.clock->advance(1ms);
        const auto firstAnswer = f.backend.hold("POST", messagesPath);
        const auto olderAnswer = f.backend.hold("POST", messagesPath);
        // Any further post fails for now: a confirmed message posted again would end up "failed".
        f.backend.on("POST", messagesPath, Response::json(json::object{{"message", "Bảo trì"}}, 503));

        const QString path = vudar::testing::writeFile(QDir(source.path()), QStringLiteral("a.png"), 10);
        auto send = file ? f.repo().sendAttachment(QStringLiteral("42"), path, {})
                         : f.repo().sendText(QStringLiteral("42"), false, QStringLiteral("Xin chào"));
        QVERIFY(firstAnswer->waitForRequest());
        const QString key = keyOf(*firstAnswer->request());
        // The run lists both entries and posts the older one first.
        auto run = f.repo().retryOutbox();
        QVERIFY(olderAnswer->waitForRequest());
        QCOMPARE(keyOf(*olderAnswer->request()), older);

        if (answerStatus == 200) {
            firstAnswer->respond(file ? uploadConfirmation(*firstAnswer->request())
                                      : confirmation(*firstAnswer->request(), "905"));
        } else {
            json::object refusal{{"message", "Từ chối"}};
            if (!answerCode.isEmpty())
                refusal["code"] = answerCode.toStdString();
            firstAnswer->respond(Response::json(refusal, answerStatus));
        }
        try {
            waitForTask(std::move(send));
            QCOMPARE(answerStatus, 200);
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.statusCode(), std::optional<int>(answerStatus));
        }
        olderAnswer->respond(confirmation(*olderAnswer->request(), "906"));
        QCOMPARE(waitForTask(std::move(run)), 1);

        QCOMPARE(f.backend.requestCountsByHeader("Idempotency-Key", messagesPath).value(key.toUtf8()), 1);
        const auto stored = f.storedMessage(key);
        QCOMPARE(vudar::testing::deliveryOf(stored), delivery);
        const std::optional<OutboxEntry> left = f.outboxEntry(key);
        QCOMPARE(left.has_value(), entry != u"gone");
        if (entry == u"parked" || entry == u"blocked") {
            QCOMPARE(left->isRetryable, qint64(0));
            QCOMPARE(left->payload.contains(QStringLiteral("_native_messenger_window_block")), entry == u"blocked");
        }
        if (entry == u"blocked")
            QCOMPARE(stored->at("error_code").as_string(), "messenger_window_expired");
        if (entry == u"scheduled") {
            QCOMPARE(left->isRetryable, qint64(1));
            QCOMPARE(left->attemptCount, qint64(1));
            QVERIFY(left->nextAttemptAt > LocalDatabase::utcText(f.clock->now()));
        }
        if (file)
            QVERIFY(QDir(vudar::testing::stagingRoot(f)).isEmpty());
    }

    void noteWithoutAnswerStaysUnknownAndIsNeverPostedAgain() {
        InboxFixture f;
        f.backend.on("POST", notesPath, Response::drop(Fault::DropAfterBody));
        const QueuedSendFailure failure = sendExpectingFailure(f, true, QStringLiteral("Ghi chú nội bộ"));
        QVERIFY(failure.outcomeUnknown());
        QVERIFY(!failure.willRetry());
        const QString key = keyOf(f.backend.requestsTo(notesPath).first());
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("unknown_delivery"));

        // Qt's HTTP stack may resend a request whose connection closed before any answer; all
        // of those carry the same key. The outbox itself never posts the note again.
        const qsizetype posted = f.backend.requestsTo(notesPath).size();
        for (const RecordedRequest &r : f.backend.requestsTo(notesPath))
            QCOMPARE(keyOf(r), key);
        f.clock->advance(1h);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(waitForTask(f.repo().retryOutbox(key)), 0);
        QCOMPARE(f.backend.requestsTo(notesPath).size(), posted);
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("unknown_delivery"));
    }

    void noteRefusals_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("retried");
        QTest::newRow("429 proves it was not stored") << 429 << true;
        QTest::newRow("422 is final") << 422 << false;
    }
    void noteRefusals() {
        QFETCH(int, status);
        QFETCH(bool, retried);
        InboxFixture f;
        f.backend.queue("POST", notesPath, Response::json(json::object{{"message", "Từ chối"}}, status));
        f.backend.on("POST", notesPath, [](const RecordedRequest &r) { return confirmation(r, "17"); });
        const QueuedSendFailure failure = sendExpectingFailure(f, true, QStringLiteral("Ghi chú"));
        QVERIFY(!failure.outcomeUnknown());
        QCOMPARE(failure.willRetry(), retried);
        QCOMPARE(failure.statusCode(), std::optional<int>(status));
        const QString key = keyOf(f.backend.requestsTo(notesPath).first());
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));

        f.clock->advance(4s);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), retried ? 1 : 0);
        if (retried) {
            QCOMPARE(keyOf(f.backend.requestsTo(notesPath).last()), key);
            // The private markers never reach the server.
            QCOMPARE(vudar::testing::bodyOf(f.backend.requestsTo(notesPath).last()).as_object().size(), std::size_t(3));
            const auto stored = f.storedMessage(key);
            QCOMPARE(QString::fromStdString(std::string(stored->at("id").as_string())), QStringLiteral("note:17"));
        } else {
            QCOMPARE(f.outboxEntry(key)->isRetryable, qint64(0));
        }
    }

    void confirmedNoteGetsItsNoteId() {
        InboxFixture f;
        f.backend.on("POST", notesPath, [](const RecordedRequest &r) {
            const json::value body = vudar::testing::bodyOf(r);
            return Response::json(json::object{{"data", {{"id", 17}, {"local_id", body.at("local_id")}}}});
        });
        const ChatMessage note = waitForTask(f.repo().sendText(QStringLiteral("42"), true, QStringLiteral("Ghi chú")));
        QCOMPARE(note->id, QStringLiteral("note:17"));
        QCOMPARE(note->direction, MessageDirection::internal);
        QCOMPARE(note->conversationId, QStringLiteral("42"));
    }

    void confirmationMustEchoTheSend_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("id 0") << QByteArray(R"({"data":{"id":"0"}})");
        QTest::newRow("id null text") << QByteArray(R"({"data":{"id":"null"}})");
        QTest::newRow("no id") << QByteArray(R"({"data":{"text":"x"}})");
        QTest::newRow("real id") << QByteArray(R"({"data":{"id":9.5}})");
        QTest::newRow("local id") << QByteArray(R"({"data":{"id":"local:abc"}})");
        QTest::newRow("id of 257") << (QByteArray(R"({"data":{"id":")") + QByteArray(257, 'a') + QByteArray(R"("}})"));
        QTest::newRow("other conversation") << QByteArray(R"({"data":{"id":"5","conversation_id":"43"}})");
        QTest::newRow("other local id") << QByteArray(R"({"data":{"id":"5","local_id":"someone-else"}})");
    }
    void confirmationMustEchoTheSend() {
        QFETCH(QByteArray, answer);
        InboxFixture f;
        f.backend.on("POST", messagesPath, Response::rawJson(answer));
        const QueuedSendFailure failure = sendExpectingFailure(f, false, QStringLiteral("Xin chào"));
        QCOMPARE(failure.message(),
                 QString::fromUtf8("Chưa nhận được xác nhận gửi hợp lệ. Tin vẫn được giữ để đối soát và thử lại an toàn."));
        QCOMPARE(failure.code(), std::optional<QString>(QStringLiteral("invalid_response")));
        QVERIFY(failure.willRetry());
        const QString key = keyOf(f.backend.requestsTo(messagesPath).first());
        const auto entry = f.outboxEntry(key);
        QVERIFY(entry);
        QCOMPARE(entry->isRetryable, qint64(1));
        QCOMPARE(entry->attemptCount, qint64(1));
        // Nothing of the refused answer was stored.
        QCOMPARE(f.messageRows(), 1);
        QCOMPARE(vudar::testing::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));
    }

    void windowBlockedReplyIsSkippedByEveryRetry() {
        InboxFixture f;
        f.backend.on("POST", messagesPath,
                     Response::json(json::object{{"message", "Đã quá 24 giờ"}, {"code", "META_10_2018278"}}, 400));
        const QueuedSendFailure failure = sendExpectingFailure(f, false, QStringLiteral("Xin chào"));
        QVERIFY(!failure.willRetry());
        const QString key = keyOf(f.backend.requestsTo(messagesPath).first());
        const auto stored = f.storedMessage(key);
        QCOMPARE(vudar::testing::deliveryOf(stored), QStringLiteral("failed"));
        QCOMPARE(stored->at("error_code").as_string(), "messenger_window_expired");

        f.clock->advance(1h);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(waitForTask(f.repo().retryOutbox(key)), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 1);
    }

    void entryOfAnotherPrincipalIsNeverPosted() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "903"); });
        const QString key = QStringLiteral("0b7e7c52-34a1-4c1e-9d7c-6f1d2f6a4e01");
        waitForTask(f.database->enqueueOutbox(QStringLiteral("42"), QStringLiteral("message"), key,
                                              json::object{{"local_id", key.toStdString()},
                                                           {"text", "Tin của người khác"},
                                                           {"type", "text"},
                                                           {"_client_principal", "zoviri|1|8"}}));
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(waitForTask(f.repo().retryOutbox(key)), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 0);
        QCOMPARE(f.outboxEntry(key)->isRetryable, qint64(0));
    }

    void sendWithoutSessionStoresNothing() {
        InboxFixture f;
        waitForTask(f.store.replaceSessionIfCurrent(waitForTask(f.store.readSession()), nullptr));
        try {
            waitForTask(f.repo().sendText(QStringLiteral("42"), false, QStringLiteral("Xin chào")));
            QFAIL("sent without a session");
        } catch (const QueuedSendFailure &) {
            QFAIL("queued without a session");
        } catch (const ApiFailure &failure) {
            QCOMPARE(failure.message(), QString::fromUtf8("Cần đăng nhập lại."));
        }
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // The request is made ready while the pending message and its entry are written, but it
    // never leaves before they are: a write that fails sends nothing and stores nothing, and the
    // caller sees the write's own failure, not a queued one.
    void failedLocalWriteSendsNothing() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "907"); });
        const LocalDatabaseHandle handle = waitForTask(f.database->database());
        waitForTask(handle.run([](SqliteConnection &connection) {
            connection.execute("CREATE TRIGGER refuse BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'full'); END");
        }));
        try {
            waitForTask(f.repo().sendText(QStringLiteral("42"), false, QStringLiteral("Xin chào")));
            QFAIL("sent without its entry");
        } catch (const QueuedSendFailure &) {
            QFAIL("reported as queued");
        } catch (const SqliteError &) {
        }
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 0);
        QCOMPARE(f.messageRows(), 0);
    }

    void wholeQueueRunTakesFiftyOldestFirst() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "1"); });
        QStringList keys;
        for (int i = 0; i < 52; ++i) {
            const QString key = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            keys.append(key);
            enqueueReply(f, key, "x");
            f.clock->advance(1ms);
        }
        // Two runs asked for at once run one after the other.
        auto first = f.repo().retryOutbox();
        auto second = f.repo().retryOutbox();
        QCOMPARE(waitForTask(std::move(first)), 50);
        QCOMPARE(waitForTask(std::move(second)), 2);
        QStringList posted;
        for (const RecordedRequest &r : f.backend.requestsTo(messagesPath))
            posted.append(keyOf(r));
        QCOMPARE(posted, keys);
    }
};

QTEST_GUILESS_MAIN(InboxOutboxTest)
#include "inbox_outbox_test.moc"
