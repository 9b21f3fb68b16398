// Where a picture goes inside its box, whole or covering it, in item and picture coordinates.

#include "shared/widgets/controls/fitted_image.h"

#include <QTest>

using vudar::widgets::fittedImageRects;


class FittedImageTest : public QObject {
    Q_OBJECT

private slots:
    void rects_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QRectF>("source");
        // Contained, the smaller scale wins: 400/2048 makes the height 1024 into 200, and the
        // spare 200 is split into 100 above and below. The source is the whole picture.
        QTest::newRow("wide picture, contained") << QSizeF(2048, 1024) << QSizeF(400, 400) << false << QRectF(0, 100, 400, 200)
                                                 << QRectF(0, 0, 2048, 1024);
        QTest::newRow("tall picture, contained") << QSizeF(1000, 2000) << QSizeF(400, 400) << false << QRectF(100, 0, 200, 400)
                                                 << QRectF(0, 0, 1000, 2000);
        // Covering, the larger scale wins: 400/1024 fills the height, and the box's width then
        // takes 1024 of the picture's 2048, cut from x = 512 so that both sides lose equally.
        QTest::newRow("wide picture, covering") << QSizeF(2048, 1024) << QSizeF(400, 400) << true << QRectF(0, 0, 400, 400)
                                                << QRectF(512, 0, 1024, 1024);
        // The scale 5400/1536 turns 2048 into 7200, leaving (9600 - 7200) / 2 = 1200 on each side.
        QTest::newRow("zoomed five times") << QSizeF(2048, 1536) << QSizeF(9600, 5400) << false << QRectF(1200, 0, 7200, 5400)
                                           << QRectF(0, 0, 2048, 1536);
        // A box without width gives two empty rectangles.
        QTest::newRow("no box") << QSizeF(2048, 1536) << QSizeF(0, 400) << false << QRectF() << QRectF();
    }

    void rects()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QSizeF, box);
        QFETCH(bool, cover);
        QFETCH(QRectF, target);
        QFETCH(QRectF, source);
        const auto rects = fittedImageRects(picture, box, cover);
        QCOMPARE(rects.target, target);
        QCOMPARE(rects.source, source);
    }
};

QTEST_APPLESS_MAIN(FittedImageTest)
#include "fitted_image_test.moc"
