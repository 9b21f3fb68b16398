/*
 * Pins down which addresses the application may talk to, for each backend profile and for the
 * loopback configurations used by other tests. Fixed settings are compared directly, while the
 * validation of the backend pair and the two address checks run from tables, where a _data slot
 * fills the rows and the slot of the same name judges one row at a time. Refused rows mostly
 * differ from an accepted address in a single point, such as the port, a query or one path
 * segment. A changed rule therefore shows up as a named row. The tests share only constant strings
 * and need no network.
 */
#include "core/config/app_config.h"
#include "runtime/errors.h"

#include <QtTest>

using namespace vudar;

namespace {

// The rows append paths to these two. The first is the root of the ERP API, which has its own list
// of paths; the second is the bare origin, to which the rows add /api/v1.
const QString erp = QStringLiteral("https://erp.vxrp.vn/api/erp-mobile/v1");
const QString company = QStringLiteral("https://erp.vxrp.vn");

} // namespace

class AppConfigTest : public QObject {
    Q_OBJECT

private slots:
    void fromEnvironment()
    {
        const AppConfig config = AppConfig::fromEnvironment(BackendProfile::company);
        QCOMPARE(config.profile(), BackendProfile::company);
        QCOMPARE(config.apiBaseUri(), QUrl(QStringLiteral("https://erp.vxrp.vn/api/v1")));
        // The socket has the host and base path of the API, with wss in place of https and
        // /realtime added.
        QCOMPARE(config.realtimeUri(), QUrl(QStringLiteral("wss://erp.vxrp.vn/api/v1/realtime")));
        QCOMPARE(config.versionName(), QStringLiteral("1.1.22"));
        QCOMPARE(config.versionCode(), 63);
        QCOMPARE(config.passwordRecoveryUri(), QUrl(QStringLiteral("https://erp.vxrp.vn/auth/forgot-password.php")));
        // Without an argument the profile is zoviri, so code that means the company backend has to
        // say so.
        QCOMPARE(AppConfig::fromEnvironment().profile(), BackendProfile::zoviri);
        QVERIFY(AppConfig::fromEnvironment() != config);
    }

    void validateBackendUris_data()
    {
        // Two kinds of refusal: the first message is for addresses of the wrong form, the second
        // for well-formed ones that do not belong to the profile.
        const QString shape = QStringLiteral("Invalid Zoviri backend configuration.");
        const QString profile = QStringLiteral("Production backend must match the selected profile.");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<QString>("expected"); // empty: valid
        const QString api = QStringLiteral("https://erp.vxrp.vn/api/v1");
        const QString socket = QStringLiteral("wss://erp.vxrp.vn/api/v1/realtime");
        QTest::newRow("the profile's own") << api << socket << "";
        // 443 is the default port of https and wss, so writing it out names the same origin.
        QTest::newRow("explicit 443 on both") << "https://erp.vxrp.vn:443/api/v1" << "wss://erp.vxrp.vn:443/api/v1/realtime" << "";
        QTest::newRow("api with a query") << api + "?x=1" << socket << shape;
        // A bare question mark is refused too: QUrl tells an empty query from none at all.
        QTest::newRow("api with an empty query") << api + "?" << socket << shape;
        QTest::newRow("socket with a fragment") << api << socket + "#f" << shape;
        QTest::newRow("user info") << "https://me@erp.vxrp.vn/api/v1" << socket << shape;
        // The path has to match exactly; one slash more at the end is already a wrong form.
        QTest::newRow("api path with a slash") << api + "/" << socket << shape;
        QTest::newRow("socket path longer") << api << socket + "/x" << shape;
        // Wrong in both ways, by its query and by plain http. The expected message fixes the
        // order: the form is judged first.
        QTest::newRow("shape before profile") << "http://erp.vxrp.vn/api/v1?x" << socket << shape;
        QTest::newRow("plain http") << "http://erp.vxrp.vn/api/v1" << socket << profile;
        QTest::newRow("plain ws") << api << "ws://erp.vxrp.vn/api/v1/realtime" << profile;
        // A valid address of the application's other backend, yet not of the selected profile, so
        // the second message applies.
        QTest::newRow("other profile's host") << "https://api.zoviri.vn/api/v1" << socket << profile;
        QTest::newRow("socket on another host") << api << "wss://api.zoviri.vn/api/v1/realtime" << profile;
        QTest::newRow("api port") << "https://erp.vxrp.vn:8443/api/v1" << socket << profile;
        // Port and host are checked for the socket as well as for the API, so a correct API
        // address does not cover for the socket.
        QTest::newRow("socket port") << api << "wss://erp.vxrp.vn:8443/api/v1/realtime" << profile;
    }

    void validateBackendUris()
    {
        QFETCH(QString, api);
        QFETCH(QString, socket);
        QFETCH(QString, expected);
        QString result;
        try {
            // Nothing thrown leaves the result empty, which is what the valid rows expect. Only
            // StateError is caught, so an exception of another type fails the row.
            AppConfig::validateBackendUris(QUrl(api), QUrl(socket), BackendProfile::company);
        } catch (const rt::StateError &e) {
            result = e.message();
        }
        QCOMPARE(result, expected);
    }

    void acceptsApiUri_data()
    {
        // Each row is a profile, a method and a full address, with the verdict of acceptsApiUri()
        // for them.
        QTest::addColumn<BackendProfile>("profile");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        const BackendProfile c = BackendProfile::company;
        const BackendProfile z = BackendProfile::zoviri;

        // The API itself: any method, any query, on the profile's origin only.
        QTest::newRow("api root") << c << "GET" << company + "/api/v1" << true;
        // The key x appears twice and still passes: queries of the API itself are not looked into,
        // unlike those of the ERP lists further down.
        QTest::newRow("api path with query") << c << "DELETE" << company + "/api/v1/conversations/5?x=1&x=2" << true;
        QTest::newRow("api on zoviri") << z << "POST" << "https://api.zoviri.vn/api/v1/auth/token" << true;
        QTest::newRow("api explicit 443") << c << "GET" << "https://erp.vxrp.vn:443/api/v1/me" << true;
        QTest::newRow("api on another host") << c << "GET" << "https://api.zoviri.vn/api/v1/me" << false;
        QTest::newRow("api with fragment") << c << "GET" << company + "/api/v1/me#top" << false;
        QTest::newRow("api with user info") << c << "GET" << "https://me@erp.vxrp.vn/api/v1/me" << false;
        QTest::newRow("api over http") << c << "GET" << "http://erp.vxrp.vn/api/v1/me" << false;
        QTest::newRow("api on another port") << c << "GET" << "https://erp.vxrp.vn:8443/api/v1/me" << false;
        // /api/v10 begins with the characters of /api/v1, so a plain prefix comparison would let
        // it through; the prefix has to end at a segment boundary.
        QTest::newRow("api prefix lookalike") << c << "GET" << company + "/api/v10/me" << false;
        // The port does not read as a number, so QUrl reports none, which would count as 443.
        QTest::newRow("api with a port of control characters") << c << "GET" << "https://erp.vxrp.vn:\x01\x02/api/v1/me" << false;
        // Resolved, this path is /api/admin, which lies outside the prefix it seems to start with.
        QTest::newRow("api dot segments") << c << "GET" << company + "/api/v1/../admin" << false;
        // %2e is an encoded dot, so this is the same step upwards and has to be caught in this
        // spelling too.
        QTest::newRow("api encoded dot segments") << c << "GET" << company + "/api/v1/%2e%2e/admin" << false;
        // An id that was empty when the address was built leaves two slashes in a row; the request
        // would no longer name a conversation.
        QTest::newRow("api empty id segment") << c << "GET" << company + "/api/v1/conversations//messages" << false;
        // The same slip at the end of a path, where an empty id leaves a trailing slash.
        QTest::newRow("api trailing empty id") << c << "PATCH" << company + "/api/v1/conversations/" << false;
        // The encoded slash is not a separator, so the segment is "v1%2Fme" and not "v1".
        QTest::newRow("api prefix with an encoded slash") << c << "GET" << company + "/api/v1%2Fme" << false;
        // Behind the prefix an encoded slash is plain data inside one segment and is accepted
        // here. The ERP paths below refuse it.
        QTest::newRow("api encoded slash in an id") << c << "GET" << company + "/api/v1/conversations/a%2Fb" << true;

        // The three families: every method, any query.
        QTest::newRow("attendance decision") << c << "POST" << erp + "/attendance/requests/5/decision?x=1" << true;
        // The root of a family counts as part of it, without any further segment.
        QTest::newRow("attendance root") << c << "GET" << erp + "/attendance" << true;
        QTest::newRow("officer account role") << c << "DELETE" << erp + "/management/officers/3/account-role" << true;
        QTest::newRow("worker 360 income") << c << "PATCH" << erp + "/workers/12/360/income" << true;
        // Worker 12 is accepted just above, 012 is not: an id has a single spelling.
        QTest::newRow("worker with leading zero") << c << "GET" << erp + "/workers/012" << false;
        QTest::newRow("case matters") << c << "GET" << erp + "/Workers" << false;
        // The ERP paths belong to the company profile alone. This row tries them on zoviri's own
        // host, the next one on the company host under the zoviri profile.
        QTest::newRow("families on zoviri") << z << "GET" << "https://api.zoviri.vn/api/erp-mobile/v1/workers" << false;
        QTest::newRow("company host on zoviri") << z << "GET" << erp + "/workers" << false;

        // The document library's form and writes, a worker's change requests and its changes section.
        QTest::newRow("library manage GET") << c << "GET" << erp + "/documents/manage?section=archive&id=3" << true;
        QTest::newRow("library manage POST") << c << "POST" << erp + "/documents/manage" << true;
        // Unlike the families above, this path has a list of methods: GET and POST pass, DELETE
        // does not.
        QTest::newRow("library manage DELETE") << c << "DELETE" << erp + "/documents/manage" << false;
        // The entry covers the path itself and nothing below it.
        QTest::newRow("library manage below") << c << "GET" << erp + "/documents/manage/x" << false;
        QTest::newRow("worker change requests") << c << "POST" << erp + "/workers/12/change-requests" << true;
        // Without the id, "change-requests" stands where a worker number is expected.
        QTest::newRow("worker change requests no id") << c << "GET" << erp + "/workers/change-requests" << false;
        QTest::newRow("worker detail changes") << c << "GET" << erp + "/workers/12/detail/changes" << true;
        // One letter away from the accepted "changes": the sections of a worker's detail are known
        // by name, not taken as free text.
        QTest::newRow("worker detail unknown") << c << "GET" << erp + "/workers/12/detail/changed" << false;

        // Branch KPI paths.
        QTest::newRow("kpi PUT") << c << "PUT" << erp + "/management/kpi-targets" << true;
        // A write takes no query, even with branch_id, a key that the GET below accepts.
        QTest::newRow("kpi PUT with query") << c << "PUT" << erp + "/management/kpi-targets?branch_id=1" << false;
        // Reading allows branch_id, period and view, each at most once and each optional, as the
        // next row shows by leaving all of them out.
        QTest::newRow("kpi GET all keys once") << c << "GET" << erp + "/management/kpi-targets?branch_id=1&period=2024-05&view=x" << true;
        QTest::newRow("kpi GET no query") << c << "GET" << erp + "/management/kpi-targets" << true;
        // Both keys are known, but a repeated one would leave it open whether branch 1 or 2 is
        // meant.
        QTest::newRow("kpi GET key twice") << c << "GET" << erp + "/management/kpi-targets?branch_id=1&branch_id=2" << false;
        QTest::newRow("kpi GET unknown key") << c << "GET" << erp + "/management/kpi-targets?sort=1" << false;
        QTest::newRow("kpi DELETE") << c << "DELETE" << erp + "/management/kpi-targets" << false;
        QTest::newRow("rules GET branch") << c << "GET" << erp + "/management/reward-rules?branch_id=1" << true;
        // The keys are listed per path: period is fine for kpi-targets and refused for
        // reward-rules.
        QTest::newRow("rules GET period") << c << "GET" << erp + "/management/reward-rules?period=2024-05" << false;

        // Writes of single records.
        QTest::newRow("contract PATCH") << c << "PATCH" << erp + "/management/contracts/12" << true;
        QTest::newRow("contract PATCH with query") << c << "PATCH" << erp + "/management/contracts/12?a=1" << false;
        // PATCH is the method for changing a contract; PUT on the same address is refused although
        // kpi-targets takes it.
        QTest::newRow("contract PUT") << c << "PUT" << erp + "/management/contracts/12" << false;
        QTest::newRow("contract GET") << c << "GET" << erp + "/management/contracts/12" << true;
        // A single record takes no query when it is read either.
        QTest::newRow("contract GET with query") << c << "GET" << erp + "/management/contracts/12?a=1" << false;
        // Decoded, this would read contracts/12/documents/4 and a DELETE would concern a document
        // and not the contract. The id must therefore be digits only, as the address spells it.
        QTest::newRow("encoded slashes in a contract id") << c << "DELETE" << erp + "/management/contracts/12%2Fdocuments%2F4" << false;
        QTest::newRow("encoded slash in a worker id") << c << "GET" << erp + "/workers/12%2Fstatus" << false;
        // The same rule holds for paths that can only be read: an encoded slash does not stand in
        // for the real one in audit-logs/99.
        QTest::newRow("encoded slash in a read-only path") << c << "GET" << erp + "/management/audit-logs%2F99" << false;
        // All digits, but too many: an id has a limited length, and 11 digits are beyond it.
        QTest::newRow("contract id of 11 digits") << c << "DELETE" << erp + "/management/contracts/12345678901" << false;
        QTest::newRow("appendix document DELETE") << c << "DELETE" << erp + "/management/contract-appendices/3/documents/4" << true;
        // Documents of an appendix can be deleted but not changed, so this differs from the row
        // above by its method alone.
        QTest::newRow("appendix document PATCH") << c << "PATCH" << erp + "/management/contract-appendices/3/documents/4" << false;
        QTest::newRow("directors POST") << c << "POST" << erp + "/management/organization/branches/7/directors" << true;
        // Creating a record follows the rule of the other writes: the same address passes without
        // the query.
        QTest::newRow("directors POST with query") << c << "POST" << erp + "/management/organization/branches/7/directors?x=1" << false;
        QTest::newRow("director PATCH") << c << "PATCH" << erp + "/management/organization/branches/7/directors/9" << true;
        QTest::newRow("departments POST") << c << "POST" << erp + "/management/organization/departments" << true;
        QTest::newRow("department PATCH") << c << "PATCH" << erp + "/management/organization/departments/4" << true;
        // A department can be changed but not deleted here, the reverse of an appendix document.
        QTest::newRow("department DELETE") << c << "DELETE" << erp + "/management/organization/departments/4" << false;
        QTest::newRow("customer restore POST") << c << "POST" << erp + "/management/companies/5/restore" << true;
        QTest::newRow("contracts POST") << c << "POST" << erp + "/management/contracts" << true;
        QTest::newRow("contract documents POST") << c << "POST" << erp + "/management/contract-appendices/2/documents" << true;
        // Methods are compared with their case, so "patch" fails where "PATCH" on this address
        // passes.
        QTest::newRow("lower-case method") << c << "patch" << erp + "/management/contracts/12" << false;

        // The read-only list.
        QTest::newRow("audit logs q and page") << c << "GET" << erp + "/management/audit-logs?q=a&page=2" << true;
        // q and page are both allowed, but page=2 together with page=3 is a repeated key.
        QTest::newRow("audit logs page twice") << c << "GET" << erp + "/management/audit-logs?q=a&page=2&page=3" << false;
        QTest::newRow("audit logs sort") << c << "GET" << erp + "/management/audit-logs?sort=at" << false;
        // The export has keys of its own, from and to, which differ from the q and page of the
        // list.
        QTest::newRow("audit export") << c << "GET" << erp + "/management/audit-logs/export?from=1&to=2" << true;
        QTest::newRow("audit logs POST") << c << "POST" << erp + "/management/audit-logs" << false;
        QTest::newRow("audit record") << c << "GET" << erp + "/management/audit-logs/99" << true;
        // The list takes a query, a single entry of it does not.
        QTest::newRow("audit record with query") << c << "GET" << erp + "/management/audit-logs/99?x=1" << false;
        QTest::newRow("channel connections") << c << "GET" << erp + "/management/channel-connections" << true;
        QTest::newRow("channel connections with query") << c << "GET" << erp + "/management/channel-connections?a=1" << false;
        // The question mark alone counts as a query on a path that allows none.
        QTest::newRow("branch context with empty query") << c << "GET" << erp + "/management/branch-context?" << false;
        QTest::newRow("archived companies") << c << "GET" << erp + "/management/companies/archived?page=3" << true;
        QTest::newRow("identity reconciliation") << c << "GET" << erp + "/workers/identity-reconciliation?q=x" << true;
        // x is no special key: this path accepts a query without a list of names, unlike the audit
        // logs.
        QTest::newRow("document versions") << c << "GET" << erp + "/documents/12/versions?x=1" << true;
        // "original" stands where a document number would otherwise be, so the word needs to be
        // known by name.
        QTest::newRow("original contract file") << c << "GET" << erp + "/management/contracts/1/documents/original/download" << true;
        QTest::newRow("officer contract") << c << "GET" << erp + "/management/officers/4/contracts/8" << true;
        // A path under management that is not listed is refused; being below the ERP root is not
        // enough.
        QTest::newRow("unknown management path") << c << "GET" << erp + "/management/secrets" << false;
    }

    void acceptsApiUri()
    {
        QFETCH(BackendProfile, profile);
        QFETCH(QString, method);
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // The method is passed exactly as the row spells it, which the lower-case row depends on.
        QCOMPARE(AppConfig::fromEnvironment(profile).acceptsApiUri(QUrl(address), method), accepted);
    }

    void acceptsApiUriDefaultsToGet()
    {
        const AppConfig config = AppConfig::fromEnvironment(BackendProfile::company);
        // A path that can only be read is needed here: the call without a method passes just
        // because GET is assumed, and POST on the same address fails.
        const QUrl readOnly(erp + "/management/channel-connections");
        QVERIFY(config.acceptsApiUri(readOnly));
        QVERIFY(!config.acceptsApiUri(readOnly, QStringLiteral("POST")));
    }

    void testConfigurationOnLoopback()
    {
        // The loopback configuration uses plain http and ws and a port of its own, which the
        // production profiles refuse.
        const AppConfig config = AppConfig::forTesting(QUrl(QStringLiteral("http://127.0.0.1:4567/api/v1")),
                                                       QUrl(QStringLiteral("ws://127.0.0.1:4567/api/v1/realtime")));
        QVERIFY(config.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4567/api/v1/me"))));
        // Same host, port 4568 in place of 4567: a test server on another port is another origin.
        QVERIFY(!config.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4568/api/v1/me"))));
        // forTesting() opens the API itself but not the ERP paths, even on its own origin.
        QVERIFY(!config.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4567/api/erp-mobile/v1/workers"))));
        // The inbox socket sits at the root of the origin and not below /api/v1, so it is accepted
        // beside the realtime address that was given.
        QVERIFY(config.acceptsRealtimeUri(QUrl(QStringLiteral("ws://127.0.0.1:4567/inbox-ws"))));

        // Inside this test erp is the configuration and hides the string of the same name at the
        // top, so the addresses are written out in full.
        const AppConfig erp = AppConfig::forTestingErp(QUrl(QStringLiteral("http://127.0.0.1:4567/api/v1")),
                                                       QUrl(QStringLiteral("ws://127.0.0.1:4567/api/v1/realtime")));
        QVERIFY(erp.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4567/api/erp-mobile/v1/attendance/requests")),
                                  QStringLiteral("POST")));
        QVERIFY(!erp.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4568/api/erp-mobile/v1/attendance"))));
        // The loopback configuration applies the list of ERP paths too: a made-up path below
        // attendance is refused.
        QVERIFY(!erp.acceptsApiUri(QUrl(QStringLiteral("http://127.0.0.1:4567/api/erp-mobile/v1/attendance/elsewhere"))));
    }

    void acceptsRealtimeUri_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        // Two paths pass, this one and the inbox socket, and the rows after them change one part
        // at a time.
        QTest::newRow("realtime") << "wss://erp.vxrp.vn/api/v1/realtime" << true;
        QTest::newRow("inbox socket") << "wss://erp.vxrp.vn/inbox-ws" << true;
        QTest::newRow("explicit 443 is the implied port") << "wss://erp.vxrp.vn:443/inbox-ws" << true;
        // A socket address carries no query at all, whatever the key.
        QTest::newRow("with query") << "wss://erp.vxrp.vn/inbox-ws?ticket=1" << false;
        // An empty fragment is still a fragment to QUrl, like the empty query of the API rows.
        QTest::newRow("with empty fragment") << "wss://erp.vxrp.vn/inbox-ws#" << false;
        QTest::newRow("user info") << "wss://me@erp.vxrp.vn/inbox-ws" << false;
        // The port is the right one, so the refusal comes from the scheme alone.
        QTest::newRow("ws on 443") << "ws://erp.vxrp.vn:443/inbox-ws" << false;
        QTest::newRow("other port") << "wss://erp.vxrp.vn:8443/inbox-ws" << false;
        // QUrl finds no port number here. Taken as an absent port it would pass for 443, so the
        // text of the address has to be refused.
        QTest::newRow("port of control characters") << "wss://erp.vxrp.vn:\x01\x02/inbox-ws" << false;
        QTest::newRow("other host") << "wss://api.zoviri.vn/inbox-ws" << false;
        QTest::newRow("other path") << "wss://erp.vxrp.vn/inbox-ws/" << false;
        QTest::newRow("api path") << "wss://erp.vxrp.vn/api/v1" << false;
        // Decoded it would equal the accepted realtime path; the comparison is made on the encoded
        // form.
        QTest::newRow("encoded slash in the path") << "wss://erp.vxrp.vn/api/v1%2Frealtime" << false;
    }

    void acceptsRealtimeUri()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        // Only the company profile is tried in this table; the loopback test covers a
        // configuration with its own port.
        QCOMPARE(AppConfig::fromEnvironment(BackendProfile::company).acceptsRealtimeUri(QUrl(address)), accepted);
    }
};

// No window system is needed, so the tests also run on a machine without a display.
QTEST_GUILESS_MAIN(AppConfigTest)
#include "app_config_test.moc"
