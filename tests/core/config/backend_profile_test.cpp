/*
 * Checks BackendProfile against literal expectations: the addresses and labels a profile derives,
 * the keys and stored sessions that lead back to a profile, the principal namespace, and the URL
 * checks for plain and socket connections. Apart from the address and hash tests, the tests come
 * in pairs: a slot ending in _data fills a table, and the slot of the same name runs once per row
 * and fetches the columns by name. Column names and types therefore have to agree in both halves.
 * Refusals are expected as rt::FormatException with an exact message, so rewording a message makes
 * rows here fail.
 */
#include "core/config/backend_profile.h"
#include "runtime/errors.h"

#include <QtTest>
#include <boost/json/parse.hpp>

#include <unordered_set>

using namespace vudar;

// QtTest finds the tests as private slots through the meta-object, which is why the class needs
// Q_OBJECT and the .moc include after main.
class BackendProfileTest : public QObject {
    Q_OBJECT

private slots:
    void derivedAddresses()
    {
        QCOMPARE(BackendProfile::company.origin().toString(), QStringLiteral("https://erp.vxrp.vn"));
        QCOMPARE(BackendProfile::company.api().toString(), QStringLiteral("https://erp.vxrp.vn/api/v1"));
        QCOMPARE(BackendProfile::company.socket().toString(), QStringLiteral("wss://erp.vxrp.vn/api/v1/realtime"));
        QCOMPARE(BackendProfile::zoviri.api().toString(), QStringLiteral("https://api.zoviri.vn/api/v1"));
        QCOMPARE(BackendProfile::zoviri.label(), QStringLiteral("Tài khoản Zoviri hiện có"));
        QCOMPARE(BackendProfile::company.label(), QStringLiteral("REZ Eroru Ostrel"));
        // A default-constructed profile is a real one, not an empty value. The refused rows of
        // parse_data use it as a filler that parse() never compares.
        QCOMPARE(BackendProfile(), BackendProfile::zoviri);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::addColumn<BackendProfile>("expected");
        QTest::newRow("zoviri") << "zoviri" << true << BackendProfile::zoviri;
        QTest::newRow("company") << "erp-vxrp" << true << BackendProfile::company;
        // Keys match exactly: neither case folding nor trimming may turn a near miss into a
        // profile.
        QTest::newRow("upper case") << "ZOVIRI" << false << BackendProfile();
        QTest::newRow("padded") << " erp-vxrp" << false << BackendProfile();
        QTest::newRow("empty") << "" << false << BackendProfile();
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QFETCH(BackendProfile, expected);
        // Known keys return here, so the code below runs only for rows that must throw.
        if (known) {
            QCOMPARE(BackendProfile::parse(text), expected);
            return;
        }
        try {
            BackendProfile::parse(text);
            // QFAIL records the failure and returns from the slot, so a key that is accepted by
            // mistake can't pass unnoticed.
            QFAIL("accepted an unknown key");
        } catch (const rt::FormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown backend profile."));
        }
    }

    void forStoredSession_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected"); // key, or the failure's message
        QTest::newRow("absent") << R"({"user":1})" << "zoviri";
        QTest::newRow("null") << R"({"backend_profile":null})" << "zoviri";
        QTest::newRow("company") << R"({"backend_profile":"erp-vxrp"})" << "erp-vxrp";
        QTest::newRow("unknown text") << R"({"backend_profile":"other"})" << "Unknown backend profile.";
        // A value that isn't text gets a different message from text that names no profile. Only
        // an absent or null field falls back to the default profile.
        QTest::newRow("number") << R"({"backend_profile":1})" << "Invalid backend profile.";
        QTest::newRow("map") << R"({"backend_profile":{}})" << "Invalid backend profile.";
    }

    void forStoredSession()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const boost::json::object map = boost::json::parse(json.toStdString()).as_object();
        // Holds either the key or the refusal's message, so one comparison serves both kinds of
        // row.
        QString result;
        try {
            result = BackendProfile::forStoredSession(map).key();
        } catch (const rt::FormatException &e) {
            result = e.message();
        }
        QCOMPARE(result, expected);
    }

    void principalNamespace_data()
    {
        QTest::addColumn<QString>("workspaceId");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("plain") << "1" << "5" << "erp-vxrp|1|5";
        // This id is above 18446744073709551615, the largest unsigned 64-bit number, so ids have
        // to stay text and can't pass through an integer.
        QTest::newRow("long ids") << "1" << "42000000000000000000" << "erp-vxrp|1|42000000000000000000";
        // Were 01 accepted, the same workspace could have two namespaces, erp-vxrp|01|5 and
        // erp-vxrp|1|5.
        QTest::newRow("leading zero") << "01" << "5" << "";
        QTest::newRow("zero") << "0" << "5" << "";
        QTest::newRow("empty user") << "1" << "" << "";
        QTest::newRow("sign") << "+1" << "5" << "";
        // In many regular expression dialects $ also matches before a final newline, so a pattern
        // anchored that way would let this id through.
        QTest::newRow("trailing newline") << "1\n" << "5" << "";
        QTest::newRow("blank") << "1" << " 5" << "";
        // U+0665 is a decimal digit to Unicode-aware tests such as QChar::isDigit; only the ASCII
        // digits count here.
        QTest::newRow("arabic-indic digit") << "1" << "\u0665" << "";
    }

    void principalNamespace()
    {
        QFETCH(QString, workspaceId);
        QFETCH(QString, userId);
        QFETCH(QString, expected);
        if (!expected.isEmpty()) {
            QCOMPARE(BackendProfile::company.principalNamespace(workspaceId, userId), expected);
            return;
        }
        try {
            BackendProfile::company.principalNamespace(workspaceId, userId);
            QFAIL("accepted an unstable principal");
        } catch (const rt::FormatException &e) {
            QCOMPARE(e.message(), QStringLiteral("A stable authenticated principal is required."));
        }
    }

    void acceptsOrigin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("origin") << "https://erp.vxrp.vn" << true;
        // 443 is the default port of https, so naming it changes nothing, and the path plays no
        // part in the comparison.
        QTest::newRow("explicit 443 and path") << "https://erp.vxrp.vn:443/api/x" << true;
        QTest::newRow("upper-case host") << "https://ERP.vxrp.vn/" << true;
        QTest::newRow("other port") << "https://erp.vxrp.vn:8443" << false;
        QTest::newRow("http") << "http://erp.vxrp.vn" << false;
        QTest::newRow("wss") << "wss://erp.vxrp.vn" << false;
        QTest::newRow("user info") << "https://me@erp.vxrp.vn" << false;
        QTest::newRow("other profile's host") << "https://api.zoviri.vn" << false;
        // The host begins with the profile's whole host name, so comparing prefixes would accept
        // it.
        QTest::newRow("suffix host") << "https://erp.vxrp.vn.example.com" << false;
    }

    void acceptsOrigin()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(BackendProfile::company.acceptsOrigin(QUrl(address)), accepted);
    }

    void acceptsSocketOrigin_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("socket origin") << "wss://erp.vxrp.vn/inbox-ws" << true;
        QTest::newRow("explicit 443") << "wss://erp.vxrp.vn:443/inbox-ws" << true;
        QTest::newRow("other port") << "wss://erp.vxrp.vn:8443/inbox-ws" << false;
        QTest::newRow("plain ws") << "ws://erp.vxrp.vn/inbox-ws" << false;
        // The very scheme that acceptsOrigin requires is refused here; one URL can't satisfy both
        // checks.
        QTest::newRow("https") << "https://erp.vxrp.vn/inbox-ws" << false;
        QTest::newRow("user info") << "wss://me@erp.vxrp.vn/inbox-ws" << false;
        QTest::newRow("other profile's host") << "wss://api.zoviri.vn/inbox-ws" << false;
    }

    void acceptsSocketOrigin()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(BackendProfile::company.acceptsSocketOrigin(QUrl(address)), accepted);
    }

    void usableAsHashKey()
    {
        // std::unordered_set needs std::hash and QSet needs qHash, so both hash functions are
        // used. Three insertions with one repeat leave two elements.
        std::unordered_set<BackendProfile> set{BackendProfile::zoviri, BackendProfile::company, BackendProfile::zoviri};
        QCOMPARE(set.size(), size_t(2));
        QSet<BackendProfile> qset{BackendProfile::company, BackendProfile::company};
        QCOMPARE(qset.size(), 1);
    }
};

QTEST_GUILESS_MAIN(BackendProfileTest)
#include "backend_profile_test.moc"
