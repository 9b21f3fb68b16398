/*
 * Checks how a sign-in answer or a stored session becomes an AuthSession with its AppUser, and how
 * both are written back to JSON. The tests follow one path: parse a map, look at the defaults and
 * aliases that were applied, write it out and read it again. Two identities are derived on the
 * way: the principal namespace from profile, workspace and user, and the credential generation,
 * which adds the device and the access token. Writing a session needs a generation, so a session
 * with unusable ids can be read but not stored unless it already carries one.
 */
#include "core/models/auth_session.h"

#include "runtime/errors.h"

#include <QCryptographicHash>
#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

namespace json = boost::json;
using vudar::AppUser;
using vudar::AuthSession;
using vudar::AuthSessionPtr;
using vudar::BackendProfile;
using vudar::UserRole;

namespace {

// Throws on malformed JSON and on anything but an object, so a broken test text does not reach the
// code under test.
json::object parseObject(const QString &text)
{
    return json::parse(text.toStdString()).as_object();
}

// A sign-in answer as the backend sends it: tokens, a lifetime and a bare user.
json::object signInAnswer()
{
    return parseObject(QStringLiteral(
        R"({"access_token":"tok-a","refresh_token":"tok-r","expires_in":"120","user":{"id":7,"workspace_id":1}})"));
}

// Boost.JSON objects keep the order in which members were inserted, so comparing this list checks
// the order of the keys as well as their presence.
QStringList keysOf(const json::object &map)
{
    QStringList keys;
    for (const auto &member : map)
        keys << QString::fromStdString(std::string(member.key()));
    return keys;
}

} // namespace

class AuthSessionTest : public QObject {
    Q_OBJECT
private slots:
    void readsSignInAnswerWithDefaults()
    {
        // The expiry is counted from the moment of parsing, which the test cannot know exactly.
        // Taking the time before and after gives a window that the result must fall into, with no
        // tolerance to tune.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const AuthSessionPtr session = AuthSession::fromJson(signInAnswer());
        const QDateTime after = QDateTime::currentDateTimeUtc();

        QCOMPARE(session->accessToken(), QStringLiteral("tok-a"));
        QCOMPARE(session->refreshToken(), QStringLiteral("tok-r"));
        // The lifetime comes as the text "120" and is still read as 120 seconds.
        QVERIFY(session->expiresAt() >= before.addSecs(120) && session->expiresAt() <= after.addSecs(120));
        QCOMPARE(session->expiresAt().timeSpec(), Qt::UTC);
        QCOMPARE(session->deviceId(), QString());
        QVERIFY(session->backendProfile() == BackendProfile::zoviri);
        // An answer without a profile counts as the zoviri profile with legacy storage. Naming
        // that profile explicitly changes this, as the next table shows.
        QVERIFY(session->legacyLocalStorage());
        QCOMPARE(session->sessionGeneration(), std::nullopt);

        const AppUser &user = session->user();
        QCOMPARE(user.id, QStringLiteral("7"));
        QCOMPARE(user.workspaceId, QStringLiteral("1"));
        QCOMPARE(user.name, QStringLiteral("Nhân viên"));
        QVERIFY(user.role == UserRole::employee);
        QCOMPARE(user.companyRoleCode, std::nullopt);
        QCOMPARE(user.email, std::nullopt);
        QCOMPARE(user.presence, QStringLiteral("offline"));
        // The parts are profile, workspace and user id, in that order. The numeric ids of the
        // answer have become plain decimal text.
        QCOMPARE(session->principalNamespace(), QStringLiteral("zoviri|1|7"));
    }

    // Three cases: with no profile or a null one legacy storage is on, with zoviri it takes the
    // flag as a real boolean true, and with the company profile it stays off even when the flag is
    // set.
    void legacyLocalStorageFollowsProfile_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("legacy");
        QTest::newRow("no profile") << QString() << true;
        QTest::newRow("null profile") << R"("backend_profile":null)" << true;
        QTest::newRow("company") << R"("backend_profile":"erp-vxrp")" << false;
        QTest::newRow("company ignores flag") << R"("backend_profile":"erp-vxrp","legacy_local_storage":true)" << false;
        QTest::newRow("zoviri with flag") << R"("backend_profile":"zoviri","legacy_local_storage":true)" << true;
        QTest::newRow("zoviri alone") << R"("backend_profile":"zoviri")" << false;
        QTest::newRow("zoviri with text flag") << R"("backend_profile":"zoviri","legacy_local_storage":"true")" << false;
    }
    void legacyLocalStorageFollowsProfile()
    {
        QFETCH(QString, extra);
        QFETCH(bool, legacy);
        // The closing brace is left off so that the extra member can be added; it follows below.
        QString text = QStringLiteral(R"({"access_token":"a","user":{"id":7,"workspace_id":1})");
        if (!extra.isEmpty())
            text += u',' + extra;
        text += u'}';
        QCOMPARE(AuthSession::fromJson(parseObject(text))->legacyLocalStorage(), legacy);
    }

    // Three things are read from the same map: the role, the company role code and the label
    // shown. They can disagree, because the label goes by the code when there is one.
    void readsRoles_data()
    {
        QTest::addColumn<QString>("userJson");
        QTest::addColumn<UserRole>("role");
        QTest::addColumn<QString>("companyRoleCode"); // "-" for none
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("branchDirector");

        // source_role beats role here, and it is trimmed and put in lower case first. Otherwise
        // this user would have become an admin.
        QTest::newRow("branch director source wins over role")
            << R"({"role":"admin","source_role":"BRANCH_DIRECTOR "})" << UserRole::director
            << "branch_director" << "Giám đốc chi nhánh" << true;
        QTest::newRow("role code only")
            << R"({"role_code":"department_head"})" << UserRole::employee << "department_head" << "Trưởng phòng" << false;
        QTest::newRow("nothing") << R"({})" << UserRole::employee << "-" << "Nhân viên" << false;
        // The role is recognised whatever its letter case, but the code taken from it keeps the
        // capitals. Code that compares the code has to allow for that.
        QTest::newRow("role gives the code")
            << R"({"role":"Marketing_Manager"})" << UserRole::marketingManager << "Marketing_Manager" << "Trưởng phòng" << false;
        // role sets the role and role_code sets the label: the user is a manager, yet the label is
        // the one for an accountant.
        QTest::newRow("role and code read apart")
            << R"({"role":" manager ","role_code":"accountant"})" << UserRole::manager << "accountant" << "Nhân viên" << false;
        QTest::newRow("null role falls to code")
            << R"({"role":null,"role_code":"super_admin"})" << UserRole::admin << "super_admin" << "Admin tổng" << false;
        // Here the code does come out in lower case, unlike the capitals kept for
        // Marketing_Manager above.
        QTest::newRow("code in capitals")
            << R"({"role_code":"Branch_Director"})" << UserRole::director << "branch_director" << "Giám đốc chi nhánh" << true;
        // This role maps to director and shares the label, but the code is not branch_director, so
        // isBranchDirector stays false. The label is therefore no substitute for that check.
        QTest::newRow("giam doc") << R"({"role":"giam_doc"})" << UserRole::director << "giam_doc" << "Giám đốc chi nhánh" << false;
        QTest::newRow("vendor") << R"({"role":"ctv"})" << UserRole::employee << "ctv" << "Vendor" << false;
        QTest::newRow("unknown code") << R"({"role":"intern"})" << UserRole::employee << "intern" << "Vai trò chưa xác định" << false;
        // A number is turned into the text "5" and handled like any unknown code; it does not
        // raise an error.
        QTest::newRow("numeric role") << R"({"role":5})" << UserRole::employee << "5" << "Vai trò chưa xác định" << false;
    }
    void readsRoles()
    {
        QFETCH(QString, userJson);
        QFETCH(UserRole, role);
        QFETCH(QString, companyRoleCode);
        QFETCH(QString, label);
        QFETCH(bool, branchDirector);

        const AppUser user = AppUser::fromJson(parseObject(userJson));
        QCOMPARE(user.role.name(), role.name());
        // The dash stands for a missing code, so an empty code would not pass for a missing one.
        QCOMPARE(user.companyRoleCode.value_or(QStringLiteral("-")), companyRoleCode);
        QCOMPARE(user.roleLabel(), label);
        QCOMPARE(user.isBranchDirector(), branchDirector);
    }

    void roleLabelsWithoutCodeUseTheMemberName()
    {
        // This user never gets a company role code, so the label has to come from the role itself.
        // A manager is labelled "Quản lý" here, a text that no row with a code produces.
        AppUser user;
        const std::pair<UserRole, QString> cases[] = {
            {UserRole::admin, QStringLiteral("Admin tổng")},
            {UserRole::director, QStringLiteral("Giám đốc chi nhánh")},
            {UserRole::manager, QStringLiteral("Quản lý")},
            {UserRole::marketingManager, QStringLiteral("Trưởng phòng")},
            {UserRole::employee, QStringLiteral("Nhân viên")},
        };
        for (const auto &[role, label] : cases) {
            user.role = role;
            QCOMPARE(user.roleLabel(), label);
            QVERIFY(UserRole::parse(role.name()) == role); // stored by member name
        }
    }

    void readsUserAliases()
    {
        // A null id counts as absent, so user_id is taken. The other values come from workspaceId,
        // full_name and status in the same way.
        const AppUser user = AppUser::fromJson(parseObject(QStringLiteral(
            R"({"id":null,"user_id":"42","workspaceId":3,"full_name":"Lê Văn A","status":"online",)"
            R"("email":"a@example.vn","avatar_url":null})")));
        QCOMPARE(user.id, QStringLiteral("42"));
        QCOMPARE(user.workspaceId, QStringLiteral("3"));
        QCOMPARE(user.name, QStringLiteral("Lê Văn A"));
        QCOMPARE(user.presence, QStringLiteral("online"));
        QCOMPARE(user.email, std::optional(QStringLiteral("a@example.vn")));
        QCOMPARE(user.avatarUrl, std::nullopt);

        // The first present key wins even when its text is empty.
        const AppUser empty = AppUser::fromJson(parseObject(QStringLiteral(R"({"name":"","full_name":"B"})")));
        QCOMPARE(empty.name, QString());
    }

    // expires_at wins when it can be read, then expires_in counts from now, and without either the
    // session lasts 3600 seconds.
    void readsExpiry_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<QDateTime>("expected"); // invalid: now plus `seconds`
        QTest::addColumn<int>("seconds");
        const QDateTime invalid;
        // expires_in is also given but must be ignored; otherwise the expiry would lie a minute
        // from now.
        QTest::newRow("blank separator, no zone, is UTC")
            << R"("expires_at":"2025-03-01 08:30:00","expires_in":60)"
            << QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC) << 0;
        QTest::newRow("offset")
            << R"("expires_at":"2025-03-01T08:30:00+07:00")" << QDateTime(QDate(2025, 3, 1), QTime(1, 30), Qt::UTC) << 0;
        QTest::newRow("unparsable falls back to expires_in") << R"("expires_at":"soon","expires_in":60)" << invalid << 60;
        QTest::newRow("unparsable and no lifetime") << R"("expires_at":"soon")" << invalid << 3600;
        // The fraction is cut off and not rounded: 90.9 gives 90 seconds.
        QTest::newRow("real lifetime truncated") << R"("expires_in":90.9)" << invalid << 90;
        QTest::newRow("lifetime that is not a number") << R"("expires_in":"an hour")" << invalid << 3600;
        // A null time falls through to the lifetime, and the spaces round "30" are ignored.
        QTest::newRow("null time") << R"("expires_at":null,"expires_in":" 30 ")" << invalid << 30;
    }
    void readsExpiry()
    {
        QFETCH(QString, members);
        QFETCH(QDateTime, expected);
        QFETCH(int, seconds);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const AuthSessionPtr session = AuthSession::fromJson(parseObject(u'{' + members + u'}'));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        // An invalid date in the row means the expiry is relative to now, so it is checked against
        // the window and not against a fixed time.
        if (expected.isValid()) {
            QCOMPARE(session->expiresAt(), expected);
        } else {
            QVERIFY(session->expiresAt() >= before.addSecs(seconds));
            QVERIFY(session->expiresAt() <= after.addSecs(seconds));
        }
    }

    // Milliseconds live in the QDateTime, the microseconds below them beside it.
    void writesExpiryAsGiven_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // Three decimals are the shortest form written, even when the given time has none.
        QTest::newRow("whole seconds") << "2025-03-01T08:30:00Z" << "2025-03-01T08:30:00.000Z";
        QTest::newRow("milliseconds") << "2025-03-01T08:30:00.123Z" << "2025-03-01T08:30:00.123Z";
        QTest::newRow("microseconds") << "2025-03-01T08:30:00.123456Z" << "2025-03-01T08:30:00.123456Z";
        // The offset is resolved to UTC, seven hours earlier, and the single microsecond must
        // survive that step.
        QTest::newRow("one microsecond, with an offset") << "2025-03-01T08:30:00.000001+07:00" << "2025-03-01T01:30:00.000001Z";
        // The fraction is read as digits after the point: .1204 is 120 milliseconds and 400
        // microseconds, so it is written with six digits.
        QTest::newRow("four digits") << "2025-03-01 08:30:00.1204" << "2025-03-01T08:30:00.120400Z";
        // With nothing below the millisecond the output goes back to three decimals, so the same
        // instant has one written form.
        QTest::newRow("zero microseconds") << "2025-03-01T08:30:00.120000Z" << "2025-03-01T08:30:00.120Z";
        // The seventh digit is dropped. Rounding .9999999 would carry over into the next second
        // and make the session last longer than was granted.
        QTest::newRow("finer than microseconds") << "2025-03-01T08:30:00.9999999Z" << "2025-03-01T08:30:00.999999Z";
    }
    void writesExpiryAsGiven()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        json::object map = signInAnswer();
        map["expires_at"] = given.toStdString();
        const AuthSessionPtr session = AuthSession::fromJson(map);
        QCOMPARE(QString::fromStdString(std::string(session->toJson().at("expires_at").as_string())), written);
        // The stored form reads back to the same instant and writes the same text again.
        const AuthSessionPtr stored = AuthSession::fromJson(session->toJson());
        QCOMPARE(stored->expiresAt(), session->expiresAt());
        // QDateTime holds milliseconds only, so two expiries that differ in their microseconds
        // compare equal above. They need this check of their own.
        QCOMPARE(stored->expiresAtMicroseconds(), session->expiresAtMicroseconds());
        QCOMPARE(QString::fromStdString(std::string(stored->toJson().at("expires_at").as_string())), written);
    }

    // The error type tells the two failures apart: a user that is not an object is a type error,
    // while a profile that is unknown or not a text is a format error.
    void rejectsMalformedMaps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("typeError"); // otherwise a format error
        QTest::newRow("user is a list") << R"({"user":[]})" << true;
        QTest::newRow("user is a text") << R"({"user":"7"})" << true;
        QTest::newRow("unknown profile") << R"({"backend_profile":"erp"})" << false;
        QTest::newRow("profile not a text") << R"({"backend_profile":1})" << false;
    }
    void rejectsMalformedMaps()
    {
        QFETCH(QString, text);
        QFETCH(bool, typeError);
        const json::object map = parseObject(text);
        if (typeError)
            QVERIFY_THROWS_EXCEPTION(vudar::rt::TypeError, AuthSession::fromJson(map));
        else
            QVERIFY_THROWS_EXCEPTION(vudar::rt::FormatException, AuthSession::fromJson(map));
    }

    void writesStoredForm()
    {
        const AuthSessionPtr session = AuthSession::fromJson(parseObject(QStringLiteral(
            R"({"access_token":"a","refresh_token":"r","expires_at":"2025-03-01T08:30:00Z","device_id":"d",)"
            R"("backend_profile":"erp-vxrp","session_generation":"g1",)"
            R"("user":{"id":42,"workspace_id":"1","name":"Chi","role":"manager","email":null}})")));
        const json::object map = session->toJson();
        // legacy_local_storage and session_generation are written even when they are false or were
        // not in the sign-in answer, so a stored session does not depend on the defaults when it
        // is read again.
        QCOMPARE(keysOf(map),
                 QStringList({"access_token", "refresh_token", "expires_at", "user", "device_id", "backend_profile",
                              "legacy_local_storage", "session_generation"}));
        QCOMPARE(map.at("expires_at").as_string(), "2025-03-01T08:30:00.000Z");
        QCOMPARE(map.at("backend_profile").as_string(), "erp-vxrp");
        QCOMPARE(map.at("legacy_local_storage").as_bool(), false);
        QCOMPARE(map.at("session_generation").as_string(), "g1");

        const json::object &user = map.at("user").as_object();
        // role_code appears although the input had none, because the role "manager" also serves as
        // the code.
        QCOMPARE(keysOf(user),
                 QStringList({"id", "workspace_id", "name", "role", "role_code", "email", "avatar_url", "presence"}));
        // The id went in as the number 42 and is stored as text.
        QCOMPARE(user.at("id").as_string(), "42");
        QCOMPARE(user.at("role").as_string(), "manager");
        QVERIFY(user.at("email").is_null());
        // The address of the picture was missing from the input, not null, but both cases are
        // written as null.
        QVERIFY(user.at("avatar_url").is_null());

        // role_code is left out when there is none.
        const json::object bare = AppUser::fromJson(json::object()).toJson();
        QVERIFY(!bare.contains("role_code"));
        QCOMPARE(bare.at("role").as_string(), "employee");
    }

    void userSurvivesRoundTrip()
    {
        // The role and the role code name different positions. Both must be stored, since neither
        // can be worked out from the other.
        const AppUser user = AppUser::fromJson(parseObject(QStringLiteral(
            R"({"id":9,"workspace_id":1,"name":"Chi","role":"marketing_manager","role_code":"regional_recruitment_head",)"
            R"("email":"c@example.vn","avatar_url":"cdn.example.vn/a.png","presence":"busy"})")));
        QCOMPARE(AppUser::fromJson(user.toJson()), user);
        QVERIFY(AppUser::fromJson(user.toJson()).role == UserRole::marketingManager);

        // Without a role code the written role name is read back as the code; the label stays.
        const AppUser bare = AppUser::fromJson(AppUser().toJson());
        QCOMPARE(bare.companyRoleCode, std::optional(QStringLiteral("employee")));
        QCOMPARE(bare.roleLabel(), AppUser().roleLabel());
    }

    void principalAndGeneration()
    {
        const AuthSessionPtr session = AuthSession::fromJson(parseObject(QStringLiteral(
            R"({"access_token":"tok-a","device_id":"dev-1","backend_profile":"erp-vxrp","user":{"id":42,"workspace_id":1}})")));
        QCOMPARE(session->principalNamespace(), QStringLiteral("erp-vxrp|1|42"));
        // The hash covers the namespace, then the device id, then the access token, joined by
        // bars. A new token or another device therefore gives another generation.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash("erp-vxrp|1|42|dev-1|tok-a", QCryptographicHash::Sha256).toHex());
        QCOMPARE(session->credentialGeneration(), expected);
        // SHA-256 gives 32 bytes, which are 64 hex digits.
        QCOMPARE(session->credentialGeneration().size(), 64);
    }

    // The empty row lets the session compute its generation; the other row brings one along from
    // the sign-in.
    void generationSurvivesStoredRoundTrip_data()
    {
        QTest::addColumn<QString>("generation");
        QTest::newRow("computed") << QString();
        QTest::newRow("carried") << "gen-from-login";
    }
    void generationSurvivesStoredRoundTrip()
    {
        QFETCH(QString, generation);
        json::object map = signInAnswer();
        if (!generation.isEmpty())
            map["session_generation"] = generation.toStdString();
        const AuthSessionPtr first = AuthSession::fromJson(map);
        const AuthSessionPtr second = AuthSession::fromJson(first->toJson());
        // A computed generation is written into the stored map and read back as a carried one, so
        // it stays the same without being computed again.
        QCOMPARE(second->credentialGeneration(), first->credentialGeneration());
        QVERIFY(second->sessionGeneration().has_value());
        if (!generation.isEmpty())
            QCOMPARE(second->credentialGeneration(), generation);
        // A round trip keeps the session's identities but not its identity as an object.
        QVERIFY(second != first);
        QCOMPARE(second->principalNamespace(), first->principalNamespace());
    }

    // Both ids must be whole positive numbers in their plain form. "07" and 7.0 are refused, so
    // that one user cannot appear under two namespaces.
    void unstablePrincipalFailsIdentityChecks_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("no ids") << R"({})";
        QTest::newRow("leading zero") << R"({"id":"07","workspace_id":1})";
        QTest::newRow("zero workspace") << R"({"id":7,"workspace_id":0})";
        QTest::newRow("negative") << R"({"id":-7,"workspace_id":1})";
        QTest::newRow("real id") << R"({"id":7.0,"workspace_id":1})";
    }
    void unstablePrincipalFailsIdentityChecks()
    {
        QFETCH(QString, user);
        json::object map = parseObject(QStringLiteral(R"({"access_token":"a","user":%1})").arg(user));
        // Parsing succeeds with these ids. The failure comes later, when something asks for an
        // identity.
        const AuthSessionPtr session = AuthSession::fromJson(map);
        QVERIFY_THROWS_EXCEPTION(vudar::rt::FormatException, session->principalNamespace());
        QVERIFY_THROWS_EXCEPTION(vudar::rt::FormatException, session->credentialGeneration());
        // Writing fails as well, because without a stored generation toJson has to compute one
        // from the namespace.
        QVERIFY_THROWS_EXCEPTION(vudar::rt::FormatException, session->toJson());

        // With a stored generation it can still be written, but not identified.
        map["session_generation"] = "g";
        const AuthSessionPtr stored = AuthSession::fromJson(map);
        QCOMPARE(stored->credentialGeneration(), QStringLiteral("g"));
        QCOMPARE(stored->toJson().at("session_generation").as_string(), "g");
        QVERIFY_THROWS_EXCEPTION(vudar::rt::FormatException, stored->principalNamespace());
    }
};

// No window is needed, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(AuthSessionTest)
#include "auth_session_test.moc"
