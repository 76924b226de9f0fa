#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kelmor {

// A glyph on a 24 by 24 grid, drawn in any colour and size. `shape` is SVG path data
// drawn as an outline or, filled, as a solid; `detail` is path data always drawn as
// lines: over the outline, or cut out of the solid.
class AppIcon {
public:
    AppIcon() = default;
    AppIcon(QString shape, QString detail) : m_shape(std::move(shape)), m_detail(std::move(detail)) {}

    bool isNull() const { return m_shape.isEmpty() && m_detail.isEmpty(); }

    QPixmap pixmap(int size, const QColor &color, bool filled = false, qreal devicePixelRatio = 2.0) const;
    QIcon icon(int size, const QColor &color, bool filled = false) const;
    // For checkable buttons: outlined in `offColor` when unchecked, filled in `onColor`
    // when checked.
    QIcon toggleIcon(int size, const QColor &offColor, const QColor &onColor) const;

private:
    QString m_shape;
    QString m_detail;
};

// The glyphs of the shared controls and the home shell.
namespace AppIcons {
AppIcon receiptLong();
AppIcon folder();
AppIcon house();
AppIcon officeBuilding();
AppIcon gear();
AppIcon arrowBack();
AppIcon checklist();
AppIcon contacts();
AppIcon document();
AppIcon inbox();
AppIcon restore();
// The directories: clients, equipment, employees and defect templates.
AppIcon people();
AppIcon machine();
AppIcon badge();
AppIcon ruleList();
// Arrows, marks and files of lists and actions.
AppIcon chevronRight();
AppIcon check();
AppIcon errorOutline();
AppIcon upload();
AppIcon download();
AppIcon uploadFile();
AppIcon attachFile();
AppIcon tableChart();
} // namespace AppIcons

} // namespace kelmor
