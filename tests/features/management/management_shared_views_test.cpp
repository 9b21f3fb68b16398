// What the management pages share: the module designs and nouns, the status labels and the
// error view's choice between the lock, the offline notice and the failure itself.

#include "core/network/api_failure.h"
#include "features/management/management_design.h"
#include "shared/widgets/style/app_icons.h"
#include "support/qml_harness.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

// Lets a std::optional<int> travel in a QVariant, which is how addColumn and QFETCH carry the
// status column. It has to stand before the first use of that type.
Q_DECLARE_METATYPE(std::optional<int>)

class ManagementSharedViewsTest : public QObject {
    Q_OBJECT

private slots:
    void statusLabels_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("staff");
        QTest::newRow("known") << "active" << "Đang làm việc" << "Đang làm việc";
        // A status that is not among the options is shown as its raw value.
        QTest::newRow("missing") << "paused" << "paused" << "paused";
        QTest::newRow("unclassified label") << "none" << "Chưa phân loại" << "Chưa cập nhật trạng thái";
        // Here the raw value falls through as its own label, and the staff wording replaces it
        // just as it replaces the label in the row above.
        QTest::newRow("unclassified value") << "unclassified" << "unclassified" << "Chưa cập nhật trạng thái";
    }
    void statusLabels()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QString, staff);
        const QList<ManagementChoice> options{{QStringLiteral("Đang làm việc"), QStringLiteral("active")},
                                              {QStringLiteral("Chưa phân loại"), QStringLiteral("none")}};
        QCOMPARE(managementStatusLabel(status, options), label);
        // The staff wording is worked out from the label, not from the status, so the two
        // functions are chained here: none becomes its label first, and that label becomes the
        // staff text.
        QCOMPARE(managementStaffStatusLabel(managementStatusLabel(status, options)), staff);
    }

    void errorView_data()
    {
        QTest::addColumn<std::optional<int>>("status");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("message");
        // A 403 locks the view and keeps its own message whether or not the connection is there.
        // For the 500 the offline notice takes the place of the message.
        QTest::newRow("403 online") << std::optional<int>(403) << false << true << "Hết quyền.";
        QTest::newRow("403 offline") << std::optional<int>(403) << true << true << "Hết quyền.";
        QTest::newRow("500 offline") << std::optional<int>(500) << true << false
                                     << "Đang ngoại tuyến. Hãy kết nối mạng để tải dữ liệu.";
        // With no status and no sign of being offline, the failure's own message is shown.
        QTest::newRow("no answer, unknown connection") << std::optional<int>() << false << false << "Hết quyền.";
    }
    void errorView()
    {
        QFETCH(std::optional<int>, status);
        QFETCH(bool, offline);
        QFETCH(bool, locked);
        QFETCH(QString, message);
        const ManagementErrorView view
            = managementErrorView(std::make_exception_ptr(ApiFailure(QStringLiteral("Hết quyền."), status)), offline);
        QCOMPARE(view.locked, locked);
        QCOMPARE(view.error.message, message);
        // The same choice made from an error already turned into a QVariant. The message is now a
        // plain x, so the lock has to come from the status.
        QCOMPARE(ManagementViews::errorLocked(widgets::PanelError::from(ApiFailure(QStringLiteral("x"), status)).toVariant()), locked);
    }

    void designs()
    {
        QSet<QString> titles;
        // Runs over the enum's values from 0 up to documentLibrary, so a module placed after that
        // one would not be visited.
        for (int m = 0; m <= int(ManagementModule::documentLibrary); ++m) {
            const ManagementModuleDesign d = managementDesign(ManagementModule(m));
            QVERIFY(!d.title.isEmpty() && !d.subtitle.isEmpty() && d.accent.isValid());
            // An icon name that AppIcons does not know would leave its drawing empty.
            QVERIFY(!widgets::AppIcons::svg(d.icon).isEmpty());
            QVERIFY(!recordNoun(ManagementModule(m)).isEmpty());
            titles.insert(d.title);
        }
        // The set drops repeats, so this counts distinct titles: two modules sharing one would be
        // counted once.
        QCOMPARE(titles.size(), 8);
        // Accents, unlike titles, may be shared.
        QCOMPARE(managementDesign(ManagementModule::contracts).accent, managementDesign(ManagementModule::contractAppendices).accent);
        QCOMPARE(recordNoun(ManagementModule::support), QStringLiteral("yêu cầu hỗ trợ"));
    }

    // The list's search takes 120 characters and shows no counter.
    void searchFieldStopsAtItsLimit()
    {
        QmlHarness h;
        QVERIFY2(h.loadInline("import QtQuick\nimport Vudar.Management\nItem { ManagementSearchField { objectName: \"s\"; limit: 120; hint: \"Tìm kiếm\" } }"),
                 qPrintable(h.errors()));
        QObject *field = h.findObject(QStringLiteral("s"));
        QVERIFY(field);
        // One character more than the limit, and assigned from code: the field cuts this text too,
        // not just what is typed.
        field->setProperty("text", QString(121, u'a'));
        QCOMPARE(field->property("text").toString().size(), 120);
    }
};

QTEST_MAIN(ManagementSharedViewsTest)
#include "management_shared_views_test.moc"
