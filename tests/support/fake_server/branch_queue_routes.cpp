// The branch director's approval queue of the company ERP: requests of branch 3 in every status,
// some waiting for a first approval and some for the final one, a request of the director's own,
// and evidence files (a photo and a PDF) for some of them. Decisions move the requests on.

#include "support/fake_server/routes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Fallback for askedBranch. The seeded requests carry no branch field, so the same queue is served
// whichever branch a call names.
constexpr qint64 branchId = 3;

json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// The item is the JSON object the list route copies into its answer. The evidence bytes stay
// outside it and leave only through the evidence route; an empty array means the request has none.
struct BranchRequest {
    json::object item;
    QByteArray evidence;
};

// Shapes only: the fake server runs without a GUI application, so it has no fonts.
QByteArray evidencePhoto(int seed)
{
    QImage image(960, 720, QImage::Format_RGB32);
    image.fill(QColor(0xE8, 0xEE, 0xF6));
    QPainter painter(&image);
    painter.fillRect(QRect(60, 60, 840, 600), Qt::white);
    // The seed varies only the green channel: id 900 gives 900 % 5 = 0 and green 64, id 904 gives
    // 4 and green 144. For a non-negative seed the value never passes 144, so it stays a valid
    // colour component.
    painter.setBrush(QColor(0x30, 0x40 + 20 * (seed % 5), 0x60));
    painter.drawEllipse(QPoint(480, 300), 140, 140);
    painter.drawRect(QRect(300, 470, 360, 120));
    painter.end();
    // Declared before the buffer that writes into it, so the array outlives the buffer's pointer
    // to it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// A one-page PDF written out by hand, with its cross-reference table.
QByteArray evidencePdf()
{
    // Sets a fill colour and fills one rectangle. It uses no text, so the page needs no font and
    // its resources can stay empty.
    const QByteArray content = "0.2 0.4 0.6 rg 100 500 395 200 re f";
    // Object numbers come from the position in this list, starting at 1. The references 2 0 R, 3 0
    // R and 4 0 R, and the trailer's root 1 0 R, all depend on this order. The stream length is
    // taken from the content, so editing the drawing keeps it right.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << >> >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset must be taken before the object is appended, as the table points at the
        // object's first byte. The header line is 9 bytes, so object 1 starts at 9; it takes 49
        // bytes, so object 2 starts at 58.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Five entries for four objects, because object 0 is the mandatory head of the free list. The
    // format fixes each entry at 20 bytes, so the space before the newline and the padding to ten
    // digits must stay: offset 9 becomes 0000000009.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The state shared by the three routes. Requests are added only in the constructor; decisions
// change them in place, so later list calls see the new status.
struct Queue {
    std::vector<BranchRequest> requests;

    Queue(const QDate &today)
    {
        // The accented columns go to the JSON as raw bytes. Only the plain ASCII columns pass
        // through fromLatin1 below, which would garble accented letters.
        const struct {
            const char *userId;
            const char *name;
            const char *type;
            const char *label;
            const char *status;
            bool finalApproval;
            const char *start;
            const char *end;
            const char *reason;
            const char *evidence;
        } seed[] = {
            {"7", "Trần Thị Mai", "missed_checkin", "Thiếu giờ vào", "pending", false, "08:02", "", "Quên chấm công do họp khách hàng", "image/jpeg"},
            {"31", "Nguyễn Văn Quản", "leave", "Nghỉ phép", "pending", false, "", "", "Việc gia đình", ""},
            {"41", "Phạm Thu Trang", "overtime", "Tăng ca", "pending", true, "18:00", "20:30", "Hoàn tất hồ sơ ứng viên", "application/pdf"},
            {"21", "Lê Quốc Hùng", "adjust_checkout", "Điều chỉnh giờ ra", "pending", false, "", "17:45", "Quên bấm giờ ra", ""},
            {"42", "Đỗ Minh Quân", "business_trip", "Công tác", "regional_approved", true, "08:00", "17:00", "Gặp đối tác tại Bắc Ninh", "image/jpeg"},
            {"43", "Lê Văn Hùng", "adjust_checkin", "Điều chỉnh giờ vào", "regional_approved", true, "07:55", "", "Máy chấm công lỗi", ""},
            {"44", "Vũ Thị Lan", "overtime", "Tăng ca", "approved", false, "18:00", "21:00", "Phỏng vấn ca tối", ""},
            {"45", "Hoàng Văn Nam", "leave", "Nghỉ phép", "rejected", false, "08:00", "12:00", "Khám sức khỏe", ""},
            {"46", "Bùi Thị Hoa", "missed_checkout", "Thiếu giờ ra", "cancelled", false, "", "17:30", "Đã bổ sung", ""},
        };
        // Ids run from 900 to 908 in table order, and work dates go back a day per row: 900 is
        // dated yesterday, 908 nine days ago. Reordering the rows changes both.
        qint64 id = 900;
        int offset = 1;
        for (const auto &s : seed) {
            const QDate day = today.addDays(-offset++);
            // Both ids are stored as signed 64-bit numbers, the kind that as_int64 expects in byId
            // and in the decision route.
            json::object item{{"id", id},
                              {"user_id", QString::fromLatin1(s.userId).toLongLong()},
                              {"user_name", s.name},
                              {"request_type", s.type},
                              {"request_label", s.label},
                              {"work_date", text(day.toString(Qt::ISODate))},
                              {"start_time", s.start},
                              {"end_time", s.end},
                              {"reason", s.reason},
                              {"status", s.status},
                              {"final_approval", s.finalApproval}};
            if (QString::fromLatin1(s.status) == u"approved" || QString::fromLatin1(s.status) == u"rejected") {
                item["approver_name"] = "Lê Quốc Hùng";
                item["approver_note"] = "Đã kiểm tra";
            }
            // The local item is moved from here, so later additions must go to request.item.
            BranchRequest request{std::move(item), {}};
            const QString mime = QString::fromLatin1(s.evidence);
            if (!mime.isEmpty()) {
                request.item["evidence_mime"] = text(mime);
                request.evidence = mime == u"application/pdf" ? evidencePdf() : evidencePhoto(int(id));
            }
            requests.push_back(std::move(request));
            ++id;
        }
    }

    // Returns a pointer into the vector, or null for an unknown id. It stays valid because nothing
    // is added or removed after construction.
    BranchRequest *byId(qint64 id)
    {
        for (BranchRequest &r : requests)
            if (r.item.at("id").as_int64() == id)
                return &r;
        return nullptr;
    }
};

// The ERP echoes the branch a call was made for.
Response branchAnswer(const RecordedRequest &request, json::object data)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    const QByteArray branch = request.header("X-ZOZ-Management-Branch");
    // Without the header the field is left out altogether, not sent as the home branch.
    if (!branch.isEmpty())
        body["management_branch_id"] = branch.toLongLong();
    return Response::json(body);
}

// The additional branch a director works in, else the home branch.
qint64 askedBranch(const RecordedRequest &request)
{
    // A missing or non-numeric header converts to 0, so it falls back to the home branch just as
    // zero or a negative number does.
    const qint64 branch = request.header("X-ZOZ-Management-Branch").toLongLong();
    return branch > 0 ? branch : branchId;
}

} // namespace

void installBranchQueueRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    // The day is taken at UTC+7: 18:30 UTC is already 01:30 the next day there. Without the shift,
    // work dates would be a day early from 17:00 UTC to midnight. The handlers share ownership of
    // the queue, which keeps it alive after this function returns.
    auto queue = std::make_shared<Queue>(s->now().toUTC().addSecs(7 * 3600).date());

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/branch-requests")),
                      [queue](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          if (!user.isBranchDirector())
                              return DemoServer::failure(403, "not_branch_director", QStringLiteral("Không có quyền."));
                          const QString status = r.queryValue(QStringLiteral("status"));
                          // A missing or non-numeric page converts to 0 and is raised to 1, as are
                          // negative pages.
                          const int page = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          constexpr int perPage = 20;
                          json::array items;
                          // Counts the requests that match the status, not all those visited, so
                          // pages are cut from the filtered list.
                          int seen = 0;
                          bool more = false;
                          for (const BranchRequest &request : queue->requests) {
                              if (DemoServer::text(request.item, "status") != status)
                                  continue;
                              // Page 2 takes matches 20 to 39, counted from zero; a match at 40 or
                              // beyond only sets the has_more flag. A page past the end gives an
                              // empty list.
                              if (seen >= (page - 1) * perPage && seen < page * perPage) {
                                  json::object item = request.item;
                                  // Set on the copy, so the stored request never holds a flag that
                                  // a later decision would make stale.
                                  item["can_decide"] = status == u"pending" || status == u"regional_approved";
                                  items.push_back(std::move(item));
                              } else if (seen >= page * perPage) {
                                  more = true;
                              }
                              ++seen;
                          }
                          return branchAnswer(r, json::object{{"branch_id", askedBranch(r)},
                                                              {"items", std::move(items)},
                                                              {"page", page},
                                                              {"has_more", more},
                                                              {"final_approval", false}});
                      });

    // The pattern admits at most 18 digits with no leading zero, so the id always fits a signed
    // 64-bit number.
    server.authorized("POST",
                      DemoServer::erp(QStringLiteral("/attendance/smart/branch-requests/([1-9][0-9]{0,17})/decision")),
                      [queue](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          BranchRequest *request = queue->byId(m.captured(1).toLongLong());
                          // The null test must precede any use of the request. A user who is not a
                          // director gets the same answer as for an unknown id, unlike the 403 of
                          // the list route.
                          if (!request || !user.isBranchDirector())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy yêu cầu."));
                          json::object &item = request->item;
                          const json::object body = DemoServer::body(r);
                          const QString status = DemoServer::text(item, "status");
                          // The caller names the status it last saw. If request 900 moves from
                          // pending to regional_approved, a repeat that still expects pending gets
                          // 409 instead of being applied twice.
                          if (DemoServer::text(body, "expected_status") != status)
                              return DemoServer::failure(409, "status_changed",
                                                         QStringLiteral("Yêu cầu đã được xử lý. Hãy tải lại."));
                          if (QString::number(item.at("user_id").as_int64()) == user.id)
                              return DemoServer::failure(403, "own_request",
                                                         QStringLiteral("Không thể tự duyệt yêu cầu của mình."));
                          // A rejection takes effect at once, while an approval depends on the
                          // level: request 900 goes to regional_approved, request 902, already at
                          // the final level, to approved. Any other wanted value leaves next empty
                          // and is refused below.
                          const QString wanted = DemoServer::text(body, "status");
                          const bool finalLevel = item.at("final_approval").as_bool();
                          QString next;
                          if (wanted == u"rejected")
                              next = wanted;
                          else if (wanted == u"approved")
                              next = finalLevel ? QStringLiteral("approved") : QStringLiteral("regional_approved");
                          // Once request 900 has passed the first level its final flag is false,
                          // so a further approval or rejection here is refused.
                          if (next.isEmpty() || (status == u"regional_approved" && !finalLevel))
                              return DemoServer::failure(403, "decision_forbidden",
                                                         QStringLiteral("Không có quyền xử lý yêu cầu."));
                          // Changes start only after every check has passed, so a refused decision
                          // leaves the request as it was.
                          item["status"] = text(next);
                          // After the first level the final one is the regional head's here.
                          if (next == u"regional_approved")
                              item["final_approval"] = false;
                          item["approver_name"] = text(user.name);
                          // An empty note leaves any earlier approver note in place.
                          if (const QString note = DemoServer::text(body, "decision_note"); !note.isEmpty())
                              item["approver_note"] = text(note);
                          return branchAnswer(r, json::object{{"id", item.at("id")}, {"status", text(next)}});
                      });

    server.authorized("GET",
                      DemoServer::erp(QStringLiteral("/attendance/smart/branch-requests/([1-9][0-9]{0,17})/evidence")),
                      [queue](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          BranchRequest *request = queue->byId(m.captured(1).toLongLong());
                          // A request without evidence is answered like an unknown id.
                          if (!request || request->evidence.isEmpty() || !user.isBranchDirector())
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy minh chứng."));
                          // Seeding sets evidence_mime on every request it gives evidence, so the
                          // type is present once the check above has passed.
                          Response response = Response::bytes(request->evidence,
                                                              DemoServer::text(request->item, "evidence_mime").toUtf8());
                          // The body is the raw file and has no JSON envelope to hold
                          // management_branch_id, so the branch is echoed as a header.
                          const QByteArray branch = r.header("X-ZOZ-Management-Branch");
                          if (!branch.isEmpty())
                              response.headers.set("X-ZOZ-Management-Branch", branch);
                          return response;
                      });
}

} // namespace vudar::testing::demo
