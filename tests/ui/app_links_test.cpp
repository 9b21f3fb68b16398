// Every kind of link the program is handed while it runs, through the real shell and navigator to
// the page it names, against the fake server's sample data. A page pushed without one of its
// required properties leaves an empty page behind that a garbage collection then ends the
// process on: each link is followed by one.

#include "core/config/backend_profile.h"
#include "runtime/navigator.h"
#include "ui/gallery.h"

#include <QJSEngine>

using namespace vudar;
using namespace vudar::testing;
using namespace vudar::testing::gallery;

class AppLinksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Gallery> m_gallery;
    Gallery &v() { return *m_gallery; }

    QQuickItem *visible(const QString &name) const
    {
        return firstShown(m_gallery->h.window()->contentItem(),
                          [&](QQuickItem *item) { return item->objectName() == name && item->width() > 0; });
    }
    rt::Navigator *navigator() const { return m_gallery->h.root()->property("navigator").value<rt::Navigator *>(); }
    QObject *shell() const { return visible(QStringLiteral("appShell"))->property("shellState").value<QObject *>(); }

private slots:
    void initTestCase()
    {
        LoggedWarnings::install();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        m_gallery = std::make_unique<Gallery>();
        QVERIFY2(v().load(), qPrintable(v().h.errors()));
        v().signIn(QStringLiteral("quantri"));
    }

    void cleanupTestCase()
    {
        m_gallery.reset();
        pumpEvents();
    }

    void linkOpensItsPage_data()
    {
        QTest::addColumn<QString>("link");
        // The page on top of the navigator afterwards, or the shell's destination when empty.
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("destination");

        // The newest conversation and lead of the sample data that the administrator reads.
        QVERIFY(m_gallery);
        const QString conversation = v().server->data().conversations.front().id;
        const QString lead = v().server->data().leads.front().id;
        const QString today = QDateTime::currentDateTimeUtc().addSecs(7 * 3600).date().toString(Qt::ISODate);

        QTest::newRow("conversation") << u"zovirileads://push?conversation_id="_qs + conversation << u"chatScreen"_qs << -1;
        QTest::newRow("conversation on the web")
            << u"https://"_qs + BackendProfile::company.host() + u"/inbox?conversation_id="_qs + conversation << u"chatScreen"_qs << -1;
        QTest::newRow("message event") << u"zovirileads://push?type=message_received&conversation_id="_qs + conversation
                                       << u"chatScreen"_qs << -1;
        QTest::newRow("lead") << u"zovirileads://push?type=lead_created&lead_id="_qs + lead << QString() << 1;
        QTest::newRow("lead on the web") << u"https://"_qs + BackendProfile::company.host() + u"/vudar?lead_id="_qs + lead
                                         << QString() << 1;
        QTest::newRow("attendance day")
            << u"zovirileads://push?type=smart_attendance_check_in&employee_id=1&user_id=1&workspace_id=1&work_date="_qs + today
            << u"smartAttendanceDetail"_qs << -1;
        QTest::newRow("attendance reminder") << u"zovirileads://push?type=attendance_checkin_reminder"_qs << QString() << 3;
        QTest::newRow("anything else") << u"zovirileads://push?type=system_notice"_qs << u"notificationsScreen"_qs << -1;
    }

    void linkOpensItsPage()
    {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(int, destination);
        QVERIFY(m_gallery);
        navigator()->popUntilRoot();
        QTRY_COMPARE(navigator()->depth(), 0);
        QTRY_VERIFY(visible(QStringLiteral("appShell")));
        QMetaObject::invokeMethod(shell(), "selectPage", Q_ARG(int, 0));
        pumpEvents();
        LoggedWarnings::take();

        QVERIFY(v().links->deliver(QUrl(link)));
        if (!page.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(navigator()->depth() == 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(visible(page), 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(shell()->property("selectedPage").toInt(), destination, 10000);
            QCOMPARE(navigator()->depth(), 0);
        }
        v().h.engine().collectGarbage();
        v().settle();
        if (!page.isEmpty())
            QVERIFY(visible(page));
        if (page == u"chatScreen")
            QVERIFY(visible(QStringLiteral("chatBack")));
        // The attendance day is the employee's real day, read from the ERP.
        if (page == u"smartAttendanceDetail")
            QTRY_VERIFY_WITH_TIMEOUT(visible(QStringLiteral("attendanceDetailName")), 10000);
        QVERIFY2(v().h.errors().isEmpty(), qPrintable(v().h.errors()));
        const QStringList warnings = LoggedWarnings::take();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
};

QTEST_MAIN(AppLinksTest)
#include "app_links_test.moc"
