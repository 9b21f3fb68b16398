// A signed-in InboxRepository against the fake backend, a real in-memory database and a manual clock.
#pragma once

#include "core/config/app_config.h"
#include "core/network/api_client.h"
#include "core/repositories/inbox_repository.h"
#include "core/storage/in_memory_secure_storage.h"
#include "core/storage/local_database.h"
#include "core/storage/secure_token_store.h"
#include "runtime/clock.h"
#include "support/fake_backend.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vudar::testing {

// The user id goes into the JSON without quotes, so it must be text that reads as a JSON value:
// "7" becomes the number 7, while a word such as abc makes the parse throw.
inline AuthSessionPtr inboxSession(const char *userId = "7")
{
    // The first literal is wrapped in std::string because two plain character pointers cannot be
    // joined with +.
    const std::string text = std::string(R"({"access_token":"token-a","refresh_token":"refresh-a","expires_in":3600,)")
                             + R"("device_id":"device-1","backend_profile":"zoviri","user":{"id":)" + userId
                             + R"(,"workspace_id":1,"role":"employee"}})";
    return AuthSession::fromJson(boost::json::parse(text).as_object());
}

inline boost::json::value parseJson(const char *text)
{
    return boost::json::parse(text);
}

// A request whose body is not available as JSON gives a JSON null, so a caller that may meet one
// checks is_object() first, as confirmation() does.
inline boost::json::value bodyOf(const RecordedRequest &request)
{
    return request.json().value_or(boost::json::value());
}

// The soak test also uses this key as the local id when it looks up the stored message and the
// outbox entry.
inline QString keyOf(const RecordedRequest &request)
{
    return QString::fromUtf8(request.header("Idempotency-Key"));
}

// The server's confirmation of a text or note in conversation 42: it echoes the local id.
inline Response confirmation(const RecordedRequest &request, const std::string &id)
{
    const boost::json::value body = bodyOf(request);
    boost::json::object data{{"id", id}, {"conversation_id", "42"}, {"sent_at", "2026-01-01T00:00:00Z"}};
    // Both fields are copied only when the request has them, so a request without a JSON object
    // body still gets an id, a conversation and a time.
    if (body.is_object() && body.as_object().contains("local_id"))
        data["local_id"] = body.as_object().at("local_id");
    if (body.is_object() && body.as_object().contains("text"))
        data["text"] = body.as_object().at("text");
    return Response::json(boost::json::object{{"data", data}});
}

// The server's confirmation of a file upload in conversation 42.
inline Response uploadConfirmationAs(const RecordedRequest &request, const std::string &id)
{
    // A file upload carries its local id as a multipart field, not in a JSON body, so bodyOf()
    // cannot be used here. With no such part the answer echoes an empty string.
    QString localId;
    for (const auto &part : request.multipartParts())
        if (part.name == u"local_id")
            localId = QString::fromUtf8(part.body);
    return Response::json(
        boost::json::object{{"data", {{"id", id}, {"local_id", localId.toStdString()}, {"conversation_id", "42"}}}});
}

// Each upload answered here gets the same id. A test that must tell stored files apart passes its
// own ids to uploadConfirmationAs().
inline Response uploadConfirmation(const RecordedRequest &request)
{
    return uploadConfirmationAs(request, "777");
}

// A file of `size` bytes (zeros but the last byte) in `dir`.
inline QString writeFile(const QDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the test file");
    // Writing one byte at the last offset sets the length without a buffer of that size: for 64
    // the byte lands at offset 63. Size 0 skips this, since offset -1 does not exist, and leaves
    // an empty file.
    if (size > 0) {
        file.seek(size - 1);
        file.write("z", 1);
    }
    return path;
}

// Members are built in the order they stand and destroyed in reverse, so storage must come before
// store, which takes it. The repository is destroyed before the database, client, folder and store
// it was given.
struct InboxFixture {
    FakeBackend backend;
    std::shared_ptr<InMemorySecureStorage> storage = std::make_shared<InMemorySecureStorage>();
    SecureTokenStore store{storage, BackendProfile::zoviri};
    // Starts at the real time and is then moved by hand. The database and the repository share it,
    // so one advance() moves both.
    std::shared_ptr<rt::ManualClock> clock = std::make_shared<rt::ManualClock>(QDateTime::currentDateTimeUtc());
    QTemporaryDir support;
    std::shared_ptr<ApiClient> client;
    std::shared_ptr<LocalDatabase> database;
    // Optional because it can be built only once the constructor body has made the client and the
    // database.
    std::optional<InboxRepository> repository;
    QString principal;

    // The soak test passes 250 ms here so that a stalled answer ends soon.
    explicit InboxFixture(std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20))
    {
        const AuthSessionPtr session = inboxSession();
        principal = session->principalNamespace();
        // The session is saved, and the save waited for, before the client and database that take
        // the same store and principal are built.
        waitForTask(store.saveSession(session));
        const AppConfig config = AppConfig::forTesting(backend.url(QStringLiteral("/api/v1")),
                                                       backend.wsUrl(QStringLiteral("/api/v1/realtime")),
                                                       BackendProfile::zoviri);
        ApiClientOptions options = ApiClientOptions::signedIn(principal);
        options.transfer.receive = receiveTimeout;
        client = std::make_shared<ApiClient>(config, store, options);
        LocalDatabase::Options dbOptions;
        // The callback holds its own shared pointer to the clock, not the fixture, so the clock
        // lives as long as the callback does.
        const auto manual = clock;
        dbOptions.clock = [manual] { return manual->now(); };
        database = std::make_shared<LocalDatabase>(store, principal, dbOptions);
        InboxRepository::Options repoOptions;
        repoOptions.clock = clock;
        repository.emplace(client, database, store, support.path(), repoOptions);
    }

    // The optional is not checked: the constructor fills it as its last step.
    InboxRepository &repo() { return *repository; }

    static QString api(const QString &path) { return QStringLiteral("/api/v1") + path; }

    // The stored message of a local id, as JSON; none when there is no row.
    std::optional<boost::json::object> storedMessage(const QString &localId)
    {
        const LocalDatabaseHandle handle = waitForTask(database->database());
        const std::optional<QString> payload = waitForTask(handle.run([localId](SqliteConnection &connection) {
            auto statement = connection.statement("SELECT payload FROM messages WHERE local_id=?");
            statement.bindText(1, localId);
            return statement.next() ? std::optional<QString>(statement.text(0)) : std::nullopt;
        }));
        if (!payload)
            return std::nullopt;
        return boost::json::parse(payload->toStdString()).as_object();
    }

    // COUNT(*) gives one row even for an empty table, so the result of next() needs no check.
    int messageRows()
    {
        const LocalDatabaseHandle handle = waitForTask(database->database());
        return waitForTask(handle.run([](SqliteConnection &connection) {
            auto statement = connection.statement("SELECT COUNT(*) FROM messages");
            statement.next();
            return int(statement.integer(0));
        }));
    }

    // Empty when pendingOutbox() lists nothing under this local id.
    std::optional<OutboxEntry> outboxEntry(const QString &localId)
    {
        const QList<OutboxEntry> rows = waitForTask(database->pendingOutbox(localId));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first();
    }
};

// The staging folder of the fixture's account.
inline QString stagingRoot(const InboxFixture &f)
{
    // The last part comes from the repository's own naming function and follows it, but the
    // outbox_attachments/ prefix is spelled out here and must be kept in step by hand.
    return QDir(f.support.path()).filePath(QStringLiteral("outbox_attachments/") + InboxRepository::stagingFolderName(f.principal));
}

inline QString deliveryOf(const std::optional<boost::json::object> &message)
{
    if (!message)
        return QStringLiteral("<none>");
    const boost::json::value *status = message->if_contains("delivery_status");
    return status && status->is_string() ? QString::fromStdString(std::string(status->as_string())) : QString();
}

} // namespace vudar::testing
