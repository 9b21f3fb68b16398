/*
 * Checks how sessions, refresh attempts, the device id, the selected profile and PKCE values are
 * kept as text entries in secure storage, with keys that mostly depend on the backend profile.
 * Tests write through a store and inspect the in-memory storage below it, or plant text there and
 * read it through a store. Stores are created for each call over one shared storage, so the order
 * between operations cannot rest on a single store object. Stalling the storage and releasing it
 * step by step makes that order visible in the journal.
 */
#include "core/storage/secure_token_store.h"

#include "core/storage/in_memory_secure_storage.h"
#include "support/wait_for_task.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;
using vudar::AuthSession;
using vudar::AuthSessionPtr;
using vudar::BackendProfile;
using vudar::InMemorySecureStorage;
using vudar::PkceState;
using vudar::SecureStorageError;
using vudar::SecureTokenStore;
using vudar::SessionStorageUnavailable;
using vudar::rt::StateError;
using vudar::testing::waitForTask;

namespace {

// The company profile adds its key as a suffix, while the zoviri profile uses the bare name below.
// The two sessions can therefore exist side by side.
const QString kCompanySessionKey = QStringLiteral("zoviri_vudar_session_v1.profile.erp-vxrp");
const QString kZoviriSessionKey = QStringLiteral("zoviri_vudar_session_v1");

// The defaults describe a valid company session whose principal text is "erp-vxrp|1|42". Tests
// override single fields with designated initializers, which must follow the declaration order, so
// reordering the fields breaks those calls.
struct SessionSpec {
    BackendProfile profile = BackendProfile::company;
    QString workspace = QStringLiteral("1");
    QString user = QStringLiteral("42");
    QString access = QStringLiteral("acc-1");
    QString refresh = QStringLiteral("ref-1");
    QString device = QStringLiteral("dev-1");
};

// Builds the JSON form with ids as strings and a fixed expiry. It sets no session_generation and
// no backend_origin: a test that needs two sessions to share a generation adds it, and the origin
// belongs to the stored text only.
json::object sessionMap(const SessionSpec &spec)
{
    json::object user;
    user["id"] = spec.user.toStdString();
    user["workspace_id"] = spec.workspace.toStdString();
    user["name"] = "Chi";
    json::object map;
    map["access_token"] = spec.access.toStdString();
    map["refresh_token"] = spec.refresh.toStdString();
    map["expires_at"] = "2030-01-01T00:00:00Z";
    map["user"] = user;
    map["device_id"] = spec.device.toStdString();
    map["backend_profile"] = spec.profile.key().toStdString();
    return map;
}

AuthSessionPtr makeSession(const SessionSpec &spec = {})
{
    return AuthSession::fromJson(sessionMap(spec));
}

// toHex() gives lower-case digits, so the result can be compared directly with the names the store
// derives.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

json::object parseObject(const QString &text)
{
    return json::parse(text.toStdString()).as_object();
}

// The serializer puts no whitespace between tokens, so the text stays on one line.
QString compact(const json::object &map)
{
    return QString::fromStdString(json::serialize(map));
}

// The stored text of a valid company session, as the store writes it.
json::object storedCompanyMap()
{
    // toJson() supplies the session's own fields and the origin is added last, which matches the
    // key order that companySessionRoundTrip() checks in a saved entry.
    json::object map = makeSession()->toJson();
    map["backend_origin"] = BackendProfile::company.origin().toString().toStdString();
    return map;
}

// Runs posted events until nothing is left to do: every step of the in-memory storage that is
// not stalled resumes from a zero-delay event.
void settle()
{
    // One pass is not enough, because a resumed step can post the event for the next one. The
    // fixed count also ends the loop while stalled operations are still waiting.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

bool isHex64(const QString &text)
{
    // The anchored pattern has to cover the whole text, so 64 valid digits followed by a newline
    // do not match, nor do upper-case digits. Being static, it is compiled once.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(text).hasMatch();
}

} // namespace

// Each helper call below makes a new store over the same storage, often a temporary that is gone
// before its task ends. The operations must therefore not depend on the store object that started
// them, and anything two stores have to agree on must live outside the object.
class SecureTokenStoreTest : public QObject {
    Q_OBJECT

    std::shared_ptr<InMemorySecureStorage> m_storage;
    SecureTokenStore company() const { return SecureTokenStore(m_storage, BackendProfile::company); }
    SecureTokenStore zoviri() const { return SecureTokenStore(m_storage, BackendProfile::zoviri); }

private slots:
    // Runs before each test and each data row, so every one starts with empty storage and an empty
    // journal.
    void init() { m_storage = std::make_shared<InMemorySecureStorage>(); }

    void emptyStorage()
    {
        QVERIFY(!waitForTask(company().readSession()));
        QCOMPARE(waitForTask(company().selectedProfile()), std::nullopt);
        // Without a session the file name falls back to "anonymous" but still carries the profile,
        // so the two profiles never share a file. The staging namespace has no such fallback and
        // fails instead.
        QCOMPARE(waitForTask(company().databaseFileName()), QStringLiteral("zoviri_vudar.erp-vxrp.anonymous.db"));
        QCOMPARE(waitForTask(zoviri().databaseFileName()), QStringLiteral("zoviri_vudar.zoviri.anonymous.db"));
        QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(company().stagingNamespace()));
        try {
            waitForTask(zoviri().stagingNamespace());
            QFAIL("expected a state error");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Authentication required for staging."));
        }
        // Neither the reads nor the failures above may leave an entry behind.
        QVERIFY(m_storage->entries().isEmpty());
    }

    void companySessionRoundTrip()
    {
        const AuthSessionPtr session = makeSession();
        waitForTask(company().saveSession(session));

        const auto stored = m_storage->value(kCompanySessionKey);
        QVERIFY(stored);
        const json::object map = parseObject(*stored);
        QCOMPARE(map.at("backend_origin").as_string(), "https://erp.vxrp.vn");
        // Boost.JSON objects keep their insertion order, so the last element is the key that was
        // written last.
        QCOMPARE(std::prev(map.end())->key(), "backend_origin");
        QCOMPARE(map.at("session_generation").as_string(), session->credentialGeneration().toStdString());
        QVERIFY(!stored->contains(u'\n'));

        // Another store instance of the same profile reads it; the other profile does not see it.
        const AuthSessionPtr read = waitForTask(company().readSession());
        // The content must match but the object must not be the saved one, which shows that the
        // session was decoded from the stored text.
        QVERIFY(read && read != session);
        QCOMPARE(read->accessToken(), session->accessToken());
        QCOMPARE(read->refreshToken(), session->refreshToken());
        QCOMPARE(read->deviceId(), session->deviceId());
        QCOMPARE(read->user().id, session->user().id);
        QCOMPARE(read->user().workspaceId, session->user().workspaceId);
        QCOMPARE(read->user().name, session->user().name);
        QCOMPARE(read->credentialGeneration(), session->credentialGeneration());
        // The other profile looks under its own key, so it finds nothing rather than failing on a
        // foreign session.
        QVERIFY(!waitForTask(zoviri().readSession()));

        // The namespace is the hash of profile, workspace and user joined with bars, and the
        // database file name contains the same hash. Changing the joined text would give existing
        // users a different file.
        const QString principal = sha256Hex(QStringLiteral("erp-vxrp|1|42"));
        QCOMPARE(waitForTask(company().stagingNamespace()), principal);
        QCOMPARE(waitForTask(company().databaseFileName()), QStringLiteral("zoviri_vudar.") + principal + QStringLiteral(".db"));
    }

    // The names derived from the stored session follow every change of the stored text, however
    // many times the previous text was read.
    void derivedNamesFollowTheStoredText_data()
    {
        QTest::addColumn<QString>("next"); // "other user", "undecodable", "no origin" or "removed"
        QTest::newRow("another principal") << QStringLiteral("other user");
        QTest::newRow("undecodable") << QStringLiteral("undecodable");
        QTest::newRow("written for another origin") << QStringLiteral("no origin");
        QTest::newRow("signed out") << QStringLiteral("removed");
    }

    void derivedNamesFollowTheStoredText()
    {
        QFETCH(QString, next);
        waitForTask(company().saveSession(makeSession()));
        const QString first = sha256Hex(QStringLiteral("erp-vxrp|1|42"));
        // Asked twice so that a remembered result, if there is one, has been both filled and used
        // before the stored text changes.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(waitForTask(company().databaseFileName()), QStringLiteral("zoviri_vudar.") + first + QStringLiteral(".db"));
        }

        if (next == u"other user") {
            SessionSpec spec;
            spec.user = QStringLiteral("43");
            waitForTask(company().saveSession(makeSession(spec)));
            const QString second = sha256Hex(QStringLiteral("erp-vxrp|1|43"));
            QCOMPARE(waitForTask(company().databaseFileName()), QStringLiteral("zoviri_vudar.") + second + QStringLiteral(".db"));
            QCOMPARE(waitForTask(company().stagingNamespace()), second);
        } else if (next == u"undecodable") {
            // Changed directly in the storage, behind the back of any store. An undecodable
            // session must fail here: falling back to the anonymous name would open a different
            // database for a user who is still signed in.
            m_storage->setValue(kCompanySessionKey, QStringLiteral("{"));
            QVERIFY_THROWS_EXCEPTION(SessionStorageUnavailable, waitForTask(company().databaseFileName()));
            QVERIFY_THROWS_EXCEPTION(SessionStorageUnavailable, waitForTask(company().stagingNamespace()));
        } else {
            if (next == u"no origin") {
                json::object map = parseObject(*m_storage->value(kCompanySessionKey));
                map.erase("backend_origin");
                m_storage->setValue(kCompanySessionKey, compact(map));
            } else {
                m_storage->removeValue(kCompanySessionKey);
            }
            // A session without its origin counts as no session, so this row and the signed-out
            // one share the same outcome.
            QCOMPARE(waitForTask(company().databaseFileName()), QStringLiteral("zoviri_vudar.erp-vxrp.anonymous.db"));
            QVERIFY_THROWS_EXCEPTION(StateError, waitForTask(company().stagingNamespace()));
        }
    }

    void readsStoredCompanySession_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("outcome"); // "session", "none" or "unavailable"

        // The rows below copy this map and change one thing each, so each outcome can be traced to
        // that change.
        const json::object valid = storedCompanyMap();
        QTest::newRow("valid") << compact(valid) << "session";
        json::object noOrigin = valid;
        noOrigin.erase("backend_origin");
        QTest::newRow("origin removed") << compact(noOrigin) << "none";
        json::object otherOrigin = valid;
        otherOrigin["backend_origin"] = "https://api.zoviri.vn";
        QTest::newRow("other origin") << compact(otherOrigin) << "none";
        json::object otherProfile = valid;
        otherProfile["backend_profile"] = "zoviri";
        QTest::newRow("other profile") << compact(otherProfile) << "none";
        // The company profile does not accept workspace 2, although the zoviri profile may use
        // other workspaces.
        json::object otherWorkspace = valid;
        otherWorkspace["user"].as_object()["workspace_id"] = "2";
        QTest::newRow("other workspace") << compact(otherWorkspace) << "none";
        // Empty text counts as no entry, while the broken text in the next row is an error that
        // the user can retry.
        QTest::newRow("empty text") << QString() << "none";
        QTest::newRow("not JSON") << "{" << "unavailable";
        QTest::newRow("not an object") << "[1,2]" << "unavailable";
        json::object listUser = valid;
        listUser["user"] = json::array{1};
        QTest::newRow("user not a map") << compact(listUser) << "unavailable";
        // A name that is no profile at all makes the entry undecodable. A known profile that is
        // merely the wrong one, as in the row further up, reads as no session.
        json::object unknownProfile = valid;
        unknownProfile["backend_profile"] = "erp";
        QTest::newRow("unknown profile") << compact(unknownProfile) << "unavailable";
    }
    void readsStoredCompanySession()
    {
        QFETCH(QString, stored);
        QFETCH(QString, outcome);
        m_storage->setValue(kCompanySessionKey, stored);
        if (outcome == u"unavailable") {
            try {
                waitForTask(company().readSession());
                QFAIL("expected SessionStorageUnavailable");
            } catch (const SessionStorageUnavailable &e) {
                QCOMPARE(e.message(), QStringLiteral("Chưa thể khôi phục phiên bảo mật. Dữ liệu vẫn được giữ; "
                                                     "hãy mở khóa thiết bị và thử lại."));
            }
            // Every operation that reads the session fails the same way.
            QVERIFY_THROWS_EXCEPTION(SessionStorageUnavailable, waitForTask(company().databaseFileName()));
            // The null replacement would delete the session on a match. Since the current session
            // cannot be decoded, the call has to fail before it gets to that.
            QVERIFY_THROWS_EXCEPTION(SessionStorageUnavailable,
                                     waitForTask(company().replaceSessionIfCurrent(makeSession(), nullptr)));
        } else {
            const AuthSessionPtr session = waitForTask(company().readSession());
            QCOMPARE(bool(session), outcome == u"session");
        }
        // Reading never deletes or rewrites the entry.
        QCOMPARE(m_storage->value(kCompanySessionKey), std::optional(stored));
        // The entry planted with setValue() is not in the journal, which records only operations
        // made through the storage interface. Any "write" found here would come from the store.
        QVERIFY(!m_storage->journal().join(u',').contains(QStringLiteral("write")));
        QVERIFY(!m_storage->journal().join(u',').contains(QStringLiteral("remove")));
    }

    void zoviriSessionNeedsNoOrigin()
    {
        // toJson() adds no origin, so this entry is the same as a company one that is refused for
        // lacking it; only the company profile asks for the origin. Workspace 5 is accepted here
        // too.
        json::object map = makeSession({.profile = BackendProfile::zoviri, .workspace = QStringLiteral("5")})->toJson();
        m_storage->setValue(kZoviriSessionKey, compact(map));
        const AuthSessionPtr session = waitForTask(zoviri().readSession());
        QVERIFY(session);
        QCOMPARE(session->user().workspaceId, QStringLiteral("5"));
    }

    void storageErrorsPassThrough()
    {
        m_storage->setValue(kCompanySessionKey, compact(storedCompanyMap()));
        // A locked storage surfaces as its own SecureStorageError, unlike text that was read but
        // cannot be decoded, which gives SessionStorageUnavailable.
        m_storage->setLocked(true);
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(company().readSession()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(company().saveSession(makeSession())));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(company().selectedProfile()));
        QVERIFY_THROWS_EXCEPTION(SecureStorageError, waitForTask(company().readOrCreateDeviceId()));
        m_storage->setLocked(false);
        // A failed operation does not block the chain, and nothing was deleted.
        QVERIFY(waitForTask(company().readSession()));
    }

    void saveRejectsForeignSessions_data()
    {
        QTest::addColumn<BackendProfile>("store");
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<QString>("workspace");
        // The first row fails on the workspace alone. The other two use a workspace that would be
        // accepted and fail because store and session name different profiles.
        QTest::newRow("company, workspace 2") << BackendProfile::company << BackendProfile::company << "2";
        QTest::newRow("zoviri session in company store") << BackendProfile::company << BackendProfile::zoviri << "1";
        QTest::newRow("company session in zoviri store") << BackendProfile::zoviri << BackendProfile::company << "1";
    }
    void saveRejectsForeignSessions()
    {
        QFETCH(BackendProfile, store);
        QFETCH(BackendProfile, profile);
        QFETCH(QString, workspace);
        const AuthSessionPtr session = makeSession({.profile = profile, .workspace = workspace});
        try {
            waitForTask(SecureTokenStore(m_storage, store).saveSession(session));
            QFAIL("expected a state error");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Session does not belong to this backend profile."));
        }
        // The session is checked before anything is written, so a refused save leaves no partial
        // entry.
        QVERIFY(m_storage->entries().isEmpty());
    }

    void replaceSessionIfCurrent_data()
    {
        // The stored session has access token acc-1 and device dev-1. The first two columns say
        // what the caller believes is stored, and one difference is enough to be turned away.
        // Without a replacement a match deletes the entry, which the last row would do if the
        // device were ignored.
        QTest::addColumn<QString>("expectedAccess");
        QTest::addColumn<QString>("expectedDevice");
        QTest::addColumn<bool>("withReplacement");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("current, replaced") << "acc-1" << "dev-1" << true << true;
        QTest::newRow("current, deleted") << "acc-1" << "dev-1" << false << true;
        QTest::newRow("other access token") << "acc-0" << "dev-1" << true << false;
        QTest::newRow("other device") << "acc-1" << "dev-2" << false << false;
    }
    void replaceSessionIfCurrent()
    {
        QFETCH(QString, expectedAccess);
        QFETCH(QString, expectedDevice);
        QFETCH(bool, withReplacement);
        QFETCH(bool, replaced);
        const AuthSessionPtr current = makeSession();
        waitForTask(company().saveSession(current));
        const QString before = *m_storage->value(kCompanySessionKey);

        // A generation carried over, as a refresh does, so that only the tokens differ.
        json::object next = sessionMap({.access = QStringLiteral("acc-2"), .refresh = QStringLiteral("ref-2")});
        next["session_generation"] = current->credentialGeneration().toStdString();
        // The expected session is rebuilt from its fields and is not the saved object, so the
        // comparison has to go by content.
        json::object expectedMap = sessionMap({.access = expectedAccess, .device = expectedDevice});
        expectedMap["session_generation"] = current->credentialGeneration().toStdString();

        const bool answer = waitForTask(company().replaceSessionIfCurrent(
            AuthSession::fromJson(expectedMap), withReplacement ? AuthSession::fromJson(next) : nullptr));
        QCOMPARE(answer, replaced);
        const auto after = m_storage->value(kCompanySessionKey);
        // When turned away the entry must be unchanged to the letter, not just equal in meaning.
        // After a replacement the session is read back through a store, which also shows that the
        // new text is valid.
        if (!replaced)
            QCOMPARE(after, std::optional(before));
        else if (!withReplacement)
            QCOMPARE(after, std::nullopt);
        else
            QCOMPARE(waitForTask(company().readSession())->accessToken(), QStringLiteral("acc-2"));
    }

    void replaceWithoutStoredSessionAnswersFalse()
    {
        // With nothing stored there is no current session to match, so the replacement is not
        // written. A refresh that finishes after a sign-out therefore cannot sign the user in
        // again.
        QVERIFY(!waitForTask(company().replaceSessionIfCurrent(makeSession(), makeSession())));
        QVERIFY(m_storage->entries().isEmpty());
    }

    void refreshAttemptIsKeptPerSession()
    {
        const AuthSessionPtr first = makeSession();
        waitForTask(company().saveSession(first));
        // The first call creates the id and stores it; the second must return the same one, so a
        // repeated refresh with the same token can carry the same id.
        const auto attempt = waitForTask(company().refreshAttempt(first));
        QVERIFY(attempt && isHex64(*attempt));
        QCOMPARE(waitForTask(company().refreshAttempt(first)), attempt);

        const QString key = QStringLiteral("zoviri_vudar_refresh_attempt_v1.profile.erp-vxrp");
        const json::object record = parseObject(*m_storage->value(key));
        QCOMPARE(record.at("attempt").as_string(), attempt->toStdString());
        // The binding hashes profile, workspace, user, generation, device and refresh token, in
        // that order and joined with bars. A change in any of them makes the stored id belong to
        // another session.
        QCOMPARE(record.at("binding").as_string(),
                 sha256Hex(QStringLiteral("erp-vxrp|1|42|%1|dev-1|ref-1").arg(first->credentialGeneration())).toStdString());

        // The refresh token changes: the old session no longer gets an id, the new one a fresh one.
        json::object nextMap = sessionMap({.access = QStringLiteral("acc-2"), .refresh = QStringLiteral("ref-2")});
        nextMap["session_generation"] = first->credentialGeneration().toStdString();
        const AuthSessionPtr next = AuthSession::fromJson(nextMap);
        QVERIFY(waitForTask(company().replaceSessionIfCurrent(first, next)));
        // The old session is no longer the stored one, so there is no id for it at all. The new
        // session has a different refresh token, hence another binding, and gets its own id.
        QCOMPARE(waitForTask(company().refreshAttempt(first)), std::nullopt);
        const auto nextAttempt = waitForTask(company().refreshAttempt(next));
        QVERIFY(nextAttempt && isHex64(*nextAttempt));
        QVERIFY(nextAttempt != attempt);
    }

    void refreshAttemptReplacesUnusableRecords_data()
    {
        // %1 stands for a well-formed id, %2 for the right binding and %3 for the id in upper
        // case. Each filled row is wrong in one respect only.
        QTest::addColumn<QString>("record");
        QTest::newRow("other binding") << R"({"binding":"x","attempt":"%1"})";
        QTest::newRow("short attempt") << R"({"binding":"%2","attempt":"abc"})";
        QTest::newRow("upper-case attempt") << R"({"binding":"%2","attempt":"%3"})";
        // In the raw string the \n is a JSON escape, so the decoded id has 65 characters. A
        // pattern anchored with a plain dollar sign would accept it.
        QTest::newRow("attempt with a trailing newline") << R"({"binding":"%2","attempt":"%1\n"})";
        QTest::newRow("empty") << QString();
    }
    void refreshAttemptReplacesUnusableRecords()
    {
        QFETCH(QString, record);
        const AuthSessionPtr session = makeSession();
        waitForTask(company().saveSession(session));
        const QString binding = sha256Hex(QStringLiteral("erp-vxrp|1|42|%1|dev-1|ref-1").arg(session->credentialGeneration()));
        const QString valid = QString(64, u'a');
        const QString key = QStringLiteral("zoviri_vudar_refresh_attempt_v1.profile.erp-vxrp");
        // The markers are replaced by name because QString::arg() fills the lowest-numbered marker
        // first. In a row that has only %2, its first argument, the id, would land where the
        // binding belongs.
        m_storage->setValue(key, QString(record).replace(QStringLiteral("%1"), valid)
                                     .replace(QStringLiteral("%2"), binding)
                                     .replace(QStringLiteral("%3"), valid.toUpper()));
        const auto attempt = waitForTask(company().refreshAttempt(session));
        // The new id must also differ from the planted one, or a record with a foreign binding
        // would pass by being reused.
        QVERIFY(attempt && isHex64(*attempt) && *attempt != valid);
        QCOMPARE(parseObject(*m_storage->value(key)).at("attempt").as_string(), attempt->toStdString());
    }

    void refreshAttemptFailsOnUndecodableRecord_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("not JSON") << "{";
        QTest::newRow("not an object") << "[]";
    }
    void refreshAttemptFailsOnUndecodableRecord()
    {
        QFETCH(QString, record);
        const AuthSessionPtr session = makeSession();
        waitForTask(company().saveSession(session));
        const QString key = QStringLiteral("zoviri_vudar_refresh_attempt_v1.profile.erp-vxrp");
        m_storage->setValue(key, record);
        // A record that decodes but does not fit is replaced, and so is an empty one. Text that is
        // not a JSON object is a failure instead, and the next check shows that it is left as it
        // was.
        QVERIFY_THROWS_EXCEPTION(vudar::rt::Exception, waitForTask(company().refreshAttempt(session)));
        QCOMPARE(m_storage->value(key), std::optional(record));
    }

    void markWorkspaceMoved()
    {
        const AuthSessionPtr session = makeSession({.profile = BackendProfile::zoviri});
        waitForTask(zoviri().saveSession(session));
        const AuthSessionPtr stale = makeSession({.profile = BackendProfile::zoviri, .access = QStringLiteral("old")});
        // A session whose access token is not the stored one changes nothing. Only the current
        // session may be marked, so a late answer for an older one cannot sign the user out.
        QVERIFY(!waitForTask(zoviri().markWorkspaceMoved(stale)));
        QVERIFY(m_storage->value(kZoviriSessionKey));

        QVERIFY(waitForTask(zoviri().markWorkspaceMoved(session)));
        // On success the session is gone and a record of who was moved takes its place under a key
        // of its own, without any token checked here.
        QCOMPARE(m_storage->value(kZoviriSessionKey), std::nullopt);
        const json::object record = parseObject(*m_storage->value(QStringLiteral("zoviri_vudar_moved_source_principal_v1")));
        QCOMPARE(record.at("backend_profile").as_string(), "zoviri");
        QCOMPARE(record.at("workspace_id").as_string(), "1");
        QCOMPARE(record.at("user_id").as_string(), "42");
        QCOMPARE(record.at("legacy_local_storage").as_bool(), false);
        const QDateTime movedAt = QDateTime::fromString(QString::fromStdString(std::string(record.at("moved_at").as_string())), Qt::ISODateWithMs);
        QVERIFY(movedAt.isValid());
        // Qt reads an ISO time without a zone as local time, so this also shows that the stored
        // text names UTC.
        QCOMPARE(movedAt.timeSpec(), Qt::UTC);
    }

    void markWorkspaceMovedNeedsSourceCompanySession_data()
    {
        QTest::addColumn<BackendProfile>("store");
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<QString>("workspace");
        // Three conditions must hold together: a zoviri store, a zoviri session and workspace 1.
        // Each row breaks at least one of them and gets the same message. Nothing is stored
        // beforehand, so the refusal cannot come from a comparison with a current session.
        QTest::newRow("other workspace") << BackendProfile::zoviri << BackendProfile::zoviri << "2";
        QTest::newRow("company store") << BackendProfile::company << BackendProfile::company << "1";
        QTest::newRow("company session") << BackendProfile::zoviri << BackendProfile::company << "1";
    }
    void markWorkspaceMovedNeedsSourceCompanySession()
    {
        QFETCH(BackendProfile, store);
        QFETCH(BackendProfile, profile);
        QFETCH(QString, workspace);
        try {
            waitForTask(SecureTokenStore(m_storage, store).markWorkspaceMoved(makeSession({.profile = profile, .workspace = workspace})));
            QFAIL("expected a state error");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), QStringLiteral("Authenticated source company session required."));
        }
        QVERIFY(m_storage->entries().isEmpty());
    }

    void deviceIdIsCreatedOnce()
    {
        const QString id = waitForTask(company().readOrCreateDeviceId());
        const QUuid uuid(id);
        // The id is a random UUID written without braces and in lower case; the next check fixes
        // that exact spelling.
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(id, uuid.toString(QUuid::WithoutBraces).toLower());
        QCOMPARE(waitForTask(zoviri().readOrCreateDeviceId()), id); // one entry for every profile
        QCOMPARE(m_storage->value(QStringLiteral("zoviri_vudar_device_id_v1")), std::optional(id));

        // An id of any form that is already there is kept.
        m_storage->setValue(QStringLiteral("zoviri_vudar_device_id_v1"), QStringLiteral("legacy-device"));
        // The existing text is returned without being parsed as a UUID. Replacing it would make a
        // known device look like a new one.
        QCOMPARE(waitForTask(company().readOrCreateDeviceId()), QStringLiteral("legacy-device"));
    }

    void concurrentFirstDeviceIdCallsCreateOneId()
    {
        m_storage->setStalled(true);
        auto a = company().readOrCreateDeviceId();
        auto b = zoviri().readOrCreateDeviceId();
        settle();
        // Only one read has begun although two calls were made, through stores of different
        // profiles. The second waits for the first to finish; if both had read the empty entry,
        // each would have created an id of its own.
        QCOMPARE(m_storage->journal(), QStringList({"read zoviri_vudar_device_id_v1"}));
        m_storage->setStalled(false);
        m_storage->releaseAll();
        const QString first = waitForTask(std::move(a));
        QCOMPARE(waitForTask(std::move(b)), first);
        // The second call finds the id that the first one wrote and has nothing to write.
        QCOMPARE(m_storage->journal().filter(QStringLiteral("write")).size(), 1);
    }

    void deviceIdDoesNotWaitForSessionOperations()
    {
        m_storage->setStalled(true);
        auto save = company().saveSession(makeSession());
        auto device = company().readOrCreateDeviceId();
        settle();
        // Both operations have started while neither has been answered, so the device id has its
        // own order of work apart from the session's. The save still waits at this point, yet the
        // read is not behind it.
        QCOMPARE(m_storage->journal(), QStringList({"write " + kCompanySessionKey, "read zoviri_vudar_device_id_v1"}));
        m_storage->setStalled(false);
        m_storage->releaseAll();
        waitForTask(std::move(save));
        QVERIFY(!waitForTask(std::move(device)).isEmpty());
    }

    void sessionOperationsOfOneProfileNeverOverlap()
    {
        const AuthSessionPtr first = makeSession();
        const AuthSessionPtr second = makeSession({.access = QStringLiteral("acc-2")});
        m_storage->setStalled(true);

        // Three independent store instances, as the start-up view, the provider graph and the
        // notification actions hold them.
        auto saveFirst = company().saveSession(first);
        auto read = SecureTokenStore(m_storage, BackendProfile::company).readSession();
        auto saveSecond = company().saveSession(second);
        // Another profile's chain is independent.
        auto otherProfile = zoviri().readSession();
        settle();
        // Of the three company operations only the first has reached the storage; the read and the
        // second save wait inside the stores' shared order and not in the storage. The zoviri read
        // has started because it belongs to another chain.
        QCOMPARE(m_storage->journal(), QStringList({"write " + kCompanySessionKey, "read " + kZoviriSessionKey}));

        // Each release lets exactly the next operation of the chain start.
        QVERIFY(m_storage->releaseOne()); // first save
        settle();
        QCOMPARE(m_storage->journal().last(), "read " + kCompanySessionKey);
        // The storage releases in the order of arrival. The zoviri read was waiting before the
        // company read started, so it has to go first; only the following release answers the
        // company read and lets the second save begin.
        QVERIFY(m_storage->releaseOne()); // the other profile's read
        QVERIFY(m_storage->releaseOne()); // the read of the first save
        settle();
        QCOMPARE(m_storage->journal().last(), "write " + kCompanySessionKey);
        QCOMPARE(m_storage->waitingCount(), 1);

        const AuthSessionPtr seen = waitForTask(std::move(read));
        // The read was issued between the two saves and must see exactly the first, even though
        // the second save is already under way.
        QCOMPARE(seen->accessToken(), QStringLiteral("acc-1"));
        QVERIFY(!waitForTask(std::move(otherProfile)));
        m_storage->setStalled(false);
        m_storage->releaseAll();
        waitForTask(std::move(saveFirst));
        waitForTask(std::move(saveSecond));
        QCOMPARE(waitForTask(company().readSession())->accessToken(), QStringLiteral("acc-2"));
        // Two writes and two reads from the overlapping calls, and one read from the check just
        // above.
        QCOMPARE(m_storage->journal().size(), 5);
    }

    void selectedProfile_data()
    {
        // A dash means no entry, because an empty string is a case of its own: it is an entry with
        // an unknown key.
        QTest::addColumn<QString>("selection"); // "-": no entry
        QTest::addColumn<bool>("zoviriSession");
        QTest::addColumn<QString>("expected"); // "-": none
        QTest::newRow("company") << "erp-vxrp" << false << "erp-vxrp";
        QTest::newRow("zoviri") << "zoviri" << false << "zoviri";
        // Keys are compared with regard to case. An entry that is present but unknown gives no
        // profile, and the stored session is not consulted as it is when there is no entry at all.
        QTest::newRow("unknown key, even with a session") << "ERP-VXRP" << true << "-";
        QTest::newRow("empty key") << "" << false << "-";
        QTest::newRow("no entry, session") << "-" << true << "zoviri";
        QTest::newRow("no entry, no session") << "-" << false << "-";
    }
    void selectedProfile()
    {
        QFETCH(QString, selection);
        QFETCH(bool, zoviriSession);
        QFETCH(QString, expected);
        if (selection != u"-")
            m_storage->setValue(QStringLiteral("zoviri_vudar_selected_profile_v1"), selection);
        // Saved through the store, so the fallback meets a session that really is valid for its
        // profile.
        if (zoviriSession)
            waitForTask(zoviri().saveSession(makeSession({.profile = BackendProfile::zoviri})));
        const auto profile = waitForTask(zoviri().selectedProfile());
        QCOMPARE(profile ? profile->key() : QStringLiteral("-"), expected);
    }

    void selectedProfileFailsOnUndecodableSession()
    {
        m_storage->setValue(kZoviriSessionKey, QStringLiteral("{"));
        // With no selection stored the answer depends on the session, so a session that cannot be
        // decoded must not be reported as "no profile". The entry is kept for a later try.
        QVERIFY_THROWS_EXCEPTION(SessionStorageUnavailable, waitForTask(zoviri().selectedProfile()));
        QCOMPARE(m_storage->value(kZoviriSessionKey), std::optional(QStringLiteral("{")));
    }

    void selectProfileWritesTheKey()
    {
        waitForTask(zoviri().selectProfile(BackendProfile::company));
        QCOMPARE(m_storage->value(QStringLiteral("zoviri_vudar_selected_profile_v1")), std::optional(QStringLiteral("erp-vxrp")));
        // The selection sits in one entry for all profiles: a zoviri store can select the company
        // profile and read it back.
        QVERIFY(waitForTask(zoviri().selectedProfile()) == BackendProfile::company);
    }

    void pkce_data()
    {
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<QString>("suffix");
        // As with the session keys, the company profile adds its suffix and the zoviri profile
        // uses the bare names.
        QTest::newRow("company") << BackendProfile::company << ".profile.erp-vxrp";
        QTest::newRow("zoviri") << BackendProfile::zoviri << "";
    }
    void pkce()
    {
        QFETCH(BackendProfile, profile);
        QFETCH(QString, suffix);
        const SecureTokenStore store(m_storage, profile);
        const QString verifierKey = "zoviri_vudar_pkce_verifier_v1" + suffix;
        const QString stateKey = "zoviri_vudar_pkce_state_v1" + suffix;

        waitForTask(store.savePkce(QStringLiteral("the-state"), QStringLiteral("the-verifier")));
        // The state is written last. On empty storage, a save cut short after the verifier leaves
        // a pair without its state, which the next steps show reads as none.
        QCOMPARE(m_storage->journal(), QStringList({"write " + verifierKey, "write " + stateKey}));
        QCOMPARE(waitForTask(store.readPkce()), std::optional(PkceState{QStringLiteral("the-state"), QStringLiteral("the-verifier")}));

        m_storage->removeValue(stateKey);
        // A verifier alone is of no use, so half a pair is reported as nothing rather than as a
        // value with an empty state.
        QCOMPARE(waitForTask(store.readPkce()), std::nullopt);

        m_storage->clearJournal();
        waitForTask(store.clearPkce());
        // Both keys are removed even though the state entry is already gone, so clearing works on
        // a half pair too and leaves no verifier behind.
        QCOMPARE(m_storage->journal(), QStringList({"remove " + verifierKey, "remove " + stateKey}));
        QCOMPARE(waitForTask(store.readPkce()), std::nullopt);
        QVERIFY(m_storage->entries().isEmpty());
    }
};

// The generated code included below supplies the meta-object through which Qt Test finds the
// private slots, including the _data functions that feed the tests of the same name.
QTEST_GUILESS_MAIN(SecureTokenStoreTest)
#include "secure_token_store_test.moc"
