// The weights offered to QML draw exactly what the weight asked for draws, from fewer caches.

#include "shared/widgets/style/font_weights.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QRawFont>
#include <QTest>

using vudar::widgets::FontWeights;

namespace {

// Every glyph of `text` as `font` draws it at `weight`.
QList<QImage> glyphs(QFont font, int weight, const QString &text)
{
    // A fixed pixel size and one family leave the weight as the only difference between two calls.
    // The alpha maps hold coverage without colour, so equal lists mean that the same pixels would
    // be drawn.
    font.setPixelSize(15);
    font.setWeight(QFont::Weight(weight));
    const QRawFont raw = QRawFont::fromFont(font);
    QList<QImage> images;
    for (const quint32 index : raw.glyphIndexesForString(text))
        images.append(raw.alphaMapForGlyph(index, QRawFont::PixelAntialiasing));
    return images;
}

} // namespace

class FontWeightsTest : public QObject {
    Q_OBJECT

private slots:
    void faceWeightUnlessQtEmboldens_data()
    {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("face");
        QTest::addColumn<int>("drawn");

        // A heavier face answers as itself: asking 600 of a 700 face gives 700, so both requests
        // can share one set of glyphs. A lighter face keeps the request where Qt would thicken it,
        // as with 600 over 400, because replacing it by 400 would lose the boldness. 500 over 400
        // is not thickened and becomes 400.
        QTest::newRow("demibold from a bold face") << 600 << 700 << 700;
        QTest::newRow("extrabold from a bold face") << 800 << 700 << 700;
        QTest::newRow("medium from a regular face") << 500 << 400 << 400;
        QTest::newRow("demibold from its own face") << 600 << 600 << 600;
        QTest::newRow("demibold over a regular face is emboldened") << 600 << 400 << 600;
        QTest::newRow("bold over a semibold face is emboldened") << 700 << 600 << 700;
        QTest::newRow("extrabold over a medium face is emboldened") << 800 << 500 << 800;
        // Zero stands for an unknown face weight, and the request is then passed on unchanged.
        QTest::newRow("no face weight known") << 800 << 0 << 800;
    }
    void faceWeightUnlessQtEmboldens()
    {
        QFETCH(int, requested);
        QFETCH(int, face);
        QFETCH(int, drawn);
        QCOMPARE(FontWeights::drawnWeight(requested, face), drawn);
    }

    // On whatever fonts this system has: the same pixels as the weight asked for.
    void drawsWhatTheRequestDraws()
    {
        const FontWeights weights;
        const QFont font = QGuiApplication::font();
        const QString text = QStringLiteral("Nguyễn Thị Hạnh ĐƯỢC 99+");
        // The comparison sees a weight at all.
        QVERIFY(glyphs(font, QFont::Normal, text) != glyphs(font, QFont::Bold, text));
        // Pairs the weight asked for with the one offered in its place. The numbers may differ,
        // depending on the installed fonts; the pictures may not.
        const std::pair<int, int> pairs[] = {{QFont::Medium, weights.medium()},
                                             {QFont::DemiBold, weights.demiBold()},
                                             {QFont::Bold, weights.bold()},
                                             {QFont::ExtraBold, weights.extraBold()}};
        for (const auto &[requested, drawn] : pairs) {
            const QList<QImage> asked = glyphs(font, requested, text);
            // Two empty lists compare equal, so a font that yields no glyphs would otherwise pass.
            QVERIFY(!asked.isEmpty());
            QVERIFY2(glyphs(font, drawn, text) == asked, qPrintable(QStringLiteral("%1 drawn as %2").arg(requested).arg(drawn)));
        }
    }
};

QTEST_MAIN(FontWeightsTest)
#include "font_weights_test.moc"
