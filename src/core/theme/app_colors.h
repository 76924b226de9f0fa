#pragma once

#include <QColor>

class QWidget;

namespace kelmor {

// One accent in three shades: `main` for bars, dots and icons; `soft` as a pale
// background (chips, icon tiles); `strong` for text on `soft`.
struct AppAccent {
    QColor main;
    QColor soft;
    QColor strong;

    // Channel by channel (alpha, red, green, blue) from `a` at t = 0 to `b` at t = 1.
    static AppAccent lerp(const AppAccent &a, const AppAccent &b, double t);

    bool operator==(const AppAccent &) const = default;
};

// The app's own colours beside the Material roles: one accent per document type, then
// neutral, success, warning and danger, a muted panel background, the border colour of
// cards, dividers and outlines, the fixed shades of a block's readiness and of the sync
// card's warning, and the gradient of the application's mark. Every colour a widget
// paints that the scheme does not carry comes from here.
struct AppColors {
    AppAccent defectReport;
    AppAccent inspectionAct;
    AppAccent workOrder;
    AppAccent workCompletionAct;
    AppAccent neutral;
    AppAccent success;
    AppAccent warning;
    AppAccent danger;
    QColor subtleSurface;
    QColor border;
    // A completed block (green 700) and a partly filled one (amber 800), in both themes.
    QColor blockCompleted;
    QColor blockPartial;
    // Rows the server keeps refusing (amber 800).
    QColor syncStuckWarning;
    // The application's mark: a tile from the top left to the bottom right, its letter.
    QColor brandMarkStart;
    QColor brandMarkEnd;
    QColor onBrandMark;
    // What a document's own drawings are made of, in both themes: the signature pad's
    // paper and ink (also its stored image), the annotation editor's handles.
    QColor paper;
    QColor ink;

    static const AppColors &light();
    static const AppColors &dark();

    // The set of the theme in force. Before a theme is installed, the built-in set that
    // matches the brightness of the widget's palette (or the application palette).
    static AppColors of(const QWidget *widget = nullptr);
    // Installed by the theme applier; during a theme change it is the interpolated set.
    static void setCurrent(const AppColors &colors);

    // Every colour interpolated towards `other`; without another set, this set unchanged.
    AppColors lerp(const AppColors *other, double t) const;

    bool operator==(const AppColors &) const = default;
};

// Channel by channel (alpha, red, green, blue), each kept within 0..255.
QColor lerpColor(const QColor &a, const QColor &b, double t);

} // namespace kelmor
