#include "features/directories/presentation/directory_row_delegate.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/list_card_painting.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/presentation/directory_icons.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QPainter>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kTrailingSize = 24;

} // namespace

DirectoryRowDelegate::DirectoryRowDelegate(QString table, QObject *parent)
    : QStyledItemDelegate(parent), m_table(std::move(table))
{
}

QSize DirectoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

QPixmap DirectoryRowDelegate::glyph(Glyph which, const QColor &color, qreal dpr) const
{
    const QString key = QString::number(int(which)) + color.name(QColor::HexArgb) + QString::number(dpr);
    auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return *found;
    QPixmap pixmap;
    switch (which) {
    case Glyph::Table:
        pixmap = directoryTableIcon(m_table).pixmap(ListCardPainting::kIconSize, color, false, dpr);
        break;
    case Glyph::Pencil:
        pixmap = DocumentIcons::edit().pixmap(kTrailingSize - 4, color, false, dpr);
        break;
    case Glyph::Checked:
        pixmap = DirectoryIcons::checkBox().pixmap(kTrailingSize, color, true, dpr);
        break;
    case Glyph::Unchecked:
        pixmap = DirectoryIcons::checkBoxBlank().pixmap(kTrailingSize, color, false, dpr);
        break;
    }
    m_icons.insert(key, pixmap);
    return pixmap;
}

void DirectoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Colours come from the list's parent: the list's own background is transparent.
    const QWidget *widget = option.widget ? option.widget->parentWidget() : nullptr;
    const AppTheme &theme = shownTheme(widget);
    const ColorScheme &scheme = theme.scheme;
    const AppAccent accent = directoryCardAccent(theme);
    const qreal dpr = painter->device()->devicePixelRatioF();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = ListCardPainting::cardRect(option.rect, kSideMargin);
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    ListCardPainting::paintFrame(*painter, card, theme, accent.main, option.state & QStyle::State_MouseOver,
                                 focused);
    const QRect inner = ListCardPainting::contentRect(card);
    const QRect tile = ListCardPainting::paintIconTile(*painter, inner, accent.soft, glyph(Glyph::Table, accent.main, dpr));

    QPixmap trailing;
    if (m_selectionMode)
        trailing = index.data(DirectoryListModel::SelectedRole).toBool() ? glyph(Glyph::Checked, scheme.primary, dpr)
                                                                         : glyph(Glyph::Unchecked, scheme.outline, dpr);
    else
        trailing = glyph(Glyph::Pencil, scheme.onSurfaceVariant, dpr);
    const QSizeF trailingSize = trailing.deviceIndependentSize();
    const int trailingLeft = inner.right() + 1 - kTrailingSize;
    painter->drawPixmap(QPointF(trailingLeft + (kTrailingSize - trailingSize.width()) / 2,
                                inner.center().y() + 1 - trailingSize.height() / 2),
                        trailing);

    const int textLeft = tile.right() + 1 + ListCardPainting::kPadding;
    const int textWidth = std::max(0, trailingLeft - 8 - textLeft);
    ListCardPainting::paintTexts(*painter, QRect(textLeft, inner.top(), textWidth, inner.height()), option.font, theme,
                                 index.data(Qt::DisplayRole).toString(),
                                 index.data(DirectoryListModel::SubtitleRole).toString());
    painter->restore();
}

} // namespace kelmor
