// The attendance settings in real QML, offscreen, over the provider graph and the fake backend:
// the tile (on the attendance page and in the management section) opens the page with everything
// it requires, back with unsaved edits asks first and its first button keeps the draft, the role
// switches carry the roles' names, the day-off picker adds a day only once confirmed, the
// coordinates dialog fills an area, the save goes out, and leaving reads nothing of a form that
// is gone.

#include "core/providers/graph_fixture.h"
#include "runtime/container_handle.h"
#include "runtime/navigator.h"
#include "attendance_page_fixture.h"
#include "support/calendar_taps.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

// The handlers below and the later count of PUT requests use this one path, so the read and the
// save are told apart by method alone.
const QString settingsPath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/settings");

// Builds a whole successful answer in which only the fingerprint varies. Its parts are chosen for
// the tests: weekdays 1 to 5 leave day 6 unchecked, one day off gives the list one row, and one
// branch leaves the branch field with nothing to choose. Changing a part here changes what those
// tests start from.
json::object reply(const char *fingerprint)
{
    // Radius 120 and accuracy 30 lie inside the limits of 100–150 m and 1–35 m. An area outside
    // them makes the page refuse the whole reply, and no form would appear.
    const json::object area{{"id", 11},       {"latitude", 21.0285},        {"longitude", 105.8542},
                            {"radius_m", 120}, {"maximum_accuracy_m", 30}, {"enabled", true}};
    const json::object settings{{"configured", true},
                                {"enabled", true},
                                {"fingerprint", fingerprint},
                                {"weekdays", json::array{1, 2, 3, 4, 5}},
                                {"schedule", json::array{json::object{{"start", "08:00"}, {"end", "17:00"}}}},
                                {"geofences", json::array{area}},
                                {"days_off", json::array{"2027-01-01"}},
                                {"notification_roles", json::array{"branch_director"}}};
    return json::object{{"ok", true},
                        {"data", json::object{{"can_configure", true},
                                              {"can_configure_days_off", true},
                                              {"can_toggle_geofences", true},
                                              {"branch_id", 7},
                                              {"branches", json::array{json::object{{"id", 7}, {"name", "Hà Nội"}}}},
                                              {"settings", settings}}}};
}

// Member order matters: the QML harness and the hosted page are declared after the container
// handle and the graph, so they are destroyed first and the QML never outlives the container it
// was given.
struct Page {
    GraphFixture g{{}, BackendProfile::company, TestErp::onTestOrigin};
    std::unique_ptr<rt::ContainerHandle> handle;
    QmlHarness h{QSize(1000, 720)};

    HostedPage home;

    // The QML text becomes the content of the home page and takes the container from its parent.
    // The constructor only prepares the backend and the session. Nothing is shown until load(), so
    // a test can still add answers in between.
    explicit Page(const char *tile = "SmartAttendanceSettingsEntry { container: parent.container; width: 600 }")
        : home(attendanceEntryPage(tile))
    {
        home.imports << "Vudar.Management";
        g.connectivity->set(true);
        g.answerCapabilities({});
        g.backend.on("GET", settingsPath, Response::json(reply("fp-1")));
        // Plays an ERP that stored the write: the answer has a new fingerprint and repeats the
        // weekdays and areas sent. The schedule, days off and roles stay those of reply(), so the
        // handler suits saves that change weekdays or areas. A request without either key throws
        // in at().
        g.backend.on("PUT", settingsPath, [](const RecordedRequest &r) {
            json::object answer = reply("fp-2");
            const json::object body = r.json()->as_object();
            json::object &s = answer["data"].as_object()["settings"].as_object();
            s["weekdays"] = body.at("weekdays");
            s["geofences"] = body.at("geofences");
            return Response::json(answer);
        });
        g.signIn(TestUser{.id = QStringLiteral("1"), .role = QStringLiteral("admin"), .roleCode = QStringLiteral("admin")});
        handle = std::make_unique<rt::ContainerHandle>(*g.container);
    }
    bool load() { return loadHostedPage(h, handle.get(), home); }
    rt::Navigator *navigator() const { return hostNavigator(h); }
    // Looks the item up again on each pump, since a page may create it some time after the click
    // that opens it. The test after the loop covers a timeout with the item present but hidden:
    // that gives null too, as does an item that never appears.
    QObject *shown(const QString &name)
    {
        QObject *item = nullptr;
        pumpUntil([&] { return (item = h.findObject(name)) && item->property("visible").toBool(); });
        return item && item->property("visible").toBool() ? item : nullptr;
    }
    // Raises the item's clicked signal instead of sending a pointer event, so neither its position
    // nor its enabled state is tested. It is false when the item never shows or has no such
    // signal.
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
};

} // namespace

// Each test builds its own Page, so no draft, request count or open dialog passes from one to the
// next.
class AttendanceSettingsPageTest : public QObject {
    Q_OBJECT

private slots:
    void tileOpensTheFormAndBackAsksFirst()
    {
        // Nothing of the page reads its form once it is gone.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("TypeError|ReferenceError")));
        // The warning filter is set before the page exists and still holds when p is destroyed at
        // the end of the function, so a binding that fails during teardown fails the test as well.
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("attendanceSettingsOpen")));
        QVERIFY(p.shown(QStringLiteral("attendanceSettingsPage")));
        QVERIFY(p.shown(QStringLiteral("attendanceSettingsForm")));
        QCOMPARE(p.shown(QStringLiteral("attendanceSettingsStatus"))->property("text").toString(),
                 QStringLiteral("GPS đang bật ở chi nhánh."));
        // findObject is enough here, since the texts are compared whether or not the switches are
        // visible. The labels hold Vietnamese letters and need fromUtf8; the object names are
        // plain ASCII.
        for (const auto &[name, label] : {std::pair{"attendanceSettingsRoleDirector", "Giám đốc chi nhánh"},
                                          std::pair{"attendanceSettingsRoleHead", "Trưởng phòng tuyển dụng khu vực"}}) {
            QObject *role = p.h.findObject(QString::fromLatin1(name));
            QVERIFY2(role, name);
            QCOMPARE(role->property("text").toString(), QString::fromUtf8(label));
        }
        // A single branch cannot be changed.
        QVERIFY(!p.shown(QStringLiteral("attendanceSettingsBranch"))->property("enabled").toBool());
        // Day 6 is not among the stored weekdays 1 to 5, so it starts unchecked and checking it
        // makes a real edit.
        QObject *saturday = p.shown(QStringLiteral("attendanceSettingsDay6"));
        QVERIFY(saturday);
        QVERIFY(!saturday->property("checked").toBool());
        // The value is set before the signal is raised, so a handler that reads checked during
        // toggled already sees true.
        saturday->setProperty("checked", true);
        QMetaObject::invokeMethod(saturday, "toggled");
        // Back (Escape or the system key) with unsaved edits asks; the first button keeps editing.
        p.navigator()->maybePop();
        QObject *title = p.shown(QStringLiteral("appDialogTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Thoát cấu hình chấm công?"));
        QVERIFY(p.click(QStringLiteral("appDialogReject")));
        // The settings page counts as one entry over the home page and the dialog as a second.
        // Depth 1 therefore means that the dialog has closed and the page has stayed; leaving
        // would give 0.
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 1; }));
        QVERIFY(p.shown(QStringLiteral("attendanceSettingsForm")));
        QVERIFY(p.click(QStringLiteral("attendanceSettingsSave")));
        // The message is looked up anew on each pump because a successful save replaces the form,
        // and an item found earlier could belong to the old one.
        QVERIFY(pumpUntil([&] {
            QObject *message = p.h.findObject(QStringLiteral("attendanceSettingsMessage"));
            return message && message->property("text").toString() == QStringLiteral("ERP đã lưu cấu hình cho chi nhánh.");
        }));
        const QList<RecordedRequest> puts = p.g.backend.requestsTo(settingsPath, "PUT");
        QCOMPARE(puts.size(), 1);
        // The stored days 1 to 5 plus the edited day 6. This also shows that the draft survived
        // the dialog.
        QCOMPARE(puts[0].json()->at("weekdays"), json::value(json::array{1, 2, 3, 4, 5, 6}));
        // Saved: back leaves at once.
        p.navigator()->maybePop();
        // A question would have added an entry instead of removing one, so reaching 0 shows that
        // the saved form has no unsaved edits.
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 0; }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // The management home holds the same tile in its company configuration.
    void managementSectionOpensTheSettings()
    {
        Page p("ManagementScreen { container: parent.container; anchors.fill: parent; active: true }");
        // Added before load(), so the answer is in place when the management screen first asks for
        // its modules.
        p.g.backend.on("GET", QStringLiteral("/api/erp-mobile/v1/management"),
                       Response::json(json::object{{"ok", true},
                                                   {"data", json::object{{"modules", json::array{"officers"}},
                                                                         {"capabilities", json::object{}}}}}));
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("managementConfigurationOpen")));
        QVERIFY(p.shown(QStringLiteral("companyConfigurationPage")));
        QVERIFY(p.click(QStringLiteral("attendanceSettingsOpen")));
        QVERIFY(p.shown(QStringLiteral("attendanceSettingsForm")));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    // The 1st, the 15th and the last day of the month after this one, tapped with the mouse.
    void dayOffPickerSelectsThenConfirms_data()
    {
        // A value above 0 is a day of the month. 0 is no such day and stands for the last one,
        // whose number depends on the month.
        QTest::addColumn<int>("day");
        QTest::newRow("first") << 1;
        QTest::newRow("fifteenth") << 15;
        QTest::newRow("last") << 0;
    }
    void dayOffPickerSelectsThenConfirms()
    {
        QFETCH(int, day);
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("attendanceSettingsOpen")));
        QObject *formView = p.shown(QStringLiteral("attendanceSettingsForm"));
        QVERIFY(formView);
        // The form is reached as a plain QObject through its properties, so the test depends on
        // property names and not on the form's class.
        auto *form = formView->property("form").value<QObject *>();
        QVERIFY(form);
        // This is the form's live model, not a copy, so later row counts show what the picker has
        // added. Its one row is the day off in reply().
        const auto *days = form->property("daysOff").value<QAbstractItemModel *>();
        QCOMPARE(days->rowCount(), 1);
        QVERIFY(p.click(QStringLiteral("attendanceSettingsAddDayOff")));
        QObject *picker = p.shown(QStringLiteral("attendanceSettingsDayOffPicker"));
        QVERIFY(picker);
        QCOMPARE(p.shown(QStringLiteral("datePickerTitle"))->property("text").toString(),
                 QStringLiteral("Chọn ngày nghỉ của chi nhánh"));
        // Asked of the form itself, so the test does not assume how the form decides which day it
        // is.
        QString today;
        QMetaObject::invokeMethod(form, "today", Q_RETURN_ARG(QString, today));
        QCOMPARE(picker->property("selected").toString(), today);
        // A tap only selects; the day is added on "Xác nhận".
        QVERIFY(p.click(QStringLiteral("datePickerNext")));
        // shownMonth counts from 0 and QDate from 1, so a shown 1 is February.
        const QDate month(picker->property("shownYear").toInt(), picker->property("shownMonth").toInt() + 1, 1);
        // With February shown, 15 gives 1 February plus 14 days, the 15th. 0 goes to 1 March and
        // one day back, which is 28 or 29 February without a table of month lengths.
        const QDate tapped = day ? month.addDays(day - 1) : month.addMonths(1).addDays(-1);
        QVERIFY(tapCalendarDay(qobject_cast<QQuickItem *>(p.shown(QStringLiteral("datePickerGrid"))), tapped));
        QCOMPARE(picker->property("selected").toString(), tapped.toString(Qt::ISODate));
        QVERIFY(picker->property("visible").toBool());
        QCOMPARE(days->rowCount(), 1);
        QObject *confirm = p.shown(QStringLiteral("datePickerConfirm"));
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("Xác nhận"));
        QVERIFY(QMetaObject::invokeMethod(confirm, "clicked"));
        QVERIFY(pumpUntil([&] { return days->rowCount() == 2; }));
        // The role number is found by its name, and -1 asks match() for all hits, so a size of 1
        // proves that the day was added once and not twice.
        QCOMPARE(days->match(days->index(0, 0), days->roleNames().key("day"), tapped.toString(Qt::ISODate), -1,
                             Qt::MatchExactly).size(),
                 1);
        QVERIFY(pumpUntil([&] { return !picker->property("visible").toBool(); }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void coordinatesDialogFillsAnArea()
    {
        Page p;
        QVERIFY2(p.load(), qPrintable(p.h.errors()));
        QVERIFY(p.click(QStringLiteral("attendanceSettingsOpen")));
        QVERIFY(p.click(QStringLiteral("officeAreaEdit")));
        QObject *field = p.shown(QStringLiteral("officeCoordinatesField"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("21.0285, 105.8542"));
        QVERIFY(p.shown(QStringLiteral("officeCoordinatesDiagram")));
        // Setting the text from code is not an edit by the user, so textEdited is raised by hand
        // after it, once the new text can be read.
        field->setProperty("text", QStringLiteral("21.03, 105.86"));
        QMetaObject::invokeMethod(field, "textEdited");
        QVERIFY(p.click(QStringLiteral("officeCoordinatesConfirm")));
        QVERIFY(pumpUntil([&] { return p.navigator()->depth() == 1; }));
        QObject *position = p.shown(QStringLiteral("officeAreaPosition"));
        QVERIFY(position);
        // The area now reports a newly chosen position although nothing has been sent: confirming
        // the dialog changes the draft, and a save would still be needed.
        QVERIFY(pumpUntil([&] { return position->property("text").toString() == QStringLiteral("Đã chọn vị trí mới"); }));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

// Supplies main(), so this test is a program of its own. The include that follows brings in the
// meta-object code that Q_OBJECT needs for a class declared in a .cpp.
QTEST_MAIN(AttendanceSettingsPageTest)
#include "attendance_settings_page_test.moc"
