// The notification centre as QML shows it, offscreen over the fake backend: entries of every type
// under the filter chips, pressing an entry, the lock panel after a change of account, and a
// picture of each in light and dark.

#include "core/theme/system_brightness.h"
#include "features/notifications/notifications_fixture.h"
#include "support/accessible_name.h"
#include "support/page_host.h"

#include <QDir>
#include <QQuickItem>
#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Loads the real NotificationsScreen page in an offscreen window and works it with mouse clicks,
// while the feeds still come from Centre's graph and backend. The page's four callbacks append
// text to a list on the root item, and the tests read that list back to see what was opened. View
// joins the two halves: answers and sign-in come first, then load() shows the page, which creates
// its own state object. A test ends by checking that QML reported no errors.
const HostedPage kView{.page = R"(NotificationsScreen {
    openLead: function(id) { root.opened = root.opened.concat(["lead:" + id]) }
    openAttendance: function() { root.opened = root.opened.concat(["attendance"]) }
    openAttendanceDetail: function(t) { root.opened = root.opened.concat(["day:" + t.employeeId + "@" + t.workDate]) }
    openInternal: function(t) { root.opened = root.opened.concat(["internal:" + (t.taskId || t.messageId)]) }
})",
                       .imports = {"Vudar.Notifications"},
                       .frame = {"property var opened: []", "width: 1280", "height: 720"}};

// Every visible control that takes input carries a name.
QStringList unnamedControls(QQuickItem *item)
{
    QStringList unnamed;
    // An invisible item ends its branch: its children are not shown either and need no names.
    if (!item || !item->isVisible())
        return unnamed;
    // Buttons are recognised by their QML base class, and one that accepts no mouse button is
    // passed over. Each hit is reported as class:objectName so that a failure names the control.
    if (item->acceptedMouseButtons() != Qt::NoButton && item->inherits("QQuickAbstractButton")
        && accessibleName(item).isEmpty())
        unnamed << QString::fromLatin1(item->metaObject()->className()) + u':' + item->objectName();
    for (QQuickItem *child : item->childItems())
        unnamed << unnamedControls(child);
    return unnamed;
}

// Does nothing unless the directory is set in the environment. A failed QVERIFY marks the test as
// failed but returns from this function alone, so the caller goes on.
void capture(QmlHarness &h, const QString &name)
{
    const QString dir = qEnvironmentVariable("VUDAR_SCREENS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(h.grabToPng(dir + u'/' + name + QStringLiteral(".png")));
}

// load() replaces Centre::open(), so Centre's own state pointer stays null here: settled(), rows()
// and filterKeys() must not be used on a View; centre() finds the page's state instead. opened()
// hides the base's list and reads the page's. The harness is a member of this struct, so the page
// is gone before the base releases the container handle.
struct View : Centre {
    QmlHarness h;
    bool load()
    {
        handle = std::make_unique<rt::ContainerHandle>(*container);
        return loadHostedPage(h, handle.get(), kView);
    }
    QStringList opened() const { return h.root()->property("opened").toStringList(); }
    NotificationsScreenState *centre() const { return h.rootItem()->findChild<NotificationsScreenState *>(); }
};

} // namespace

class NotificationsScreenViewTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The brightness override is shared by the whole process, so it is lifted after each row.
        SystemBrightness::instance()->setOverride(std::nullopt);
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
    }

    void showsEveryTypeAndOpensAnEntry_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void showsEveryTypeAndOpensAnEntry()
    {
        QFETCH(bool, dark);
        // Set before the page exists, so that it is drawn in the wanted theme from its first
        // frame.
        SystemBrightness::instance()->setOverride(dark ? Brightness::Dark : Brightness::Light);
        View v;
        v.answerCapabilities({});
        json::array items = everyType();
        items[4].as_object()["task_id"] = "77";
        items[0].as_object()["summary"] = "Nguyễn Thị Mai: Em muốn hỏi về ca làm buổi tối ạ";
        v.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(items, 6)));
        v.backend.on("POST", QRegularExpression(QStringLiteral("^/api/v1/notifications/[0-9]+/read$")),
                     Response::json(json::object{{"ok", true}}));
        v.signIn(staff);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        // The entries are created once the feed has arrived, so find() may return null at first
        // and has to be tested before use.
        QTRY_VERIFY(v.h.find(QStringLiteral("notification_3")) && v.h.find(QStringLiteral("notification_3"))->isVisible());
        // A drawn frame means the layout is done, which both the picture and the click positions
        // below depend on.
        QVERIFY(v.h.waitForFrame());
        for (const char *key : {"all", "messages", "inboxWork", "vudar", "attendance", "internal", "tasks"})
            QVERIFY2(v.h.find(QStringLiteral("filter_") + QLatin1StringView(key)), key);
        QVERIFY(v.h.find(QStringLiteral("markAllRead"))->isVisible());
        QCOMPARE(unnamedControls(v.h.rootItem()), QStringList());
        capture(v.h, dark ? QStringLiteral("notifications-dark") : QStringLiteral("notifications-light"));

        QQuickItem *lead = v.h.find(QStringLiteral("notification_3"));
        // The middle of the entry is mapped to scene coordinates, because the click is sent to the
        // window and not to the item.
        QTest::mouseClick(v.h.window(), Qt::LeftButton, {}, lead->mapToScene(QPointF(lead->width() / 2, lead->height() / 2)).toPoint());
        QTRY_COMPARE(v.opened(), QStringList{QStringLiteral("lead:3001")});
        QVERIFY(!v.backend.requestsTo(api(QStringLiteral("/notifications/3/read")), "POST").isEmpty());

        QQuickItem *chip = v.h.find(QStringLiteral("filter_tasks"));
        QTest::mouseClick(v.h.window(), Qt::LeftButton, {}, chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        QTRY_COMPARE(v.centre()->selectedFilter(), QStringLiteral("tasks"));
        // Note 5 is the one task in the feed.
        QTRY_COMPARE(v.h.find(QStringLiteral("notificationsList"))->property("count").toInt(), 1);
        v.centre()->open(QStringLiteral("5"));
        // "lead:3001" from the earlier click is still first in the list, so just the newest entry
        // is compared.
        QTRY_COMPARE(v.opened().last(), QStringLiteral("internal:77"));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void showsTheLockAfterAChangeOfAccount()
    {
        View v;
        v.answerCapabilities({});
        v.backend.on("GET", api(QStringLiteral("/notifications")), Response::json(feedAnswer(everyType(), 6)));
        v.signIn(staff);
        QVERIFY2(v.load(), qPrintable(v.h.errors()));
        // The entries must be on screen before the account changes; otherwise the lock could be
        // reached without ever covering anything.
        QTRY_VERIFY(v.h.find(QStringLiteral("notification_1")) && v.h.find(QStringLiteral("notification_1"))->isVisible());
        v.signIn(otherStaff, QStringLiteral("t2"));
        QTRY_VERIFY(v.h.find(QStringLiteral("notificationsLocked"))->isVisible());
        QCOMPARE(v.h.find(QStringLiteral("emptyPanelMessage"))->property("text").toString(),
                 NotificationsScreenState::lockedText());
        // A locked centre offers no refresh, which would otherwise invite loading into the wrong
        // account.
        QVERIFY(!v.h.find(QStringLiteral("notificationsRefresh"))->isVisible());
        capture(v.h, QStringLiteral("notifications-locked-light"));
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }
};

QTEST_MAIN(NotificationsScreenViewTest)
#include "notifications_screen_view_test.moc"
