// The platform's file dialog as the chat and the upload form open it, in real QML offscreen: it opens with the
// extensions offered, and a cancel picks nothing.

#include "shared/widgets/controls/file_dialog.h"
#include "support/qml_harness.h"

#include <QTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

QCoro::Task<> pick(QObject *context, QStringList extensions, QStringList *out, bool *finished)
{
    *out = co_await widgets::pickFilesWithDialog(context, std::move(extensions));
    *finished = true;
}

} // namespace

class FileDialogTest : public QObject {
    Q_OBJECT

private slots:
    void opensWithTheOfferedExtensionsAndCancelPicksNothing()
    {
        QmlHarness h;
        // Opened for a page's state object, which is no item but sits below its page.
        QVERIFY2(h.loadInline("import QtQuick\nItem { property QtObject state: QtObject { objectName: \"state\" } }"),
                 qPrintable(h.errors()));
        QObject *view = h.root()->property("state").value<QObject *>();
        QStringList picked{QStringLiteral("not yet")};
        bool done = false;
        auto task = pick(view, QStringList{QStringLiteral("pdf"), QStringLiteral("docx")}, &picked, &done);
        QObject *dialog = view->findChild<QObject *>(QStringLiteral("fileDialog"));
        QVERIFY2(dialog, "the file dialog did not open");
        QCOMPARE(dialog->property("nameFilters").toStringList(), QStringList{QStringLiteral("(*.pdf *.docx)")});
        QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("Mở"));
        QCOMPARE(dialog->property("rejectLabel").toString(), QStringLiteral("Hủy"));
        QVERIFY(QTest::qWaitFor([&] { return dialog->property("visible").toBool(); }));
        QMetaObject::invokeMethod(dialog, "reject");
        QVERIFY(QTest::qWaitFor([&] { return done; }));
        QVERIFY(picked.isEmpty());
        QVERIFY2(h.errors().isEmpty(), qPrintable(h.errors()));
    }
};

QTEST_MAIN(FileDialogTest)
#include "file_dialog_test.moc"
