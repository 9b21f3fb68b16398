// A worker's record sections, attendance months and change requests, for every sample worker.
//
// The history sections page three rows at a time on cursors the ERP way ("yyyy-mm-dd~id" for the
// working history, "yyyy-mm-dd hh:mm:ss~id" for contracts); attendance answers any month with its
// weekdays; the change-request form offers the three kinds, and a request is stored once per
// submit token (a resend with the same token is answered with the stored request). The stored
// requests are the rows of the "changes" section.
//
// Rules broken on demand through POST /__control/management: "section" (another section echoed),
// "cursor-long" (a next cursor of 39 characters), "cursor-reused" (a later page hands back the
// cursor it was asked with), "row-repeat" (a later page repeats a row of the first), "period"
// (attendance answered for the month before), "day" (attendance holds the 30th of February, or the
// 32nd of another month), "empty-page" (a first page without rows but with a cursor),
// "kinds-text" (the form allows a kind only as text or a number beside one boolean), "kinds-pending"
// (no kind, a request waiting), "kinds-none" (no kind map at all), "lose" (a change request is
// stored but its answer is cut off).

#include "support/fake_server/routes.h"

#include <QDate>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// One stored change request. The POST handler on change-requests is where entries are made, and
// the "changes" section reads them back. The type is kept as the text that was submitted, without
// a check against the three kinds of the form.
struct ChangeRequest {
    qint64 id = 0;
    qint64 workerId = 0;
    QString type;
    QString startDate;
    // Text of the form "yyyy-MM-dd HH:mm:ss" taken from the server's own clock when the request is
    // first stored; a resend leaves it as it was.
    QString createdAt;
};

// Memory shared by the four routes below. Each handler holds the same instance through a
// shared_ptr, so a request stored by POST shows up in a later GET of the "changes" section, and
// the state lives as long as the handlers do.
struct SectionState {
    ManagementShared shared;
    // By submit token.
    std::map<QString, ChangeRequest> requests;
    // Taken with a post-increment, so the first stored request gets id 70 and the next 71. A
    // resend under a known token uses up no id.
    qint64 nextRequest = 70;
};

// QString holds UTF-16 while JSON text is UTF-8; toStdString makes that conversion, which the
// Vietnamese names need.
json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

// Nine history rows, newest first: ids 9 down to 1, one a month back from December 2025.
json::array historyRows(const QString &section, qint64 workerId)
{
    static const QStringList companies{QStringLiteral("Công ty TNHH Điện tử Sao Mai"), QStringLiteral("Công ty CP May mặc Phú Thịnh"),
                                       QStringLiteral("Công ty TNHH Thực phẩm An Khang")};
    json::array rows;
    for (qint64 id = 9; id >= 1; --id) {
        // Id 9 gives month 12 and id 1 gives month 4, so the rows run from 2025-12-01 back to
        // 2025-04-01. Date and id fall together, which lets historyPage cut pages by id alone and
        // still keep date order. The cap at 12 keeps the month valid should a higher id be added.
        const QDate start(2025, int(id) + 3 > 12 ? 12 : int(id) + 3, 1);
        // The remainder picks the company: id 9 takes index 0, id 8 index 2 and id 7 index 1, so
        // neighbouring rows differ.
        const QString company = companies.at(int(id % companies.size()));
        if (section == u"employment") {
            // Row 9 is the running assignment and has an empty end date. The others end on the
            // last day of their month, found by going one month on and one day back: id 8 runs
            // from 2025-11-01 to 2025-11-30.
            rows.push_back(json::object{{"id", id},
                                        {"company_name", text(company)},
                                        {"project_name", text(QStringLiteral("Dây chuyền ") + QString::number(id))},
                                        {"assignment_start_date", text(start.toString(Qt::ISODate))},
                                        {"assignment_end_date", id == 9 ? "" : text(start.addMonths(1).addDays(-1).toString(Qt::ISODate))},
                                        {"status", id == 9 ? "Đang làm" : "Đã kết thúc"},
                                        {"recruiter_name", "Trần Thị Mai"},
                                        {"manager_name", "Lê Văn Hùng"}});
        } else {
            // The worker's id is part of the contract number, so contract 9 of worker 12 reads
            // "HĐLĐ-12/9" and the rows of two workers can be told apart. The fixed time in
            // created_at supplies the time part that contract cursors carry.
            rows.push_back(json::object{{"id", id},
                                        {"contract_no", text(QStringLiteral("HĐLĐ-%1/%2").arg(workerId).arg(id))},
                                        {"contract_type", id % 2 ? "Thời vụ" : "Xác định thời hạn"},
                                        {"start_date", text(start.toString(Qt::ISODate))},
                                        {"end_date", text(start.addMonths(1).addDays(-1).toString(Qt::ISODate))},
                                        {"created_at", text(start.toString(Qt::ISODate) + QStringLiteral(" 08:00:00"))}});
        }
    }
    return rows;
}

// Builds the cursor from the last row of a page, with the date first and the id after the tilde.
// Row 7 gives "2025-10-01~7" for employment and "2025-10-01 08:00:00~7" for contracts. The row
// must come from historyRows for the same section, because at() throws on a missing key.
QString cursorOf(const QString &section, const json::object &row)
{
    const qint64 id = row.at("id").as_int64();
    if (section == u"employment")
        return QString::fromStdString(std::string(row.at("assignment_start_date").as_string())) + u'~' + QString::number(id);
    return QString::fromStdString(std::string(row.at("created_at").as_string())) + u'~' + QString::number(id);
}

// Cuts one page out of the nine rows, works out the honest next cursor, and then lets the
// requested breaks alter the rows or the cursor. That order matters: a row added by a break must
// not influence the cursor.
json::object historyPage(SectionState &state, const QString &section, qint64 workerId, const QString &cursor)
{
    const json::array all = historyRows(section, workerId);
    // Just the id after the tilde decides where a page starts; the date part is not compared.
    // Without a cursor the bound is 10, one above the highest id, giving rows 9, 8, 7. Cursor
    // "2025-10-01~7" gives 6, 5, 4. A cursor without a readable number becomes 0, which matches no
    // row.
    const qint64 before = cursor.isEmpty() ? 10 : cursor.section(u'~', 1).toLongLong();
    json::array items;
    for (const json::value &row : all) {
        if (row.as_object().at("id").as_int64() < before && items.size() < 3)
            items.push_back(row);
    }
    json::object page{{"section", text(section)}};
    // The emptiness test has to come first, since back() needs at least one element. Id 1 is the
    // oldest row, so the page holding 3, 2, 1 ends the list, while the page ending in 4 hands out
    // a cursor.
    const bool more = !items.empty() && items.back().as_object().at("id").as_int64() > 1;
    QString next = more ? cursorOf(section, items.back().as_object()) : QString();
    // Appends row 9 after the page's own rows, so the second page reads 6, 5, 4, 9.
    if (!cursor.isEmpty() && state.shared.breaks("row-repeat"))
        items.push_back(all.front());
    // Replaces the null of the last page as well, so a client that follows cursors without
    // comparing them would keep asking for the same page.
    if (!cursor.isEmpty() && state.shared.breaks("cursor-reused"))
        next = cursor;
    // Eleven characters of date and tilde plus 28 digits make the 39. The date part is well
    // formed, so the length is what sets this cursor apart. Sent back, the number is too big for
    // qint64 and reads as 0, which yields an empty last page.
    if (cursor.isEmpty() && state.shared.breaks("cursor-long"))
        next = QStringLiteral("2025-01-31~") + QString(28, u'1');
    // The cursor still works: following it leads to rows 6, 5, 4. A client that stops at the first
    // page without rows would miss them.
    if (cursor.isEmpty() && state.shared.breaks("empty-page")) {
        items.clear();
        next = QStringLiteral("2025-01-31~7");
    }
    page["items"] = std::move(items);
    // The end of the list is an explicit null, not an empty string or a missing key.
    page["next_cursor"] = next.isEmpty() ? json::value(nullptr) : json::value(text(next));
    return page;
}

// Turns label and value pairs into JSON objects in the order given. An empty value is kept as an
// empty string, as with the health certificate under "documents", so a client also meets a label
// that has nothing to show.
json::array labelled(std::initializer_list<std::pair<const char *, const char *>> rows)
{
    json::array items;
    for (const auto &[label, value] : rows)
        items.push_back(json::object{{"label", label}, {"value", value}});
    return items;
}

// Picks the canned answer for one section. The worker's id matters just to the history sections
// and to "changes"; the other sections are the same for every worker. A section name without a
// branch here is answered with its echoed name and no items, not with an error.
json::object sectionAnswer(SectionState &state, const QString &section, qint64 workerId, const QString &cursor)
{
    // The two paged sections return here with their own echo and cursor, so the "section" break
    // further down does not touch them.
    if (section == u"employment" || section == u"contracts")
        return historyPage(state, section, workerId, cursor);
    json::object answer{{"section", text(section)}};
    if (section == u"information") {
        answer["items"] = labelled({{"Ngày sinh", "12/04/1998"}, {"Giới tính", "Nam"}, {"Quê quán", "Thái Bình"},
                                    {"Địa chỉ thường trú", "Xã Vũ Hội, Vũ Thư, Thái Bình"}});
        answer["restricted"] = true;
    } else if (section == u"profile") {
        answer["items"] = labelled({{"Người thân", "Nguyễn Thị Hoa (mẹ) · 0912 000 111"}, {"Ngân hàng", "Vietcombank · ****6789"}});
    } else if (section == u"documents") {
        answer["items"] = labelled({{"CCCD", "Đã nộp bản gốc"}, {"Sơ yếu lý lịch", "Đã nộp"}, {"Giấy khám sức khỏe", ""}});
    } else if (section == u"timeline") {
        answer["items"] = json::object{{"leaves", json::array{json::object{{"leave_date", "2025-11-03"}, {"leave_end", "2025-11-04"},
                                                                           {"leave_type", "Nghỉ phép"}, {"reason", "Việc gia đình"}},
                                                              json::object{{"leave_date", "2025-08-15"}, {"leave_type", "Nghỉ ốm"}}}}};
    } else if (section == u"activity") {
        answer["items"] = json::array{json::object{{"event_group", "Hồ sơ"}, {"actor_name", "Trần Thị Mai"}, {"created_at", "2025-12-01 02:15:00"},
                                                   {"event_key", "worker.updated"}, {"note", "Cập nhật số điện thoại"}}};
    } else if (section == u"income" || section == u"salary") {
        // Amounts travel as text, among them a negative one and "0.00". The second row leaves out
        // line_status, so a reader has to cope with the key being absent.
        answer["items"] = json::array{json::object{{"work_date", "2025-12-31"}, {"company_name", "Công ty TNHH Điện tử Sao Mai"},
                                                   {"worker_amount", "8500000"}, {"currency", "VND"}, {"adjustment_amount", "-50000"},
                                                   {"line_status", "Đã chốt"}},
                                      json::object{{"work_date", "2025-11-30"}, {"company_name", "Công ty TNHH Điện tử Sao Mai"},
                                                   {"worker_amount", "8200000"}, {"currency", "VND"}, {"adjustment_amount", "0.00"}}};
        // Salary and income share the same rows; the policies with their nested rates are added
        // for income alone.
        if (section == u"income")
            answer["policies"] = json::array{json::object{
                {"title", "Chính sách ca đêm 2025"}, {"company_name", "Công ty TNHH Điện tử Sao Mai"}, {"effective_from", "2025-01-01"},
                {"allowances", "Phụ cấp chuyên cần 300.000"},
                {"rates", json::array{json::object{{"label", "Ca đêm"}, {"amount", "20000"}, {"unit_label", "đ/giờ"}}}}}};
    } else if (section == u"recruitment") {
        answer["items"] = json::array{json::object{{"kind", "lead"}, {"source", "Facebook"}, {"campaign", "Tuyển gấp tháng 12"},
                                                   {"status", "Đã chuyển đổi"}, {"last_interaction_at", "2025-11-20"}},
                                      json::object{{"kind", "candidate"}, {"job_title", "Công nhân lắp ráp"}, {"company_applied", "Sao Mai"},
                                                   {"status", "Đã nhận việc"}, {"recruiter_name", "Trần Thị Mai"}, {"converted_at", "2025-11-25"}}};
    } else if (section == u"coordination") {
        answer["items"] = json::array{json::object{{"kind", "allocation"}, {"company_name", "Công ty TNHH Điện tử Sao Mai"},
                                                   {"position_name", "Công nhân"}, {"department_name", "Xưởng A"}, {"shift_code", "CA2"},
                                                   {"manager_name", "Lê Văn Hùng"}, {"effective_from", "2025-12-01"}, {"status", "Đang áp dụng"}}};
    } else if (section == u"insurance") {
        answer["items"] = labelled({{"BHXH", "Đang tham gia từ 01/2025"}, {"BHYT", "Bệnh viện Đa khoa Thái Bình"}});
    } else if (section == u"rewards") {
        answer["items"] = labelled({{"Áo đồng phục", "2 bộ · cấp 01/12/2025"}, {"Giày bảo hộ", "1 đôi"}});
    } else if (section == u"changes") {
        json::array items;
        // The map is sorted by submit token, so the rows come in token order, not by id or time.
        for (const auto &[token, request] : state.requests) {
            if (request.workerId != workerId)
                continue;
            // Two kinds are named explicitly; source_change and any other stored text take the
            // last label.
            const char *label = request.type == u"identity_update" ? "Đổi CCCD" : request.type == u"transfer" ? "Chuyển công ty" : "Đổi người tuyển";
            items.push_back(json::object{{"id", request.id}, {"label", label}, {"status_label", "Chờ quản lý duyệt"},
                                         {"created_at", text(request.createdAt)}, {"requested_start_date", text(request.startDate)}});
        }
        answer["items"] = std::move(items);
        answer["can_request"] = true;
    }
    // The replacement differs from the section asked for in every case: "profile" is echoed as
    // "documents", anything else as "profile". The items remain those of the requested section, so
    // the echo is the one sign of the mismatch.
    if (state.shared.breaks("section"))
        answer["section"] = section == u"profile" ? "documents" : "profile";
    return answer;
}

// Builds rows for the first ten days of a month, leaving out Sundays. The year and month must form
// a valid date, which the attendance route checks before calling.
json::object attendanceMonth(SectionState &state, int year, int month)
{
    QDate first(year, month, 1);
    // Shifting the start date before anything is derived from it keeps the answer consistent in
    // itself: asked for January 2026, the year, month and rows are all those of December 2025.
    if (state.shared.breaks("period"))
        first = first.addMonths(-1);
    json::array rows;
    int workdays = 0;
    // December 2025 starts on a Monday, so days 1 to 10 without Sunday the 7th give nine workdays,
    // with the 5th and the 10th marked late.
    for (QDate day = first; day.month() == first.month() && day <= first.addDays(9); day = day.addDays(1)) {
        // Qt numbers Monday as 1 and Sunday as 7, so Saturday still counts as a workday.
        if (day.dayOfWeek() > 6)
            continue;
        ++workdays;
        const bool late = day.day() % 5 == 0;
        rows.push_back(json::object{{"work_date", text(day.toString(Qt::ISODate))}, {"status", late ? "Đi muộn" : "Đủ công"},
                                    {"check_in", late ? "08:12" : "07:55"}, {"check_out", "17:05"}});
    }
    // Put together as text because a QDate cannot hold such a day: February 2025 gets "2025-02-30"
    // and December "2025-12-32". The row is added after the count, so total_workdays leaves it
    // out.
    if (state.shared.breaks("day"))
        rows.push_back(json::object{{"work_date", text(QStringLiteral("%1-%2-%3").arg(first.year()).arg(first.month(), 2, 10, QChar(u'0'))
                                                           .arg(first.month() == 2 ? 30 : 32))}});
    // The year and month come from the start date, not from the parameters, so they follow the
    // "period" break. Of the metrics, total_workdays is counted and the other three are fixed.
    return json::object{{"year", first.year()},
                        {"month", first.month()},
                        {"rows", std::move(rows)},
                        {"metrics", json::object{{"total_workdays", workdays}, {"late_days", 2}, {"leave_days", 1}, {"changed_days", 1}}},
                        {"connection", json::object{{"configured", true}}}};
}

// Offers the choices for a new request and echoes the worker and branch. The managers cover three
// cases: one tied to a single company, one tied to both, and one without any company_ids key.
// Stored requests do not change the form; has_pending_request turns true through a break.
json::object changeForm(SectionState &state, qint64 workerId, qint64 branchId)
{
    json::object form{
        {"worker_id", workerId},
        {"branch_id", branchId},
        {"allowed", json::object{{"source_change", true}, {"transfer", true}, {"identity_update", true}}},
        {"has_pending_request", false},
        {"companies", json::array{json::object{{"id", 201}, {"name", "Công ty TNHH Điện tử Sao Mai"}},
                                  json::object{{"id", 203}, {"name", "Công ty TNHH Thực phẩm An Khang"}}}},
        {"managers", json::array{json::object{{"id", 102}, {"name", "Lê Văn Hùng"}, {"company_ids", json::array{201}}},
                                 json::object{{"id", 104}, {"name", "Đỗ Minh Quân"}, {"company_ids", json::array{201, 203}}},
                                 json::object{{"id", 105}, {"name", "Hoàng Gia Bảo"}}}},
        {"recruiters", json::array{json::object{{"id", 101}, {"name", "Trần Thị Mai"}}, json::object{{"id", 103}, {"name", "Phạm Thu Trang"}}}},
    };
    // Here transfer is the one real boolean; "true" as text and 1 as a number test whether a
    // client accepts look-alikes.
    if (state.shared.breaks("kinds-text"))
        form["allowed"] = json::object{{"transfer", true}, {"identity_update", "true"}, {"source_change", 1}};
    if (state.shared.breaks("kinds-pending")) {
        // The map stays present but empty, which differs from "kinds-none" below, where allowed is
        // text and not an object.
        form["allowed"] = json::object{};
        form["has_pending_request"] = true;
    }
    if (state.shared.breaks("kinds-none"))
        form["allowed"] = "identity_update";
    return form;
}

// Shared by the four routes when seesWorker says no, so a worker outside the user's view gets the
// answer "not found" rather than "forbidden".
Response unknownWorker()
{
    return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ lao động."));
}

// A header that does not parse as a whole number falls back to branch 3. The ok flag is needed
// because a failed parse also returns 0, which could not be told from a sent "0".
qint64 branchOf(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? id : 3;
}

} // namespace

void installManagementWorkerSectionRoutes(DemoServer &server, ManagementShared shared)
{
    auto state = std::make_shared<SectionState>();
    state->shared = std::move(shared);
    // Both the 360 and the detail path lead to the same answers: group 1 is the worker and group 3
    // the section, while group 2 is not looked at.
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/(360|detail)/([a-z_]+)")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          if (!state->shared.seesWorker(r, user, m.captured(1).toLongLong()))
                              return unknownWorker();
                          return state->shared.answer(
                              r, sectionAnswer(*state, m.captured(3), m.captured(1).toLongLong(), r.queryValue(QStringLiteral("cursor"))), 200);
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/attendance")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          if (!state->shared.seesWorker(r, user, m.captured(1).toLongLong()))
                              return unknownWorker();
                          const int year = r.queryValue(QStringLiteral("year")).toInt();
                          const int month = r.queryValue(QStringLiteral("month")).toInt();
                          // Text that is not a number turns into 0, and QDate accepts neither year
                          // 0 nor month 0, so it ends in this 422 just as month 13 does.
                          // attendanceMonth relies on this check.
                          if (!QDate(year, month, 1).isValid())
                              return DemoServer::failure(422, "invalid_period", QStringLiteral("Kỳ chấm công không hợp lệ."));
                          return state->shared.answer(r, attendanceMonth(*state, year, month), 200);
                      });
    server.authorized("GET", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/change-requests")),
                      [state](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          if (!state->shared.seesWorker(r, user, m.captured(1).toLongLong()))
                              return unknownWorker();
                          return state->shared.answer(r, changeForm(*state, m.captured(1).toLongLong(), branchOf(r)), 200);
                      });
    // Both card images come as a form, the fields alone as JSON; one request per submit token.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/workers/([0-9]+)/change-requests")),
                      [state, s = &server](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          if (!state->shared.seesWorker(r, user, m.captured(1).toLongLong()))
                              return unknownWorker();
                          json::object body = DemoServer::body(r);
                          // Plain form fields are laid over the parsed body, so both kinds of
                          // submission are read the same way below. Parts with a file name, the
                          // card images, are skipped and not kept.
                          for (const MultipartPart &part : r.multipartParts()) {
                              if (part.fileName.isEmpty())
                                  body[part.name.toStdString()] = part.body.toStdString();
                          }
                          const qint64 worker = m.captured(1).toLongLong();
                          const QString token = DemoServer::text(body, "submit_token");
                          auto known = state->requests.find(token);
                          // The lookup comes before an id is drawn. A resend therefore gets the id
                          // and type stored the first time, even if its other fields have changed.
                          if (known == state->requests.end()) {
                              ChangeRequest request{state->nextRequest++, worker, DemoServer::text(body, "request_type"),
                                                    DemoServer::text(body, "requested_start_date"),
                                                    s->now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
                              known = state->requests.emplace(token, request).first;
                          }
                          // Id and type come from the stored request, worker and branch from the
                          // current call. The "id" break names the next worker's number, so a
                          // client that compares worker_id with its own can notice.
                          Response out = state->shared.answer(r,
                                                              json::object{{"id", known->second.id},
                                                                           {"worker_id", state->shared.breaks("id") ? worker + 1 : worker},
                                                                           {"branch_id", DemoServer::text(body, "branch_id").toLongLong()},
                                                                           {"type", text(known->second.type)},
                                                                           {"status", "pending_manager"}},
                                                              201);
                          // Checked after the request has been stored, so the client loses the
                          // answer but not the effect. If request 70 was cut off this way, a
                          // resend with the same token finds it and creates no second one.
                          if (state->shared.breaks("lose"))
                              return Response::drop(Fault::DropAfterBody);
                          return out;
                      });
}

} // namespace vudar::testing::demo
