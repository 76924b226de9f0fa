#pragma once

class QWidget;

namespace kelmor {

// The width class of the window: it picks bottom bar or side rail and side-by-side
// layouts.
enum class LayoutSize { Compact, Medium, Expanded };

inline constexpr double kMediumMinWidth = 700;
inline constexpr double kExpandedMinWidth = 1200;

// Below 700 logical pixels compact, below 1200 medium, else expanded; a width that is
// not a number counts as expanded.
constexpr LayoutSize layoutSizeForWidth(double width)
{
    if (width < kMediumMinWidth)
        return LayoutSize::Compact;
    if (width < kExpandedMinWidth)
        return LayoutSize::Medium;
    return LayoutSize::Expanded;
}

// The widest a screen's column of cards or form fields grows; a wider window centres it.
inline constexpr int kContentMaxWidth = 840;

// The class of the width of the widget's window.
LayoutSize layoutSizeOf(const QWidget *widget);
// Side rail rather than bottom bar: everything but compact.
bool useSideNavigation(const QWidget *widget);

} // namespace kelmor
