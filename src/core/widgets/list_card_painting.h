#pragma once

#include "core/theme/app_colors.h"

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

class QPainter;

namespace kelmor {

struct AppTheme;

// The look of a list card painted by an item delegate (the history, the directory
// lists): the same card as AppListCard, drawn without widgets so that ten thousand rows
// cost no more than the ones on screen.
namespace ListCardPainting {

inline constexpr int kRadius = 14;
inline constexpr int kBarWidth = 4;
inline constexpr int kTileSize = 44;
inline constexpr int kIconSize = 22;
inline constexpr int kPadding = 12;

// The card inside a row's rectangle: `sideMargin` to the left and right, 4 above and below.
QRectF cardRect(const QRect &row, int sideMargin);
// Surface, a hover tint, the accent bar along the left corners and the outline (2 px
// in the primary colour when `outlined`, else 1 px in the border colour).
void paintFrame(QPainter &painter, const QRectF &card, const AppTheme &theme, const QColor &accent, bool hovered,
                bool outlined);
// The room inside the frame, after the accent bar and the padding.
QRect contentRect(const QRectF &card);
// The rounded icon tile at the left of `content`, centred in its height; answers its
// rectangle.
QRect paintIconTile(QPainter &painter, const QRect &content, const QColor &background, const QPixmap &icon);
// The title (14 px bold) over the subtitle (12 px, muted), each on one line with an
// ellipsis, centred in the height of their area; no subtitle line for an empty subtitle.
struct Texts {
    QFont titleFont;
    QFont subtitleFont;
    QRect titleRect;
    QRect subtitleRect;
    // As painted: cut where the area is too narrow.
    QString title;
    QString subtitle;
};
QFont titleFont(const QFont &baseFont);
// The height of the title and, when there is one, the subtitle under it.
int textsHeight(const QFont &baseFont, bool withSubtitle);
Texts layoutTexts(const QRect &area, const QFont &baseFont, const QString &title, const QString &subtitle);
void paintTexts(QPainter &painter, const Texts &texts, const AppTheme &theme);
void paintTexts(QPainter &painter, const QRect &area, const QFont &baseFont, const AppTheme &theme,
                const QString &title, const QString &subtitle);

} // namespace ListCardPainting

} // namespace kelmor
