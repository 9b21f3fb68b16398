// The library editor's page in real QML, offscreen, over the fake server's sample data: each
// mode shows its own fields, the ones its mode was given after the page was made included.

#include "features/management/library/document_library_state.h"
#include "features/management/library/library_pages.h"
#include "features/management/management_demo.h"
#include "support/page_host.h"

#include <QQuickItem>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

} // namespace

// Opens the real editor page in each write mode and checks which fields it shows. A data row gives
// the mode and the expected view; the test signs in, loads the host page, pushes the editor's
// route, and waits for the submit button to carry that mode's text before it looks at the rest.
class DocumentLibraryEditorPageTest : public QObject {
    Q_OBJECT

private slots:
    void eachModeShowsItsFields_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("documentId");
        QTest::addColumn<bool>("nameShown");
        QTest::addColumn<bool>("fileShown");
        QTest::addColumn<QString>("submit");
        QTest::newRow("add") << int(LibraryWriteMode::edit) << qint64(0) << true << true << QStringLiteral("Lưu thay đổi");
        QTest::newRow("folders") << int(LibraryWriteMode::folders) << qint64(0) << true << false << QStringLiteral("Lưu thay đổi");
        QTest::newRow("delete") << int(LibraryWriteMode::remove) << qint64(701) << false << false << QStringLiteral("Xác nhận");
        QTest::newRow("activate") << int(LibraryWriteMode::activate) << qint64(701) << false << false << QStringLiteral("Xác nhận");
    }

    void eachModeShowsItsFields()
    {
        QFETCH(int, mode);
        QFETCH(qint64, documentId);
        QFETCH(bool, nameShown);
        QFETCH(bool, fileShown);
        QFETCH(QString, submit);
        ManagementDemo d;
        // Declared after `d`, so the page is torn down before the demo whose handle it was loaded
        // with.
        QmlHarness h{QSize(900, 760)};
        QVERIFY(d.signIn(QStringLiteral("quantri")));
        QVERIFY2(loadHostedPage(h, d.handle.get()), qPrintable(h.errors()));
        auto *navigator = hostNavigator(h);
        QVERIFY(navigator);
        // A document id of 0 in the row means none and goes as nullopt; a version goes with the
        // activate row alone.
        navigator->push(documentLibraryEditorRoute(d.handle.get(), d.session, LibraryWriteMode(mode),
                                                   documentId ? std::optional<qint64>(documentId) : std::nullopt,
                                                   mode == int(LibraryWriteMode::activate) ? std::optional<qint64>(70101) : std::nullopt));
        QQuickItem *button = nullptr;
        // The button is looked up anew on each try, as the page may not be there yet; waiting for
        // its text as well gives the mode time to reach the page.
        QVERIFY(pumpUntil([&] {
            button = qobject_cast<QQuickItem *>(h.findObject(QStringLiteral("libraryEditorSubmit")));
            return button && button->isVisible() && button->property("text").toString() == submit;
        }));
        // A field that was never made and one that is hidden both count as not shown.
        const auto shown = [&](const char *name) {
            auto *item = qobject_cast<QQuickItem *>(h.findObject(QString::fromLatin1(name)));
            return item && item->isVisible();
        };
        QCOMPARE(shown("libraryEditorName"), nameShown);
        QCOMPARE(shown("libraryEditorFile"), fileShown);
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

QTEST_MAIN(DocumentLibraryEditorPageTest)
#include "document_library_editor_page_test.moc"
