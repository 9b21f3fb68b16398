// The document library over the fake server's sample data: the list's pages and search, a
// document's detail and its history through the version cursors, the grant's actions, a broken
// answer refused, offline, and the lock for good once another account signs in; the size texts.

#include "features/management/library/document_library_state.h"
#include "library_demo.h"
#include "shared/widgets/panels/panels.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

using Library = LibraryScreen<DocumentLibraryState>;

// Drives DocumentLibraryState through a LibraryScreen, which opens it for an account and gives
// access to its requests and pushed routes. One state serves two views: document id 0 opens the
// list, another id that document's detail. List, detail and history each have their own loading
// part, so the tests wait for the part they need to be Ready. An editor is not filled in: a test
// checks that its route was pushed, then pops it with the text a finished editor would return.
bool openLibrary(Library &t, const QString &login, qint64 documentId = 0)
{
    return t.open(login, [documentId](DocumentLibraryState &s) { s.setDocumentId(documentId); });
}

// Gives the text the shared panels make of an error, so the tests compare the wording and not the
// error object.
QString failure(const QVariant &error)
{
    return widgets::Panels::errorText(error);
}

// Collects one key from each row. A row without the key adds an empty string, so the result keeps
// the number and order of the rows.
QStringList texts(const QVariantList &rows, const char *key)
{
    QStringList out;
    for (const QVariant &row : rows)
        out << row.toMap().value(QLatin1StringView(key)).toString();
    return out;
}

} // namespace

class DocumentLibraryDemoServerTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test and data row and leaves the process-wide lifecycle at resumed.
    void cleanup() { rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed); }

    void theListPagesAndSearches()
    {
        Library t;
        QVERIFY(openLibrary(t, QStringLiteral("quantri")));
        DocumentLibraryState &s = *t.state;
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Ready; }));
        QCOMPARE(s.body(), DocumentLibraryState::Body::List);
        QCOMPARE(s.title(), QStringLiteral("Kho tài liệu"));
        QCOMPARE(s.rows().size(), 12);
        QCOMPARE(s.rows().at(1).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Pháp lý · Hợp đồng mẫu"));
        QCOMPARE(s.rows().at(0).toMap().value(QStringLiteral("subtitle")).toString(), QStringLiteral("Tài liệu công ty"));
        QCOMPARE(s.pageText(), QStringLiteral("Trang 1/2"));
        QVERIFY(s.canOpenTemplates());
        QCOMPARE(texts(s.manageActions(), "text"), (QStringList{QStringLiteral("Thêm tài liệu"), QStringLiteral("Quản lý thư mục")}));
        const RecordedRequest first = t.library(QString(), "GET").constLast();
        QCOMPARE(first.queryValue(QStringLiteral("per_page")), QStringLiteral("12"));
        // The query key is looked up by name, since without a search its value would not show that
        // it was sent.
        QVERIFY(first.query.hasQueryItem(QStringLiteral("q")));

        // The waits after a page change rely on the part leaving Ready within the call; if it
        // stayed Ready, they would end at once on the old rows.
        s.nextPage();
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Ready; }));
        // With 12 to a page, the 14 documents leave 2 for the second page.
        QCOMPARE(s.rows().size(), 2);
        QCOMPARE(s.pageText(), QStringLiteral("Trang 2/2"));

        // The search is trimmed and starts again at page 1; the same text again asks nothing.
        s.searchFor(QStringLiteral("  quy  "));
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Ready; }));
        QCOMPARE(s.search(), QStringLiteral("quy"));
        QCOMPARE(s.page(), 1);
        QCOMPARE(t.library(QString(), "GET").constLast().queryValue(QStringLiteral("q")), QStringLiteral("quy"));
        QCOMPARE(t.library(QString(), "GET").constLast().queryValue(QStringLiteral("page")), QStringLiteral("1"));
        const qsizetype asked = t.library(QString(), "GET").size();
        // The trailing blank makes the typed text differ from the last one while the trimmed text
        // is equal, so the comparison has to be made after trimming.
        s.searchFor(QStringLiteral("quy "));
        pumpEvents();
        QCOMPARE(t.library(QString(), "GET").size(), asked);
        // The loop below checks nothing on an empty list, so the rows are required first.
        QVERIFY(!s.rows().isEmpty());
        for (const QString &title : texts(s.rows(), "title"))
            QVERIFY(title.contains(QStringLiteral("Quy"), Qt::CaseInsensitive));

        // Opening a document pushes its detail.
        s.open(0);
        QVERIFY(t.pushed(QStringLiteral("management/library/") + QString::number(s.rows().at(0).toMap().value(QStringLiteral("id")).toLongLong())));
    }

    void aDocumentAndItsHistoryByCursor()
    {
        Library t;
        QVERIFY(openLibrary(t, QStringLiteral("quantri"), 701));
        DocumentLibraryState &s = *t.state;
        QVERIFY(pumpUntil([&] { return s.detailPart() == DocumentLibraryState::Part::Ready; }));
        QCOMPARE(s.title(), QStringLiteral("Chi tiết tài liệu"));
        QCOMPARE(s.documentTitle(), QStringLiteral("Nội quy lao động 2026"));
        QCOMPARE(texts(s.fields(), "label"), (QStringList{QStringLiteral("Danh mục"), QStringLiteral("Tên tệp"), QStringLiteral("Dung lượng"),
                                                           QStringLiteral("Phiên bản"), QStringLiteral("Người tải lên")}));
        QCOMPARE(texts(s.manageActions(), "text"), (QStringList{QStringLiteral("Sửa tài liệu"), QStringLiteral("Xóa tài liệu")}));
        // The way to the templates is offered on the list and not on a document's detail.
        QVERIFY(!s.canOpenTemplates());

        s.toggleHistory();
        QVERIFY(pumpUntil([&] { return s.historyPart() == DocumentLibraryState::Part::Ready; }));
        // The document has 27 versions. The newest page takes 25 of them, 27 down to 3.
        QCOMPARE(s.versions().size(), 25);
        const QVariantMap newest = s.versions().at(0).toMap();
        QCOMPARE(newest.value(QStringLiteral("title")).toString(), QStringLiteral("Bản 27"));
        QVERIFY(newest.value(QStringLiteral("subtitle")).toString().startsWith(QStringLiteral("Đang sử dụng\ntai-lieu-701-v27.pdf\n")));
        // The version in use cannot be restored; the one before it can.
        QVERIFY(!newest.value(QStringLiteral("restorable")).toBool());
        QCOMPARE(s.versions().at(1).toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Phiên bản 26"));
        QVERIFY(s.versions().at(1).toMap().value(QStringLiteral("restorable")).toBool());
        QVERIFY(s.hasOlder());
        QVERIFY(!s.hasNewer());

        s.olderVersions();
        QVERIFY(pumpUntil([&] { return s.historyPart() == DocumentLibraryState::Part::Ready; }));
        // The cursor is the oldest version already shown. Asking for those before 3 leaves
        // versions 2 and 1.
        QCOMPARE(t.library(QStringLiteral("/701/versions")).constLast().queryValue(QStringLiteral("before_version")), QStringLiteral("3"));
        QCOMPARE(s.versions().size(), 2);
        // One step back leaves one cursor on the list, and it is this entry that makes hasNewer()
        // true.
        QCOMPARE(s.cursors(), QList<qint64>{3});
        // Version 2's file is gone: it cannot be restored.
        QVERIFY(s.versions().at(0).toMap().value(QStringLiteral("subtitle")).toString().contains(QStringLiteral("Tệp không khả dụng")));
        QVERIFY(!s.versions().at(0).toMap().value(QStringLiteral("restorable")).toBool());
        QVERIFY(s.hasNewer());
        QVERIFY(!s.hasOlder());

        s.newerVersions();
        QVERIFY(pumpUntil([&] { return s.historyPart() == DocumentLibraryState::Part::Ready; }));
        QCOMPARE(s.versions().size(), 25);
        // Back on the newest page the cursor is left out of the request altogether, not sent as an
        // empty value.
        QVERIFY(!t.library(QStringLiteral("/701/versions")).constLast().query.hasQueryItem(QStringLiteral("before_version")));

        // An activation from a version goes through the editor; its text comes back, the
        // history returns to its newest page and all is read again.
        s.olderVersions();
        QVERIFY(pumpUntil([&] { return s.historyPart() == DocumentLibraryState::Part::Ready; }));
        // Started from the older page on purpose: there is a cursor at this point, so finding none
        // after the editor returns shows that the history was reset.
        s.manage(int(LibraryWriteMode::activate), 70101);
        QVERIFY(t.pushed(QStringLiteral("management/library-editor")));
        // Counted with the editor already open, so further reads come from its return.
        const qsizetype grants = t.d.requests(QString(), "GET").size();
        QVERIFY(t.d.navigator.pop(QStringLiteral("Đã đổi bản đang sử dụng.")));
        QVERIFY(pumpUntil([&] { return t.d.snackBars.text() == QStringLiteral("Đã đổi bản đang sử dụng."); }));
        QVERIFY(s.cursors().isEmpty());
        // The history may still be Ready from before, so that alone proves nothing; the number of
        // reads has to grow too.
        QVERIFY(pumpUntil([&] { return t.d.requests(QString(), "GET").size() > grants && s.historyPart() == DocumentLibraryState::Part::Ready; }));
    }

    void aDeleteClosesTheDetail()
    {
        Library t;
        QVERIFY(openLibrary(t, QStringLiteral("quantri"), 702));
        QVERIFY(pumpUntil([&] { return t.state->detailPart() == DocumentLibraryState::Part::Ready; }));
        // No version is passed here, since the delete concerns the document as a whole.
        t.state->manage(int(LibraryWriteMode::remove));
        QVERIFY(t.pushed(QStringLiteral("management/library-editor")));
        QVERIFY(t.d.navigator.pop(QStringLiteral("Đã ẩn tài liệu khỏi Kho.")));
        // Unlike an activation, a finished delete leaves nothing to show, so the detail closes
        // itself: its own result arrives and its route is gone.
        QVERIFY(pumpUntil([&] { return t.result.has_value(); }));
        QVERIFY(!t.pushed(QStringLiteral("test/screen")));
    }

    void brokenAnswersAreRefused_data()
    {
        // The id decides which view meets the broken answer: 0 the list, 701 the detail.
        QTest::addColumn<qint64>("documentId");
        QTest::newRow("a page of no pages") << qint64(0);
        QTest::newRow("a title of blanks") << qint64(701);
    }

    void brokenAnswersAreRefused()
    {
        QFETCH(qint64, documentId);
        Library t;
        // Armed before the screen opens, because it is the opening read that has to meet it.
        t.d.breakNext("library-invalid");
        QVERIFY(openLibrary(t, QStringLiteral("quantri"), documentId));
        DocumentLibraryState &s = *t.state;
        // Just one of the two views is open in a row, so either part failing ends the wait; the id
        // then picks the error to compare.
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Failed || s.detailPart() == DocumentLibraryState::Part::Failed; }));
        QCOMPARE(failure(documentId ? s.detailError() : s.listError()), QStringLiteral("ERP trả về dữ liệu tài liệu không hợp lệ."));
        // "Thử lại" reads the grant and the page again.
        s.reload();
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Ready || s.detailPart() == DocumentLibraryState::Part::Ready; }));
    }

    void offlineThenAnotherAccount()
    {
        Library t;
        QVERIFY(openLibrary(t, QStringLiteral("giamdoc")));
        DocumentLibraryState &s = *t.state;
        QVERIFY(pumpUntil([&] { return s.listPart() == DocumentLibraryState::Part::Ready; }));
        t.d.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return s.body() == DocumentLibraryState::Body::Offline; }));
        // Refreshing is withdrawn while there is no connection.
        QVERIFY(!s.canRefresh());
        t.d.g.connectivity->set(true);
        // The list body alone could be shown while its rows are still loading, so both conditions
        // are awaited.
        QVERIFY(pumpUntil([&] { return s.body() == DocumentLibraryState::Body::List && s.listPart() == DocumentLibraryState::Part::Ready; }));
        QVERIFY(t.d.signIn(QStringLiteral("quantri")));
        QVERIFY(pumpUntil([&] { return s.body() == DocumentLibraryState::Body::Locked; }));
        QVERIFY(s.closed());
        // Back to the first account: still closed, and it opens nothing.
        QVERIFY(t.d.signIn(QStringLiteral("giamdoc")));
        pumpEvents();
        QCOMPARE(s.body(), DocumentLibraryState::Body::Locked);
        // The refusal is also reported to the caller: openDocument() returns false.
        QVERIFY(!s.openDocument(701));
    }

    void aBranchSwitchClosesForGood()
    {
        Library t;
        QVERIFY(openLibrary(t, QStringLiteral("giamdoc"), 701));
        DocumentLibraryState &s = *t.state;
        QVERIFY(pumpUntil([&] { return s.detailPart() == DocumentLibraryState::Part::Ready; }));
        // The branch is switched from outside the screen, through the provider it shares with the
        // rest of the application.
        auto selection = t.d.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(t.d.session, ManagementBranchChoice{4, QStringLiteral("Chi nhánh Thủ Đức"), false});
        QVERIFY(pumpUntil([&] { return s.closed() && s.body() == DocumentLibraryState::Body::Locked; }));
        // Taking the choice back must not reopen the document.
        selection->select(t.d.session, std::nullopt);
        pumpEvents();
        QCOMPARE(s.body(), DocumentLibraryState::Body::Locked);
        QVERIFY(s.manageActions().isEmpty());
        // Beyond offering no actions, the state refuses a direct call: no editor is pushed.
        s.manage(int(LibraryWriteMode::edit));
        QVERIFY(!t.pushed(QStringLiteral("management/library-editor")));
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("0 byte");
        QTest::newRow("1023") << qint64(1023) << QStringLiteral("1023 byte");
        // 1024 is the first size written in KB, with one decimal; 1023 is still given in bytes.
        QTest::newRow("1024") << qint64(1024) << QStringLiteral("1.0 KB");
        // The unit is chosen from the byte count before rounding. 1048575 / 1024 is about
        // 1023.999, which rounds to 1024.0 and stays in KB; one byte more gives 1.0 MB.
        QTest::newRow("1048575") << qint64(1048575) << QStringLiteral("1024.0 KB");
        QTest::newRow("1048576") << qint64(1048576) << QStringLiteral("1.0 MB");
        // 83886080 is 80 × 1048576, so the decimal is zero.
        QTest::newRow("80 MiB") << qint64(83886080) << QStringLiteral("80.0 MB");
    }

    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The function is static, so the texts are checked without a screen or a server.
        QCOMPARE(DocumentLibraryState::size(bytes), text);
    }
};

QTEST_MAIN(DocumentLibraryDemoServerTest)
#include "document_library_demo_server_test.moc"
