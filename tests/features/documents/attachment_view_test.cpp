// The attachment viewer in its attendance-evidence form, in real QML, offscreen: opened from the
// branch queue's card with everything it requires, over the fake backend, with the PDF pages drawn
// by the real Poppler channel (or a stand-in where the test needs a wrong answer).

#include "features/attendance/attendance_page_fixture.h"
#include "features/documents/attachment_view_state.h"
#include "core/management/management_branch_selection.h"
#include "plugins/management_pdf_channel.h"
#include "runtime/app_lifecycle.h"
#include "runtime/method_channel.h"
#include "shared/widgets/panels/panels.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;
namespace json = boost::json;

namespace {

const QString queuePath = QStringLiteral("/api/erp-mobile/v1/attendance/smart/branch-requests");
// Built from queuePath, so it has to stay below it: constants in one file are initialised from top
// to bottom. The 11 is the id of the item in queueWithEvidence.
const QString evidencePath = queuePath + QStringLiteral("/11/evidence");
// The name under which the viewer reaches the PDF renderer. pdfPagesThatCannotBeShown replaces or
// removes the handler by this name, so it must equal the registered one.
const QString pdfChannel = QStringLiteral("vn.zoviri.vudar/management_pdf");

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One bit per pixel keeps the largest test pictures small: 6000 x 4000 takes about 3 MB in memory,
// against 96 MB at 32 bits per pixel.
QByteArray picture(QSize size)
{
    QImage image(size, QImage::Format_Mono);
    image.fill(1);
    return encoded(image, "PNG");
}

QByteArray pdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    // The writer begins on its first page, so newPage() is called only between pages; calling it
    // for page 0 too would leave a blank one in front. The rectangle moves right by 200 on each
    // page, which makes the pages differ.
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(QRect(200 * i, 200, 1200, 800), Qt::darkBlue);
    }
    // Ending the painter finishes the document. Returning the bytes before that would give an
    // incomplete PDF.
    painter.end();
    return bytes;
}

// One pending request with id 11, which evidencePath relies on. The mime type given here is also
// the one the evidence is served with.
json::object queueWithEvidence(const char *mime)
{
    const json::object item{{"id", 11},           {"user_id", 41},         {"user_name", "Trần Thị Bình"},
                            {"request_label", "Nghỉ phép"},                {"work_date", "2026-03-02"},
                            {"status", "pending"}, {"can_decide", true},    {"evidence_mime", mime}};
    return json::object{{"ok", true},
                        {"data", json::object{{"branch_id", 3}, {"items", json::array{item}}, {"page", 1}, {"has_more", false}}}};
}

// Hosts the real queue entry, so the viewer receives its properties from the card's own button and
// not from the test.
struct Viewer : AttendancePage {
    AuthSessionPtr session;

    Viewer(const char *mime, QByteArray file) : AttendancePage("BranchQueueEntry { container: parent.container; width: 600 }")
    {
        g.backend.on("GET", queuePath, Response::json(queueWithEvidence(mime)));
        g.backend.on("GET", evidencePath, Response::bytes(std::move(file), mime));
        session = signInDirector();
    }

    // Opens the evidence from the queue's card.
    AttachmentViewState *open()
    {
        // The steps depend on each other: the evidence button is reached through the opened queue.
        // The chain stops at the first step that fails, and the caller gets null.
        if (!load() || !click(QStringLiteral("branchQueueOpen")) || !click(QStringLiteral("branchQueueEvidence")))
            return nullptr;
        QObject *page = shown(QStringLiteral("managementAttachmentView"));
        return page ? page->property("pageState").value<AttachmentViewState *>() : nullptr;
    }
    int downloads() const { return int(g.backend.requestsTo(evidencePath).size()); }
    QString text(const QString &name) { return shown(name) ? shown(name)->property("text").toString() : QString(); }
};

} // namespace

class AttachmentViewTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and data row, and so puts the real renderer back after a row that
    // replaced or removed it.
    void init() { plugins::registerManagementPdfChannel(); }

    void aPhotoOpensFromTheQueue()
    {
        Viewer v("image/png", picture(QSize(640, 480)));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image; }));
        QCOMPARE(viewer->imageSize(), QSize(640, 480));
        QCOMPARE(v.text(QStringLiteral("attachmentViewTitle")), QStringLiteral("Minh chứng chấm công"));
        QCOMPARE(v.downloads(), 1);
        QVERIFY2(v.h.errors().isEmpty(), qPrintable(v.h.errors()));
    }

    void largePictures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("shown");
        // 6000 x 4000 is exactly 24,000,000 pixels and still allowed. The longer side is reduced
        // to 2048, and the other becomes 4000 x 2048 / 6000 = 1365.33, so 1365. One more column
        // makes 24,004,000 and is refused; the invalid size in that row stands for the refusal.
        QTest::newRow("at the pixel limit") << QSize(6000, 4000) << QSize(2048, 1365);
        QTest::newRow("one column more") << QSize(6001, 4000) << QSize();
        QTest::newRow("small") << QSize(300, 200) << QSize(300, 200);
    }

    void largePictures()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        // The decoder is called directly, without a page. Both wrong outcomes fail: a decoded
        // picture does not equal the invalid size, and an exception on a row with a valid size
        // trips the check in the handler.
        try {
            QCOMPARE(AttachmentViewState::decodeImage(picture(size)).size(), shown);
        } catch (const ApiFailure &failure) {
            QVERIFY(!shown.isValid());
            QCOMPARE(failure.message(), QStringLiteral("Ảnh quá lớn để xem trước."));
        }
    }

    void aPdfTurnsItsPages()
    {
        Viewer v("application/pdf", pdf(3));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        // The body can be Image while a page is still being drawn, so rendering() is awaited as
        // well. The longer limit leaves time for real PDF rendering.
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image && !viewer->rendering(); }, std::chrono::seconds(20)));
        QCOMPARE(v.text(QStringLiteral("attachmentViewPage")), QStringLiteral("Trang 1/3"));
        QVERIFY(!v.shown(QStringLiteral("attachmentViewPreviousPage"))->property("enabled").toBool());
        QVERIFY(v.click(QStringLiteral("attachmentViewNextPage")));
        QVERIFY(pumpUntil([&] { return viewer->pageIndex() == 1 && !viewer->rendering(); }, std::chrono::seconds(20)));
        // The first turn went through the button, this one calls the state directly; both must
        // move exactly one page.
        viewer->nextPage();
        QVERIFY(pumpUntil([&] { return viewer->pageIndex() == 2 && !viewer->rendering(); }, std::chrono::seconds(20)));
        QCOMPARE(v.text(QStringLiteral("attachmentViewPage")), QStringLiteral("Trang 3/3"));
        QVERIFY(!v.shown(QStringLiteral("attachmentViewNextPage"))->property("enabled").toBool());
        QVERIFY(v.shown(QStringLiteral("attachmentViewPreviousPage"))->property("enabled").toBool());
        // Turning pages draws from the file already held, without fetching it again.
        QCOMPARE(v.downloads(), 1);
    }

    // A return to the window keeps the file and its page; an explicit invalidation reads it again.
    void aReturnToTheWindowKeepsThePage()
    {
        Viewer v("application/pdf", pdf(3));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image && !viewer->rendering(); }, std::chrono::seconds(20)));
        viewer->nextPage();
        QVERIFY(pumpUntil([&] { return viewer->pageIndex() == 1 && !viewer->rendering(); }, std::chrono::seconds(20)));
        // The same event makes the identity-card form drop its picture, but evidence is kept: same
        // page, same image and no second download.
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::hidden);
        pumpEvents();
        rt::AppLifecycle::instance().report(rt::AppLifecycleState::resumed);
        pumpEvents();
        QCOMPARE(viewer->pageIndex(), 1);
        QCOMPARE(viewer->body(), AttachmentViewState::Body::Image);
        QVERIFY(!viewer->image().isNull());
        QCOMPARE(v.downloads(), 1);

        v.g.container->read(managementAccessRevisionProvider.notifier())->invalidate();
        // Wait for the second request first, since the old page still satisfies the Image check.
        // The fresh file then starts at its first page, so the index goes from 1 back to 0.
        QVERIFY(pumpUntil([&] { return v.downloads() == 2; }));
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image && !viewer->rendering(); }, std::chrono::seconds(20)));
        QCOMPARE(viewer->pageIndex(), 0);
    }

    void pdfPagesThatCannotBeShown_data()
    {
        QTest::addColumn<bool>("nativeSide");
        QTest::newRow("no native side") << false;
        QTest::newRow("a page count that does not cover the page") << true;
    }

    void pdfPagesThatCannotBeShown()
    {
        QFETCH(bool, nativeSide);
        if (nativeSide) {
            // Answers with a valid picture but a page count equal to the requested index. Indexes
            // start at 0, so the first page is reported as page 0 of 0 pages and must be refused
            // despite the good image.
            rt::ChannelRegistry::instance().setHandler(pdfChannel, [](QString, QVariant arguments) -> QCoro::Task<QVariant> {
                const int page = arguments.toMap().value(QStringLiteral("page")).toInt();
                co_return QVariantMap{{QStringLiteral("image"), picture(QSize(20, 20))}, {QStringLiteral("pages"), page}};
            });
        } else {
            rt::ChannelRegistry::instance().removeHandler(pdfChannel);
        }
        // Created after the handler has been changed, so even the first page meets the broken
        // renderer.
        Viewer v("application/pdf", pdf(1));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Failed; }));
        QCOMPARE(widgets::Panels::errorText(viewer->error()), QStringLiteral("Không thể xem trước tệp PDF này."));
        QVERIFY(v.shown(QStringLiteral("attachmentViewError")));
        // The retry reads the file again from the start.
        plugins::registerManagementPdfChannel();
        // The real renderer has just been restored, so the retry can succeed. It counts as a
        // second download because the file is fetched again, not merely redrawn.
        viewer->retry();
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image && !viewer->rendering(); }, std::chrono::seconds(20)));
        QCOMPARE(v.downloads(), 2);
    }

    void offlineDropsTheEvidenceAndReloadsOnReturn()
    {
        Viewer v("image/png", picture(QSize(64, 64)));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image; }));
        v.g.connectivity->set(false);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Offline; }));
        // The image is awaited separately: showing the offline notice is not enough, the picture
        // must also be released.
        QVERIFY(pumpUntil([&] { return viewer->image().isNull(); }));
        QVERIFY(v.shown(QStringLiteral("attachmentViewOffline")));
        QCOMPARE(v.text(QStringLiteral("attachmentViewTitle")), QStringLiteral("Xem tệp"));
        v.g.connectivity->set(true);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image; }));
        // One read for the opening and one for the network's return, which needs no retry by the
        // user.
        QCOMPARE(v.downloads(), 2);
    }

    void anotherBranchLocksForGood()
    {
        Viewer v("image/png", picture(QSize(64, 64)));
        AttachmentViewState *viewer = v.open();
        QVERIFY(viewer);
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Image; }));
        auto selection = v.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(v.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
        QVERIFY(pumpUntil([&] { return viewer->body() == AttachmentViewState::Body::Locked; }));
        QVERIFY(pumpUntil([&] { return viewer->image().isNull(); }));
        // Goes back to the selection the page was opened with. The lock must hold all the same,
        // and the count of 1 shows that nothing was read again.
        selection->select(v.session, std::nullopt);
        pumpEvents();
        QCOMPARE(viewer->body(), AttachmentViewState::Body::Locked);
        QVERIFY(v.shown(QStringLiteral("attachmentViewLocked")));
        QCOMPARE(v.downloads(), 1);
    }
};

QTEST_MAIN(AttachmentViewTest)
#include "attachment_view_test.moc"
