#include "features/documents/presentation/history_row_delegate.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/status_chip.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kRadius = 14;
constexpr int kBarWidth = 4;
constexpr int kTileSize = 44;
constexpr int kIconSize = 22;
constexpr int kPadding = 12;
constexpr int kChipGap = 4;

QFont pixelFont(QFont font, int pixels, bool bold)
{
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight};
}

QPixmap HistoryRowDelegate::typeIcon(int type, const QColor &color, qreal dpr) const
{
    const QString key = QString::number(type) + color.name(QColor::HexArgb) + QString::number(dpr);
    auto found = m_icons.constFind(key);
    if (found != m_icons.constEnd())
        return *found;
    const QPixmap pixmap = documentTypeIcon(DocumentType(type)).pixmap(kIconSize, color, false, dpr);
    m_icons.insert(key, pixmap);
    return pixmap;
}

void HistoryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Colours come from the list's parent: the list's own background is transparent, which
    // would read as a dark theme.
    const QWidget *widget = option.widget ? option.widget->parentWidget() : nullptr;
    const AppTheme &theme = shownTheme(widget);
    const auto type = DocumentType(index.data(DocumentHistoryModel::TypeRole).toInt());
    const auto status = DocumentStatus(index.data(DocumentHistoryModel::StatusRole).toInt());
    const QVariant agreementValue = index.data(DocumentHistoryModel::AgreementStatusRole);
    const std::optional<QString> agreement =
        agreementValue.isValid() ? std::optional<QString>(agreementValue.toString()) : std::nullopt;
    const AppAccent accent = documentTypeAccent(widget, type);
    const Translate translate = appTranslate();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(option.rect.adjusted(kSideMargin, 4, -kSideMargin, -4)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(card, kRadius, kRadius);
    painter->fillPath(outline, theme.scheme.surface);
    if (option.state & QStyle::State_MouseOver)
        painter->fillPath(outline, QColor(theme.scheme.onSurface.red(), theme.scheme.onSurface.green(),
                                          theme.scheme.onSurface.blue(), 14));

    // The accent bar follows the card's left corners.
    painter->save();
    painter->setClipRect(QRectF(card.left(), card.top(), kBarWidth + 1, card.height()));
    painter->fillPath(outline, accent.main);
    painter->restore();

    const bool selected = !m_selectedId.isEmpty() && index.data(DocumentHistoryModel::IdRole).toString() == m_selectedId;
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(selected || focused ? theme.scheme.primary : theme.colors.border, selected || focused ? 2 : 1));
    painter->drawPath(outline);

    const QRect inner = card.toAlignedRect().adjusted(1 + kBarWidth + kPadding, kPadding, -kPadding, -kPadding);
    const QRect tile(inner.left(), inner.center().y() - kTileSize / 2 + 1, kTileSize, kTileSize);
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent.soft);
    painter->drawRoundedRect(QRectF(tile), 11, 11);
    const QPixmap icon = typeIcon(int(type), accent.main, painter->device()->devicePixelRatioF());
    const QSizeF iconSize = icon.deviceIndependentSize();
    painter->drawPixmap(QPointF(tile.left() + (kTileSize - iconSize.width()) / 2,
                                tile.top() + (kTileSize - iconSize.height()) / 2),
                        icon);

    // The chips at the end, the agreement one under the status one.
    const QString statusText = statusLabel(translate, status);
    const std::optional<QString> agreementText = agreementStatusLabel(translate, agreement);
    const QSize statusSize = StatusChip::pillSize(option.font, statusText);
    const QSize agreementSize = agreementText ? StatusChip::pillSize(option.font, *agreementText) : QSize();
    const int chipsWidth = std::min(std::max(statusSize.width(), agreementSize.width()), inner.width() / 3);
    const int chipsHeight = statusSize.height() + (agreementText ? kChipGap + agreementSize.height() : 0);
    int chipTop = inner.center().y() - chipsHeight / 2 + 1;
    const int chipsRight = inner.right() + 1;
    StatusChip::paintPill(*painter,
                          QRect(chipsRight - std::min(statusSize.width(), chipsWidth), chipTop,
                                std::min(statusSize.width(), chipsWidth), statusSize.height()),
                          option.font, statusText, documentStatusAccent(widget, status));
    if (agreementText) {
        chipTop += statusSize.height() + kChipGap;
        StatusChip::paintPill(*painter,
                              QRect(chipsRight - std::min(agreementSize.width(), chipsWidth), chipTop,
                                    std::min(agreementSize.width(), chipsWidth), agreementSize.height()),
                              option.font, *agreementText, agreementStatusAccent(widget, agreement));
    }

    // Number and subtitle between the tile and the chips.
    const int textLeft = tile.right() + 1 + kPadding;
    const int textWidth = std::max(0, chipsRight - chipsWidth - 8 - textLeft);
    const QFont titleFont = pixelFont(option.font, 14, true);
    const QFont subtitleFont = pixelFont(option.font, 12, false);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const QString subtitle = index.data(DocumentHistoryModel::SubtitleRole).toString();
    const int textHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
    const int textTop = inner.center().y() - textHeight / 2 + 1;
    painter->setFont(titleFont);
    painter->setPen(theme.scheme.onSurface);
    painter->drawText(QRect(textLeft, textTop, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    if (!subtitle.isEmpty()) {
        painter->setFont(subtitleFont);
        painter->setPen(theme.scheme.onSurfaceVariant);
        painter->drawText(QRect(textLeft, textTop + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          subtitleMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
    }
    painter->restore();
}

} // namespace kelmor
