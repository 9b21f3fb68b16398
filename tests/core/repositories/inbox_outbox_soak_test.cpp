// The outbox against a server that fails often and in every way a real one does, on both sides of
// its commit, while whole-queue runs go on beside the sends. Once the queue has drained, what the
// server stored is held against what the user was told and what the chat shows.

#include "core/repositories/inbox_fixture.h"

#include <QTest>

#include <boost/json/object.hpp>

#include <array>
#include <optional>
#include <random>
#include <vector>

using namespace std::chrono_literals;
using namespace vudar;
using vudar::testing::InboxFixture;
using vudar::testing::keyOf;
using vudar::testing::waitForTask;
using vudar::testing::Fault;
using vudar::testing::RecordedRequest;
using vudar::testing::Response;
namespace json = boost::json;

namespace {

const QString messagesPath = QStringLiteral("/api/v1/conversations/42/messages");
const QString notesPath = QStringLiteral("/api/v1/conversations/42/notes");

enum Kind { refused, failedBeforeStoring, droppedBeforeAnswer, droppedMidAnswer, stalled, failedAfterStoring, clean };
constexpr int faultKinds = clean;
const std::array<const char *, faultKinds> kindNames{"refused before storing", "5xx before storing",  "dropped before the answer",
                                                     "dropped mid-answer",     "stalled past the time-out", "5xx after storing"};

// A server that stores each idempotency key once and answers a repeat with what it stored, as a
// real one does; so that this cannot hide a post the client had no reason to make, every post is
// logged with its key and the test clock's time.
struct Server {
    struct Post {
        QString key;
        QDateTime at;
    };

    InboxFixture &f;
    std::mt19937 random;
    QHash<QString, QString> contentOfStoredKey;
    QHash<QString, int> idOfKey;
    QList<Post> log;
    std::array<int, faultKinds> faults{};
    // Posts of a key stored before, answered with the stored record.
    int replays = 0;
    // Faults that left the item stored, of the kinds that strike either side of the commit.
    int storedAnyway = 0;

    static QString contentOf(const RecordedRequest &request)
    {
        for (const auto &part : request.multipartParts())
            if (part.name == u"file")
                return part.fileName;
        const json::value body = vudar::testing::bodyOf(request);
        return body.is_object() && body.as_object().contains("text")
                   ? QString::fromStdString(std::string(body.as_object().at("text").as_string()))
                   : QString();
    }

    Response answer(const RecordedRequest &request)
    {
        const QString key = keyOf(request);
        log.append(Post{key, f.clock->now()});
        const int roll = int(random() % 100);
        Kind kind = roll < 5 * faultKinds ? Kind(roll / 5) : clean;
        // A refusal means the item was not stored: never given for a key that was.
        if (kind == refused && contentOfStoredKey.contains(key))
            kind = clean;
        if (kind != clean)
            ++faults[kind];
        if (kind == refused) {
            switch (random() % 3) {
            case 0:
                return Response::json(json::object{{"message", "Nội dung không hợp lệ"}}, 422);
            case 1:
                return Response::json(json::object{{"message", "Quá nhiều yêu cầu"}}, 429);
            default:
                return Response::json(json::object{{"message", "Đã quá 24 giờ"}, {"code", "META_10_2018278"}}, 400);
            }
        }
        if (kind == failedBeforeStoring)
            return Response::json(json::object{{"message", "Bảo trì"}}, 503);

        const bool commits = (kind != droppedBeforeAnswer && kind != stalled) || random() % 2 == 0;
        if (!commits) {
            return kind == stalled ? Response::stall() : Response::drop(Fault::DropAfterBody);
        }
        if (kind == droppedBeforeAnswer || kind == stalled)
            ++storedAnyway;
        if (contentOfStoredKey.contains(key)) {
            ++replays;
        } else {
            idOfKey.insert(key, int(idOfKey.size()));
            contentOfStoredKey.insert(key, contentOf(request));
        }
        const std::string id = std::to_string(1000 + idOfKey.value(key));
        const Response stored = request.path == messagesPath && !request.multipartParts().isEmpty()
                                    ? vudar::testing::uploadConfirmationAs(request, id)
                                    : vudar::testing::confirmation(request, id);
        switch (kind) {
        case droppedBeforeAnswer:
            return Response::drop(Fault::DropAfterBody);
        case droppedMidAnswer:
            return stored.withFault(Fault::DropMidResponseBody);
        case stalled:
            return Response::stall();
        case failedAfterStoring:
            return Response::json(json::object{{"message", "Lỗi máy chủ"}}, 500 + int(random() % 4));
        default:
            return stored;
        }
    }
};

enum class SendKind { text, note, file };

// What the caller of one send was told, and when: after how many posts, at which test time.
struct Report {
    SendKind kind = SendKind::text;
    QString content;
    bool confirmed = false;
    bool willRetry = false;
    bool outcomeUnknown = false;
    std::optional<int> status;
    qsizetype postsBefore = 0;
    QDateTime at;

    // Nothing will post it again: confirmed, refused for good or of unknown outcome.
    bool final() const
    {
        if (confirmed || outcomeUnknown)
            return true;
        if (kind != SendKind::file)
            return !willRetry;
        // A file send throws the plain failure: a 4xx other than these is not retried.
        return status && *status >= 400 && *status < 500 && *status != 408 && *status != 425 && *status != 429;
    }
};

QCoro::Task<> watch(QCoro::Task<ChatMessage> send, std::shared_ptr<Report> report, const Server *server,
                    std::shared_ptr<rt::ManualClock> clock)
{
    try {
        co_await send;
        report->confirmed = true;
    } catch (const QueuedSendFailure &failure) {
        report->willRetry = failure.willRetry();
        report->outcomeUnknown = failure.outcomeUnknown();
        report->status = failure.statusCode();
    } catch (const ApiFailure &failure) {
        report->status = failure.statusCode();
    }
    report->postsBefore = server->log.size();
    report->at = clock->now();
}

QCoro::Task<> settle(QCoro::Task<int> run)
{
    co_await run;
}

QString percent(int part, int whole)
{
    return QString::number(100.0 * part / std::max(whole, 1), 'f', 1) + QLatin1Char('%');
}

} // namespace

class InboxOutboxSoakTest : public QObject {
    Q_OBJECT
private slots:
    void honestStateUnderFaults_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::newRow("seed 20260101") << 20260101u;
        QTest::newRow("seed 7") << 7u;
        QTest::newRow("seed 424242") << 424242u;
    }

    void honestStateUnderFaults()
    {
        QFETCH(uint, seed);
        // Short enough for a stall to end soon; localhost answers take a few milliseconds.
        InboxFixture f(250ms);
        Server server{f, std::mt19937(seed)};
        std::mt19937 random(seed ^ 0x5eedu);
        f.backend.on("POST", messagesPath, [&server](const RecordedRequest &r) { return server.answer(r); });
        f.backend.on("POST", notesPath, [&server](const RecordedRequest &r) { return server.answer(r); });
        QTemporaryDir files;

        constexpr int sendCount = 200;
        std::vector<std::shared_ptr<Report>> reports;
        int runs = 0;
        while (int(reports.size()) < sendCount) {
            std::vector<QCoro::Task<>> wave;
            const bool runBeside = random() % 2 == 0;
            const bool runFirst = random() % 2 == 0;
            if (runBeside && runFirst)
                wave.push_back(settle(f.repo().retryOutbox()));
            for (int n = 1 + int(random() % 4); n > 0 && int(reports.size()) < sendCount; --n) {
                auto report = std::make_shared<Report>();
                const int i = int(reports.size());
                const unsigned pick = random() % 4;
                report->kind = pick < 2 ? SendKind::text : pick == 2 ? SendKind::note : SendKind::file;
                std::optional<QCoro::Task<ChatMessage>> send;
                if (report->kind == SendKind::file) {
                    report->content = QStringLiteral("tệp-%1.png").arg(i);
                    const QString path = vudar::testing::writeFile(QDir(files.path()), report->content, 64);
                    send.emplace(f.repo().sendAttachment(QStringLiteral("42"), path, {}));
                } else {
                    const bool note = report->kind == SendKind::note;
                    report->content = (note ? QStringLiteral("Ghi chú số %1") : QStringLiteral("Tin số %1")).arg(i);
                    send.emplace(f.repo().sendText(QStringLiteral("42"), note, report->content));
                }
                wave.push_back(watch(std::move(*send), report, &server, f.clock));
                reports.push_back(std::move(report));
            }
            if (runBeside && !runFirst)
                wave.push_back(settle(f.repo().retryOutbox()));
            runs += runBeside ? 1 : 0;
            for (QCoro::Task<> &task : wave)
                waitForTask(std::move(task), 60s);
            f.clock->advance(std::chrono::milliseconds(500 + random() % 3000));
        }

        // Past the longest back-off each round, so that every scheduled entry is due.
        int rounds = 0;
        for (; rounds < 60; ++rounds) {
            f.clock->advance(600s);
            if (waitForTask(f.database->pendingOutbox()).isEmpty())
                break;
            waitForTask(f.repo().retryOutbox(), 60s);
        }
        QVERIFY(rounds < 60);

        QHash<QString, QSet<QString>> keysOfContent;
        for (const RecordedRequest &r : f.backend.requests())
            keysOfContent[Server::contentOf(r)].insert(keyOf(r));

        int lost = 0;
        int duplicated = 0;
        int misreported = 0;
        int early = 0;
        QStringList findings;
        for (const auto &report : reports) {
            const QSet<QString> keys = keysOfContent.value(report->content);
            if (keys.size() != 1) {
                // Posted under a second key, or never posted.
                (keys.isEmpty() ? lost : duplicated) += 1;
                findings << QStringLiteral("%1 posted under %2 keys").arg(report->content).arg(keys.size());
                continue;
            }
            const QString key = *keys.begin();
            const bool stored = server.contentOfStoredKey.contains(key);
            const QString shown = vudar::testing::deliveryOf(f.storedMessage(key));
            const bool queued = f.outboxEntry(key).has_value();
            const bool reply = report->kind != SendKind::note;
            QString finding;
            if (stored && reply && (shown != u"sent" || queued)) {
                ++misreported;
                finding = QStringLiteral("stored, shown %1").arg(shown);
            } else if (stored && !reply && shown != u"sent" && shown != u"unknown_delivery") {
                ++misreported;
                finding = QStringLiteral("stored note, shown %1").arg(shown);
            } else if (!stored && (shown == u"sent" || report->confirmed)) {
                ++lost;
                finding = QStringLiteral("not stored, shown sent");
            } else if (!stored && !((shown == u"failed" || shown == u"unknown_delivery") && queued)) {
                // Neither delivered nor kept where the user can see it and send it again.
                ++lost;
                finding = QStringLiteral("not stored, shown %1, queued %2").arg(shown).arg(queued);
            }

            // After the caller heard the outcome: nothing more once it was final, and a retry no
            // sooner than its back-off allows.
            for (qsizetype i = report->postsBefore; i < server.log.size(); ++i) {
                if (server.log.at(i).key != key)
                    continue;
                if (report->final()) {
                    ++duplicated;
                    finding += QStringLiteral(" posted again after a final answer");
                } else if (server.log.at(i).at < report->at.addSecs(4)) {
                    ++early;
                    finding += QStringLiteral(" posted again before its back-off");
                }
            }
            if (!finding.isEmpty())
                findings << report->content + QStringLiteral(": ") + finding.trimmed();
        }

        int faulted = 0;
        QStringList rates;
        for (int kind = 0; kind < faultKinds; ++kind) {
            faulted += server.faults[kind];
            rates << QStringLiteral("%1 %2").arg(QString::fromLatin1(kindNames[kind]), percent(server.faults[kind], int(server.log.size())));
        }
        int maxPerKey = 0;
        for (int count : f.backend.requestCountsByHeader("Idempotency-Key"))
            maxPerKey = std::max(maxPerKey, count);
        qInfo().noquote() << QStringLiteral("sends %1, posts %2 (at most %3 per key, %4 answered from the stored record), "
                                            "runs beside the sends %5, drain rounds %6")
                                 .arg(sendCount)
                                 .arg(server.log.size())
                                 .arg(maxPerKey)
                                 .arg(server.replays)
                                 .arg(runs)
                                 .arg(rounds);
        qInfo().noquote() << QStringLiteral("faults %1 of posts: %2; stored despite a drop or stall: %3")
                                 .arg(percent(faulted, int(server.log.size())), rates.join(QStringLiteral(", ")))
                                 .arg(server.storedAnyway);
        qInfo().noquote() << QStringLiteral("lost %1, duplicated %2, misreported %3, posted before the back-off %4")
                                 .arg(lost)
                                 .arg(duplicated)
                                 .arg(misreported)
                                 .arg(early);
        for (const QString &finding : findings)
            qWarning().noquote() << finding;

        for (int kind = 0; kind < faultKinds; ++kind)
            QVERIFY2(server.faults[kind] > 0, kindNames[kind]);
        QCOMPARE(lost, 0);
        QCOMPARE(duplicated, 0);
        QCOMPARE(misreported, 0);
        QCOMPARE(early, 0);
    }
};

QTEST_GUILESS_MAIN(InboxOutboxSoakTest)
#include "inbox_outbox_soak_test.moc"
