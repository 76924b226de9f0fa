#include "core/theme/color_scheme.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// How the scheme is generated
//
// Material 3 builds a scheme from five tonal palettes (primary, secondary, tertiary,
// neutral, neutral variant) plus a fixed error palette, and takes each role as one tone
// of one palette. Its reference code measures hue and chroma in CAM16 and tone as CIE L*.
// We keep tone as L* exactly and measure hue and chroma in OKLCh instead of CAM16: OKLab
// holds a hue steady across lightness about as well (CIELab would drift blue towards
// purple), and it is a few lines of matrix code. A tone is found by searching the OKLab
// lightness whose colour has the L* asked for; a colour outside sRGB is brought back by
// lowering its chroma at the same tone and hue.
//
// Tonal spot, the default variant, in CAM16 chroma: primary keeps the seed hue at 36,
// secondary the hue at 16, tertiary the hue + 60 degrees at 24, neutral the hue at 6,
// neutral variant the hue at 8, error hue 25 at 84. One CAM16 chroma unit is taken as
// 0.002 of OKLCh chroma, which matches the reference palettes of blue seeds closely.
// The tones per role follow the Material 3 tables (light / dark): primary 40 / 80,
// on-primary 100 / 20, container 90 / 30, on-container 10 / 90, surfaces from the
// neutral palette at 98 / 6 with the container steps between. The app's themes then
// overwrite the roles they fix and keep the rest from here.

namespace kelmor {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kChromaScale = 0.002; // OKLCh chroma per CAM16 chroma unit

using Rgb = std::array<double, 3>; // linear sRGB, 0..1 when in gamut

double linearized(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double delinearized(double linear)
{
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

// Relative luminance (0..1) of an L* tone.
double luminanceOfTone(double tone)
{
    const double ft = (tone + 16.0) / 116.0;
    const double cube = ft * ft * ft;
    return cube > 216.0 / 24389.0 ? cube : tone / (24389.0 / 27.0);
}

double luminance(const Rgb &rgb)
{
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

Rgb fromOklch(double lightness, double chroma, double hueDegrees)
{
    const double a = chroma * std::cos(hueDegrees * kPi / 180.0);
    const double b = chroma * std::sin(hueDegrees * kPi / 180.0);
    const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(lightness - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// OKLCh hue (degrees) and chroma of an sRGB colour.
std::pair<double, double> toOkHueChroma(const QColor &color)
{
    const double r = linearized(color.redF()), g = linearized(color.greenF()), b = linearized(color.blueF());
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    const double a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    const double bb = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    double hue = std::atan2(bb, a) * 180.0 / kPi;
    if (hue < 0)
        hue += 360.0;
    return {hue, std::hypot(a, bb)};
}

// The colour of the given hue and chroma whose luminance matches the tone; luminance
// rises with OKLab lightness at a fixed hue and chroma, so a bisection finds it.
Rgb atTone(double tone, double okChroma, double hue)
{
    const double target = luminanceOfTone(tone);
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 40; ++i) {
        const double mid = (low + high) / 2.0;
        (luminance(fromOklch(mid, okChroma, hue)) < target ? low : high) = mid;
    }
    return fromOklch((low + high) / 2.0, okChroma, hue);
}

bool inGamut(const Rgb &rgb)
{
    return std::all_of(rgb.begin(), rgb.end(), [](double v) { return v >= -1e-6 && v <= 1.0 + 1e-6; });
}

QColor toColor(const Rgb &rgb)
{
    auto channel = [](double v) {
        return std::clamp(static_cast<int>(std::lround(delinearized(std::clamp(v, 0.0, 1.0)) * 255.0)), 0, 255);
    };
    return QColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

} // namespace

TonalPalette TonalPalette::fromColor(const QColor &color)
{
    const auto [hue, chroma] = toOkHueChroma(color);
    return TonalPalette(hue, chroma / kChromaScale);
}

QColor TonalPalette::tone(double tone) const
{
    const double t = std::clamp(tone, 0.0, 100.0);
    const double chroma = m_chroma * kChromaScale;
    Rgb rgb = atTone(t, chroma, m_hue);
    if (inGamut(rgb))
        return toColor(rgb);
    // The largest chroma at this tone and hue that sRGB can show.
    double low = 0.0, high = chroma;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2.0;
        (inGamut(atTone(t, mid, m_hue)) ? low : high) = mid;
    }
    return toColor(atTone(t, low, m_hue));
}

ColorScheme ColorScheme::fromSeed(const QColor &seed, bool dark)
{
    const double hue = TonalPalette::fromColor(seed).hue();
    const TonalPalette p(hue, 36.0);
    const TonalPalette s(hue, 16.0);
    const TonalPalette t(std::fmod(hue + 60.0, 360.0), 24.0);
    const TonalPalette n(hue, 6.0);
    const TonalPalette nv(hue, 8.0);
    const TonalPalette e(25.0, 84.0);
    // Light tone, dark tone.
    auto pick = [dark](const TonalPalette &palette, double light, double darkTone) {
        return palette.tone(dark ? darkTone : light);
    };

    ColorScheme c;
    c.dark = dark;
    c.primary = pick(p, 40, 80);
    c.onPrimary = pick(p, 100, 20);
    c.primaryContainer = pick(p, 90, 30);
    c.onPrimaryContainer = pick(p, 10, 90);
    c.inversePrimary = pick(p, 80, 40);
    c.secondary = pick(s, 40, 80);
    c.onSecondary = pick(s, 100, 20);
    c.secondaryContainer = pick(s, 90, 30);
    c.onSecondaryContainer = pick(s, 10, 90);
    c.tertiary = pick(t, 40, 80);
    c.onTertiary = pick(t, 100, 20);
    c.tertiaryContainer = pick(t, 90, 30);
    c.onTertiaryContainer = pick(t, 10, 90);
    c.error = pick(e, 40, 80);
    c.onError = pick(e, 100, 20);
    c.errorContainer = pick(e, 90, 30);
    c.onErrorContainer = pick(e, 10, 90);
    c.surface = pick(n, 98, 6);
    c.onSurface = pick(n, 10, 90);
    c.surfaceVariant = pick(nv, 90, 30);
    c.onSurfaceVariant = pick(nv, 30, 80);
    c.surfaceDim = pick(n, 87, 6);
    c.surfaceBright = pick(n, 98, 24);
    c.surfaceContainerLowest = pick(n, 100, 4);
    c.surfaceContainerLow = pick(n, 96, 10);
    c.surfaceContainer = pick(n, 94, 12);
    c.surfaceContainerHigh = pick(n, 92, 17);
    c.surfaceContainerHighest = pick(n, 90, 22);
    c.outline = pick(nv, 50, 60);
    c.outlineVariant = pick(nv, 80, 30);
    c.inverseSurface = pick(n, 20, 90);
    c.onInverseSurface = pick(n, 95, 20);
    c.shadow = n.tone(0);
    c.scrim = n.tone(0);
    c.surfaceTint = c.primary;
    return c;
}

} // namespace kelmor
