// The officers' archive and weekly attendance schedules of the company ERP's management area:
// 45 archived officers over three pages, each restorable once, and the schedules of the active
// officers 101 to 107 of branch 3 (101 and 103 with their own week, the others following the
// branch), read one at a time or as a batch and saved with their revision.
//
// POST /__control/management with {"break": RULE, "count": N} makes the next N answers break one
// rule: "archive-status" (one archived item reads "active"), "archive-version" (one has version
// 0), "archive-unavailable" (the archive is said to be off), "archive-page" (another page is
// echoed), "archive-empty" (an archive of no pages at all), "officer-restore-unconfirmed" (restored
// false), "officer-restore-conflict" (409), "officer-restore-forbidden" (403), "schedule-revision" (a save keeps
// the old revision), "schedule-override" (a save stores another week), "schedule-date" (a save
// applies from another day), "schedule-conflict" (409), "schedule-invalid" (422),
// "schedule-forbidden" (403), "schedule-lost" (500 after storing), "batch-branch" (a preview
// names another branch for one officer), "batch-unapplied" (an apply skips one officer but
// moves its revision). Other rules are the other management areas'.

#include "support/fake_server/routes.h"

#include <QCryptographicHash>
#include <QSet>

#include <map>
#include <memory>

namespace vudar::testing::demo {

namespace json = boost::json;

namespace {

constexpr qint64 kBranch = 3;
constexpr int kArchived = 45;
const char *const kNextDate = "2027-01-04";

// A rule asked for through breaks() but missing from this list cannot be armed, because the
// control route below passes its request on.
const QSet<QString> &ownRules()
{
    static const QSet<QString> rules{
        QStringLiteral("archive-status"),    QStringLiteral("archive-version"),     QStringLiteral("archive-unavailable"),
        QStringLiteral("archive-page"),      QStringLiteral("archive-empty"),       QStringLiteral("officer-restore-unconfirmed"),
        QStringLiteral("officer-restore-conflict"),  QStringLiteral("officer-restore-forbidden"),   QStringLiteral("schedule-revision"),
        QStringLiteral("schedule-override"), QStringLiteral("schedule-date"),       QStringLiteral("schedule-conflict"),
        QStringLiteral("schedule-invalid"),  QStringLiteral("schedule-forbidden"),  QStringLiteral("schedule-lost"),
        QStringLiteral("batch-branch"),      QStringLiteral("batch-unapplied")};
    return rules;
}

struct Archived {
    qint64 id = 0;
    QString name;
    QString position;
    qint64 version = 1;
};

struct Week {
    json::array weekdays;
    json::array shifts;
};

// Without an own week the officer follows the branch, and ownFrom is then left out of the answers.
// The version is never sent as a number; it only feeds revisionOf().
struct Schedule {
    std::optional<Week> own;
    QString ownFrom;
    qint64 version = 1;
};

// Handlers share this through a pointer, so a save or restore made by one route shows in the next
// read. One rule is armed at a time, and arming another replaces it together with its count.
struct State {
    std::vector<Archived> archived;
    std::map<qint64, Schedule> schedules;
    QString rule;
    int count = 0;

    // Asking has a side effect: a match uses up one of the armed answers, so a condition that must
    // hold for the break to show belongs before the call. With count 2, the first two matching
    // calls return true and the third returns false.
    bool breaks(const char *name)
    {
        if (count <= 0 || rule != QLatin1StringView(name))
            return false;
        --count;
        return true;
    }
};

json::array shifts(std::initializer_list<std::pair<const char *, const char *>> list)
{
    json::array out;
    for (const auto &[start, end] : list)
        out.push_back(json::object{{"start", start}, {"end", end}});
    return out;
}

Week branchWeek()
{
    return Week{json::array{1, 2, 3, 4, 5}, shifts({{"08:00", "12:00"}, {"13:00", "17:30"}})};
}

std::shared_ptr<State> seed()
{
    auto s = std::make_shared<State>();
    const QStringList families{QStringLiteral("Nguyễn"), QStringLiteral("Trần"), QStringLiteral("Lý"), QStringLiteral("Phan"),
                               QStringLiteral("Đinh"), QStringLiteral("Châu"), QStringLiteral("Tạ"), QStringLiteral("Mai"),
                               QStringLiteral("Lâm")};
    const QStringList givens{QStringLiteral("Thị Lan"), QStringLiteral("Văn Tùng"), QStringLiteral("Hải Yến"),
                             QStringLiteral("Quang Huy"), QStringLiteral("Bích Ngọc")};
    const QStringList positions{QStringLiteral("Chuyên viên tuyển dụng"), QStringLiteral("Kế toán"),
                                QStringLiteral("Điều phối lao động")};
    // The family name changes with each officer and the given name every nine, so the 9 by 5 names
    // give 45 different people: index 9 has the first family name with the second given name. Ids
    // run from 801 to 845, within the restore route's pattern, and versions cycle through 2, 3 and
    // 4, so 0 matches no stored one.
    for (int i = 0; i < kArchived; ++i)
        s->archived.push_back(Archived{801 + i, families.at(i % families.size()) + u' ' + givens.at(i / families.size() % givens.size()),
                                       positions.at(i % positions.size()), 2 + i % 3});
    for (qint64 id = 101; id <= 107; ++id)
        s->schedules[id] = Schedule{};
    s->schedules[101].own = Week{json::array{1, 2, 3, 4, 5, 6}, shifts({{"07:30", "11:30"}, {"13:00", "16:30"}})};
    s->schedules[101].ownFrom = QStringLiteral("2026-12-07");
    s->schedules[103].own = Week{json::array{2, 4, 6}, shifts({{"09:00", "18:00"}})};
    s->schedules[103].ownFrom = QStringLiteral("2026-11-02");
    return s;
}

std::optional<qint64> requestBranch(const RecordedRequest &r)
{
    bool ok = false;
    const qint64 id = r.header("X-ZOZ-Management-Branch").toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

Response answer(const RecordedRequest &r, json::object data)
{
    json::object body{{"ok", true}, {"data", std::move(data)}};
    if (const std::optional<qint64> branch = requestBranch(r))
        body["management_branch_id"] = *branch;
    return Response::json(body);
}

// The revision is a SHA-256 in hex of the officer and version alone, for example of
// schedule-101#1. The week plays no part, so saving an identical week still gives a new revision,
// and putting the version back brings the old revision back.
std::string revisionOf(qint64 id, qint64 version)
{
    return QCryptographicHash::hash(QStringLiteral("schedule-%1#%2").arg(id).arg(version).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

json::object weekJson(const Week &week)
{
    return json::object{{"weekdays", week.weekdays}, {"schedule", week.shifts}};
}

// The branch's week is sent even when the officer has another, so a null override is what tells
// that the officer follows the branch. The branch argument changes only the reported branch_id;
// batch previews pass another one to break their rule.
json::object snapshot(qint64 id, const Schedule &s, qint64 branch = kBranch)
{
    json::value own = nullptr;
    if (s.own) {
        json::object o = weekJson(*s.own);
        o["effective_date"] = s.ownFrom.toStdString();
        own = std::move(o);
    }
    return json::object{{"profile_id", id},
                        {"branch_id", branch},
                        {"revision", revisionOf(id, s.version)},
                        {"branch_schedule", weekJson(branchWeek())},
                        {"override", std::move(own)},
                        {"next_effective_date", kNextDate}};
}

// The week a save asks for; none for the branch's.
std::optional<Week> askedWeek(const json::object &body)
{
    const json::value *inherit = body.if_contains("inherit_branch");
    if (inherit && inherit->is_bool() && inherit->get_bool())
        return std::nullopt;
    // A missing or non-array part stays an empty list. The result is still a week, so it is stored
    // as the officer's own and not as a return to the branch.
    Week week;
    if (const json::value *days = body.if_contains("weekdays"); days && days->is_array())
        week.weekdays = days->get_array();
    if (const json::value *list = body.if_contains("schedule"); list && list->is_array())
        week.shifts = list->get_array();
    return week;
}

// Replaces the week whole; an empty optional returns the officer to the branch. Moving the version
// makes the revision the client just used stale, so a repeat of the same save is refused.
void store(Schedule &s, std::optional<Week> week, bool otherDate)
{
    s.own = std::move(week);
    s.ownFrom = otherDate ? QStringLiteral("2027-01-11") : QString::fromLatin1(kNextDate);
    ++s.version;
}

void installArchiveRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    // The condition passed last limits this handler to requests with officer_archived=1; the path
    // alone is not enough.
    server.authorized(
        "GET", DemoServer::erp(QStringLiteral("/management/officers")),
        [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
            const qint64 page = std::max<qint64>(1, r.queryValue(QStringLiteral("page")).toLongLong());
            if (state->breaks("archive-empty"))
                return answer(r, json::object{{"items", json::array()}, {"page", page}, {"total_pages", 0},
                                              {"officer_archive_available", true}});
            const auto total = qint64(state->archived.size());
            // Rounds up: 45 records give 3 pages and 40 give 2. The count follows restores, so the
            // last page disappears once five officers are restored.
            const qint64 pages = (total + 19) / 20;
            json::array items;
            // Page 3 covers indexes 40 to 44. Page 4 would start at 60, past the total, so the
            // loop does not run and the list is empty.
            for (qint64 i = (page - 1) * 20; i < std::min(total, page * 20); ++i) {
                const Archived &a = state->archived[size_t(i)];
                items.push_back(json::object{{"id", a.id},
                                             {"title", a.name.toStdString()},
                                             {"subtitle", a.position.toStdString()},
                                             {"status", "archived"},
                                             {"expected_version", a.version}});
            }
            // The emptiness test comes first, both because back() needs an element and because an
            // empty page should not use up the armed count. Only the last item is altered, so a
            // client has to check every row.
            if (!items.empty() && state->breaks("archive-status"))
                items.back().as_object()["status"] = "active";
            if (!items.empty() && state->breaks("archive-version"))
                items.back().as_object()["expected_version"] = 0;
            return answer(r, json::object{{"items", std::move(items)},
                                          {"page", state->breaks("archive-page") ? page + 1 : page},
                                          {"per_page", 20},
                                          {"total_pages", pages},
                                          {"officer_archive_available", !state->breaks("archive-unavailable")}});
        },
        [](const RecordedRequest &r) { return r.queryValue(QStringLiteral("officer_archived")) == u"1"; });

    server.authorized(
        "POST", DemoServer::erp(QStringLiteral("/management/officers/(8[0-9]{2})")),
        [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
            const qint64 id = m.captured(1).toLongLong();
            const auto it = std::find_if(state->archived.begin(), state->archived.end(), [id](const Archived &a) { return a.id == id; });
            // A restored officer has left the vector, so a second restore ends here. Being ahead
            // of the rules, this answer uses up no armed count.
            if (it == state->archived.end())
                return DemoServer::failure(409, "not_archived", QStringLiteral("Hồ sơ không còn trong lưu trữ."));
            if (state->breaks("officer-restore-forbidden"))
                return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền khôi phục hồ sơ."));
            const json::object body = DemoServer::body(r);
            const json::value *version = body.if_contains("expected_version");
            // A missing version, one that is not a JSON integer and one that differs all count as
            // stale. Officer 801 is seeded with version 2, so only the number 2 restores it; the
            // string "2" does not.
            if (state->breaks("officer-restore-conflict") || !version || !version->is_int64() || version->get_int64() != it->version)
                return DemoServer::failure(409, "stale", QStringLiteral("Hồ sơ đã thay đổi. Hãy tải lại danh sách."));
            // The record is kept when the answer says false, so the archive agrees with the answer
            // and the same restore can be sent again.
            const bool confirmed = !state->breaks("officer-restore-unconfirmed");
            if (confirmed)
                state->archived.erase(it);
            return answer(r, json::object{{"id", id}, {"restored", confirmed}});
        });
}

// A save's refusal by rule, before anything is stored.
std::optional<Response> refusal(State &state)
{
    // Callers run this before they read the body, so an armed refusal wins over a stale revision
    // or an unknown batch target.
    if (state.breaks("schedule-conflict"))
        return DemoServer::failure(409, "stale", QStringLiteral("Lịch đã thay đổi."));
    if (state.breaks("schedule-invalid"))
        return DemoServer::failure(422, "invalid", QStringLiteral("Ca làm việc vượt quá giờ mở cửa chi nhánh."));
    if (state.breaks("schedule-forbidden"))
        return DemoServer::failure(403, "forbidden", QStringLiteral("Bạn không có quyền quản lý lịch."));
    return std::nullopt;
}

void installScheduleRoutes(DemoServer &server, const std::shared_ptr<State> &state)
{
    const QString one = DemoServer::erp(QStringLiteral("/management/officers/([0-9]+)/attendance-schedule"));
    const QString batch = DemoServer::erp(QStringLiteral("/management/officers/attendance-schedule/batch"));
    server.authorized("GET", one, [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
        const qint64 id = m.captured(1).toLongLong();
        const auto it = state->schedules.find(id);
        if (it == state->schedules.end())
            return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ."));
        return answer(r, json::object{{"officer_attendance_schedule", snapshot(id, it->second)}});
    });
    server.authorized("PATCH", one, [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &m) {
        const qint64 id = m.captured(1).toLongLong();
        const auto it = state->schedules.find(id);
        if (it == state->schedules.end())
            return DemoServer::failure(404, "not_found", QStringLiteral("Không tìm thấy hồ sơ."));
        if (std::optional<Response> refused = refusal(*state))
            return *refused;
        const json::object body = DemoServer::body(r);
        Schedule &s = it->second;
        // The client has to send back the revision it last read. For officer 102 that is first the
        // hash of schedule-102#1 and, after one save, of schedule-102#2; the earlier one then gets
        // 409.
        if (DemoServer::text(body, "expected_revision") != QString::fromStdString(revisionOf(id, s.version)))
            return DemoServer::failure(409, "stale", QStringLiteral("Lịch đã thay đổi."));
        std::optional<Week> week = askedWeek(body);
        // Asked only when there is a week to alter, so a save that returns to the branch leaves
        // the count untouched. The weekdays are kept; only the shifts differ from what was asked.
        if (week && state->breaks("schedule-override"))
            week->shifts = shifts({{"06:00", "10:00"}});
        // Kept because store() moves the version. Putting it back leaves the new week stored under
        // the old revision.
        const qint64 version = s.version;
        store(s, std::move(week), state->breaks("schedule-date"));
        if (state->breaks("schedule-revision"))
            s.version = version;
        // By now the save is stored, so a reread shows the new week and repeating the request with
        // the old revision gets 409.
        if (state->breaks("schedule-lost"))
            return DemoServer::failure(500, "server_error", QStringLiteral("Lỗi máy chủ."));
        return answer(r, json::object{{"officer_attendance_schedule", snapshot(id, s)}});
    });
    // A preview, which writes nothing. One unknown officer fails the whole batch, and an absent or
    // non-array list gives no targets.
    server.authorized("POST", batch, [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        const json::object body = DemoServer::body(r);
        const json::value *ids = body.if_contains("profile_ids");
        json::array targets;
        // Asked once before the loop and cleared after the first target, so only the first officer
        // is reported in branch 4 while the surrounding object still says 3.
        bool other = state->breaks("batch-branch");
        for (const json::value &v : ids && ids->is_array() ? ids->get_array() : json::array()) {
            const auto it = v.is_int64() ? state->schedules.find(v.get_int64()) : state->schedules.end();
            if (it == state->schedules.end())
                return DemoServer::failure(404, "not_found", QStringLiteral("Có hồ sơ không thuộc chi nhánh."));
            targets.push_back(snapshot(it->first, it->second, other ? kBranch + 1 : kBranch));
            other = false;
        }
        return answer(r, json::object{{"officer_attendance_schedule_batch",
                                       json::object{{"branch_id", kBranch}, {"next_effective_date", kNextDate}, {"targets", std::move(targets)}}}});
    });
    // Works in two passes so that a batch is saved whole or not at all: the first checks each
    // target and the second writes.
    server.authorized("PATCH", batch, [state](const RecordedRequest &r, const DemoUser &, const QRegularExpressionMatch &) {
        if (std::optional<Response> refused = refusal(*state))
            return *refused;
        const json::object body = DemoServer::body(r);
        const json::value *list = body.if_contains("targets");
        // Pointers into the map stay valid, since std::map does not move its nodes and nothing is
        // added or removed before they are used.
        std::vector<std::pair<qint64, Schedule *>> chosen;
        for (const json::value &v : list && list->is_array() ? list->get_array() : json::array()) {
            const json::object &t = v.as_object();
            const json::value *id = t.if_contains("profile_id");
            const auto it = id && id->is_int64() ? state->schedules.find(id->get_int64()) : state->schedules.end();
            if (it == state->schedules.end())
                return DemoServer::failure(404, "not_found", QStringLiteral("Có hồ sơ không thuộc chi nhánh."));
            if (DemoServer::text(t, "expected_revision") != QString::fromStdString(revisionOf(it->first, it->second.version)))
                return DemoServer::failure(409, "stale", QStringLiteral("Lịch của một hồ sơ đã thay đổi."));
            chosen.emplace_back(it->first, &it->second);
        }
        const std::optional<Week> week = askedWeek(body);
        const bool skipOne = state->breaks("batch-unapplied");
        json::array targets;
        for (auto &[id, s] : chosen) {
            // The first officer keeps the old week but gets a new revision, so only comparing the
            // override shows that the save was not applied.
            if (skipOne && id == chosen.front().first)
                ++s->version;
            else
                store(*s, week, false);
            targets.push_back(snapshot(id, *s));
        }
        return answer(r, json::object{{"officer_attendance_schedule_batch",
                                       json::object{{"branch_id", kBranch}, {"next_effective_date", kNextDate}, {"targets", std::move(targets)}}}});
    });
}

} // namespace

void installManagementOfficerRoutes(DemoServer &server)
{
    // One state for both installers and the control route below; each handler copies the pointer,
    // which keeps it alive after this function returns.
    auto state = seed();
    installArchiveRoutes(server, state);
    installScheduleRoutes(server, state);
    // Only this area's rules; the others fall through to the management area's control.
    server.open(
        "POST", QStringLiteral("/__control/management"),
        [state](const RecordedRequest &r, const QRegularExpressionMatch &) {
            const json::object body = DemoServer::body(r);
            state->rule = DemoServer::text(body, "break");
            const json::value *count = body.if_contains("count");
            // Without an integer count one answer is broken. A count of 0 disarms the rule, since
            // breaks() needs a positive one.
            state->count = count && count->is_int64() ? int(count->get_int64()) : 1;
            return DemoServer::ok(json::object{{"break", state->rule.toStdString()}, {"count", state->count}});
        },
        [](const RecordedRequest &r) { return ownRules().contains(DemoServer::text(DemoServer::body(r), "break")); });
}

} // namespace vudar::testing::demo
