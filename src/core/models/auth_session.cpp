/*
 * Turns a JSON session into an immutable AuthSession and back, together with the user and role
 * inside it. Both fromJson overloads go through build, which fills the fields in one pass and
 * hands out a pointer to const. The readers treat a null member like an absent one, so the nulls
 * that toJson writes for missing texts read back as missing. Profile, workspace and user make the
 * principal namespace, and that with the device and access token makes the derived credential
 * generation.
 */
#include "core/models/auth_session.h"

#include "core/models/json_readers.h"
#include "core/utils/json_text.h"
#include "core/utils/vietnam_time.h"
#include "runtime/errors.h"

#include <QCryptographicHash>

#include <array>

namespace vudar {

namespace json = boost::json;

namespace {

json::string toJsonString(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return json::string(utf8.constData(), std::size_t(utf8.size()));
}

// A member that is present and not null.
const json::value *present(const json::object &map, std::string_view key)
{
    const json::value *v = map.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

// A null under the first key does not hide the second: {"id": null, "user_id": 7} yields the 7.
// The result points into the map and must not outlive it.
const json::value *firstPresent(const json::object &map, std::string_view a, std::string_view b)
{
    if (const auto *v = present(map, a))
        return v;
    return present(map, b);
}

QString textOr(const json::value *value, const QString &fallback)
{
    return value ? jsonTextForm(*value) : fallback;
}

std::optional<QString> optionalText(const json::value *value)
{
    if (!value)
        return std::nullopt;
    return jsonTextForm(*value);
}

// Writes JSON null instead of dropping the key; present() reads that back as absent.
json::value optionalJson(const std::optional<QString> &text)
{
    return text ? json::value(toJsonString(*text)) : json::value(nullptr);
}

// Role texts are compared in this form, so " Branch_Director " equals kBranchDirector. The
// constants on the other side must be lower-case themselves.
QString normalised(const QString &text)
{
    return text.trimmed().toLower();
}

const QString kBranchDirector = QStringLiteral("branch_director");

// Gives 64 lower-case hex digits, taken over the UTF-8 bytes of the text.
QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

// ---- UserRole ----

QString UserRole::name() const
{
    switch (m_id) {
    case Id::admin:
        return QStringLiteral("admin");
    case Id::director:
        return QStringLiteral("director");
    case Id::manager:
        return QStringLiteral("manager");
    case Id::marketingManager:
        return QStringLiteral("marketingManager");
    case Id::employee:
        break;
    }
    return QStringLiteral("employee");
}

UserRole UserRole::parse(const json::value *value)
{
    return parse(value && !value->is_null() ? jsonTextForm(*value) : QString());
}

UserRole UserRole::parse(const QString &text)
{
    const QString t = normalised(text);
    if (t == u"admin" || t == u"administrator" || t == u"super_admin")
        return admin;
    if (t == u"director" || t == u"giam_doc" || t == u"branch_director")
        return director;
    if (t == u"manager")
        return manager;
    // The second spelling is needed for stored users: name() writes "marketingManager", which
    // lower-cases to "marketingmanager".
    if (t == u"marketing_manager" || t == u"marketingmanager")
        return marketingManager;
    return employee;
}

// Knows finer codes than parse(): "department_head" is labelled "Trưởng phòng" here, while parse()
// makes it an employee. An unknown code gets a label of its own, not the employee one.
QString UserRole::labelForCode(const QString &code)
{
    static const std::array<std::pair<QStringList, QString>, 6> labels = {{
        {{QStringLiteral("admin"), QStringLiteral("administrator"), QStringLiteral("super_admin")},
         QStringLiteral("Admin tổng")},
        {{QStringLiteral("branch_director"), QStringLiteral("director"), QStringLiteral("giam_doc")},
         QStringLiteral("Giám đốc chi nhánh")},
        {{QStringLiteral("manager")}, QStringLiteral("Quản lý")},
        {{QStringLiteral("marketing_manager"), QStringLiteral("marketingmanager"),
          QStringLiteral("regional_recruitment_head"), QStringLiteral("department_head"),
          QStringLiteral("accounting_manager")},
         QStringLiteral("Trưởng phòng")},
        {{QStringLiteral("accountant"), QStringLiteral("recruitment_staff"), QStringLiteral("employee"),
          QStringLiteral("staff"), QStringLiteral("customer_success")},
         QStringLiteral("Nhân viên")},
        {{QStringLiteral("vendor"), QStringLiteral("ctvcn"), QStringLiteral("ctv")}, QStringLiteral("Vendor")},
    }};
    const QString c = normalised(code);
    for (const auto &[codes, label] : labels) {
        if (codes.contains(c))
            return label;
    }
    return QStringLiteral("Vai trò chưa xác định");
}

// ---- AppUser ----

AppUser AppUser::fromJson(const json::object &map)
{
    AppUser user;
    user.id = textOr(firstPresent(map, "id", "user_id"), QString());
    user.workspaceId = textOr(firstPresent(map, "workspace_id", "workspaceId"), QString());
    // Passing the current value as fallback keeps the struct's default name when neither key is
    // given.
    user.name = textOr(firstPresent(map, "name", "full_name"), user.name);

    const json::value *role = present(map, "role");
    const json::value *roleCode = present(map, "role_code");
    const auto isBranchDirectorText = [](const json::value *v) {
        return v && normalised(jsonTextForm(*v)) == kBranchDirector;
    };
    // One of the three fields is enough and overrides the others: role "employee" with source_role
    // "branch_director" gives a director with the code branch_director.
    const bool branchDirector =
        isBranchDirectorText(present(map, "source_role")) || isBranchDirectorText(roleCode) || isBranchDirectorText(role);
    if (branchDirector) {
        user.role = UserRole::director;
        user.companyRoleCode = kBranchDirector;
    } else {
        // The two lookups prefer opposite keys. Role "manager" with role_code "department_head"
        // gives the role manager and the code department_head; if one key is missing, both values
        // come from the other.
        user.role = UserRole::parse(role ? role : roleCode);
        user.companyRoleCode = optionalText(roleCode ? roleCode : role);
    }

    user.email = optionalText(present(map, "email"));
    user.avatarUrl = optionalText(present(map, "avatar_url"));
    user.presence = textOr(firstPresent(map, "presence", "status"), user.presence);
    return user;
}

json::object AppUser::toJson() const
{
    json::object map;
    map["id"] = toJsonString(id);
    map["workspace_id"] = toJsonString(workspaceId);
    map["name"] = toJsonString(name);
    map["role"] = toJsonString(role.name());
    if (companyRoleCode)
        map["role_code"] = toJsonString(*companyRoleCode);
    map["email"] = optionalJson(email);
    map["avatar_url"] = optionalJson(avatarUrl);
    map["presence"] = toJsonString(presence);
    return map;
}

// Tests the code, not the role: a user read from role "giam_doc" has UserRole::director but is not
// a branch director here.
bool AppUser::isBranchDirector() const
{
    return companyRoleCode && normalised(*companyRoleCode) == kBranchDirector;
}

QString AppUser::roleLabel() const
{
    // Without a code the role's own name is looked up; the label table holds all five names in
    // lower case.
    return UserRole::labelForCode(companyRoleCode ? *companyRoleCode : role.name());
}

// ---- AuthSession ----

AuthSessionPtr AuthSession::fromJson(const json::object &map)
{
    return build(map, nullptr);
}

AuthSessionPtr AuthSession::fromJson(const json::object &map, const AppUser &user)
{
    return build(map, &user);
}

AuthSessionPtr AuthSession::build(const json::object &map, const AppUser *carriedUser)
{
    // The constructor is private, so std::make_shared could not call it. The object is writable in
    // this function, before callers get it as const.
    std::shared_ptr<AuthSession> session(new AuthSession);
    session->m_accessToken = textOr(present(map, "access_token"), QString());
    session->m_refreshToken = textOr(present(map, "refresh_token"), QString());
    session->m_deviceId = textOr(present(map, "device_id"), QString());

    const json::value *expiresAt = present(map, "expires_at");
    int microseconds = 0;
    std::optional<QDateTime> parsed = expiresAt ? parseApiTime(*expiresAt, &microseconds) : std::nullopt;
    // A readable expires_at wins over expires_in. Otherwise the lifetime is counted from the
    // current clock, with 3600 seconds as the fallback, so the result depends on when the map is
    // read.
    session->m_expiresAt =
        parsed ? parsed->toUTC() : QDateTime::currentDateTimeUtc().addSecs(apiInt(map.if_contains("expires_in"), 3600));
    session->m_expiresAtMicroseconds = parsed ? microseconds : 0;

    if (carriedUser) {
        session->m_user = *carriedUser;
    } else if (const json::value *user = present(map, "user")) {
        // A missing or null user is accepted and becomes a default AppUser with empty ids, for
        // which principalNamespace() throws. A user of another JSON type is refused here.
        if (!user->is_object())
            throw rt::TypeError(QStringLiteral("The session's user is not a map."));
        session->m_user = AppUser::fromJson(user->get_object());
    } else {
        session->m_user = AppUser::fromJson(json::object());
    }

    session->m_backendProfile = BackendProfile::forStoredSession(map);
    // This test comes first so that a company session has no legacy storage, even if the map lacks
    // a profile or stores the flag as true.
    if (session->m_backendProfile == BackendProfile::company) {
        session->m_legacyLocalStorage = false;
    } else if (!present(map, "backend_profile")) {
        // Stored before sessions carried a profile: data from then lives in the old local store.
        session->m_legacyLocalStorage = true;
    } else {
        // A flag that is missing or not a boolean counts as false.
        const json::value *legacy = map.if_contains("legacy_local_storage");
        session->m_legacyLocalStorage = legacy && legacy->is_bool() && legacy->get_bool();
    }

    session->m_sessionGeneration = optionalText(present(map, "session_generation"));
    return session;
}

json::object AuthSession::toJson() const
{
    json::object map;
    map["access_token"] = toJsonString(m_accessToken);
    map["refresh_token"] = toJsonString(m_refreshToken);
    // Three fractional digits, six when the given instant had microseconds.
    QString expires = m_expiresAt.toUTC().toString(Qt::ISODateWithMs);
    // The extra digits go just before the closing Z, padded to three: ".123Z" with 45 microseconds
    // becomes ".123045Z". Unpadded it would be ".12345Z", a different instant.
    if (m_expiresAtMicroseconds != 0)
        expires.insert(expires.size() - 1, QStringLiteral("%1").arg(m_expiresAtMicroseconds, 3, 10, QLatin1Char('0')));
    map["expires_at"] = toJsonString(expires);
    map["user"] = m_user.toJson();
    map["device_id"] = toJsonString(m_deviceId);
    map["backend_profile"] = toJsonString(m_backendProfile.key());
    // Must be written along with backend_profile: once a profile is stored, reading relies on this
    // flag and no longer infers legacy storage from the missing key.
    map["legacy_local_storage"] = m_legacyLocalStorage;
    // Writing a derived generation fixes it: the session read back finds it stored and does not
    // hash again.
    map["session_generation"] = toJsonString(credentialGeneration());
    return map;
}

QString AuthSession::principalNamespace() const
{
    return m_backendProfile.principalNamespace(m_user.workspaceId, m_user.id);
}

QString AuthSession::credentialGeneration() const
{
    // Returned before principalNamespace() is called, so a session with a stored generation needs
    // no valid ids here. A derived generation changes with the access token; a stored one does
    // not.
    if (m_sessionGeneration)
        return *m_sessionGeneration;
    return sha256Hex(principalNamespace() + u'|' + m_deviceId + u'|' + m_accessToken);
}

} // namespace vudar
