// The weekly schedule of one officer or a batch: the strict readers refuse any answer that breaks
// one rule, an apply is checked officer by officer, and a save counts only when the answer shows
// it from the next effective date under a new revision.

#include "core/management/management_fixture.h"

#include <QTest>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// Two well-formed revisions, 64 lower-case hex digits each. Snapshots carry A by default, so A
// stands for the state before a save and B for a state that has changed since.
const std::string revisionA(64, 'a');
const std::string revisionB(64, 'b');

json::value parsed(const char *text)
{
    return json::parse(text);
}

// The defaults are days 1 to 5 with a morning and an afternoon shift. Both arguments are taken by
// value and moved into the object; week({}, {}) gives two empty arrays, which the readers refuse.
json::object week(json::array days = {1, 2, 3, 4, 5},
                  json::array shifts = {json::object{{"start", "08:00"}, {"end", "12:00"}},
                                        json::object{{"start", "13:00"}, {"end", "17:00"}}})
{
    return json::object{{"weekdays", std::move(days)}, {"schedule", std::move(shifts)}};
}

// Differs from week() in its days as well as its shifts, so an override made from it can't be
// mistaken for the branch's own week.
json::object saturdayWeek()
{
    return week({1, 2, 3, 4, 5, 6}, {json::object{{"start", "07:30"}, {"end", "11:30"}}});
}

// The override key is present even when there is no override, with null as its value, because the
// reader tells null from a missing key. Branch 3 and the date 2027-01-04 match the defaults of
// batchAnswer, so the pieces fit together until a row changes one.
json::object snapshot(qint64 profile, json::value override = nullptr, const std::string &revision = revisionA)
{
    return json::object{{"profile_id", profile},        {"branch_id", 3},
                        {"revision", revision},         {"branch_schedule", week()},
                        {"override", std::move(override)}, {"next_effective_date", "2027-01-04"}};
}

// Turns a plain week into an override, which needs a start date. The default equals
// next_effective_date in snapshot(), the date from which a fresh save must apply. The schedule is
// taken by value, so the caller's object stays as it was.
json::object withDate(json::object schedule, const char *date = "2027-01-04")
{
    schedule["effective_date"] = date;
    return schedule;
}

// Branch and next date stand at the top of the batch and again inside each target. Passing another
// value here changes the top level only, which is how the rows produce a batch that disagrees with
// its own targets.
json::object batchAnswer(json::array targets, qint64 branch = 3, const char *next = "2027-01-04")
{
    return json::object{{"officer_attendance_schedule_batch",
                         json::object{{"branch_id", branch}, {"next_effective_date", next}, {"targets", std::move(targets)}}}};
}

// parse takes a pointer, so the JSON needs a named local to point to. The optional is dereferenced
// directly, which requires saturdayWeek() to stay a valid schedule.
OfficerWeeklySchedule saturdays()
{
    const json::value value = saturdayWeek();
    return *OfficerWeeklySchedule::parse(&value);
}

// The targets are what the server answered and ids is what was asked for. They must name the same
// officers, or parse throws ApiFailure.
ManagementOfficerAttendanceScheduleBatch batchOf(json::array targets, const QList<qint64> &ids)
{
    return ManagementOfficerAttendanceScheduleBatch::parse(batchAnswer(std::move(targets)), ids);
}

// Turns a synchronous call into a text that a table row can hold: the failure's message, or "<ok>"
// when nothing is thrown. Other exception types pass through and fail the test, so a crash in a
// reader isn't taken for a refusal.
template <typename F>
QString failureOf(F &&f)
{
    try {
        f();
    } catch (const ApiFailure &failure) {
        return failure.message();
    }
    return QStringLiteral("<ok>");
}

using Ids = QList<qint64>;

} // namespace

// The tests go from the readers to the API calls: one week, one officer's snapshot, a batch, the
// check after an apply, and then the requests through ManagementFixture. The later tests build
// their "shown" and "preview" values with the readers tested first, so a fault in a reader can
// make many of them fail at once.
class ManagementOfficerScheduleTest : public QObject {
    Q_OBJECT

private slots:
    // A week needs at least one day, distinct whole numbers from 1 to 7, and at least one shift
    // with HH:MM times in ascending order. The wire text is valid JSON in all rows, so a refusal
    // comes from the schedule reader and not from the JSON parser.
    void weeklyScheduleParse_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<bool>("valid");
        const auto row = [](const char *name, const char *wire, bool valid) { QTest::newRow(name) << QString::fromUtf8(wire) << valid; };
        row("unsorted days", R"({"weekdays":[7,1,3],"schedule":[{"start":"08:00","end":"12:00"}]})", true);
        // A shift may start at the minute the previous one ends: 12:00 after 12:00 passes. In the
        // "overlap" row the second starts at 11:30, before 12:00, and is refused.
        row("touching shifts", R"({"weekdays":[1],"schedule":[{"start":"08:00","end":"12:00"},{"start":"12:00","end":"17:00"}]})", true);
        // Eight entries from a range of seven values must repeat one, here day 1, so this row
        // breaks the rule on duplicates as well as the count.
        row("eight days", R"({"weekdays":[1,2,3,4,5,6,7,1],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        row("repeated day", R"({"weekdays":[1,1],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        row("day 0", R"({"weekdays":[0],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        row("day 8", R"({"weekdays":[8],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        row("day as text", R"({"weekdays":["1"],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        row("no days", R"({"weekdays":[],"schedule":[{"start":"08:00","end":"12:00"}]})", false);
        // The seven shifts are well formed, in order and apart from each other, so their number is
        // the only thing left to refuse.
        row("seven shifts", R"({"weekdays":[1],"schedule":[{"start":"01:00","end":"02:00"},{"start":"03:00","end":"04:00"},
            {"start":"05:00","end":"06:00"},{"start":"07:00","end":"08:00"},{"start":"09:00","end":"10:00"},
            {"start":"11:00","end":"12:00"},{"start":"13:00","end":"14:00"}]})", false);
        row("no shifts", R"({"weekdays":[1],"schedule":[]})", false);
        row("one-digit hour", R"({"weekdays":[1],"schedule":[{"start":"8:00","end":"12:00"}]})", false);
        // 24:00 isn't accepted as a time of day, even as an end, so a shift can't be written as
        // running to midnight that way.
        row("end of 24:00", R"({"weekdays":[1],"schedule":[{"start":"08:00","end":"24:00"}]})", false);
        row("no end", R"({"weekdays":[1],"schedule":[{"start":"08:00"}]})", false);
        row("end as number", R"({"weekdays":[1],"schedule":[{"start":"08:00","end":1200}]})", false);
        row("overlap", R"({"weekdays":[1],"schedule":[{"start":"08:00","end":"12:00"},{"start":"11:30","end":"17:00"}]})", false);
        // These shifts don't overlap, yet their order is refused. Days are treated differently:
        // the reader accepts them unsorted and sorts them.
        row("out of order", R"({"weekdays":[1],"schedule":[{"start":"13:00","end":"17:00"},{"start":"08:00","end":"12:00"}]})", false);
        // The end must come after the start within one day, so a night shift from 22:00 to 06:00
        // can't be expressed as a single shift.
        row("across midnight", R"({"weekdays":[1],"schedule":[{"start":"22:00","end":"06:00"}]})", false);
        row("spaced time", R"({"weekdays":[1],"schedule":[{"start":" 08:00","end":"12:00"}]})", false);
        row("not an object", R"([1,2])", false);
    }

    void weeklyScheduleParse()
    {
        QFETCH(QString, wire);
        QFETCH(bool, valid);
        const json::value value = json::parse(wire.toStdString());
        // A bad week gives an empty optional here, not an exception. The snapshot and batch
        // readers are the ones that throw ApiFailure.
        const std::optional<OfficerWeeklySchedule> schedule = OfficerWeeklySchedule::parse(&value);
        QCOMPARE(schedule.has_value(), valid);
    }

    // Days are sorted on reading and again on writing. The second sort matters because weekdays is
    // a plain field that code can refill in any order after parsing, as the {7, 3, 1} below does.
    void weeklyScheduleWritesDaysAscending()
    {
        const json::value value = parsed(R"({"weekdays":[7,1,3],"schedule":[{"start":"08:00","end":"12:00"}]})");
        const OfficerWeeklySchedule schedule = *OfficerWeeklySchedule::parse(&value);
        QCOMPARE(schedule.weekdays, QList<int>({1, 3, 7}));
        OfficerWeeklySchedule unsorted = schedule;
        unsorted.weekdays = {7, 3, 1};
        // The text is compared whole, so the order of the keys counts too. Boost.JSON writes an
        // object's keys in the order they were inserted.
        QCOMPARE(json::serialize(unsorted.toJson()), std::string(R"({"weekdays":[1,3,7],"schedule":[{"start":"08:00","end":"12:00"}]})"));
    }

    void matches()
    {
        const QList<AttendanceShift> shifts{{QStringLiteral("08:00"), QStringLiteral("12:00")}, {QStringLiteral("13:00"), QStringLiteral("17:00")}};
        // Built without parse, so the days keep the order given. That makes {2, 1} against {1, 2}
        // a test of matches itself: days are compared as a set, whereas swapping the two shifts
        // makes the schedules differ.
        const OfficerWeeklySchedule a{{1, 2}, shifts};
        QVERIFY(a.matches(OfficerWeeklySchedule{{2, 1}, shifts}));
        QVERIFY(!a.matches(OfficerWeeklySchedule{{1, 2}, {shifts.at(1), shifts.at(0)}}));
        QVERIFY(!a.matches(OfficerWeeklySchedule{{1, 3}, shifts}));
    }

    // Each refused row departs from a valid snapshot of officer 12 in one respect. The snapshot is
    // wrapped in its outer key and turned into text, which a QString column can carry and print.
    void snapshotParse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("valid");
        const auto row = [](const char *name, json::object snap, bool valid) {
            QTest::newRow(name) << QString::fromStdString(json::serialize(json::object{{"officer_attendance_schedule", std::move(snap)}}))
                                << valid;
        };
        row("without override", snapshot(12), true);
        row("with override", snapshot(12, withDate(saturdayWeek())), true);
        // A null override means the officer follows the branch. A missing key doesn't say that, so
        // it is refused and not read as null.
        json::object noKey = snapshot(12);
        noKey.erase("override");
        row("no override key", noKey, false);
        row("override without date", snapshot(12, saturdayWeek()), false);
        // 2027-02-30 has the right shape but isn't a day in the calendar, so checking the pattern
        // alone would let it through.
        row("override with a false date", snapshot(12, withDate(saturdayWeek(), "2027-02-30")), false);
        row("override not a schedule", snapshot(12, "none"), false);
        row("upper-case revision", snapshot(12, nullptr, std::string(64, 'A')), false);
        row("63-character revision", snapshot(12, nullptr, std::string(63, 'a')), false);
        row("another officer", snapshot(13), false);
        json::object branch = snapshot(12);
        branch["branch_id"] = 0;
        row("branch 0", branch, false);
        // The date must be zero-padded: 2027-1-4 is refused where 2027-01-04 passes.
        json::object next = snapshot(12);
        next["next_effective_date"] = "2027-1-4";
        row("short date", next, false);
        json::object branchWeek = snapshot(12);
        branchWeek["branch_schedule"] = week({}, {});
        row("invalid branch week", branchWeek, false);
    }

    void snapshotParse()
    {
        QFETCH(QString, answer);
        QFETCH(bool, valid);
        const json::object data = json::parse(answer.toStdString()).as_object();
        // The parsed value is dropped, because only the exception matters here. The different
        // faults share a single message, so the row name is what tells them apart when a test
        // fails.
        const QString outcome = failureOf([&] { ManagementOfficerAttendanceSchedule::parse(data, 12); });
        QCOMPARE(outcome, valid ? QStringLiteral("<ok>") : QStringLiteral("ERP trả về lịch làm việc không đúng hồ sơ hoặc không hợp lệ."));
    }

    // The schedule and its start date come as a pair: both empty when the officer follows the
    // branch, both set when there is an override.
    void overrideRead()
    {
        const ManagementOfficerAttendanceSchedule plain = ManagementOfficerAttendanceSchedule::parse(
            json::object{{"officer_attendance_schedule", snapshot(12)}}, 12);
        QVERIFY(!plain.overrideSchedule && !plain.overrideEffectiveDate);
        // The override starts on 2026-12-07, before the next effective date of 2027-01-04. Reading
        // accepts that, since an override may already be in force; the two dates must be equal
        // only when a save or an apply is being confirmed.
        const ManagementOfficerAttendanceSchedule own = ManagementOfficerAttendanceSchedule::parse(
            json::object{{"officer_attendance_schedule", snapshot(12, withDate(saturdayWeek(), "2026-12-07"))}}, 12);
        QCOMPARE(own.overrideEffectiveDate, std::optional<QString>(QStringLiteral("2026-12-07")));
        QVERIFY(own.overrideSchedule->matches(saturdays()));
    }

    void validIds_data()
    {
        QTest::addColumn<Ids>("ids");
        QTest::addColumn<bool>("valid");
        Ids twenty;
        for (qint64 i = 1; i <= 20; ++i)
            twenty.append(i);
        // The ids are still distinct and positive, so this list fails on its length alone, while
        // the 20 it was built from pass.
        const Ids twentyOne = twenty + Ids{21};
        QTest::newRow("empty") << Ids{} << false;
        QTest::newRow("21 ids") << twentyOne << false;
        QTest::newRow("zero") << Ids{3, 0} << false;
        QTest::newRow("negative") << Ids{-1} << false;
        QTest::newRow("repeated") << Ids{5, 5} << false;
        QTest::newRow("20 ids") << twenty << true;
    }

    void validIds()
    {
        QFETCH(Ids, ids);
        QFETCH(bool, valid);
        QCOMPARE(ManagementOfficerAttendanceScheduleBatch::validIds(ids), valid);
    }

    // The answers are checked against a request for officers 11, 12 and 13. The targets must be
    // exactly those three, share one branch, branch week and next date, and agree with the values
    // at the top of the batch.
    void batchParse_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString batchFailure = QStringLiteral("ERP chưa xác nhận đúng danh sách nhân sự và chi nhánh.");
        const auto row = [](const char *name, json::object answer, const QString &outcome) {
            QTest::newRow(name) << QString::fromStdString(json::serialize(answer)) << outcome;
        };
        // The answer may list the officers in another order than asked, and one of them may have
        // an override while the others follow the branch.
        row("three officers", batchAnswer({snapshot(13), snapshot(11), snapshot(12, withDate(saturdayWeek()))}), QStringLiteral("<ok>"));
        // Three targets arrive for three ids, so a count alone would pass. Officer 13 is missing
        // because 11 appears twice.
        row("one listed twice", batchAnswer({snapshot(11), snapshot(11), snapshot(12)}), batchFailure);
        row("one not asked for", batchAnswer({snapshot(11), snapshot(12), snapshot(14)}), batchFailure);
        row("one short", batchAnswer({snapshot(11), snapshot(12)}), batchFailure);
        // Snapshot 13 is valid by itself. It is refused because a batch has a single branch week,
        // which branchSchedule() returns for the whole batch.
        json::object otherWeek = snapshot(13);
        otherWeek["branch_schedule"] = saturdayWeek();
        row("two branch weeks", batchAnswer({snapshot(11), snapshot(12), otherWeek}), batchFailure);
        json::object otherBranch = snapshot(13);
        otherBranch["branch_id"] = 4;
        row("another branch", batchAnswer({snapshot(11), snapshot(12), otherBranch}), batchFailure);
        // The targets say 2027-01-04 while the top of the batch says 2027-01-11.
        row("another date", batchAnswer({snapshot(11), snapshot(12), snapshot(13)}, 3, "2027-01-11"), batchFailure);
        // A malformed target fails in the reader for one officer, so the message is the one for a
        // single schedule and not the batch's.
        json::object broken = snapshot(13);
        broken.erase("revision");
        row("one malformed", batchAnswer({snapshot(11), snapshot(12), broken}),
            QStringLiteral("ERP trả về lịch làm việc không đúng hồ sơ hoặc không hợp lệ."));
        row("no batch", json::object{{"officer_attendance_schedule", snapshot(11)}}, batchFailure);
    }

    void batchParse()
    {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        const json::object data = json::parse(answer.toStdString()).as_object();
        QCOMPARE(failureOf([&] { ManagementOfficerAttendanceScheduleBatch::parse(data, {11, 12, 13}); }), outcome);
    }

    void batchKeepsAnswerOrder()
    {
        // Officers 11 and 13 are asked for and 13 and 11 answered. profileIds() follows the
        // answer, so code that pairs a target with a request must go by id and not by position.
        const ManagementOfficerAttendanceScheduleBatch batch = batchOf({snapshot(13), snapshot(11)}, {11, 13});
        QCOMPARE(batch.profileIds(), Ids({13, 11}));
        QCOMPARE(batch.branchSchedule(), batch.targets.at(0).branchSchedule);
    }

    // A new revision is required only where the schedule changed. In the first row officer 11 gets
    // the Saturday week and moves from revision A to B, while officer 12 already had it and may
    // stay at A.
    void verifyApply_data()
    {
        QTest::addColumn<bool>("inherit");
        QTest::addColumn<QString>("applied");
        QTest::addColumn<bool>("confirmed");
        const auto row = [](const char *name, bool inherit, json::array targets, bool confirmed, const char *next = "2027-01-04") {
            QTest::newRow(name) << inherit << QString::fromStdString(json::serialize(batchAnswer(std::move(targets), 3, next))) << confirmed;
        };
        // The preview: 11 follows the branch, 12 already carries the Saturday week.
        row("all moved", false, {snapshot(11, withDate(saturdayWeek()), revisionB), snapshot(12, withDate(saturdayWeek()))}, true);
        // Officer 11 now shows the right week but still under revision A, so the answer doesn't
        // prove that a change was stored.
        row("unchanged revision where it changed", false,
            {snapshot(11, withDate(saturdayWeek()), revisionA), snapshot(12, withDate(saturdayWeek()))}, false);
        // The week and the revision are right, but officer 11's override starts on 2027-01-11 and
        // not on the next effective date, 2027-01-04.
        row("another effective date", false,
            {snapshot(11, withDate(saturdayWeek(), "2027-01-11"), revisionB), snapshot(12, withDate(saturdayWeek()))}, false);
        row("one still follows the branch", false, {snapshot(11, nullptr, revisionB), snapshot(12, withDate(saturdayWeek()))}, false);
        // In the other direction officer 11 already follows the branch and may keep revision A,
        // while officer 12 loses the override and must show B.
        row("follow the branch", true, {snapshot(11), snapshot(12, nullptr, revisionB)}, true);
        // Officer 12 has a new revision but still an override, so the revision alone isn't enough
        // to confirm the change.
        row("follow the branch, one kept its own", true, {snapshot(11), snapshot(12, withDate(saturdayWeek()), revisionB)}, false);
    }

    void verifyApply()
    {
        QFETCH(bool, inherit);
        QFETCH(QString, applied);
        QFETCH(bool, confirmed);
        const ManagementOfficerAttendanceScheduleBatch preview = batchOf({snapshot(11), snapshot(12, withDate(saturdayWeek()))}, {11, 12});
        const json::object data = json::parse(applied.toStdString()).as_object();
        // The applied answer has to pass the batch reader first. The rows here are all well-formed
        // batches for 11 and 12, so a refusal comes from verifyApply.
        const ManagementOfficerAttendanceScheduleBatch result = ManagementOfficerAttendanceScheduleBatch::parse(data, {11, 12});
        // An empty schedule stands for "follow the branch". The update and apply calls use the
        // same convention.
        const std::optional<OfficerWeeklySchedule> schedule = inherit ? std::nullopt : std::optional(saturdays());
        QCOMPARE(failureOf([&] { result.verifyApply(preview, schedule); }),
                 confirmed ? QStringLiteral("<ok>") : QStringLiteral("ERP chưa xác nhận đã áp dụng lịch cho tất cả hồ sơ."));
    }

    void readSchedule()
    {
        ManagementFixture f;
        f.backend.on("GET", f.management(QStringLiteral("/officers/12/attendance-schedule")),
                     Response::json(f.envelope({{"officer_attendance_schedule", snapshot(12)}})));
        const ManagementOfficerAttendanceSchedule schedule = waitForTask(f.api->officerAttendanceSchedule(f.session, 12, std::nullopt));
        QCOMPARE(schedule.revision, QString::fromStdString(revisionA));
        QCOMPARE(schedule.nextEffectiveDate, QStringLiteral("2027-01-04"));
    }

    // The schedule on screen has branch 3, revision A and next date 2027-01-04. A save is
    // confirmed only if the answer keeps that branch and date, carries a different revision, and
    // shows the requested week starting on that date, or no override when the branch is to be
    // followed.
    void saveAnswers_data()
    {
        QTest::addColumn<bool>("inherit");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const QString unconfirmed = QStringLiteral("ERP chưa xác nhận lịch làm việc đã lưu.");
        const auto row = [](const char *name, bool inherit, json::object snap, const QString &outcome) {
            QTest::newRow(name) << inherit << QString::fromStdString(json::serialize(json::object{{"officer_attendance_schedule", std::move(snap)}}))
                                << outcome;
        };
        row("saved", false, snapshot(12, withDate(saturdayWeek()), revisionB), QStringLiteral("<ok>"));
        row("same revision", false, snapshot(12, withDate(saturdayWeek()), revisionA), unconfirmed);
        row("another override", false, snapshot(12, withDate(week()), revisionB), unconfirmed);
        row("from another date", false, snapshot(12, withDate(saturdayWeek(), "2027-01-11"), revisionB), unconfirmed);
        json::object moved = snapshot(12, withDate(saturdayWeek()), revisionB);
        moved["branch_id"] = 4;
        row("another branch", false, moved, unconfirmed);
        // The answer agrees with itself, since both its dates are 2027-01-11. It is still refused
        // because the schedule that was shown announced 2027-01-04.
        json::object later = snapshot(12, withDate(saturdayWeek(), "2027-01-11"), revisionB);
        later["next_effective_date"] = "2027-01-11";
        row("another next date", false, later, unconfirmed);
        row("no override", false, snapshot(12, nullptr, revisionB), unconfirmed);
        // Officer 13 is rejected while the answer is being read, before it is compared with the
        // draft, hence the different message.
        row("another officer", false, snapshot(13, withDate(saturdayWeek()), revisionB),
            QStringLiteral("ERP trả về lịch làm việc không đúng hồ sơ hoặc không hợp lệ."));
        row("follows the branch", true, snapshot(12, nullptr, revisionB), QStringLiteral("<ok>"));
        row("kept its own", true, snapshot(12, withDate(saturdayWeek()), revisionB), unconfirmed);
    }

    void saveAnswers()
    {
        QFETCH(bool, inherit);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        // Each case starts from the opposite state: an officer with an override goes back to the
        // branch, and one without gets an override. The requested result therefore can't already
        // be true before the save.
        const json::object current = inherit ? snapshot(12, withDate(saturdayWeek(), "2026-12-07")) : snapshot(12);
        const ManagementOfficerAttendanceSchedule shown =
            ManagementOfficerAttendanceSchedule::parse(json::object{{"officer_attendance_schedule", current}}, 12);
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/12/attendance-schedule")),
                     Response::json(f.envelope(json::parse(answer.toStdString()).as_object())));
        const std::optional<OfficerWeeklySchedule> schedule = inherit ? std::nullopt : std::optional(saturdays());
        QCOMPARE(outcomeOf(f.api->updateOfficerAttendanceSchedule(f.session, shown, schedule, std::nullopt)), outcome);
        // The body is checked in the refused rows too, because the request must be the same
        // whatever the server answers. expected_revision is the one from the schedule that was
        // shown, and the week's own fields are left out entirely when the branch is to be
        // followed.
        const json::object body = f.backend.requests().constLast().json()->as_object();
        QCOMPARE(body.at("expected_revision"), json::value(revisionA));
        QCOMPARE(body.at("inherit_branch"), json::value(inherit));
        QCOMPARE(body.contains("weekdays"), !inherit);
        QCOMPARE(body.contains("schedule"), !inherit);
    }

    void invalidDraftsAreNotSent()
    {
        ManagementFixture f;
        const ManagementOfficerAttendanceSchedule shown =
            ManagementOfficerAttendanceSchedule::parse(json::object{{"officer_attendance_schedule", snapshot(12)}}, 12);
        // Built directly, which gets around the reader's checks and gives a draft with a one-digit
        // hour. The API calls must therefore validate the draft themselves before sending it.
        const OfficerWeeklySchedule broken{{1}, {{QStringLiteral("8:00"), QStringLiteral("12:00")}}};
        QCOMPARE(outcomeOf(f.api->updateOfficerAttendanceSchedule(f.session, shown, broken, std::nullopt)),
                 QStringLiteral("Ngày làm việc hoặc ca làm việc chưa hợp lệ."));
        const ManagementOfficerAttendanceScheduleBatch preview = batchOf({snapshot(11)}, {11});
        QCOMPARE(outcomeOf(f.api->applyOfficerScheduleBatch(f.session, preview, broken, std::nullopt)),
                 QStringLiteral("Ngày làm việc hoặc ca làm việc chưa hợp lệ."));
        // 21 distinct positive ids, so the length is the only fault. The three lists share one
        // message, which names both the range of 1 to 20 and the need for different officers.
        Ids many;
        for (qint64 i = 1; i <= 21; ++i)
            many.append(i);
        for (const Ids &ids : {Ids{}, Ids{5, 5}, many})
            QCOMPARE(outcomeOf(f.api->previewOfficerScheduleBatch(f.session, ids, std::nullopt)),
                     QStringLiteral("Chọn từ 1 đến 20 hồ sơ nhân sự khác nhau."));
        QCOMPARE(f.backend.requestCount(), 0);
    }

    // The request keeps the caller's order, 13 then 11, and the result keeps the answer's, 11 then
    // 13. Neither side is sorted or matched to the other.
    void previewSendsIdsInOrder()
    {
        ManagementFixture f;
        f.backend.on("POST", f.management(QStringLiteral("/officers/attendance-schedule/batch")),
                     Response::json(f.envelope(batchAnswer({snapshot(11), snapshot(13)}))));
        const ManagementOfficerAttendanceScheduleBatch batch =
            waitForTask(f.api->previewOfficerScheduleBatch(f.session, {13, 11}, std::nullopt));
        QCOMPARE(batch.profileIds(), Ids({11, 13}));
        QCOMPARE(json::serialize(f.backend.requests().constLast().json()->as_object()), std::string(R"({"profile_ids":[13,11]})"));
    }

    void applyAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("outcome");
        const auto row = [](const char *name, json::object answer, const QString &outcome) {
            QTest::newRow(name) << QString::fromStdString(json::serialize(answer)) << outcome;
        };
        // Each snapshot gets its own copy of this value, so both officers carry the same override
        // from 2027-01-04.
        const json::value own = withDate(saturdayWeek());
        row("applied", batchAnswer({snapshot(11, own, revisionB), snapshot(12, own)}), QStringLiteral("<ok>"));
        row("not applied to one", batchAnswer({snapshot(11, nullptr, revisionB), snapshot(12, own)}),
            QStringLiteral("ERP chưa xác nhận đã áp dụng lịch cho tất cả hồ sơ."));
        // Only the top of the batch says branch 4, while its targets still say 3. This fails as a
        // mismatch of list and branch, before the applied weeks are looked at.
        row("another branch", batchAnswer({snapshot(11, own, revisionB), snapshot(12, own)}, 4),
            QStringLiteral("ERP chưa xác nhận đúng danh sách nhân sự và chi nhánh."));
        row("one missing", batchAnswer({snapshot(11, own, revisionB)}), QStringLiteral("ERP chưa xác nhận đúng danh sách nhân sự và chi nhánh."));
    }

    void applyAnswers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        ManagementFixture f;
        const ManagementOfficerAttendanceScheduleBatch preview = batchOf({snapshot(11), snapshot(12, withDate(saturdayWeek()))}, {11, 12});
        f.backend.on("PATCH", f.management(QStringLiteral("/officers/attendance-schedule/batch")),
                     Response::json(f.envelope(json::parse(answer.toStdString()).as_object())));
        QCOMPARE(outcomeOf(f.api->applyOfficerScheduleBatch(f.session, preview, saturdays(), std::nullopt)), outcome);
        const json::object body = f.backend.requests().constLast().json()->as_object();
        // Each officer is sent with the revision from the preview, in the preview's order. Both
        // are at A here. Comparing text also fixes the order of the two keys.
        QCOMPARE(json::serialize(body.at("targets")),
                 R"([{"profile_id":11,"expected_revision":")" + revisionA + R"("},{"profile_id":12,"expected_revision":")" + revisionA + R"("}])");
        QCOMPARE(body.at("inherit_branch"), json::value(false));
        QCOMPARE(body.at("weekdays"), saturdayWeek().at("weekdays"));
    }

    void refusedAtAnAdditionalBranch()
    {
        ManagementFixture f;
        // Branch 44 differs from branch 3 of the schedules below. With it chosen, reading, saving,
        // previewing and applying are all refused with status 403.
        f.chooseBranch(44);
        const ManagementOfficerAttendanceSchedule shown =
            ManagementOfficerAttendanceSchedule::parse(json::object{{"officer_attendance_schedule", snapshot(12)}}, 12);
        const ManagementOfficerAttendanceScheduleBatch preview = batchOf({snapshot(11)}, {11});
        // Takes any of the four task types by value and moves it into the wait. If no ApiFailure
        // is thrown the result is empty, which doesn't equal 403, so a call that goes through
        // fails the test.
        const auto status = [](auto task) -> std::optional<int> {
            try {
                waitForTask(std::move(task));
            } catch (const ApiFailure &failure) {
                return failure.statusCode();
            }
            return std::nullopt;
        };
        QCOMPARE(status(f.api->officerAttendanceSchedule(f.session, 12, std::nullopt)), std::optional<int>(403));
        QCOMPARE(status(f.api->updateOfficerAttendanceSchedule(f.session, shown, std::nullopt, std::nullopt)), std::optional<int>(403));
        QCOMPARE(status(f.api->previewOfficerScheduleBatch(f.session, {11}, std::nullopt)), std::optional<int>(403));
        QCOMPARE(status(f.api->applyOfficerScheduleBatch(f.session, preview, std::nullopt, std::nullopt)), std::optional<int>(403));
        // The 403 is raised in the app itself: the server wasn't contacted for any of the four
        // calls.
        QCOMPARE(f.backend.requestCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ManagementOfficerScheduleTest)
#include "management_officer_schedule_test.moc"
