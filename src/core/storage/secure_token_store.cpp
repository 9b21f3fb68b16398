/*
 * Keeps sign-in state as entries in a SecureStorage, under names that differ per backend profile.
 * Public session methods queue their work on one process-wide chain per profile, and the matching
 * "Now" coroutine then does the reading and writing with its own copy of the store. Those bodies
 * call each other directly, because waiting on the queued form from inside the same chain would
 * wait for itself. Changes to a session first re-read the stored entry and compare it with the
 * caller's, so an outdated caller gets false or no value and writes nothing. Database names and
 * the staging namespace derive from the stored session's principal.
 */
#include "core/storage/secure_token_store.h"

#include "runtime/serial_queue.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <array>
#include <unordered_map>

namespace vudar {

namespace json = boost::json;

namespace {


// Lowercase hex of the digest over the UTF-8 bytes: 32 bytes give 64 characters, whatever the
// length of the text.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// The hash behind the local database name and the staging namespace, asked for on every local
// database lookup: the last principal of each profile keeps its hash.
QString principalHash(BackendProfile profile, const QString &principal)
{
    struct Hashed {
        QString principal;
        QString hash;
    };
    // One slot per profile, shared by every store in the process and used without a lock. A
    // different principal overwrites the slot, so it never holds more than one hash per profile.
    static std::unordered_map<BackendProfile, Hashed> last;
    Hashed &entry = last[profile];
    // An empty hash marks a slot that operator[] has just created, since a real digest text is
    // never empty. Without that test a new slot could match an empty principal and answer with no
    // hash.
    if (entry.hash.isEmpty() || entry.principal != principal)
        entry = Hashed{principal, sha256Hex(principal)};
    return entry.hash;
}

// Goes through UTF-8 with an explicit length, so non-ASCII text and embedded NUL characters
// survive the conversion.
json::string toJsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

QString compactJson(const json::object &map)
{
    return QString::fromStdString(json::serialize(map));
}

QString originText(BackendProfile profile)
{
    return profile.origin().toString();
}

// Session operations of one profile run one after another, whichever store issues them.
rt::SerialQueue &sessionWrites(BackendProfile profile)
{
    // Queues are created on first use and never erased, so the returned reference stays valid for
    // the rest of the process.
    static std::unordered_map<BackendProfile, std::unique_ptr<rt::SerialQueue>> queues;
    auto &queue = queues[profile];
    if (!queue)
        queue = std::make_unique<rt::SerialQueue>();
    return *queue;
}

// The device id has its own chain, so creating it never waits for a session operation.
rt::SerialQueue &identityWrites()
{
    static rt::SerialQueue queue;
    return queue;
}

bool workspaceAllowed(BackendProfile profile, const AuthSession &session)
{
    // The company backend serves exactly one workspace.
    return profile != BackendProfile::company || session.user().workspaceId == u"1";
}

struct Identity {
    QString principal;
    QString generation;
};

// A session without a stable principal matches nothing.
std::optional<Identity> identityOf(const AuthSession &session)
{
    // Both parts are read inside one try, so an identity is either complete or absent; callers
    // never see a principal without its generation.
    try {
        return Identity{session.principalNamespace(), session.credentialGeneration()};
    } catch (const rt::FormatException &) {
        return std::nullopt;
    }
}

// Same principal, generation, tokens and device: the stored session is still the one the caller
// worked from.
bool isSameStoredSession(const AuthSession &stored, const AuthSession &other)
{
    if (stored.accessToken() != other.accessToken() || stored.refreshToken() != other.refreshToken()
        || stored.deviceId() != other.deviceId())
        return false;
    // Two sessions without an identity do not match each other, even with equal tokens and device:
    // both optionals must hold a value before their contents are compared.
    const auto a = identityOf(stored);
    const auto b = identityOf(other);
    return a && b && a->principal == b->principal && a->generation == b->generation;
}

// Decodes a stored session entry. Anything that cannot be read is SessionStorageUnavailable;
// a readable session that is not this store's reads as none.
AuthSessionPtr decodeStoredSession(const QString &raw, BackendProfile profile)
{
    AuthSessionPtr session;
    try {
        const QByteArray utf8 = raw.toUtf8();
        const json::value decoded = json::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        const json::object &map = decoded.as_object();
        // The origin is checked before the session is decoded, so a company entry written for
        // another origin, or without one, reads as no session even if its other fields could not
        // be decoded. Other profiles skip this check.
        if (profile == BackendProfile::company) {
            const json::value *origin = map.if_contains("backend_origin");
            if (!origin || !origin->is_string() || origin->get_string() != toJsonString(originText(profile)))
                return nullptr;
        }
        session = AuthSession::fromJson(map);
    } catch (...) {
        // Catches everything on purpose: invalid JSON, a top-level value that is not an object and
        // a failure in fromJson all reach the caller as the same exception. The entry itself is
        // not touched.
        throw SessionStorageUnavailable();
    }
    if (session->backendProfile() != profile || !workspaceAllowed(profile, *session))
        return nullptr;
    return session;
}

QString encodeStoredSession(const AuthSession &session, BackendProfile profile)
{
    // The origin is added for every profile, on top of the session's own fields;
    // decodeStoredSession compares it for the company profile only.
    json::object map = session.toJson();
    map["backend_origin"] = toJsonString(originText(profile));
    return compactJson(map);
}

QString newAttemptId()
{
    // Eight 32-bit words from the system generator make 32 bytes, hence 64 lowercase hex digits,
    // which is exactly the form isAttemptId accepts. Changing the size here means changing that
    // pattern too.
    std::array<quint32, 8> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), qsizetype(sizeof(words))).toHex());
}

bool isAttemptId(const QString &text)
{
    // Anchored in full: "$" alone would also accept a trailing newline.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-f]{64}")));
    return pattern.match(text).hasMatch();
}

// The attempt stored for `binding`, if the entry holds one. An entry that is not a JSON object
// is an error rather than silently replaced.
std::optional<QString> storedAttempt(const QString &raw, const QString &binding)
{
    // Three outcomes: text that is not JSON or not an object throws, so the caller writes nothing
    // over it; an object with missing fields, another binding or a malformed attempt gives no
    // value, so the caller replaces it; otherwise the stored id comes back.
    json::value decoded;
    try {
        const QByteArray utf8 = raw.toUtf8();
        decoded = json::parse(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    } catch (const std::exception &) {
        throw rt::FormatException(QStringLiteral("The stored refresh attempt is not JSON."));
    }
    if (!decoded.is_object())
        throw rt::TypeError(QStringLiteral("The stored refresh attempt is not a JSON object."));
    const json::object &map = decoded.get_object();
    const json::value *storedBinding = map.if_contains("binding");
    const json::value *attempt = map.if_contains("attempt");
    if (!storedBinding || !storedBinding->is_string() || !attempt || !attempt->is_string())
        return std::nullopt;
    if (storedBinding->get_string() != toJsonString(binding))
        return std::nullopt;
    const auto &a = attempt->get_string();
    const QString text = QString::fromUtf8(a.data(), qsizetype(a.size()));
    return isAttemptId(text) ? std::optional(text) : std::nullopt;
}

} // namespace

SessionStorageUnavailable::SessionStorageUnavailable()
    : rt::Exception(QStringLiteral(
          "Chưa thể khôi phục phiên bảo mật. Dữ liệu vẫn được giữ; hãy mở khóa thiết bị và thử lại."))
{
}

SecureTokenStore::SecureTokenStore(std::shared_ptr<SecureStorage> storage, BackendProfile profile)
    : m_storage(std::move(storage)), m_profile(profile)
{
}

QString SecureTokenStore::profileKey(const QString &entryKey) const
{
    // The zoviri profile uses the bare entry key, so its session sits under
    // "zoviri_vudar_session_v1"; any other profile gets ".profile." and its own key appended.
    // Changing either form would make existing entries unreachable.
    if (m_profile == BackendProfile::zoviri)
        return entryKey;
    return entryKey + QStringLiteral(".profile.") + m_profile.key();
}

// ---- public operations: each runs on a copy of the store, so a temporary store is safe ----

QCoro::Task<std::optional<BackendProfile>> SecureTokenStore::selectedProfile() const
{
    return selectedProfileNow(*this);
}

QCoro::Task<> SecureTokenStore::selectProfile(BackendProfile profile) const
{
    return selectProfileNow(*this, profile);
}

QCoro::Task<AuthSessionPtr> SecureTokenStore::readSession() const
{
    // The lambda only starts the coroutine. The body takes the store and its arguments by value,
    // so its frame owns them after the lambda and the calling store are gone.
    return sessionWrites(m_profile).run([self = *this] { return readSessionNow(self); });
}

QCoro::Task<> SecureTokenStore::saveSession(AuthSessionPtr session) const
{
    return sessionWrites(m_profile).run([self = *this, session] { return saveSessionNow(self, session); });
}

QCoro::Task<bool> SecureTokenStore::replaceSessionIfCurrent(AuthSessionPtr expected, AuthSessionPtr replacement) const
{
    // The comparison and the write form one queued operation, so no other queued session operation
    // of this profile can change the entry between them.
    return sessionWrites(m_profile).run(
        [self = *this, expected, replacement] { return replaceNow(self, expected, replacement); });
}

QCoro::Task<std::optional<QString>> SecureTokenStore::refreshAttempt(AuthSessionPtr session) const
{
    return sessionWrites(m_profile).run([self = *this, session] { return refreshAttemptNow(self, session); });
}

QCoro::Task<bool> SecureTokenStore::markWorkspaceMoved(AuthSessionPtr session) const
{
    return sessionWrites(m_profile).run([self = *this, session] { return markWorkspaceMovedNow(self, session); });
}

QCoro::Task<QString> SecureTokenStore::readOrCreateDeviceId() const
{
    // Uses the device-id chain because deviceIdNow reads and then writes: a second first-time
    // caller runs after the first has stored its id, and finds it.
    return identityWrites().run([self = *this] { return deviceIdNow(self); });
}

QCoro::Task<> SecureTokenStore::savePkce(QString state, QString verifier) const
{
    return savePkceNow(*this, std::move(state), std::move(verifier));
}

QCoro::Task<std::optional<PkceState>> SecureTokenStore::readPkce() const
{
    return readPkceNow(*this);
}

QCoro::Task<> SecureTokenStore::clearPkce() const
{
    return clearPkceNow(*this);
}

QCoro::Task<QString> SecureTokenStore::stagingNamespace() const
{
    return stagingNamespaceNow(*this);
}

QCoro::Task<QString> SecureTokenStore::databaseFileName() const
{
    return databaseFileNameNow(*this);
}

// ---- bodies ----

QCoro::Task<std::optional<BackendProfile>> SecureTokenStore::selectedProfileNow(SecureTokenStore self)
{
    const std::optional<QString> stored = co_await self.m_storage->read(selectedProfileKey);
    if (stored) {
        // An unknown key is no selection; it does not fall back to the session.
        try {
            co_return BackendProfile::parse(*stored);
        } catch (const rt::FormatException &) {
            co_return std::nullopt;
        }
    }
    // The queued readSession is right here, because selectedProfile itself does not run on the
    // session chain.
    const AuthSessionPtr session = co_await self.readSession();
    co_return session ? std::optional(BackendProfile::zoviri) : std::nullopt;
}

QCoro::Task<> SecureTokenStore::selectProfileNow(SecureTokenStore self, BackendProfile profile)
{
    co_await self.m_storage->write(selectedProfileKey, profile.key());
}

QCoro::Task<AuthSessionPtr> SecureTokenStore::readSessionNow(SecureTokenStore self)
{
    const std::optional<QString> raw = co_await self.m_storage->read(self.profileKey(sessionKey));
    // An empty entry counts as no session and never reaches the decoder, which would report it as
    // unreadable.
    if (!raw || raw->isEmpty())
        co_return AuthSessionPtr{};
    // Every request reads the session twice and the stored text rarely changes; decoding is the
    // dear part of a read, so the last text decoded per profile keeps its session. The entry is
    // still read every time: only an unchanged text gives the same session object again.
    struct Decoded {
        QString raw;
        AuthSessionPtr session;
    };
    static std::unordered_map<int, Decoded> lastDecoded;
    // Looked up after the storage read, with no suspension between here and the update below, so
    // no other coroutine can change the slot in between.
    Decoded &last = lastDecoded[int(self.m_profile.id())];
    if (last.session && last.raw == *raw)
        co_return AuthSessionPtr(last.session); // a copy: co_return of an lvalue would move from it
    AuthSessionPtr session = decodeStoredSession(*raw, self.m_profile);
    // Only a usable session is remembered. An entry that reads as none, or that throws, is decoded
    // again on the next read and leaves the previous slot as it was.
    if (session)
        last = Decoded{*raw, session};
    co_return session;
}

QCoro::Task<> SecureTokenStore::saveSessionNow(SecureTokenStore self, AuthSessionPtr session)
{
    // These are the same profile and workspace conditions that decodeStoredSession applies, so a
    // session that would later read as none is refused before anything is written.
    if (!session || session->backendProfile() != self.m_profile || !workspaceAllowed(self.m_profile, *session))
        throw rt::StateError(QStringLiteral("Session does not belong to this backend profile."));
    co_await self.m_storage->write(self.profileKey(sessionKey), encodeStoredSession(*session, self.m_profile));
}

QCoro::Task<bool> SecureTokenStore::replaceNow(SecureTokenStore self, AuthSessionPtr expected, AuthSessionPtr replacement)
{
    const AuthSessionPtr stored = co_await readSessionNow(self);
    // False means the entry is gone or has changed since the caller read it, and nothing was
    // written. A null `expected` never matches, so this method cannot create a first session;
    // saveSession does that.
    if (!stored || !expected || !isSameStoredSession(*stored, *expected))
        co_return false;
    // saveSessionNow still checks the replacement, so one from another profile throws and the
    // stored session stays in place.
    if (replacement)
        co_await saveSessionNow(self, replacement);
    else
        co_await self.m_storage->remove(self.profileKey(sessionKey));
    co_return true;
}

QCoro::Task<std::optional<QString>> SecureTokenStore::refreshAttemptNow(SecureTokenStore self, AuthSessionPtr session)
{
    const AuthSessionPtr stored = co_await readSessionNow(self);
    if (!stored || !session || !isSameStoredSession(*stored, *session))
        co_return std::nullopt;
    // Dereferenced without a test below: isSameStoredSession answers true only when both sessions
    // have an identity.
    const auto identity = identityOf(*session);
    // Ties the attempt to one exact refresh. Repeating the call with the same principal,
    // generation, device and refresh token gives the same hash and so the same attempt id; a new
    // refresh token gives another hash, and the old record is overwritten. Hashing also keeps the
    // refresh token itself out of this entry.
    const QString binding = sha256Hex(identity->principal + u'|' + identity->generation + u'|' + session->deviceId()
                                      + u'|' + session->refreshToken());
    const QString key = self.profileKey(refreshAttemptKey);
    const std::optional<QString> raw = co_await self.m_storage->read(key);
    if (raw && !raw->isEmpty()) {
        if (auto attempt = storedAttempt(*raw, binding))
            co_return attempt;
    }
    const QString attempt = newAttemptId();
    json::object record;
    record["binding"] = toJsonString(binding);
    record["attempt"] = toJsonString(attempt);
    // Stored before it is returned, so a caller never holds an id that a repeat after a restart
    // could not find. If the write throws, no id is handed out.
    co_await self.m_storage->write(key, compactJson(record));
    co_return attempt;
}

QCoro::Task<bool> SecureTokenStore::markWorkspaceMovedNow(SecureTokenStore self, AuthSessionPtr session)
{
    // A wrong kind of session is a caller error and throws, while a valid session that is merely
    // no longer the stored one gives false further down.
    if (self.m_profile != BackendProfile::zoviri || !session || session->backendProfile() != BackendProfile::zoviri
        || session->user().workspaceId != u"1")
        throw rt::StateError(QStringLiteral("Authenticated source company session required."));
    const AuthSessionPtr stored = co_await readSessionNow(self);
    // Looser than isSameStoredSession: tokens and principal must agree, but a different generation
    // or device id does not stop the move.
    if (!stored || stored->accessToken() != session->accessToken() || stored->refreshToken() != session->refreshToken())
        co_return false;
    const auto storedIdentity = identityOf(*stored);
    const auto identity = identityOf(*session);
    if (!storedIdentity || !identity || storedIdentity->principal != identity->principal)
        co_return false;

    json::object record;
    record["backend_profile"] = toJsonString(self.m_profile.key());
    record["workspace_id"] = toJsonString(session->user().workspaceId);
    record["user_id"] = toJsonString(session->user().id);
    record["legacy_local_storage"] = session->legacyLocalStorage();
    record["moved_at"] = toJsonString(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    // The record goes in before the session is removed. If this write fails the session is still
    // there, and if the removal fails a repeated call simply writes the record again.
    co_await self.m_storage->write(movedSourcePrincipalKey, compactJson(record));
    co_await self.m_storage->remove(self.profileKey(sessionKey));
    co_return true;
}

QCoro::Task<QString> SecureTokenStore::deviceIdNow(SecureTokenStore self)
{
    const std::optional<QString> stored = co_await self.m_storage->read(deviceIdKey);
    // Whatever form an existing id has, it is this installation's id.
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString created = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    // The id is returned only after it has been stored; a failed write throws instead of giving
    // out an id that the next call would not repeat.
    co_await self.m_storage->write(deviceIdKey, created);
    co_return created;
}

QCoro::Task<> SecureTokenStore::savePkceNow(SecureTokenStore self, QString state, QString verifier)
{
    // With no earlier entries, a failure between the two writes leaves a verifier without a state,
    // which readPkceNow reads as no pending sign-in.
    co_await self.m_storage->write(self.profileKey(pkceVerifierKey), verifier);
    co_await self.m_storage->write(self.profileKey(pkceStateKey), state);
}

QCoro::Task<std::optional<PkceState>> SecureTokenStore::readPkceNow(SecureTokenStore self)
{
    const std::optional<QString> verifier = co_await self.m_storage->read(self.profileKey(pkceVerifierKey));
    const std::optional<QString> state = co_await self.m_storage->read(self.profileKey(pkceStateKey));
    if (!state || !verifier)
        co_return std::nullopt;
    co_return PkceState{*state, *verifier};
}

QCoro::Task<> SecureTokenStore::clearPkceNow(SecureTokenStore self)
{
    co_await self.m_storage->remove(self.profileKey(pkceVerifierKey));
    co_await self.m_storage->remove(self.profileKey(pkceStateKey));
}

QCoro::Task<QString> SecureTokenStore::stagingNamespaceNow(SecureTokenStore self)
{
    const AuthSessionPtr session = co_await self.readSession();
    // Unlike the database name, the staging namespace has no anonymous form, so a missing session
    // is an error here.
    if (!session || session->backendProfile() != self.m_profile)
        throw rt::StateError(QStringLiteral("Authentication required for staging."));
    co_return principalHash(self.m_profile, session->principalNamespace());
}

QCoro::Task<QString> SecureTokenStore::databaseFileNameNow(SecureTokenStore self)
{
    const AuthSessionPtr session = co_await self.readSession();
    co_return self.databaseFileNameOf(session);
}

QString SecureTokenStore::databaseFileNameOf(const AuthSessionPtr &session) const
{
    // Without a session the name carries the profile key and ".anonymous.db"; with one it is
    // "zoviri_vudar.", the 64 hex digits of the principal's hash and ".db". The hash keeps the
    // principal itself out of the file name.
    if (!session)
        return QStringLiteral("zoviri_vudar.") + m_profile.key() + QStringLiteral(".anonymous.db");
    if (session->backendProfile() != m_profile)
        throw rt::StateError(QStringLiteral("Profile mismatch."));
    return QStringLiteral("zoviri_vudar.") + principalHash(m_profile, session->principalNamespace()) + QStringLiteral(".db");
}

} // namespace vudar
