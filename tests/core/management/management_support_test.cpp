// Changes to a support request: refused before sending where the record does not allow them, and
// unconfirmed unless the answer states the change with a newer version.

#include "core/management/management_fixture.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Baseline record for the slots below. Its id matches the /support/3 paths, and supportReadCursor
// is left unset, which the first half of readMark depends on.
ManagementItem request(bool requester = false)
{
    ManagementItem item;
    item.id = 3;
    item.status = QStringLiteral("handling");
    item.supportRequester = requester;
    item.canChangeStatus = true;
    // Version 4 is the mark that "newer" is measured against: an answer with 4 leaves a change
    // unconfirmed, one with 5 confirms it.
    item.expectedVersion = 4;
    // The label comes first, then the key that is sent. "handling" is not offered, so an operator
    // cannot pick the current status again.
    item.statusOptions = {{QStringLiteral("Xong"), QStringLiteral("done")}};
    return item;
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one with the same name plus
// _data. Each test builds its own fixture, so request counts start at zero.
class ManagementSupportTest : public QObject {
    Q_OBJECT

private slots:
    // Without a read cursor the call finishes quietly and sends nothing; with cursor 9 it posts
    // that number as the last message seen.
    void readMark()
    {
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/support/3/read")), Response::json(f.envelope({})));
        waitForTask(f.api->markSupportRead(f.session, request()));
        QCOMPARE(f.backend.requestCount(), 0);
        ManagementItem seen = request();
        seen.supportReadCursor = 9;
        waitForTask(f.api->markSupportRead(f.session, seen));
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("last_seen_message_id"), json::value(9));
    }

    // The same call is made twice and the queued answers are used in order. Version 4 merely
    // repeats what the client already holds, so the first call stays unconfirmed even though the
    // assignee is right; version 5 confirms the second.
    void assignment()
    {
        ManagementFixture f;
        const QString path = f.management(QStringLiteral("/support/3/assignee"));
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"id", 3}, {"assignee_id", 8}, {"expected_version", 4}})));
        f.backend.queue("PATCH", path, Response::json(f.envelope({{"id", 3}, {"assignee_id", 8}, {"expected_version", 5}})));
        QCOMPARE(outcomeOf(f.api->assignSupport(f.session, request(), 8)),
                 QStringLiteral("ERP chưa xác nhận thay đổi yêu cầu. Đang tải lại chi tiết."));
        QCOMPARE(outcomeOf(f.api->assignSupport(f.session, request(), 8)), QStringLiteral("<ok>"));
    }

    void classification()
    {
        ManagementFixture f;
        ManagementItem item = request();
        // Current category, current priority and the classification's own version 2, then the
        // options for each. "hr" is not among the categories, so the first call is refused
        // although "high" is a valid priority.
        item.supportClassification = ManagementSupportClassification{
            QStringLiteral("it"), QStringLiteral("low"), 2, {{QStringLiteral("CNTT"), QStringLiteral("it")}},
            {{QStringLiteral("Thấp"), QStringLiteral("low")}, {QStringLiteral("Cao"), QStringLiteral("high")}}};
        QCOMPARE(outcomeOf(f.api->changeSupportClassification(f.session, item, QStringLiteral("hr"), QStringLiteral("high"))),
                 QStringLiteral("Lựa chọn phân loại yêu cầu chưa hợp lệ."));
        QCOMPARE(f.backend.requestCount(), 0);
        // Version 3 is newer than the classification's 2 but older than the record's 4. The change
        // is confirmed only if the answer is compared with the classification's version.
        f.backend.on("PATCH", f.management(QStringLiteral("/support/3/classification")),
                     Response::json(f.envelope({{"id", 3},
                                                {"support_classification",
                                                 json::object{{"category_key", "it"}, {"priority", "high"}, {"expected_version", 3}}}})));
        QCOMPARE(outcomeOf(f.api->changeSupportClassification(f.session, item, QStringLiteral("it"), QStringLiteral("high"))),
                 QStringLiteral("<ok>"));
        // The classification's own version, not the record's.
        QCOMPARE(f.backend.requests().constLast().json()->as_object().at("expected_version"), json::value(2));
    }

    // Each answer is raw JSON for the envelope's data field. Rows refused before sending carry
    // "{}", which could not confirm anything.
    void statusChanges_data()
    {
        QTest::addColumn<bool>("requester");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        // A requester's close is confirmed by support_requester in the answer, with no version
        // needed. The "not echoed" row drops that flag and nothing else.
        QTest::newRow("requester closes") << true << "done" << R"({"id":3,"status":"done","support_requester":true})" << "<ok>";
        QTest::newRow("requester asks for handling") << true << "handling" << "{}" << "Bạn không có quyền đóng yêu cầu hỗ trợ.";
        QTest::newRow("requester close not echoed") << true << "done" << R"({"id":3,"status":"done"})"
                                                    << "ERP chưa xác nhận đã đóng yêu cầu. Đang tải lại chi tiết.";
        QTest::newRow("operator") << false << "done" << R"({"id":3,"status":"done","expected_version":5})" << "<ok>";
        QTest::newRow("operator to the current status") << false << "handling" << "{}" << "ERP chưa cấp quyền đổi sang trạng thái hỗ trợ này.";
        // Differs from the "operator" row by the support_requester flag alone, so version 5 is not
        // enough when the answer describes the other role.
        QTest::newRow("operator answered as requester") << false << "done" << R"({"id":3,"status":"done","support_requester":true,"expected_version":5})"
                                                        << "ERP chưa xác nhận thay đổi yêu cầu. Đang tải lại chi tiết.";
    }

    void statusChanges()
    {
        QFETCH(bool, requester);
        QFETCH(QString, status);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // The row's text is pasted in as it stands, so "{}" gives {"ok":true,"data":{}}.
        f.backend.on("PATCH", f.management(QStringLiteral("/support/3/status")),
                     Response::rawJson((QStringLiteral(R"({"ok":true,"data":)") + answer + u'}').toUtf8()));
        QCOMPARE(outcomeOf(f.api->changeSupportStatus(f.session, request(requester), status)), outcome);
    }

    // The ceiling is 8 * 1024 * 1024 = 8388608 bytes, itself allowed. The accepted client id has
    // 14 characters and the short one 11; the id with a blank also has 14, so the blank alone
    // causes its refusal.
    void attachments_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("outcome");
        const QString invalid = QStringLiteral("Tệp đính kèm chưa hợp lệ.");
        QTest::newRow("at the ceiling") << 8388608 << "a.pdf" << "msg-0000000001" << "<ok>";
        QTest::newRow("one byte more") << 8388609 << "a.pdf" << "msg-0000000001" << invalid;
        QTest::newRow("empty") << 0 << "a.pdf" << "msg-0000000001" << invalid;
        QTest::newRow("slash in the name") << 10 << "a/b.pdf" << "msg-0000000001" << invalid;
        QTest::newRow("short client id") << 10 << "a.pdf" << "msg-0000001" << invalid;
        QTest::newRow("client id with a blank") << 10 << "a.pdf" << "msg 0000000001" << invalid;
    }

    void attachments()
    {
        QFETCH(int, size);
        QFETCH(QString, name);
        QFETCH(QString, clientId);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // The answer repeats the row's size, and its path names request 3 and attachment 6, so
        // nothing in it gives a reason to doubt the upload.
        f.backend.on("POST", f.management(QStringLiteral("/support/3/attachments")),
                     [&f, size](const RecordedRequest &) {
                         return Response::json(f.envelope({{"attachment_id", 6}, {"message_id", 7}, {"file_size", size},
                                                           {"download_path", "/api/erp-mobile/v1/management/support/3/attachments/6"}}));
                     });
        qint64 reported = 0;
        QCOMPARE(outcomeOf(f.api->uploadSupportAttachment(f.session, 3, QByteArray(size, 'x'), clientId, name,
                                                          [&reported](qint64 sent, qint64) { reported = sent; })),
                 outcome);
        // A sent file must have reported progress and gone out as two parts. A refused one must
        // not have reached the backend at all.
        if (outcome == u"<ok>") {
            QVERIFY(reported > 0);
            QCOMPARE(f.backend.requests().constLast().multipartParts().size(), 2);
        } else {
            QCOMPARE(f.backend.requestCount(), 0);
        }
    }

    // Size and ids fit the upload, but the download path belongs to request 4 instead of 3. That
    // mismatch alone leaves the file unconfirmed.
    void attachmentNotConfirmed()
    {
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/support/3/attachments")),
                     Response::json(f.envelope({{"attachment_id", 6}, {"message_id", 7}, {"file_size", 10},
                                                {"download_path", "/api/erp-mobile/v1/management/support/4/attachments/6"}})));
        QCOMPARE(outcomeOf(f.api->uploadSupportAttachment(f.session, 3, QByteArray(10, 'x'), QStringLiteral("msg-0000000001"),
                                                          QStringLiteral("a.pdf"))),
                 QStringLiteral("ERP chưa xác nhận được tệp đã gửi."));
    }
};

// No GUI is needed, so the test runs on a core application. The moc output is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ManagementSupportTest)
#include "management_support_test.moc"
