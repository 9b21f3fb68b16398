// The endpoint table of the REST client's request policy: which method and address path each
// per-endpoint rule applies to. (The headers it leads to are checked on the wire in
// api_client_test.cpp.)

#include "core/network/request_policy.h"

#include <QtTest>

using namespace vudar;
using Rule = RequestPolicy::Rule;

// The rule is a column type, and Qt Test stores and fetches columns through the meta-type system.
// The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(RequestPolicy::Rule)

class RequestPolicyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a method with a path for one rule. The negative rows change a single thing,
    // such as the method, a digit or a trailing segment, so they mark where a rule ends.
    void endpointTable_data()
    {
        QTest::addColumn<Rule>("rule");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("applies");

        const QString officer = QStringLiteral("/api/erp-mobile/v1/management/officers/12");
        const QString capture = QStringLiteral("/api/erp-mobile/v1/attendance/capture");

        QTest::newRow("bell: capabilities") << Rule::branchBell << "GET" << "/api/v1/users/me/capabilities" << true;
        QTest::newRow("bell: notifications") << Rule::branchBell << "GET" << "/api/v1/notifications" << true;
        // The list path has to match as a whole; an id after it is no longer covered.
        QTest::newRow("bell: one notification") << Rule::branchBell << "GET" << "/api/v1/notifications/12" << false;
        QTest::newRow("bell: capabilities by POST") << Rule::branchBell << "POST" << "/api/v1/users/me/capabilities" << false;
        QTest::newRow("bell: read all") << Rule::branchBell << "POST" << "/api/v1/notifications/read-all" << true;
        // Marking one notification as read is recognised by the end of the path, whatever stands
        // before it. The receipt and capture rules differ: they refuse the same path under a
        // prefix.
        QTest::newRow("bell: read one anywhere") << Rule::branchBell << "POST" << "/x/crm/notifications/12/read" << true;
        // Ids are limited by digit count. Eighteen digits always fit a signed 64-bit integer,
        // while nineteen may not, so the next row is refused although its particular number would
        // still fit.
        QTest::newRow("bell: 18 digits") << Rule::branchBell << "POST" << "/notifications/123456789012345678/read" << true;
        QTest::newRow("bell: 19 digits") << Rule::branchBell << "POST" << "/notifications/1234567890123456789/read" << false;
        QTest::newRow("bell: leading zero") << Rule::branchBell << "POST" << "/notifications/012/read" << false;
        QTest::newRow("bell: read, then more") << Rule::branchBell << "POST" << "/notifications/12/read/x" << false;
        QTest::newRow("bell: read by GET") << Rule::branchBell << "GET" << "/notifications/12/read" << false;

        QTest::newRow("receipt: officer record") << Rule::offboardReceipt << "GET" << officer << true;
        // Method and path belong together: GET goes with the record and PATCH with its status, and
        // the two swapped pairs below are refused.
        QTest::newRow("receipt: officer status") << Rule::offboardReceipt << "PATCH" << officer + "/status" << true;
        QTest::newRow("receipt: officer list") << Rule::offboardReceipt << "GET" << "/api/erp-mobile/v1/management/officers" << false;
        QTest::newRow("receipt: leading zero") << Rule::offboardReceipt << "GET" << "/api/erp-mobile/v1/management/officers/012" << false;
        QTest::newRow("receipt: status by GET") << Rule::offboardReceipt << "GET" << officer + "/status" << false;
        QTest::newRow("receipt: record by PATCH") << Rule::offboardReceipt << "PATCH" << officer << false;
        QTest::newRow("receipt: under another path") << Rule::offboardReceipt << "GET" << "/x" + officer << false;
        QTest::newRow("receipt: record, then more") << Rule::offboardReceipt << "GET" << officer + "/notes" << false;

        QTest::newRow("capture") << Rule::attendanceCapture << "POST" << capture << true;
        QTest::newRow("capture read") << Rule::attendanceCapture << "GET" << capture << false;
        QTest::newRow("capture session") << Rule::attendanceCapture << "POST" << capture + "/session" << false;
        QTest::newRow("capture under the API base") << Rule::attendanceCapture << "POST" << "/api/v1" + capture << false;

        // These rows give one rule a path belonging to another, which would expose an overlap in
        // the table.
        QTest::newRow("rules stay apart: bell path") << Rule::offboardReceipt << "GET" << "/api/v1/notifications" << false;
        QTest::newRow("rules stay apart: officer path") << Rule::attendanceCapture << "GET" << officer << false;
        QTest::newRow("rules stay apart: capture path") << Rule::branchBell << "POST" << capture << false;
    }

    void endpointTable()
    {
        QFETCH(Rule, rule);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, applies);
        // The policy is asked directly with plain values, so no client or session is needed here.
        QCOMPARE(RequestPolicy::applies(rule, method, path), applies);
    }
};

QTEST_GUILESS_MAIN(RequestPolicyTest)
#include "request_policy_test.moc"
