#pragma once

#include <QColor>

namespace kelmor {

// The Material 3 colour roles of one theme.
struct ColorScheme {
    bool dark = false;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, inversePrimary;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceDim, surfaceBright, surfaceTint;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface;
    QColor shadow, scrim;

    // The tonal-spot scheme generated from `seed` for the given brightness.
    static ColorScheme fromSeed(const QColor &seed, bool dark);
};

// One hue and chroma at any tone (0 black to 100 white, the CIE L* lightness). Hue is in
// degrees and chroma in CAM16-like units (see color_scheme.cpp for the approximation).
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
    static TonalPalette fromColor(const QColor &color);

    QColor tone(double tone) const;
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }

private:
    double m_hue;
    double m_chroma;
};

} // namespace kelmor
