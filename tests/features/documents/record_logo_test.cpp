// A record's logo square in real QML, offscreen, over the fake backend: what it shows by the
// logo's answer, its size caps, and its revocation for good on a change of branch or owner.

#include "features/attendance/attendance_page_fixture.h"
#include "features/documents/record_logo_state.h"
#include "core/management/management_branch_selection.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

using namespace vudar;
using namespace vudar::testing;

namespace {

// The QML text in Logo spells this path out again. The two must stay equal, or the registered
// answer and the count in downloads() would not match the request the square makes.
const QString logoPath = QStringLiteral("/api/erp-mobile/v1/management/companies/9/logo");

// One bit per pixel by default keeps the largest test pictures small in memory: 6000 x 4000 takes
// about 3 MB in mono against 96 MB in RGB32. A single-colour picture also compresses to far less
// than 2 MiB, so the large rows are decided by their pixels and not by their bytes.
QByteArray png(QSize size, QImage::Format format = QImage::Format_Mono)
{
    QImage image(size, format);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The constructor signs the director in but does not load the page. A test registers the logo's
// answer on g.backend in between, then calls open(), so the first request already meets that
// answer.
struct Logo : AttendancePage {
    AuthSessionPtr session;

    Logo() : AttendancePage("ManagementRecordLogo { container: parent.container; recordId: 9; logoPath: \""
                            "/api/erp-mobile/v1/management/companies/9/logo\" }")
    {
        page.imports = {"Vudar.Documents"};
        session = signInDirector();
    }

    // Null when the page does not load, when the square is not shown, or when its logoState
    // property holds no RecordLogoState. Callers check the pointer before using it.
    RecordLogoState *open()
    {
        if (!load())
            return nullptr;
        QObject *square = shown(QStringLiteral("managementRecordLogo"));
        return square ? square->property("logoState").value<RecordLogoState *>() : nullptr;
    }
    // Failed counts as settled too, so a caller still has to check which body it got.
    bool settled(RecordLogoState *logo)
    {
        return pumpUntil([&] { return logo->body() != RecordLogoState::Body::Loading; });
    }
    // Counts requests, whatever their outcome: a 503 followed by a picture makes 2.
    int downloads() const { return int(g.backend.requestsTo(logoPath).size()); }
};

} // namespace

// The tests work on the state object behind the square and check the matching QML item by its
// object name. Answers arrive through the event loop, so expected changes are pumped for and not
// read straight after the call.
class RecordLogoTest : public QObject {
    Q_OBJECT

private slots:
    void whatTheSquareShows_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("mime");
        QTest::addColumn<QSize>("decoded"); // none for the retry button
        // Scaled to a width of 114 with its proportions kept: 200 x 100 becomes 114 x 57, and 6000
        // x 4000 below becomes 114 x 76.
        QTest::newRow("a logo") << png(QSize(200, 100), QImage::Format_RGB32) << QByteArray("image/png") << QSize(114, 57);
        QTest::newRow("a small logo at its size") << png(QSize(30, 20), QImage::Format_RGB32) << QByteArray("image/png") << QSize(30, 20);
        // Decoded no larger than the square needs, never at its natural size.
        QTest::newRow("24,000,000 pixels") << png(QSize(6000, 4000)) << QByteArray("image/png") << QSize(114, 76);
        // 6001 x 4000 is 24,004,000 pixels, just past the 24,000,000 that the row above still
        // decodes.
        QTest::newRow("one column more") << png(QSize(6001, 4000)) << QByteArray("image/png") << QSize();
        QTest::newRow("over 2 MiB") << QByteArray(2 * 1024 * 1024 + 1, 'x') << QByteArray("image/png") << QSize();
        // The bytes are a valid small PNG, so the declared type alone sets this row apart; the
        // next row turns it round, with an accepted type over bytes that are no picture.
        QTest::newRow("another type") << png(QSize(20, 20)) << QByteArray("image/gif") << QSize();
        QTest::newRow("not a picture") << QByteArray("plain") << QByteArray("image/png") << QSize();
    }

    void whatTheSquareShows()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, mime);
        QFETCH(QSize, decoded);
        Logo l;
        l.g.backend.on("GET", logoPath, Response::bytes(file, mime));
        RecordLogoState *logo = l.open();
        QVERIFY(logo);
        QVERIFY(l.settled(logo));
        // A default QSize() is invalid, which is how a row asks for the retry button.
        if (decoded.isValid()) {
            QCOMPARE(logo->body(), RecordLogoState::Body::Image);
            QCOMPARE(logo->image().size(), decoded);
            QVERIFY(l.shown(QStringLiteral("recordLogoImage")));
            QCOMPARE(logo->imageLabel(), QStringLiteral("Logo khách hàng"));
        } else {
            QCOMPARE(logo->body(), RecordLogoState::Body::Failed);
            QVERIFY(l.shown(QStringLiteral("recordLogoRetry")));
        }
        QVERIFY2(l.h.errors().isEmpty(), qPrintable(l.h.errors()));
    }

    void retryLoadsAgain()
    {
        Logo l;
        l.g.backend.on("GET", logoPath, Response::text("down", 503));
        RecordLogoState *logo = l.open();
        QVERIFY(logo);
        QVERIFY(l.settled(logo));
        QCOMPARE(logo->body(), RecordLogoState::Body::Failed);
        // Registered after the failure has settled, so the first request gets the 503 and the one
        // made by the retry button gets the picture.
        l.g.backend.on("GET", logoPath, Response::bytes(png(QSize(40, 40), QImage::Format_RGB32), "image/png"));
        QVERIFY(l.click(QStringLiteral("recordLogoRetry")));
        QVERIFY(pumpUntil([&] { return logo->body() == RecordLogoState::Body::Image; }));
        QCOMPARE(l.downloads(), 2);
    }

    void anotherBranchRevokesForGood()
    {
        Logo l;
        l.g.backend.on("GET", logoPath, Response::bytes(png(QSize(40, 40), QImage::Format_RGB32), "image/png"));
        RecordLogoState *logo = l.open();
        QVERIFY(logo);
        QVERIFY(pumpUntil([&] { return logo->body() == RecordLogoState::Body::Image; }));
        auto selection = l.g.container->read(managementBranchSelectionProvider.notifier());
        selection->select(l.session, ManagementBranchChoice{5, QStringLiteral("Chi nhánh 5"), false});
        QVERIFY(pumpUntil([&] { return logo->body() == RecordLogoState::Body::Placeholder; }));
        QVERIFY(pumpUntil([&] { return logo->image().isNull() && logo->revoked(); }));
        // Withdraws the choice, which puts the selection back where it was before the switch. The
        // placeholder, the revoked flag and the single download show that this does not bring the
        // logo back.
        selection->select(l.session, std::nullopt);
        pumpEvents();
        QCOMPARE(logo->body(), RecordLogoState::Body::Placeholder);
        QVERIFY(logo->revoked());
        QVERIFY(l.shown(QStringLiteral("recordLogoPlaceholder")));
        QCOMPARE(l.downloads(), 1);
    }
};

QTEST_MAIN(RecordLogoTest)
#include "record_logo_test.moc"
