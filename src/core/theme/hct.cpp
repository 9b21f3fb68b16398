/*
 * Converts between sRGB and the CAM16 colour appearance model, and searches for the sRGB colour
 * that has a given hue, chroma and tone (CIE L*). The forward path goes from ARGB through linear
 * RGB, XYZ and adapted cone responses to lightness, chroma and hue; toArgb retraces it backwards
 * and clips to the displayable range. solveHct nests two bisections, the outer over chroma and the
 * inner, findCamByJ, over CAM16 lightness. All conversions share one set of viewing conditions, so
 * the two directions agree only while both use the same constants.
 */
#include "core/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace vudar::theme {

namespace {

constexpr double kPi = std::numbers::pi;
// With kKappa this marks where the L* curve turns from a line into a cube root. Their product is
// 8, so the pieces meet at L* = 8.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;
// Y is 100 here, and linear RGB and XYZ use the same 0 to 100 scale throughout.
constexpr std::array<double, 3> kWhitePoint{95.047, 100.0, 108.883};

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

// The middle row is luminance. Its weights add up to 1, so a grey has a Y equal to its linear
// channel value.
constexpr Mat3 kSrgbToXyz{{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};
constexpr Mat3 kXyzToSrgb{{
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
}};
// CAT16: XYZ to the cone-like space in which chromatic adaptation happens, and back.
constexpr Mat3 kXyzToCam{{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};
constexpr Mat3 kCamToXyz{{
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.0158415, -0.03412294, 1.0499644},
}};

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double linearized(int channel)
{
    const double n = channel / 255.0;
    return 100.0 * (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4));
}

// Rounds and clamps each channel on its own, which is where colours outside sRGB get clipped. A
// linear value of 100 becomes 255, and a negative one becomes 0.
int delinearized(double linear)
{
    const double n = linear / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    return std::clamp(int(std::lround(d * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(QRgb argb)
{
    return mul(kSrgbToXyz, {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))});
}

QRgb argbFromXyz(const Vec3 &xyz)
{
    const Vec3 lin = mul(kXyzToSrgb, xyz);
    return qRgb(delinearized(lin[0]), delinearized(lin[1]), delinearized(lin[2]));
}

double labF(double t) { return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0; }

double lerp(double a, double b, double t) { return a + (b - a) * t; }

double sanitizeDegrees(double d)
{
    // fmod keeps the sign of its argument, so -30 stays negative and becomes 330 below, while 390
    // becomes 30.
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;

    static const ViewingConditions &standard()
    {
        // Built on first use and then shared; the language makes this initialisation run once even
        // with several threads.
        static const ViewingConditions vc = make();
        return vc;
    }

    static ViewingConditions make()
    {
        const double adaptingLuminance = 200.0 / kPi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = mul(kXyzToCam, kWhitePoint);
        ViewingConditions vc{};
        // With surround at 2.0, f is 1.0, which selects the first branch and gives c of about
        // 0.69.
        const double f = 0.8 + surround / 10.0;
        vc.c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        vc.nc = f;
        // The gain per channel blends between full adaptation to white (d = 1, white maps to 100)
        // and none (d = 0, gain 1).
        for (int i = 0; i < 3; ++i)
            vc.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        vc.n = yFromLstar(backgroundLstar) / kWhitePoint[1];
        vc.z = 1.48 + std::sqrt(vc.n);
        vc.nbb = 0.725 / std::pow(vc.n, 0.2);
        vc.ncb = vc.nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(vc.fl * vc.rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        // The response of white, with the same 2 : 1 : 0.05 weights as p2 in fromArgb. That match
        // is what gives white a lightness of 100.
        vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
        vc.flRoot = std::pow(vc.fl, 0.25);
        return vc;
    }
};

Cam16 fromJchq(double j, double chroma, double hue)
{
    const auto &vc = ViewingConditions::standard();
    Cam16 cam;
    cam.j = j;
    cam.chroma = chroma;
    cam.hue = hue;
    cam.q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    cam.m = chroma * vc.flRoot;
    const double alpha = chroma / std::sqrt(j / 100.0);
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRad = hue * kPi / 180.0;
    // Compresses lightness but keeps the ends fixed: 0 stays 0, and 100 gives 170 / 1.7 = 100.
    // These starred coordinates are the ones distance() compares.
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
    cam.astar = mstar * std::cos(hueRad);
    cam.bstar = mstar * std::sin(hueRad);
    return cam;
}

// Finds the lightness J at which this hue and chroma reach the tone, returning the in-gamut
// colour found there when it keeps the hue and chroma closely enough.
std::optional<Cam16> findCamByJ(double hue, double chroma, double tone)
{
    double low = 0.0;
    double high = 100.0;
    double bestDl = 1000.0;
    double bestDe = 1000.0;
    std::optional<Cam16> best;
    // Each pass halves the range, so 14 passes at most bring 100 below 0.01.
    while (std::abs(low - high) > 0.01) {
        const double mid = low + (high - low) / 2.0;
        // toArgb clips, so the tone has to be measured on the resulting colour and not assumed
        // from J.
        const QRgb clipped = Cam16::fromJch(mid, chroma, hue).toArgb();
        const double clippedLstar = lstarFromArgb(clipped);
        const double dL = std::abs(tone - clippedLstar);
        if (dL < 0.2) {
            const Cam16 camClipped = Cam16::fromArgb(clipped);
            // Both sides have the clipped colour's lightness and chroma, so the distance reflects
            // only how far clipping turned the hue.
            const double dE = camClipped.distance(Cam16::fromJch(camClipped.j, camClipped.chroma, hue));
            if (dE <= 1.0) {
                // A later accepted midpoint replaces an earlier one without comparing the two.
                bestDl = dL;
                bestDe = dE;
                best = camClipped;
            }
        }
        if (bestDl == 0.0 && bestDe == 0.0)
            break;
        // Relies on the tone rising with J: too dark a result moves the search up, otherwise down.
        if (clippedLstar < tone)
            low = mid;
        else
            high = mid;
    }
    return best;
}

QRgb greyOfLstar(double lstar)
{
    // Luminance can serve directly as the linear value of all three channels. Tone 50 gives Y of
    // about 18.4 and channels of 119.
    const double y = yFromLstar(lstar);
    const int c = delinearized(y);
    return qRgb(c, c, c);
}

} // namespace

// Inverse of the L* formula in lstarFromArgb, scaled to 0 to 100. L* 100 gives Y 100, and L* 8 or
// less uses the linear piece, which reduces to L* / kKappa.
double yFromLstar(double lstar)
{
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa);
}

double lstarFromArgb(QRgb argb)
{
    const double y = xyzFromArgb(argb)[1] / 100.0;
    return 116.0 * labF(y) - 16.0;
}

Cam16 Cam16::fromArgb(QRgb argb)
{
    const auto &vc = ViewingConditions::standard();
    const Vec3 rgbC = mul(kXyzToCam, xyzFromArgb(argb));
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * rgbC[i];
        // The power is taken of the magnitude because a negative base with a fractional exponent
        // gives NaN; the next line restores the sign.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        rgbA[i] = std::copysign(1.0, d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
    const double b = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
    const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
    const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where all responses are 0, so t and chroma
    // come out as 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(1.64 - std::pow(0.29, vc.n), 0.73) * std::pow(t, 0.9);
    const double chroma = alpha * std::sqrt(j / 100.0);
    return fromJchq(j, chroma, hue);
}

Cam16 Cam16::fromJch(double j, double chroma, double hue)
{
    return fromJchq(j, chroma, hue);
}

QRgb Cam16::toArgb() const
{
    const auto &vc = ViewingConditions::standard();
    // Guards the division when j is 0. With alpha 0 the remaining steps yield black.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    // Matches fromArgb: the 360 degrees added there to small hues is a full turn and leaves the
    // cosine unchanged.
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Solves the p2, a and b equations of fromArgb for the three responses. For a grey with equal
    // responses x, p2 is 3.05x and a and b are 0, so each row gives 460 * 3.05x / 1403 = x.
    const Vec3 rgbA{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                    (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                    (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 rgbF;
    for (int i = 0; i < 3; ++i) {
        // Undoes x = 400 * af / (af + 27.13). A response beyond 400 would make the quotient
        // negative and the power below NaN, so it is held at 0.
        const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
        const double c = std::copysign(1.0, rgbA[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        rgbF[i] = c / vc.rgbD[i];
    }
    return argbFromXyz(mul(kCamToXyz, rgbF));
}

double Cam16::distance(const Cam16 &other) const
{
    const double dj = jstar - other.jstar;
    const double da = astar - other.astar;
    const double db = bstar - other.bstar;
    // The power curve stretches small differences: the limit of 1.0 in findCamByJ corresponds to a
    // plain distance of about 0.58.
    return 1.41 * std::pow(std::sqrt(dj * dj + da * da + db * db), 0.63);
}

QRgb solveHct(double hue, double chroma, double tone)
{
    // Hue has next to no visible effect here, so the search is skipped. Rounding means tones below
    // 0.5 and from 99.5 up take this path.
    if (chroma < 1.0 || std::round(tone) <= 0.0 || std::round(tone) >= 100.0)
        return greyOfLstar(tone);
    hue = sanitizeDegrees(hue);
    // Largest chroma up to the requested one that still lands on the tone inside sRGB.
    double high = chroma;
    // The first probe is the requested chroma itself, so a colour that fits returns without any
    // bisection.
    double mid = chroma;
    double low = 0.0;
    bool firstLoop = true;
    std::optional<Cam16> answer;
    while (std::abs(low - high) >= 0.4) {
        const auto candidate = findCamByJ(hue, mid, tone);
        if (firstLoop) {
            if (candidate)
                return candidate->toArgb();
            // A first miss only ends the special case; high is already the requested chroma, and
            // the midpoint below becomes half of it. For chroma 48 the probes go 24, then 36 on a
            // hit or 12 on a miss, until the gap is under 0.4.
            firstLoop = false;
        } else if (!candidate) {
            high = mid;
        } else {
            // low only moves up, so the latest hit also has the highest chroma that succeeded.
            answer = candidate;
            low = mid;
        }
        mid = low + (high - low) / 2.0;
    }
    // If no probe succeeded, the tone is kept and the hue given up.
    return answer ? answer->toArgb() : greyOfLstar(tone);
}

} // namespace vudar::theme
