/*
 * Holds the built-in light and dark colour sets, blends one set into another, and chooses the set
 * a widget paints with. A set stored by setCurrent lives in one slot shared by the whole process
 * and goes before the palette; while the slot is empty, the brightness of the window colour
 * decides. A blend runs from the set through its accents down to lerpColor, with the same `t` for
 * each colour.
 */
#include "core/theme/app_colors.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kelmor {

namespace {

AppAccent accent(const char *main, const char *soft, const char *strong)
{
    return {QColor(QLatin1String(main)), QColor(QLatin1String(soft)), QColor(QLatin1String(strong))};
}

// Made on the first call, so it is ready even if another file's static initialiser asks for
// colours.
std::optional<AppColors> &currentColors()
{
    static std::optional<AppColors> current;
    return current;
}

} // namespace

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    // Rounds to the nearest step: 10 to 20 at t = 0.25 is 12.5, which gives 13. A `t` beyond 0..1
    // overshoots and is clamped: 200 to 250 at 1.5 is 275, which gives 255.
    auto channel = [t](int from, int to) {
        return std::clamp(static_cast<int>(std::lround(from + (to - from) * t)), 0, 255);
    };
    const QRgb x = a.rgba();
    const QRgb y = b.rgba();
    return QColor(channel(qRed(x), qRed(y)), channel(qGreen(x), qGreen(y)), channel(qBlue(x), qBlue(y)),
                  channel(qAlpha(x), qAlpha(y)));
}

AppAccent AppAccent::lerp(const AppAccent &a, const AppAccent &b, double t)
{
    return {lerpColor(a.main, b.main, t), lerpColor(a.soft, b.soft, t), lerpColor(a.strong, b.strong, t)};
}

const AppColors &AppColors::light()
{
    // The values are matched to the fields by position alone, eight accents and then ten single
    // colours. Two swapped colours still compile, so a new field needs its value at the same place
    // here, in dark() and in lerp().
    static const AppColors colors{
        accent("#EA580C", "#FDEDE3", "#9A3412"),
        accent("#0D9488", "#E0F4F1", "#115E59"),
        accent("#2563EB", "#EAF1FE", "#1E40AF"),
        accent("#16A34A", "#E6F6EC", "#15803D"),
        accent("#64748B", "#EEF2F7", "#334155"),
        accent("#16A34A", "#E6F6EC", "#15803D"),
        accent("#B45309", "#FEF3E2", "#92400E"),
        accent("#C0392B", "#FDEDE3", "#991B1B"),
        QColor(0xF1, 0xF4, 0xF8),
        QColor(0xDD, 0xE3, 0xEA),
        QColor(0x38, 0x8E, 0x3C),
        QColor(0xFF, 0x8F, 0x00),
        QColor(0xFF, 0x8F, 0x00),
        QColor(0x1E, 0x5E, 0xD8),
        QColor(0x0E, 0x3A, 0x8C),
        QColor(0xFF, 0xFF, 0xFF),
        QColor(0xFF, 0xFF, 0xFF),
        QColor(0x00, 0x00, 0x00),
    };
    return colors;
}

const AppColors &AppColors::dark()
{
    // The last eight colours equal those of light(), so they stand still while the two sets are
    // blended.
    static const AppColors colors{
        accent("#FB8C4B", "#2A1A10", "#FDBA8A"),
        accent("#2DD4BF", "#122A26", "#7DE7D6"),
        accent("#4F8DF7", "#16243B", "#7FB0FF"),
        accent("#4ADE80", "#122A1C", "#86EFAC"),
        accent("#9AA7B8", "#232932", "#C2CBD6"),
        accent("#4ADE80", "#122A1C", "#86EFAC"),
        accent("#FBBF24", "#2C2310", "#FCD34D"),
        accent("#F87171", "#2A1414", "#FCA5A5"),
        QColor(0x14, 0x18, 0x1E),
        QColor(0x2A, 0x31, 0x3B),
        QColor(0x38, 0x8E, 0x3C),
        QColor(0xFF, 0x8F, 0x00),
        QColor(0xFF, 0x8F, 0x00),
        QColor(0x1E, 0x5E, 0xD8),
        QColor(0x0E, 0x3A, 0x8C),
        QColor(0xFF, 0xFF, 0xFF),
        QColor(0xFF, 0xFF, 0xFF),
        QColor(0x00, 0x00, 0x00),
    };
    return colors;
}

AppColors AppColors::of(const QWidget *widget)
{
    if (const auto &current = currentColors())
        return *current;
    const QPalette palette = widget ? widget->palette() : QGuiApplication::palette();
    // Lightness runs from 0 to 255: a window of #14181E has 25 and takes the dark set, while
    // exactly 128 takes the light one.
    return palette.color(QPalette::Window).lightness() < 128 ? dark() : light();
}

void AppColors::setCurrent(const AppColors &colors)
{
    // Only the slot changes here; nothing is repainted, and copies that of() handed out earlier
    // keep their old colours.
    currentColors() = colors;
}

AppColors AppColors::lerp(const AppColors *other, double t) const
{
    if (!other)
        return *this;
    return {
        AppAccent::lerp(defectReport, other->defectReport, t),
        AppAccent::lerp(inspectionAct, other->inspectionAct, t),
        AppAccent::lerp(workOrder, other->workOrder, t),
        AppAccent::lerp(workCompletionAct, other->workCompletionAct, t),
        AppAccent::lerp(neutral, other->neutral, t),
        AppAccent::lerp(success, other->success, t),
        AppAccent::lerp(warning, other->warning, t),
        AppAccent::lerp(danger, other->danger, t),
        lerpColor(subtleSurface, other->subtleSurface, t),
        lerpColor(border, other->border, t),
        lerpColor(blockCompleted, other->blockCompleted, t),
        lerpColor(blockPartial, other->blockPartial, t),
        lerpColor(syncStuckWarning, other->syncStuckWarning, t),
        lerpColor(brandMarkStart, other->brandMarkStart, t),
        lerpColor(brandMarkEnd, other->brandMarkEnd, t),
        lerpColor(onBrandMark, other->onBrandMark, t),
        lerpColor(paper, other->paper, t),
        lerpColor(ink, other->ink, t),
    };
}

} // namespace kelmor
