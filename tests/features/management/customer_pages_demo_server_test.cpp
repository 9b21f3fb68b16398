// The sites, archive and audit pages in real QML, offscreen, over the fake server: the limits of
// their fields, the editor's two switches, the archive's pager and the audit log's header.

#include "features/management/audit/management_audit_state.h"
#include "features/management/customers/customer_archive_state.h"
#include "features/management/customers/customer_sites_state.h"
#include "features/management/management_pages.h"
#include "management_demo.h"
#include "support/page_host.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// Hosts the management pages in an offscreen QML window and checks what a user would see there. A
// test signs in, loads a home page, pushes management pages from it and finds their items by
// object name. The lookups wait until an item is visible, so the tests need few waits of their
// own. Presses and switches are imitated through signals and properties, and each test ends by
// requiring that QML reported no errors.
struct Pages {
    ManagementDemo d;
    // Declared after the demo and so destroyed before it: the QML objects go while the container
    // and session they use still exist.
    QmlHarness h{QSize(1100, 760)};

    bool load(const QString &login)
    {
        // The order matters: the page is hosted with the container of the signed-in demo, and a
        // refused sign-in skips the loading.
        return d.signIn(login) && loadHostedPage(h, d.handle.get(), {.imports = {"Vudar.Management"}});
    }
    QObject *shown(const QString &name)
    {
        QObject *item = nullptr;
        // The name is looked up again on each pass, since the page may still be building. The
        // outcome of the wait is not used; visibility is tested once more below, so an item that
        // exists but stays hidden gives null just like a missing one.
        pumpUntil([&] {
            item = h.findObject(name);
            auto *quick = qobject_cast<QQuickItem *>(item);
            return quick && quick->isVisible();
        });
        auto *quick = qobject_cast<QQuickItem *>(item);
        return quick && quick->isVisible() ? item : nullptr;
    }
    bool click(const QString &name)
    {
        QObject *item = shown(name);
        // Emits the signal instead of sending a mouse event, so neither position nor focus
        // matters. The item has to be visible, but its enabled flag is not consulted.
        return item && QMetaObject::invokeMethod(item, "clicked");
    }
    int limitOf(const QString &name)
    {
        QObject *field = shown(name);
        // A length limit is not negative, so -1 makes the comparison fail for a field that did not
        // appear.
        if (!field)
            return -1;
        // Some fields wrap their text input and offer it as a property; then the limit is read
        // from the inner item. Otherwise the field itself carries maximumLength.
        QObject *input = field->property("input").value<QObject *>();
        return (input ? input : field)->property("maximumLength").toInt();
    }
};

} // namespace

class CustomerPagesDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    void theSiteEditorLimitsEachFieldAndTiesTheDefaultToActive()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QObject *home = p.shown(QStringLiteral("home"));
        QVERIFY(home);
        ManagementItem customer;
        customer.id = 201;
        customer.title = QStringLiteral("Công ty TNHH Điện tử Sao Mai");
        // The task is held but not awaited, because the checks below have to run while the page is
        // open.
        QCoro::Task<QVariant> page = pushCustomerSitesPage(home, p.d.handle.get(), p.d.session, customer);
        QCOMPARE(p.shown(QStringLiteral("customerSitesCustomer"))->property("text").toString(), customer.title);
        QVERIFY(p.shown(QStringLiteral("customerSiteEdit_3001")));
        QVERIFY(p.click(QStringLiteral("customerSitesAdd")));
        // Walks the same table the state defines, so a field added there is checked here without a
        // change to the test.
        for (const CustomerSiteField &field : customerSiteFields)
            QCOMPARE(p.limitOf(QStringLiteral("customerSiteField_") + field.key), field.limit);
        QObject *active = p.shown(QStringLiteral("customerSiteActive"));
        QObject *primary = p.shown(QStringLiteral("customerSitePrimary"));
        QVERIFY(active && primary);
        QVERIFY(primary->property("enabled").toBool());
        // Setting checked from code does not emit toggled, which Qt Quick Controls send for a
        // user's action, so the signal is raised by hand after each of the two changes.
        primary->setProperty("checked", true);
        QMetaObject::invokeMethod(primary, "toggled");
        active->setProperty("checked", false);
        QMetaObject::invokeMethod(active, "toggled");
        // Switching the site to inactive must both clear the default switch and disable it.
        QVERIFY(pumpUntil([&] { return !primary->property("enabled").toBool() && !primary->property("checked").toBool(); }));
        // No field has been filled in, so the save is refused and its button has to be visible
        // still.
        QVERIFY(p.click(QStringLiteral("customerSiteEditorSave")));
        QVERIFY(p.shown(QStringLiteral("customerSiteEditorSave")));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }

    void theArchiveAndTheAuditLogShowTheirAnswers()
    {
        Pages p;
        QVERIFY2(p.load(QStringLiteral("quantri")), qPrintable(p.h.errors()));
        QObject *home = p.shown(QStringLiteral("home"));
        QVERIFY(home);
        QCoro::Task<QVariant> archive = pushManagementPage(home, customerArchiveRoute(p.d.handle.get(), p.d.session, CustomerArchiveScope{}));
        QVERIFY(p.shown(QStringLiteral("customerArchive_1201")));
        QCOMPARE(p.limitOf(QStringLiteral("customerArchiveSearch")), CustomerArchiveState::maxSearchLength);
        QCOMPARE(p.shown(QStringLiteral("customerArchivePageText"))->property("text").toString(), QStringLiteral("Trang 1/2"));
        // shown() asks for visibility alone, so a disabled button is found and its enabled flag
        // can be read.
        QVERIFY(!p.shown(QStringLiteral("customerArchiveRestore_1200"))->property("enabled").toBool());

        QCoro::Task<QVariant> audit = pushManagementPage(home, managementAuditRoute(p.d.handle.get(), p.d.session));
        QVERIFY(p.shown(QStringLiteral("managementAuditEntry_0")));
        QCOMPARE(p.limitOf(QStringLiteral("managementAuditSearch")), ManagementAuditState::maxQueryLength);
        QCOMPARE(p.shown(QStringLiteral("managementAuditTotal"))->property("text").toString(), QStringLiteral("46 sự kiện"));
        QCOMPARE(p.shown(QStringLiteral("managementAuditRangeShown"))->property("text").toString(),
                 QStringLiteral("2026-12-01 – 2026-12-31"));
        // Entries differ: this one offers no detail to open, while entry 1 does and is used for
        // the next step.
        QVERIFY(!p.shown(QStringLiteral("managementAuditEntry_2"))->property("enabled").toBool());
        QVERIFY(p.click(QStringLiteral("managementAuditEntry_1")));
        QCOMPARE(p.shown(QStringLiteral("managementAuditTitle"))->property("text").toString(), QStringLiteral("Chi tiết nhật ký"));
        QVERIFY(p.click(QStringLiteral("managementAuditBack")));
        // Visibility is what counts here, so a list that merely existed behind the detail would
        // not satisfy this check.
        QVERIFY(p.shown(QStringLiteral("managementAuditSearch")));
        QVERIFY2(p.h.errors().isEmpty(), qPrintable(p.h.errors()));
    }
};

QTEST_MAIN(CustomerPagesDemoServerTest)
#include "customer_pages_demo_server_test.moc"
