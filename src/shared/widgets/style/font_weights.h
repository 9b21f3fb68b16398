#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vudar::widgets {

// The heavier weights for QML, each the weight of the face of the interface font that Qt draws
// for it. A family with only Regular and Bold draws DemiBold, Bold and ExtraBold from the one Bold
// face, yet Qt keeps a glyph cache per requested weight; asking for the face's own weight draws
// the same glyphs from one cache.
class FontWeights : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int medium READ medium CONSTANT)
    Q_PROPERTY(int demiBold READ demiBold CONSTANT)
    Q_PROPERTY(int bold READ bold CONSTANT)
    Q_PROPERTY(int extraBold READ extraBold CONSTANT)

public:
    explicit FontWeights(QObject *parent = nullptr);

    int medium() const { return m_medium; }
    int demiBold() const { return m_demiBold; }
    int bold() const { return m_bold; }
    int extraBold() const { return m_extraBold; }

    // The weight to ask for, given the weight wanted and the weight of the face Qt matches it
    // to: the face's, unless the wanted weight makes Qt embolden a lighter face (then unchanged).
    static int drawnWeight(int requested, int faceWeight);
    // The same for the family of `font`, through Qt's own font matching.
    static int drawnWeight(const QFont &font, int requested);

private:
    int m_medium;
    int m_demiBold;
    int m_bold;
    int m_extraBold;
};

} // namespace vudar::widgets
