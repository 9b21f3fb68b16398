#include "core/repositories/inbox_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <boost/json/object.hpp>

#include <random>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::test::InboxFixture;
using vudar::test::waitForTask;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");
const QString notesPath = QStringLiteral("/api/v1/conversations/42/notes");

QString keyOf(const RecordedRequest &request)
{
    return QString::fromUtf8(request.header("Idempotency-Key"));
}

// The server's confirmation of a send: it echoes the local id and the conversation.
Response confirmation(const RecordedRequest &request, const std::string &id)
{
    const json::value body = vudar::test::bodyOf(request);
    json::object data{{"id", id}, {"conversation_id", "42"}, {"sent_at", "2026-01-01T00:00:00Z"}};
    if (body.is_object() && body.as_object().contains("local_id"))
        data["local_id"] = body.as_object().at("local_id");
    if (body.is_object() && body.as_object().contains("text"))
        data["text"] = body.as_object().at("text");
    return Response::json(json::object{{"data", data}});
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
        const json::object body = vudar::test::bodyOf(request).as_object();
        // Only the request fields reach the server; the principal marker stays local.
        QCOMPARE(body.size(), std::size_t(3));
        QCOMPARE(body.at("text").as_string(), "Chào anh");
        QCOMPARE(body.at("type").as_string(), "text");
        QCOMPARE(QString::fromStdString(std::string(body.at("local_id").as_string())), keyOf(request));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(keyOf(request)).hasMatch());

        QCOMPARE(sent->localId, keyOf(request));
        QCOMPARE(f.messageRows(), 1);
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(keyOf(request))), QStringLiteral("sent"));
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
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));

        // Not due before its time.
        f.clock->advance(3900ms);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 1);

        f.clock->advance(100ms);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 1);
        const auto posts = f.backend.requestsTo(messagesPath);
        QCOMPARE(posts.size(), 2);
        QCOMPARE(keyOf(posts.last()), key);
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("sent"));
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
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("sending"));
        QVERIFY(f.outboxEntry(key));
        // The entry is already due, but its first post is still waiting for the answer.
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(f.backend.requestsTo(messagesPath).size(), 1);
        held->respond(confirmation(*held->request(), "904"));
        QCOMPARE(waitForTask(std::move(send))->id, QStringLiteral("904"));
    }

    void noteWithoutAnswerStaysUnknownAndIsNeverPostedAgain() {
        InboxFixture f;
        f.backend.on("POST", notesPath, Response::drop(Fault::DropAfterBody));
        const QueuedSendFailure failure = sendExpectingFailure(f, true, QStringLiteral("Ghi chú nội bộ"));
        QVERIFY(failure.outcomeUnknown());
        QVERIFY(!failure.willRetry());
        const QString key = keyOf(f.backend.requestsTo(notesPath).first());
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("unknown_delivery"));

        // Qt's HTTP stack may resend a request whose connection closed before any answer; all
        // of those carry the same key. The outbox itself never posts the note again.
        const qsizetype posted = f.backend.requestsTo(notesPath).size();
        for (const RecordedRequest &r : f.backend.requestsTo(notesPath))
            QCOMPARE(keyOf(r), key);
        f.clock->advance(1h);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), 0);
        QCOMPARE(waitForTask(f.repo().retryOutbox(key)), 0);
        QCOMPARE(f.backend.requestsTo(notesPath).size(), posted);
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("unknown_delivery"));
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
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));

        f.clock->advance(4s);
        QCOMPARE(waitForTask(f.repo().retryOutbox()), retried ? 1 : 0);
        if (retried) {
            QCOMPARE(keyOf(f.backend.requestsTo(notesPath).last()), key);
            // The private markers never reach the server.
            QCOMPARE(vudar::test::bodyOf(f.backend.requestsTo(notesPath).last()).as_object().size(), std::size_t(3));
            const auto stored = f.storedMessage(key);
            QCOMPARE(QString::fromStdString(std::string(stored->at("id").as_string())), QStringLiteral("note:17"));
        } else {
            QCOMPARE(f.outboxEntry(key)->isRetryable, qint64(0));
        }
    }

    void confirmedNoteGetsItsNoteId() {
        InboxFixture f;
        f.backend.on("POST", notesPath, [](const RecordedRequest &r) {
            const json::value body = vudar::test::bodyOf(r);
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
        QCOMPARE(vudar::test::deliveryOf(f.storedMessage(key)), QStringLiteral("failed"));
    }

    void windowBlockedReplyIsSkippedByEveryRetry() {
        InboxFixture f;
        f.backend.on("POST", messagesPath,
                     Response::json(json::object{{"message", "Đã quá 24 giờ"}, {"code", "META_10_2018278"}}, 400));
        const QueuedSendFailure failure = sendExpectingFailure(f, false, QStringLiteral("Xin chào"));
        QVERIFY(!failure.willRetry());
        const QString key = keyOf(f.backend.requestsTo(messagesPath).first());
        const auto stored = f.storedMessage(key);
        QCOMPARE(vudar::test::deliveryOf(stored), QStringLiteral("failed"));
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

    void wholeQueueRunTakesFiftyOldestFirst() {
        InboxFixture f;
        f.backend.on("POST", messagesPath, [](const RecordedRequest &r) { return confirmation(r, "1"); });
        QStringList keys;
        for (int i = 0; i < 52; ++i) {
            const QString key = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            keys.append(key);
            waitForTask(f.database->enqueueOutbox(QStringLiteral("42"), QStringLiteral("message"), key,
                                                  json::object{{"local_id", key.toStdString()},
                                                               {"text", "x"},
                                                               {"type", "text"},
                                                               {"_client_principal", f.principal.toStdString()}}));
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

    // 200 sends, about 30 % of the answers faulted: every message ends confirmed, stored once by
    // its key, unless the server refused it for good.
    void soakWithFaultedAnswers() {
        InboxFixture f(250ms);
        std::mt19937 random(20260101);
        // What the server stored, by key: a repeat of a key is answered with the first record.
        QHash<QString, int> idOfKey;
        QHash<QString, QString> textOfKey;
        QSet<QString> refused;
        int faults = 0;
        f.backend.on("POST", messagesPath, [&](const RecordedRequest &r) {
            const QString key = keyOf(r);
            const int roll = int(random() % 100);
            // 422 and 429 refuse before storing; the other faults strike after the server stored it.
            if (roll < 2 && !idOfKey.contains(key)) {
                ++faults;
                refused.insert(key);
                return Response::json(json::object{{"message", "Nội dung không hợp lệ"}}, 422);
            }
            if (roll < 6) {
                ++faults;
                return Response::json(json::object{{"message", "Quá nhiều yêu cầu"}}, 429);
            }
            if (!idOfKey.contains(key)) {
                idOfKey.insert(key, int(idOfKey.size()) + 1000);
                textOfKey.insert(key, QString::fromStdString(std::string(vudar::test::bodyOf(r).at("text").as_string())));
            }
            Response ok = confirmation(r, std::to_string(idOfKey.value(key)));
            if (roll < 14) {
                ++faults;
                return Response::json(json::object{{"message", "Lỗi máy chủ"}}, 503);
            }
            if (roll < 22) {
                ++faults;
                return Response::drop(Fault::DropAfterBody);
            }
            if (roll < 26) {
                ++faults;
                return ok.withFault(Fault::DropMidResponseBody);
            }
            if (roll < 30) {
                ++faults;
                return Response::stall();
            }
            return ok;
        });

        QStringList sentTexts;
        int firstTry = 0;
        for (int i = 0; i < 200; ++i) {
            const QString text = QStringLiteral("Tin số %1").arg(i);
            sentTexts.append(text);
            try {
                waitForTask(f.repo().sendText(QStringLiteral("42"), false, text));
                ++firstTry;
            } catch (const QueuedSendFailure &failure) {
                QVERIFY2(failure.willRetry() || failure.statusCode() == 422, qPrintable(failure.message()));
            }
        }
        QVERIFY(faults > 30);

        // Past the longest back-off each round, so every scheduled entry is due.
        int rounds = 0;
        for (; rounds < 60; ++rounds) {
            f.clock->advance(600s);
            if (waitForTask(f.database->pendingOutbox()).isEmpty())
                break;
            waitForTask(f.repo().retryOutbox(), 60s);
        }
        QVERIFY(rounds < 60);

        QSet<QString> keys;
        for (const RecordedRequest &r : f.backend.requestsTo(messagesPath))
            keys.insert(keyOf(r));
        QCOMPARE(keys.size(), 200);
        // Each text reached the server under one key only, and every key was either stored or
        // refused for good.
        QCOMPARE(textOfKey.size() + refused.size(), 200);
        const QStringList storedTexts = textOfKey.values();
        const QSet<QString> storedSet(storedTexts.begin(), storedTexts.end());
        QCOMPARE(storedSet.size(), textOfKey.size());
        QVERIFY(QSet<QString>(sentTexts.begin(), sentTexts.end()).contains(storedSet));
        // One row per send; a message is failed only when the server refused it for good.
        QCOMPARE(f.messageRows(), 200);
        for (const QString &key : keys) {
            const QString status = vudar::test::deliveryOf(f.storedMessage(key));
            if (refused.contains(key)) {
                QCOMPARE(status, QStringLiteral("failed"));
                QCOMPARE(f.outboxEntry(key)->isRetryable, qint64(0));
            } else {
                QCOMPARE(status, QStringLiteral("sent"));
                QVERIFY(!f.outboxEntry(key));
            }
        }
        qInfo("first-try confirmations: %d of 200, faulted answers: %d, refused for good: %d, retry rounds: %d", firstTry, faults,
              int(refused.size()), rounds);
    }
};

QTEST_GUILESS_MAIN(InboxOutboxTest)
#include "inbox_outbox_test.moc"
