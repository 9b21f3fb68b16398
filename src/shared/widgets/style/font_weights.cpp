#include "shared/widgets/style/font_weights.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>

namespace vudar::widgets {

FontWeights::FontWeights(QObject *parent)
    : QObject(parent)
    , m_medium(drawnWeight(QGuiApplication::font(), QFont::Medium))
    , m_demiBold(drawnWeight(QGuiApplication::font(), QFont::DemiBold))
    , m_bold(drawnWeight(QGuiApplication::font(), QFont::Bold))
    , m_extraBold(drawnWeight(QGuiApplication::font(), QFont::ExtraBold))
{
}

int FontWeights::drawnWeight(int requested, int faceWeight)
{
    if (faceWeight <= 0)
        return requested;
    // Qt emboldens a face lighter than DemiBold for a DemiBold request, and a face lighter than
    // Bold for a Bold request (FreeType's synthetic bold): those stay as asked.
    for (const int threshold : {int(QFont::DemiBold), int(QFont::Bold)})
        if (requested >= threshold && faceWeight < threshold)
            return requested;
    return faceWeight;
}

int FontWeights::drawnWeight(const QFont &font, int requested)
{
    QFont wanted(font);
    wanted.setWeight(QFont::Weight(requested));
    const QFontInfo drawn(wanted);
    return drawnWeight(requested, QFontDatabase::weight(drawn.family(), drawn.styleName()));
}

} // namespace vudar::widgets
