// The branch queue in real QML, offscreen, over the provider graph and the fake backend: the tile
// opens the queue page with everything it requires, a first-level approval goes through the
// dialog, and the day of a request opens.

#include "features/attendance/attendance_page_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Page answers this path with the pending list, and the decision path is built from it by
// appending the request id, as in "/11/decision".
const QString queuePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests");
const QString detailPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/team-detail");

// The picture is encoded at run time, so the test depends on no image file. QBuffer writes into
// the local array, which is returned once save() has filled it.
QByteArray png()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The day of the queued request, with a check-in photo only.
Response teamDetail(const RecordedRequest &r)
{
    // One path serves both the day and its pictures. A photo value in the query selects the PNG;
    // without one the request gets the JSON below.
    if (!r.queryValue(QStringLiteral("photo")).isEmpty()) {
        Response photo = Response::bytes(png(), "image/png");
        // The picture carries the branch in a header, and it is the same branch 3 that the JSON
        // gives as branch_id.
        photo.headers.set("X-ZOZ-Management-Branch", "3");
        return photo;
    }
    const json::object event{{"photo_available", true},
                             {"status", "Đã xác minh"},
                             {"coordinates", json::object{{"latitude", 21.0285}, {"longitude", 105.8542}}}};
    const json::object data{{"employee_id", 41},
                            {"work_date", "2026-03-02"},
                            {"branch_id", 3},
                            {"subject_display_name", "Trần Thị Bình"},
                            {"check_in_at", "2026-03-02T01:02:00Z"},
                            {"camera_events", json::object{{"checkin", event}}}};
    return Response::json(json::object{{"ok", true}, {"data", data}});
}

// The single request ties the fixtures together: its id 11 is in the decision path, and its user
// 41 and work date are those teamDetail answers with.
json::object pendingPage()
{
    const json::object item{{"id", 11},           {"user_id", 41},          {"user_name", "Trần Thị Bình"},
                            {"request_label", "Quên chấm công"},            {"work_date", "2026-03-02"},
                            {"status", "pending"}, {"can_decide", true},     {"start_time", "08:00"}};
    return json::object{{"ok", true},
                        {"data", json::object{{"branch_id", 3}, {"items", json::array{item}}, {"page", 1}, {"has_more", false}}}};
}

struct Page : AttendancePage {
    Page() : AttendancePage("BranchQueueEntry { container: parent.container; width: 600 }")
    {
        // The answers are registered before the sign-in, so requests that follow it find them in
        // place.
        g.backend.on("GET", queuePath, Response::json(pendingPage()));
        g.backend.on("GET", detailPath, teamDetail);
        // A first-level approval has to be answered with regional_approved; the success text the
        // first test waits for belongs to that status.
        g.backend.on("POST", queuePath + QStringLiteral("/11/decision"),
                     Response::json(json::object{{"ok", true}, {"data", json::object{{"id", 11}, {"status", "regional_approved"}}}}));
        signInDirector();
    }
};

} // namespace

// Each test builds its own Page, so navigator depth and recorded requests start afresh and the
// tests can run in any order.
class BranchQueuePageTest : public QObject {
    Q_OBJECT

private slots:
    void tileOpensTheQueueAndApproves()
    {
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("branchQueueOpen")));
        QVERIFY(p.shown(QStringLiteral("branchQueuePage")));
        // The page holding the tile is not counted, so the queue is entry 1, the day entry 2 and
        // the gallery entry 3.
        QCOMPARE(p.navigator()->depth(), 1);
        QVERIFY(p.shown(QStringLiteral("branchQueueHint")));
        QVERIFY(p.click(QStringLiteral("branchQueueApprove")));
        QObject *note = p.shown(QStringLiteral("branchDecisionNote"));
        QVERIFY(note);
        // The blanks around the note are deliberate: the POST checked below must carry it trimmed.
        note->setProperty("text", QStringLiteral("  Đã xem  "));
        QVERIFY(p.click(QStringLiteral("appDialogAccept")));
        QVERIFY(pumpUntil([&] { return p.snack() == QStringLiteral("Đã duyệt cấp đầu. Yêu cầu chờ phê duyệt cuối."); }));
        const QList<RecordedRequest> posts = p.g.backend.requestsTo(queuePath + QStringLiteral("/11/decision"), "POST");
        QCOMPARE(posts.size(), 1);
        // Parsed values are compared, so the order of keys does not matter. A first-level decision
        // sends no final_approval key.
        QCOMPARE(json::value(*posts.first().json()),
                 json::value(json::object{{"status", "approved"}, {"expected_status", "pending"}, {"decision_note", "Đã xem"}}));
    }

    void dayOfARequestOpens()
    {
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("branchQueueOpen")));
        QVERIFY(p.click(QStringLiteral("branchQueueDay")));
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 2; }));
        QVERIFY(p.shown(QStringLiteral("smartAttendanceDetail")));
        QObject *name = p.shown(QStringLiteral("attendanceDetailName"));
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), QStringLiteral("Trần Thị Bình"));
        // Opened from the queue, the day names its date; the only photo is the check-in's.
        QCOMPARE(p.shown(QStringLiteral("attendanceDetailDate"))->property("text").toString(), QStringLiteral("02/03/2026"));
        QVERIFY(p.shown(QStringLiteral("attendanceMap_checkin")));
        QVERIFY(p.click(QStringLiteral("attendance-photo_checkin")));
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 3; }));
        QObject *title = p.shown(QStringLiteral("attendanceGalleryTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Ảnh lúc đến"));
        // Errors are read again at the end, so those raised by the pages opened after load() count
        // too.
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
        // The day's card and the gallery show one download of the full picture.
        QVERIFY(pumpUntil([&] {
            // Requests for the day's JSON share this path but have no photo value, so the filter
            // passes over them.
            const QList<RecordedRequest> photos = p.g.backend.requestsTo(detailPath);
            return std::any_of(photos.begin(), photos.end(), [](const RecordedRequest &r) {
                return r.queryValue(QStringLiteral("photo")) == u"checkin" && r.queryValue(QStringLiteral("size")) == u"full";
            });
        }));
    }
};

QTEST_MAIN(BranchQueuePageTest)
#include "branch_queue_page_test.moc"
