#pragma once

#include <QRgb>

// Colour appearance maths behind the generated colour scheme: CAM16 under the default viewing
// conditions (D65, 200/pi lux adapting luminance, mid-grey background, average surround) and HCT,
// its hue and chroma combined with L* as "tone", so tonal steps are perceptually even.
namespace vudar::theme {

struct Cam16 {
    double hue = 0;    // degrees, [0, 360)
    double chroma = 0;
    double j = 0;      // lightness
    double q = 0;      // brightness
    double m = 0;      // colourfulness
    double s = 0;      // saturation
    // CAM16-UCS coordinates, for distances.
    double jstar = 0;
    double astar = 0;
    double bstar = 0;

    static Cam16 fromArgb(QRgb argb);
    static Cam16 fromJch(double j, double chroma, double hue);
    // The colour in sRGB, each channel clamped into the gamut.
    QRgb toArgb() const;
    double distance(const Cam16 &other) const;
};

// CIE L* of an sRGB colour, and the relative luminance Y (0..100) of an L*.
double lstarFromArgb(QRgb argb);
double yFromLstar(double lstar);

// The sRGB colour of a hue, chroma and tone. When the chroma cannot be reached at that tone
// inside sRGB, the most chromatic colour of that hue and tone is returned.
QRgb solveHct(double hue, double chroma, double tone);

// One hue and chroma at every tone from 0 (black) to 100 (white).
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    QRgb tone(double tone) const { return solveHct(m_hue, m_chroma, tone); }
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

} // namespace vudar::theme
