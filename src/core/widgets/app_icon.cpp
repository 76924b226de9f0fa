/*
 * Draws line icons from SVG path data. AppIcon::pixmap() passes its shape and detail to render(),
 * which wraps each path in a small SVG document with svgOf() and lets QSvgRenderer paint it over
 * the target square. The functions in AppIcons supply the path data, on a grid of 24 by 24 units.
 * Nothing is cached: each pixmap is built and parsed anew, so a caller that paints often should
 * keep the result.
 */
#include "core/widgets/app_icon.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <numbers>

namespace kelmor {

namespace {

// In grid units, so lines scale with the icon: 1.8 px at size 24, 3.6 px at size 48.
constexpr double kStrokeWidth = 1.8;

// The colour goes in as two attributes because HexRgb leaves out the alpha: a half transparent red
// becomes "#ff0000" with an opacity of about 0.5. The even-odd rule makes a contour inside another
// one a hole, whichever way round it is drawn.
QByteArray svgOf(const QString &path, const QColor &color, bool fill)
{
    const QString paint = fill ? QStringLiteral("fill=\"%1\" fill-opacity=\"%2\" fill-rule=\"evenodd\"")
                                     .arg(color.name(QColor::HexRgb))
                                     .arg(color.alphaF())
                               : QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-opacity=\"%2\" stroke-width=\"%3\" "
                                                "stroke-linejoin=\"round\" stroke-linecap=\"round\"")
                                     .arg(color.name(QColor::HexRgb))
                                     .arg(color.alphaF())
                                     .arg(kStrokeWidth);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" width=\"24\" "
                          "height=\"24\"><path d=\"%1\" %2/></svg>")
        .arg(path, paint)
        .toUtf8();
}

void render(QPainter &painter, const QString &path, const QColor &color, bool fill, const QRectF &target)
{
    // Many glyphs have only one of the two paths; an empty one draws nothing.
    if (path.isEmpty())
        return;
    QSvgRenderer renderer(svgOf(path, color, fill));
    renderer.render(&painter, target);
}

// A toothed wheel with a round hole, as path data.
QString gearPath()
{
    // Each tooth takes four points, so the wheel has 32, set 11.25 degrees apart.
    constexpr int teeth = 8;
    constexpr double outer = 10.0, inner = 7.6, hole = 3.2, cx = 12, cy = 12;
    QString d;
    for (int i = 0; i < teeth * 4; ++i) {
        // The shift by half a step centres the first tooth on angle 0: points 0 and 1 lie at
        // -5.625 and +5.625 degrees. Point 0 comes out as "M21.95 11.02".
        const double angle = (i - 0.5) * 2 * std::numbers::pi / (teeth * 4);
        // Of each four points the first two form the top of a tooth and the other two the gap
        // after it.
        const double r = (i % 4 == 0 || i % 4 == 1) ? outer : inner;
        d += QStringLiteral("%1%2 %3 ")
                 .arg(i == 0 ? QLatin1Char('M') : QLatin1Char('L'))
                 .arg(cx + r * std::cos(angle), 0, 'f', 2)
                 .arg(cy + r * std::sin(angle), 0, 'f', 2);
    }
    // The hole is a second contour of two half circles, from x = 8.8 to 15.2 and back. One arc
    // can't do it, because SVG draws nothing for an arc that ends where it starts.
    d += QStringLiteral("Z M%1 %2 a%3 %3 0 1 0 %4 0 a%3 %3 0 1 0 %5 0 Z")
             .arg(cx - hole)
             .arg(cy)
             .arg(hole)
             .arg(2 * hole)
             .arg(-2 * hole);
    return d;
}

} // namespace

QPixmap AppIcon::pixmap(int size, const QColor &color, bool filled, qreal devicePixelRatio) const
{
    // The bitmap is counted in device pixels: size 24 at a ratio of 2 gives 48 by 48. Setting the
    // ratio before the painter is created lets the drawing below use logical units, 0 to 24.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new QPixmap has undefined contents, so it has to be cleared before anything is drawn on
    // it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF target(0, 0, size, size);
    // A glyph without a shape has nothing to fill and takes the other branch, so it looks the same
    // with and without `filled`.
    if (filled && !m_shape.isEmpty()) {
        render(painter, m_shape, color, true, target);
        // Details are cut out of the solid shape.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // This composition mode uses only the alpha of what is drawn. Opaque black cuts right
        // through, where a translucent `color` would leave a trace of the shape.
        render(painter, m_detail, Qt::black, false, target);
    } else {
        render(painter, m_shape, color, false, target);
        render(painter, m_detail, color, false, target);
    }
    return pixmap;
}

QIcon AppIcon::icon(int size, const QColor &color, bool filled) const
{
    // Holds a single pixmap at the default ratio of 2, so size 24 gives 48 by 48 pixels.
    return QIcon(pixmap(size, color, filled));
}

// The Active pair repeats the Normal one, so hovering doesn't change the picture. Disabled and
// Selected aren't set, and QIcon derives them from these. For a glyph made only of lines, the two
// states differ in colour alone.
QIcon AppIcon::toggleIcon(int size, const QColor &offColor, const QColor &onColor) const
{
    QIcon icon;
    icon.addPixmap(pixmap(size, offColor, false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(pixmap(size, onColor, true), QIcon::Normal, QIcon::On);
    icon.addPixmap(pixmap(size, offColor, false), QIcon::Active, QIcon::Off);
    icon.addPixmap(pixmap(size, onColor, true), QIcon::Active, QIcon::On);
    return icon;
}

namespace AppIcons {

AppIcon receiptLong()
{
    // The lower edge zigzags between y = 21 and 19.5, like torn paper.
    return {QStringLiteral("M6 3 H18 V21 L16 19.5 L14 21 L12 19.5 L10 21 L8 19.5 L6 21 Z"),
            QStringLiteral("M9 8 H15 M9 11.5 H15 M9 15 H13")};
}

AppIcon folder()
{
    return {QStringLiteral("M3 6.5 A1.5 1.5 0 0 1 4.5 5 H9.5 L11.5 7 H19.5 A1.5 1.5 0 0 1 21 8.5 V17.5 "
                           "A1.5 1.5 0 0 1 19.5 19 H4.5 A1.5 1.5 0 0 1 3 17.5 Z"),
            QString()};
}

AppIcon house()
{
    // The doorway is a notch in the outline itself, so it stays open in the solid form without a
    // detail path.
    return {QStringLiteral("M4 10.5 L12 4 L20 10.5 V20 H14.5 V14.5 H9.5 V20 H4 Z"), QString()};
}

AppIcon officeBuilding()
{
    return {QStringLiteral("M4 20.5 V5 A1 1 0 0 1 5 4 H13 A1 1 0 0 1 14 5 V9 H19 A1 1 0 0 1 20 10 V20.5 Z"),
            QStringLiteral("M7.5 8 H10.5 M7.5 11.5 H10.5 M7.5 15 H10.5 M16.5 13 H17.5 M16.5 16.5 H17.5")};
}

AppIcon gear()
{
    // The hole belongs to the shape, so the even-odd fill leaves it open.
    return {gearPath(), QString()};
}

AppIcon arrowBack()
{
    return {QString(), QStringLiteral("M20 12 H5 M11 6 L5 12 L11 18")};
}

AppIcon checklist()
{
    return {QString(), QStringLiteral("M3.5 6.5 L5.2 8.2 L8 5.2 M3.5 12.5 L5.2 14.2 L8 11.2 M3.5 18.5 L5.2 20.2 "
                                      "L8 17.2 M11 7 H20.5 M11 13 H20.5 M11 19 H20.5")};
}

AppIcon contacts()
{
    // The head is one arc that ends 0.01 units beside its start. The large-arc flag sends it the
    // long way round, which gives a practically full circle from y = 4 to 11.6, clear of the
    // shoulders at 14.2.
    return {QStringLiteral("M12 4 a3.8 3.8 0 1 0 0.01 0 Z M4.5 20 C4.5 16 8 14.2 12 14.2 C16 14.2 19.5 16 19.5 20 Z"),
            QString()};
}

AppIcon document()
{
    // The last piece of the detail meets the slanted edge of the shape at both ends and completes
    // the folded corner.
    return {QStringLiteral("M6 3 H14 L19 8 V21 H6 Z"), QStringLiteral("M9 12.5 H16 M9 16 H16 M14 3 V8 H19")};
}

AppIcon inbox()
{
    return {QStringLiteral("M3 13 L6 5 H18 L21 13 V19 A1 1 0 0 1 20 20 H4 A1 1 0 0 1 3 19 Z"),
            QStringLiteral("M3 13 H8 L9.5 15.5 H14.5 L16 13 H21")};
}

AppIcon restore()
{
    // A clock face drawn by an arrow running back round it.
    return {QString(), QStringLiteral("M4 12 A8 8 0 1 1 6.3 17.7 M1.5 9.5 L4 12 L6.5 9.5 M12 8 V12 L15 14")};
}

AppIcon people()
{
    // A person in front, a second one behind on the right.
    return {QStringLiteral("M9 5 a3.2 3.2 0 1 0 0.01 0 Z M2.5 19.5 C2.5 15.8 5.4 13.8 9 13.8 C12.6 13.8 15.5 15.8 "
                           "15.5 19.5 Z"),
            QStringLiteral("M15.2 5.3 A3 3 0 1 1 15.8 11.2 M17.2 13.9 C19.6 14.5 21.5 16.3 21.5 19.5 H18.5")};
}

AppIcon machine()
{
    // A lorry: cargo body, cab and two wheels.
    return {QStringLiteral("M2.5 6 H13.5 V16 H2.5 Z M13.5 9.5 H17.5 L21.5 13.5 V16 H13.5 Z"),
            QStringLiteral("M4.8 18 a1.9 1.9 0 1 0 3.8 0 a1.9 1.9 0 1 0 -3.8 0 M15.3 18 a1.9 1.9 0 1 0 3.8 0 "
                           "a1.9 1.9 0 1 0 -3.8 0")};
}

AppIcon badge()
{
    // A name badge: a face and two lines of text under the clip.
    return {QStringLiteral("M4 6.5 H20 A1 1 0 0 1 21 7.5 V19 A1 1 0 0 1 20 20 H4 A1 1 0 0 1 3 19 V7.5 "
                           "A1 1 0 0 1 4 6.5 Z"),
            QStringLiteral("M10 4 H14 V8.5 H10 Z M7 12.3 a1.8 1.8 0 1 0 3.6 0 a1.8 1.8 0 1 0 -3.6 0 "
                           "M5.6 17.5 C6 15.9 7.2 15.2 8.8 15.2 C10.4 15.2 11.6 15.9 12 17.5 M14 12.5 H18 "
                           "M14 15.8 H18")};
}

AppIcon ruleList()
{
    // Two list lines, one ticked and one crossed.
    return {QString(), QStringLiteral("M3.5 7 L5.3 8.8 L8.3 5.6 M3.8 14.2 L7.6 18 M7.6 14.2 L3.8 18 M11 7.2 H20.5 "
                                      "M11 16.1 H20.5")};
}

AppIcon chevronRight()
{
    return {QString(), QStringLiteral("M9.5 6 L15.5 12 L9.5 18")};
}

AppIcon check()
{
    return {QString(), QStringLiteral("M5 12.5 L10 17.5 L19 7")};
}

AppIcon errorOutline()
{
    // The dot of the exclamation mark is a line only 0.2 long; its round caps widen it to the
    // stroke width.
    return {QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z"), QStringLiteral("M12 7.5 V13 M12 16.2 V16.4")};
}

AppIcon upload()
{
    return {QString(), QStringLiteral("M12 15.5 V4 M7 9 L12 4 L17 9 M4 15 V20 H20 V15")};
}

AppIcon download()
{
    return {QString(), QStringLiteral("M12 4 V15.5 M7 10.5 L12 15.5 L17 10.5 M4 15 V20 H20 V15")};
}

AppIcon uploadFile()
{
    // A sheet with a folded corner and an arrow rising out of it.
    return {QStringLiteral("M6 3 H14 L19 8 V21 H6 Z"), QStringLiteral("M14 3 V8 H19 M12.5 18 V11.5 M9.8 14 L12.5 11.3 L15.2 14")};
}

AppIcon attachFile()
{
    // A paper clip.
    return {QString(), QStringLiteral("M16.5 6.5 V16 A4.5 4.5 0 0 1 7.5 16 V5.5 A3 3 0 0 1 13.5 5.5 V15.5 "
                                      "A1.5 1.5 0 0 1 10.5 15.5 V7")};
}

AppIcon tableChart()
{
    // A grid of three rows and two columns under a header row.
    return {QStringLiteral("M4 4 H20 V20 H4 Z"), QStringLiteral("M4 9 H20 M4 14.5 H20 M10 9 V20")};
}

} // namespace AppIcons

} // namespace kelmor
