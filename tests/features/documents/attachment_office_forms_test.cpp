// The attachment viewer's support, record-document and library forms in real QML, offscreen, over
// the fake backend: Office documents as their preview text, and each form's branch and network rules.

#include "features/attendance/attendance_page_fixture.h"
#include "features/documents/attachment_view_state.h"
#include "core/management/management_branch_selection.h"
#include "shared/widgets/panels/panels.h"
#include "support/office_packages.h"

#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The 7 and the 5 are the owner and attachment ids that the tests and open() hand to the viewer.
const QString supportPath = QStringLiteral("/api/erp-mobile/v1/management/support/7/attachments/5");
const char *const docxMime = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
const char *const xlsxMime = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// The hosted page is an empty Item, because these tests push the viewer themselves instead of
// clicking through to it. The session is created in the constructor, since open() passes it to the
// page.
struct Viewer : AttendancePage {
    AuthSessionPtr session;
    QString path;

    Viewer() : AttendancePage("Item {}") { session = signInDirector(); }

    // Call it before open(): the path kept here goes into the attachment's record and is also what
    // downloads() counts.
    void serve(const QString &at, QByteArray file, const char *mime)
    {
        path = at;
        g.backend.on("GET", at, Response::bytes(std::move(file), mime));
    }

    // Takes the properties by value because it adds to them: the container, the session and,
    // except for the library form, an attachment record. Pass the same bytes as to serve(), so
    // that the size in the record agrees with the file. Null means that the host or the viewer did
    // not appear.
    AttachmentViewState *open(QVariantMap properties, const QByteArray &file, const char *mime)
    {
        if (!load())
            return nullptr;
        properties.insert(QStringLiteral("container"), QVariant::fromValue(handle.get()));
        properties.insert(QStringLiteral("session"), QVariant::fromValue(session));
        // A library record describes its own file, so no attachment is added, and the file and
        // mime arguments go unused. For the other forms the name stays "Biên bản.docx" whatever
        // the type, so the plain-text rows show that the mime type decides how the file is read.
        if (!properties.contains(QStringLiteral("libraryRecord")))
            properties.insert(QStringLiteral("attachment"),
                              QVariantMap{{QStringLiteral("id"), 5},
                                          {QStringLiteral("name"), QStringLiteral("Biên bản.docx")},
                                          {QStringLiteral("mimeType"), QString::fromLatin1(mime)},
                                          {QStringLiteral("size"), file.size()},
                                          {QStringLiteral("path"), path}});
        navigator()->push(rt::Route::page(QUrl(QStringLiteral("qrc:/qt/qml/Vudar/Documents/ManagementAttachmentView.qml")),
                                          properties));
        QObject *page = shown(QStringLiteral("managementAttachmentView"));
        return page ? page->property("pageState").value<AttachmentViewState *>() : nullptr;
    }
    // No method is given, so every kind of request at the path counts.
    int downloads() const { return int(g.backend.requestsTo(path).size()); }
    QString text(const QString &name) { return shown(name) ? shown(name)->property("text").toString() : QString(); }
};

// Two paragraphs, which the preview joins with a line break. The second looks like markup and has
// to come out as the literal characters.
QByteArray wordFile()
{
    return zipPackage(docxParts(wordDocument({QStringLiteral("Biên bản giao ca"), QStringLiteral("<b>Không định dạng</b>")})));
}

} // namespace

class AttachmentOfficeFormsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row fills either the text or the error column; an empty error means that the text is
    // expected.
    void anOfficeDocumentShowsItsText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("mime");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("word") << wordFile() << QByteArray(docxMime) << "Biên bản giao ca\n<b>Không định dạng</b>" << QString();
        // The cell holds a value, but its sheet is hidden, so the file is reported as unreadable
        // instead of showing the hidden 1.
        QTest::newRow("a workbook whose only sheet is hidden")
            << zipPackage(xlsxParts({{"hidden", "<row><c><v>1</v></c></row>"}}, {})) << QByteArray(xlsxMime) << QString()
            << "Không thể đọc nội dung của tệp này.";
        QTest::newRow("plain text") << QByteArray("Dòng một") << QByteArray("text/plain") << "Dòng một" << QString();
        // The byte C3 starts a two-byte UTF-8 sequence and must be followed by a byte from 80 to
        // BF. The bracket is 28, so decoding has to fail.
        QTest::newRow("plain text that is not UTF-8") << QByteArray("\xC3(") << QByteArray("text/plain") << QString()
                                                      << "Không thể đọc nội dung của tệp này.";
    }

    void anOfficeDocumentShowsItsText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, mime);
        QFETCH(QString, text);
        QFETCH(QString, error);
        Viewer v;
        v.serve(supportPath, file, mime.constData());
        AttachmentViewState *viewer = v.open({{QStringLiteral("ownerId"), 7}}, file, mime.constData());
        QVERIFY(viewer);
        // Waits for either outcome, so a wrong one fails at the comparisons below instead of
        // running out the wait.
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Text || viewer->body() == AttachmentViewState::Body::Failed; }));
        if (error.isEmpty()) {
            QCOMPARE(viewer->text(), text);
            // The state object and the QML item are compared separately, so a broken binding is
            // noticed as well.
            QCOMPARE(v.text(QStringLiteral("attachmentViewText")), text);
            // The heading marks text extracted from an Office document; plain text is the file
            // itself and has none.
            QCOMPARE(bool(v.shown(QStringLiteral("attachmentViewPreviewHeading"))), mime != "text/plain");
            QCOMPARE(v.text(QStringLiteral("attachmentViewTitle")), QStringLiteral("Biên bản.docx"));
        } else {
            QCOMPARE(widgets::Panels::errorText(viewer->error()), error);
        }
        // Holds for the failing rows too: an unreadable file is not fetched again by itself.
        QCOMPARE(v.downloads(), 1);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    // A support attachment is bound to neither the branch nor the network (another branch moves
    // the access revision, so it loads again); a record document is bound to the branch and locks
    // for good.
    void branchAndNetworkByForm_data()
    {
        // A scope of -1 stands for the support form; other values are cast to
        // ManagementDocumentScope to build the download path.
        QTest::addColumn<int>("scope");
        QTest::addColumn<bool>("locks");
        QTest::newRow("support attachment") << -1 << false;
        QTest::newRow("customer document") << int(ManagementDocumentScope::customer) << true;
    }

    void branchAndNetworkByForm()
    {
        QFETCH(int, scope);
        QFETCH(bool, locks);
        Viewer v;
        const QString path = scope < 0 ? supportPath : documentScope::downloadPathFor(ManagementDocumentScope(scope), 7, 5);
        v.serve(path, wordFile(), docxMime);
        AttachmentViewState *viewer = v.open({{QStringLiteral("ownerId"), 7}, {QStringLiteral("documentScope"), scope}}, wordFile(), docxMime);
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Text; }));
        // Both forms keep their text while the network is away, unlike the library form, which
        // goes offline.
        v.g.connectivity->set(false);
        pumpEvents();
        QCOMPARE(viewer->body(), AttachmentViewState::Body::Text);
        v.g.connectivity->set(true);
        auto selection = v.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(v.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
        // Lets the viewer notice branch 5 before the choice is cleared again. Clearing it brings
        // back the first selection, which must not unlock a record document.
        pumpEvents();
        selection->select(v.session, std::nullopt);
        const auto expected = locks ? AttachmentViewState::Body::Locked : AttachmentViewState::Body::Text;
        QVERIFY(pumpUntil([&] { return viewer->body() == expected; }));
        // The support form may already show its old text when the wait begins. Pumping and
        // comparing again catches a state that was only passing through.
        pumpEvents();
        QCOMPARE(viewer->body(), expected);
        // The text must be gone when the viewer is locked and present when it is not, so one
        // comparison serves both rows.
        QCOMPARE(viewer->text().isEmpty(), locks);
        // Locking forbids another read, so that count is exact. For the support form only a lower
        // bound is checked, as two branch changes may cost one reload or two.
        if (locks)
            QCOMPARE(v.downloads(), 1);
        else
            QVERIFY(v.downloads() >= 2);
    }

    void theLibraryFormWaitsForTheNetwork()
    {
        Viewer v;
        v.g.connectivity->set(false);
        // Set by hand because serve() is not called: nothing should be fetched, and downloads()
        // still needs a path to count.
        v.path = QStringLiteral("/api/erp-mobile/v1/documents/manage");
        // The sha256 has the right length, 64 hex digits, but matches no file. That does not
        // matter, as the viewer is offline and reads nothing to compare it with.
        const QVariantMap record{{QStringLiteral("id"), 31},          {QStringLiteral("mimeType"), QString::fromLatin1(docxMime)},
                                 {QStringLiteral("name"), QStringLiteral("Mẫu.docx")}, {QStringLiteral("sha256"), QString(64, u'a')},
                                 {QStringLiteral("size"), 900},       {QStringLiteral("versionId"), 2}};
        AttachmentViewState *viewer = v.open({{QStringLiteral("libraryRecord"), record}, {QStringLiteral("templateArchive"), true}}, {}, docxMime);
        QVERIFY(viewer);
        QCOMPARE(viewer->body(), AttachmentViewState::Body::Offline);
        QVERIFY(v.shown(QStringLiteral("attachmentViewOffline")));
        QCOMPARE(viewer->offlineText(), QStringLiteral("Kết nối mạng để kiểm tra lại quyền tải tài liệu."));
        // The neutral title hides the record's name, "Mẫu.docx", while the right to see it cannot
        // be checked.
        QCOMPARE(v.text(QStringLiteral("attachmentViewTitle")), QStringLiteral("Xem tệp"));
        // In this form the owner id comes from the library record's own id, as no ownerId is
        // passed.
        QCOMPARE(viewer->ownerId(), 31);
        QCOMPARE(v.downloads(), 0);
    }
};

QTEST_MAIN(AttachmentOfficeFormsTest)
#include "attachment_office_forms_test.moc"
