// The company ERP's attendance for every kind of account: the month view in the own scope and, for
// those with the team view, the staff's; requests in every status that can be filed, cancelled and
// decided; the smart attendance configuration, today's state and the GPS history. Days are generated
// from the month asked for, up to today in Vietnam: weekdays worked, some gaps, a day off.

#include "support/fake_server/routes.h"

#include <QUuid>

#include <QHash>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

// Position in the list below decides a person's part, since the entries carry no id.
struct StaffMember {
    QString name;
};

// The first entry is the employee's own name in seeded requests and daily records; the next three
// are the team. Code below indexes 1 to 3 directly, so the list needs at least four entries.
const QList<StaffMember> staff{{QStringLiteral("Trần Thị Mai")}, {QStringLiteral("Lê Văn Hùng")},
                               {QStringLiteral("Phạm Thu Trang")}, {QStringLiteral("Đỗ Minh Quân")}};

// Codes with their labels. The order matters to the seeded requests, which take types by position:
// the first five become the employee's own. The codes are also the keys that a filed request is
// checked against.
const QList<std::pair<const char *, const char *>> types{
    {"missed_checkin", "Thiếu giờ vào"}, {"missed_checkout", "Thiếu giờ ra"}, {"adjust_checkin", "Điều chỉnh giờ vào"},
    {"adjust_checkout", "Điều chỉnh giờ ra"}, {"leave", "Nghỉ phép"}, {"unpaid_leave", "Nghỉ không lương"},
    {"overtime", "Tăng ca"}, {"business_trip", "Công tác"}, {"customer_work", "Làm việc tại khách hàng"},
    {"outside_office", "Làm việc ngoài văn phòng"}};

// The order is relied on by seed: positions 2 and up count as handled and get an approver, and
// position 3 gets the rejection note. Inserting a status means adjusting those numbers.
const QStringList statuses{QStringLiteral("pending"), QStringLiteral("regional_approved"), QStringLiteral("approved"),
                           QStringLiteral("rejected"), QStringLiteral("cancelled")};

// Builds a JSON string from a QString as UTF-8. DemoServer::text, used beside it, goes the other
// way and reads a field out of an object.
json::string text(const QString &value)
{
    return json::string(value.toStdString());
}

QDate vietnamToday(const QDateTime &now)
{
    // Shifts the clock to UTC+7 before the date is cut off. At 18:30 UTC on the 3rd it is already
    // 01:30 on the 4th in Vietnam, and the 4th is returned.
    return now.toUTC().addSecs(7 * 3600).date();
}

bool teamViewer(const DemoUser &user)
{
    // Used for seeing the team's month and for deciding on its requests, so a role added here
    // gains both.
    return user.role == u"manager" || user.role == u"admin";
}

// A day's times as Vietnamese wall-clock texts: a late arrival now and then. The daily record sends
// them as they are; today's state and the GPS history send the same moments as instants.
QTime checkInClock(const QDate &day, int person)
{
    // Late when the day plus the person's number divides by 6: person 0 on the 6th, 12th, 18th,
    // 24th and 30th, person 1 a day earlier. dailyRecords recognises a late arrival by comparing
    // with 07:56:03, so that time has to be changed in both places.
    return (day.day() + person) % 6 == 0 ? QTime(8, 42, 10) : QTime(7, 56, 3);
}

// Shared by the daily record and the GPS history, so both show the same departure.
const QTime checkOutClock(17, 31, 44);

// The instant of a Vietnamese wall-clock time on that day (UTC+7, no daylight saving).
QDateTime vietnamInstant(const QDate &day, const QTime &clock)
{
    // Reads the clock as if it were UTC and takes the seven hours off. 07:56:03 becomes 00:56:03
    // UTC on the same date; a clock before 07:00 would land on the previous UTC date.
    return QDateTime(day, clock, Qt::UTC).addSecs(-7 * 3600);
}

// A branch day off in every month: the second Friday.
bool dayOff(const QDate &day)
{
    // Days 8 to 14 hold each weekday exactly once, so this matches one date a month. In a month
    // that starts on a Friday it is the 8th.
    return day.dayOfWeek() == 5 && day.day() > 7 && day.day() <= 14;
}

// The requests of one server run, by owner; made on first sight of a month.
struct Requests {
    // One counter for seeded and filed requests of all months, so an id is never given twice
    // within a run.
    qint64 nextId = 500;
    // Every request of every owner; user_id says whose.
    std::vector<json::object> all;
    // Months already filled. Without it, each look at a month would add its sample again.
    QSet<QString> seeded;

    // Expects a key such as "2024-05" that forms a valid date with "-01"; both callers check this
    // first. Later calls for the same month do nothing, so decisions and cancellations made
    // meanwhile are kept.
    void seed(const QString &monthKey, const QDate &today)
    {
        if (seeded.contains(monthKey))
            return;
        seeded.insert(monthKey);
        const QDate first = QDate::fromString(monthKey + QStringLiteral("-01"), Qt::ISODate);
        // In the current month only the days up to today are used, so that no seeded request lies
        // in the future; other months use their full length.
        const int last = first.year() == today.year() && first.month() == today.month() ? today.day() : first.daysInMonth();
        // The employee's own requests, one in each status, then the staff's, enough for two pages.
        for (int i = 0; i < 5 + 40; ++i) {
            const bool own = i < 5;
            // There are ten types and five statuses, so a type always meets the same status:
            // "missed_checkin" is always pending, "overtime", at position 6, always
            // regional_approved.
            const auto &[type, label] = types[i % types.size()];
            // Steps of three days, wrapped at the last usable day. With 30 days, i = 4 gives the
            // 13th and i = 10 wraps to the 1st; on the 2nd of the current month only the 1st and
            // 2nd occur.
            const QDate day = first.addDays((i * 3) % std::max(1, last));
            // The owner is matched as text against the account's id, so the first five count as
            // own for the account with id 7. The id "staff" marks the rest as somebody else's.
            json::object r{{"id", nextId++},
                           {"user_id", own ? "7" : "staff"},
                           {"user_name", text(own ? staff[0].name : staff[1 + i % 3].name)},
                           {"request_type", type},
                           {"request_type_label", label},
                           {"work_date", text(day.toString(Qt::ISODate))},
                           {"status", text(statuses[i % statuses.size()])},
                           {"reason", own ? "Quên chấm công do họp khách hàng" : "Đi gặp ứng viên"},
                           {"created_month", text(monthKey)}};
            // The type decides the time fields: overtime and business trips have a start and an
            // end, both kinds of leave have none, and the others propose a single time. The test
            // for "leave" also catches "unpaid_leave".
            if (QString(type) == u"overtime" || QString(type) == u"business_trip") {
                r["start_time"] = "18:00";
                r["end_time"] = "20:30";
            } else if (!QString(type).contains(u"leave")) {
                r["proposed_time"] = "08:05";
            }
            // Pending and regionally approved requests are still open and name no approver.
            if (i % statuses.size() >= 2) {
                r["approver_name"] = "Nguyễn Văn Quản";
                if (i % statuses.size() == 3)
                    r["approver_note"] = "Thiếu minh chứng";
            }
            all.push_back(std::move(r));
        }
    }

    // The pointer goes into the vector and is valid only until a request is added, by seeding or
    // filing. Ids must be stored as signed integers, since as_int64 throws on another kind.
    json::object *byId(qint64 id)
    {
        for (json::object &r : all)
            if (r.at("id").as_int64() == id)
                return &r;
        return nullptr;
    }
};

// Turns a stored request into the one sent. It works on a copy, because the two bookkeeping fields
// it removes are needed in the store to find the owner and the month again.
json::object shown(const json::object &r, const DemoUser &user, bool team)
{
    json::object out = r;
    const QString status = DemoServer::text(r, "status");
    const bool open = status == u"pending" || status == u"regional_approved";
    // Cancelling belongs to the own view and deciding to the team view, so at most one flag is
    // true, and neither once the request is closed. The decision route checks the same conditions
    // itself.
    out["can_cancel"] = !team && open && DemoServer::text(r, "user_id") == user.id;
    out["can_decide"] = team && open && teamViewer(user);
    out.erase("user_id");
    out.erase("created_month");
    return out;
}

json::array dailyRecords(const QDate &first, const QDate &today, bool team)
{
    json::array daily;
    // The current month ends at today and other months at their last day. A future month gets a
    // full length here too, and the test below is what leaves it empty.
    const int last = first.year() == today.year() && first.month() == today.month() ? today.day() : first.daysInMonth();
    if (first > today)
        return daily;
    // The gaps of d % 9 == 4 are the 4th, 13th, 22nd and 31st. The GPS history skips days by the
    // same rule, so a change here must be repeated there for the two to agree.
    for (int d = 1; d <= last; ++d) {
        const QDate day(first.year(), first.month(), d);
        if (day.dayOfWeek() > 5 || dayOff(day) || d % 9 == 4) // weekends, the day off and a few gaps
            continue;
        // The month view divides the number of team records by 3 to get the worked days, so this
        // count and that divisor belong together.
        const int people = team ? 3 : 1;
        for (int p = 0; p < people; ++p) {
            const bool late = checkInClock(day, p) != QTime(7, 56, 3);
            const bool open = day == today;
            // The hours have to be doubles even when zero, because the month view adds them up
            // with as_double, which throws on an integer. An adjusted check-in can only appear on
            // the 11th, as the 22nd is one of the gaps.
            json::object r{{"work_date", text(day.toString(Qt::ISODate))},
                           {"user_name", text(staff[team ? 1 + p : 0].name)},
                           {"first_checkin", text(checkInClock(day, p).toString(QStringLiteral("HH:mm:ss")))},
                           {"work_hours", open ? 0.0 : (late ? 7.5 : 8.0)},
                           {"status_label", open ? "Đang làm việc" : (late ? "Đi muộn" : "Đủ công")},
                           {"checkin_gps_verified", true},
                           {"checkout_gps_verified", !open},
                           {"checkin_adjusted", d % 11 == 0},
                           {"checkout_adjusted", false}};
            // The key is missing for today, rather than empty, because the working day has not
            // ended.
            if (!open)
                r["last_checkout"] = text(checkOutClock.toString(QStringLiteral("HH:mm:ss")));
            daily.push_back(std::move(r));
        }
    }
    return daily;
}

} // namespace

void installAttendanceRoutes(DemoServer &server)
{
    DemoServer *s = &server;
    // Shared by the month view, the filing and the decision handlers, so a filed request shows up
    // in the next list. The handlers' copies keep it alive after this method returns, and each
    // installation starts with a fresh store.
    auto requests = std::make_shared<Requests>();

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance")),
                      [s, requests](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const QDate today = vietnamToday(s->now());
                          const QString monthKey = r.queryValue(QStringLiteral("month"));
                          const QDate first = QDate::fromString(monthKey + QStringLiteral("-01"), Qt::ISODate);
                          // The key is compared as text with created_month, so it must have
                          // exactly the form "2024-05" of seven characters as well as name a real
                          // month.
                          if (!first.isValid() || monthKey.size() != 7)
                              return DemoServer::failure(422, "invalid_month", QStringLiteral("Tháng không hợp lệ."));
                          const bool team = r.queryValue(QStringLiteral("scope")) == u"team";
                          if (team && !teamViewer(user))
                              return DemoServer::failure(403, "team_forbidden", QStringLiteral("Không có quyền xem nhân viên."));
                          // Has to run before the loop below, which collects pointers into the
                          // store: adding requests afterwards could move the vector and leave them
                          // dangling.
                          requests->seed(monthKey, today);
                          const QString status = r.queryValue(QStringLiteral("status"));
                          json::array page;
                          std::vector<const json::object *> chosen;
                          for (const json::object &q : requests->all) {
                              if (DemoServer::text(q, "created_month") != monthKey)
                                  continue;
                              const bool mine = DemoServer::text(q, "user_id") == user.id;
                              // The own view keeps what is the user's and the team view what is
                              // not: the row is skipped when both flags are true or both are
                              // false.
                              if (team == mine)
                                  continue;
                              const QString st = DemoServer::text(q, "status");
                              // An empty filter lets everything through. "actionable" is no status
                              // of its own but stands for both open ones, pending and
                              // regional_approved.
                              if (!status.isEmpty()
                                  && !(status == st || (status == u"actionable" && (st == u"pending" || st == u"regional_approved"))))
                                  continue;
                              chosen.push_back(&q);
                          }
                          // A missing or unreadable value converts to 0 and becomes 1, and 100
                          // becomes 30. The lower bound also keeps the division for total_pages
                          // from dividing by zero.
                          const int perPage = std::clamp(r.queryValue(QStringLiteral("per_page")).toInt(), 1, 30);
                          const int pageNo = std::max(1, r.queryValue(QStringLiteral("page")).toInt());
                          // With 40 chosen requests and 30 a page, page 1 shows positions 0 to 29
                          // and page 2 the remaining 10. A page past the end is an empty list, not
                          // an error.
                          for (std::size_t i = std::size_t((pageNo - 1) * perPage);
                               i < chosen.size() && i < std::size_t(pageNo * perPage); ++i)
                              page.push_back(shown(*chosen[i], user, team));
                          const bool current = first.year() == today.year() && first.month() == today.month();
                          json::array daily = dailyRecords(first, today, team);
                          double hours = 0;
                          // The sum covers the records of everyone shown, so in the team view it
                          // is the hours of all three people together.
                          for (const json::value &d : daily)
                              hours += d.at("work_hours").as_double();
                          json::object requestTypes;
                          for (const auto &[type, label] : types)
                              requestTypes[type] = label;
                          // request_total counts the filtered requests before paging, and
                          // total_pages rounds up: 40 at 30 a page is 69 / 30 = 2, and none gives
                          // 0 pages. A month is locked when it starts before the month two back:
                          // in May, February is locked and March is not.
                          json::object data{
                              {"month", text(monthKey)},
                              {"permissions",
                               json::object{{"can_view_team", teamViewer(user)},
                                            {"can_capture", current && !team},
                                            {"can_create_request", true},
                                            {"can_request_half_day", true},
                                            {"month_locked", first < QDate(today.year(), today.month(), 1).addMonths(-2)}}},
                              {"review_only", false},
                              {"summary", json::object{{"worked_days", team ? daily.size() / 3 : daily.size()},
                                                       {"records", daily.size()},
                                                       {"work_hours", hours}}},
                              {"request_types", requestTypes},
                              {"daily", daily},
                              {"requests", page},
                              {"request_total", chosen.size()},
                              {"total_pages", (chosen.size() + std::size_t(perPage) - 1) / std::size_t(perPage)}};
                          return DemoServer::ok(data);
                      });

    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/requests")),
                      [s, requests](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &) {
                          const json::object body = DemoServer::body(r);
                          const QString type = DemoServer::text(body, "request_type");
                          const QString day = DemoServer::text(body, "work_date");
                          const QString reason = DemoServer::text(body, "reason").trimmed();
                          const QDate date = QDate::fromString(day, Qt::ISODate);
                          // Kept apart from the label, so whether a type is accepted does not hang
                          // on its label text.
                          bool known = false;
                          QString label;
                          for (const auto &[t, l] : types)
                              if (type == QString::fromLatin1(t)) {
                                  known = true;
                                  // The codes are plain ASCII, but the labels hold Vietnamese
                                  // letters in UTF-8, which fromLatin1 would garble.
                                  label = QString::fromUtf8(l);
                              }
                          // A reason of blanks alone is refused, because the text was trimmed
                          // before this test. Nothing has been stored up to here, so a refusal
                          // leaves no trace.
                          if (!known || !date.isValid() || reason.isEmpty())
                              return DemoServer::failure(422, "invalid_request", QStringLiteral("Yêu cầu chưa hợp lệ."));
                          const QString monthKey = day.left(7);
                          // The month gets its sample first, even if it has never been viewed. The
                          // valid date above guarantees the key that seed expects.
                          requests->seed(monthKey, vietnamToday(s->now()));
                          // Starts from the whole body, so the fields for times and others come
                          // back as they were sent. The server's own fields are set afterwards and
                          // overwrite any of the same name, which keeps a client from choosing id,
                          // owner or status.
                          json::object created = body;
                          const qint64 id = requests->nextId++;
                          created["id"] = id;
                          created["user_id"] = text(user.id);
                          created["user_name"] = text(user.name);
                          created["request_type_label"] = text(label);
                          created["status"] = "pending";
                          created["created_month"] = text(monthKey);
                          // Goes to the front so that the newest request leads the first page.
                          // This shifts every stored request, so pointers from byId do not survive
                          // it.
                          requests->all.insert(requests->all.begin(), std::move(created));
                          return DemoServer::ok(json::object{{"created_ids", json::array{id}},
                                                             {"count", 1},
                                                             {"message", "Đã gửi yêu cầu chấm công."}});
                      });

    // At most 18 digits and no leading zero, so the number fits a 64-bit integer and the
    // conversion below cannot overflow.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/requests/([1-9][0-9]{0,17})/decision")),
                      [requests](const RecordedRequest &r, const DemoUser &user, const QRegularExpressionMatch &m) {
                          json::object *q = requests->byId(m.captured(1).toLongLong());
                          if (!q)
                              return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy yêu cầu."));
                          const json::object body = DemoServer::body(r);
                          const QString wanted = DemoServer::text(body, "status");
                          const QString status = DemoServer::text(*q, "status");
                          // The caller names the status it last saw. If a manager has moved a
                          // request from pending to regional_approved, a second decision still
                          // expecting pending gets 409 and changes nothing. This comes before the
                          // check of rights, so an outdated view is told to reload.
                          if (DemoServer::text(body, "expected_status") != status)
                              return DemoServer::failure(409, "status_changed",
                                                         QStringLiteral("Yêu cầu đã được xử lý. Hãy tải lại."));
                          const bool open = status == u"pending" || status == u"regional_approved";
                          const bool mine = DemoServer::text(*q, "user_id") == user.id;
                          // Stays empty unless one of the cases below allows the change. Owners
                          // may only cancel, and others with the team view may only reject or
                          // approve. A manager's approval of a pending request is the first of two
                          // steps; an admin's goes straight to approved, as does either one's
                          // approval of a regionally approved request.
                          QString next;
                          if (wanted == u"cancelled" && mine && open)
                              next = wanted;
                          else if (wanted == u"rejected" && !mine && open && teamViewer(user))
                              next = wanted;
                          else if (wanted == u"approved" && !mine && open && teamViewer(user))
                              next = status == u"pending" && user.role == u"manager" ? QStringLiteral("regional_approved")
                                                                                   : QStringLiteral("approved");
                          // Covers an unknown status, a closed request and a missing right alike,
                          // before anything is written.
                          if (next.isEmpty())
                              return DemoServer::failure(403, "decision_forbidden", QStringLiteral("Không có quyền xử lý yêu cầu."));
                          (*q)["status"] = text(next);
                          (*q)["approver_name"] = text(user.name);
                          // An empty note leaves an earlier one in place.
                          if (const QString note = DemoServer::text(body, "note"); !note.isEmpty())
                              (*q)["approver_note"] = text(note);
                          // can_cancel can be fixed to false: after a change the request is either
                          // closed or belongs to somebody else.
                          return DemoServer::ok(json::object{{"id", q->at("id")}, {"status", text(next)}, {"can_cancel", false}});
                      });

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/config")),
                      [s](const RecordedRequest &, const DemoUser &user, const QRegularExpressionMatch &) {
                          // Asked about the account's kind and not its attendance, so a branch
                          // director is refused here whatever the day.
                          if (user.isBranchDirector())
                              return DemoServer::failure(403, "not_employee", QStringLiteral("Không áp dụng."));
                          const QDate today = vietnamToday(s->now());
                          json::array daysOff;
                          for (int m = -1; m <= 1; ++m) {
                              // Counting from the first of the month avoids the shortening of
                              // dates such as the 31st, and addMonths carries over the turn of the
                              // year.
                              const QDate month = QDate(today.year(), today.month(), 1).addMonths(m);
                              // The same second Friday as in dayOff, written as a search through
                              // days 8 to 14. It adds one date a month, three in all; if the rule
                              // changes in one place, the announced days off no longer match the
                              // generated records.
                              for (int d = 8; d <= 14; ++d)
                                  if (QDate(month.year(), month.month(), d).dayOfWeek() == 5)
                                      daysOff.push_back(text(QDate(month.year(), month.month(), d).toString(Qt::ISODate)));
                          }
                          // Weekdays are numbered from Monday as 1, as in QDate, and match the
                          // days the records are generated for. The schedule holds wall-clock
                          // times, to be read in the time zone given beside it.
                          return DemoServer::ok(json::object{
                              {"enabled", true},
                              {"timezone", "Asia/Ho_Chi_Minh"},
                              {"photo_required", false},
                              {"weekdays", json::array{1, 2, 3, 4, 5}},
                              {"schedule", json::array{json::object{{"start", "08:00"}, {"end", "12:00"}},
                                                       json::object{{"start", "13:00"}, {"end", "17:30"}}}},
                              {"days_off", daysOff}});
                      });

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/today")),
                      [s](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &) {
                          const QDate today = vietnamToday(s->now());
                          // Uses person 0, as the own daily record does, so both show the same
                          // arrival: 07:56:03 in the month view is 00:56:03 with a Z for UTC here.
                          return DemoServer::ok(json::object{
                              {"enabled", true},
                              {"status", "working"},
                              {"work_date", text(today.toString(Qt::ISODate))},
                              {"check_in_at", text(vietnamInstant(today, checkInClock(today, 0)).toString(Qt::ISODate))},
                              {"review_required", false}});
                      });

    server.authorized("GET", DemoServer::erp(QStringLiteral("/attendance/smart/history")),
                      [s](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          const QString monthKey = r.queryValue(QStringLiteral("month"));
                          const QDate first = QDate::fromString(monthKey + QStringLiteral("-01"), Qt::ISODate);
                          const QDate today = vietnamToday(s->now());
                          json::array items;
                          // An invalid month is tested in the loop condition, so it gives an empty
                          // list with status 200 and not the 422 of the month view.
                          for (int d = 1; first.isValid() && d <= first.daysInMonth(); ++d) {
                              const QDate day(first.year(), first.month(), d);
                              // Future days are dropped one by one, so the current month stops at
                              // today and a later month stays empty.
                              if (day > today || day.dayOfWeek() > 5 || dayOff(day) || d % 9 == 4)
                                  continue;
                              // Review is asked for on the 3rd, 10th, 17th and 24th when those are
                              // worked; the 31st would fit too but is always a gap.
                              json::object item{{"work_date", text(day.toString(Qt::ISODate))},
                                                {"branch_name", "Chi nhánh Hà Nội"},
                                                {"check_in_at", text(vietnamInstant(day, checkInClock(day, 0)).toString(Qt::ISODate))},
                                                {"status", day == today ? "working" : "completed"},
                                                {"review_required", d % 7 == 3}};
                              // Today is still open and has no check-out, in step with its status
                              // "working" and with the daily record.
                              if (day != today)
                                  item["check_out_at"] = text(vietnamInstant(day, checkOutClock).toString(Qt::ISODate));
                              items.push_back(std::move(item));
                          }
                          return DemoServer::ok(json::object{{"available", true},
                                                             {"month", text(monthKey)},
                                                             {"timezone", "Asia/Ho_Chi_Minh"},
                                                             {"items", items}});
                      });

    // The capture of the phone edition: a session for one attempt, and its receipt.
    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/capture/session")),
                      [s](const RecordedRequest &, const DemoUser &, const QRegularExpressionMatch &) {
                          // Id128 writes a UUID as 32 hex digits without dashes; doubled, it has
                          // the 64 characters that the capture route expects. Each call makes a
                          // new token.
                          const QString token = QString(QUuid::createUuid().toString(QUuid::Id128)).repeated(2);
                          return DemoServer::ok(json::object{
                              {"capture_mode", "single_face"},
                              {"capture_token", text(token)},
                              {"action", "checkin"},
                              {"work_date", text(vietnamToday(s->now()).toString(Qt::ISODate))},
                              {"expires_in_seconds", 300},
                              {"location", json::object{{"required", true}, {"maximum_accuracy_m", 50}}},
                              {"camera", json::object{{"front_only", true}, {"single_face", true}, {"library_upload_allowed", false}}},
                              {"liveness_steps", json::array()}});
                      });
    server.authorized("POST", DemoServer::erp(QStringLiteral("/attendance/capture")),
                      [](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
                          const json::object body = DemoServer::body(r);
                          // Sessions are not recorded, so the token is recognised by its length
                          // alone.
                          if (DemoServer::text(body, "capture_token").size() != 64)
                              return DemoServer::failure(422, "invalid_capture", QStringLiteral("Phiên chấm công không hợp lệ."));
                          // The receipt is the same for each capture and adds nothing to the month
                          // view or the history, whose days are generated from the date.
                          return DemoServer::ok(json::object{{"attendance_id", 9001},
                                                             {"action", "checkin"},
                                                             {"verification_source", "camera_gps"},
                                                             {"message", "ERP đã ghi nhận chấm công."}});
                      });
}

} // namespace vudar::testing::demo
