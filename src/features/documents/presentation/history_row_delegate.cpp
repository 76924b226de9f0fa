#include "features/documents/presentation/history_row_delegate.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/list_card_painting.h"
#include "core/widgets/status_chip.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QPainter>

#include <algorithm>

namespace kelmor {

namespace {

constexpr int kChipGap = 4;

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
    const QPixmap pixmap =
        documentTypeIcon(DocumentType(type)).pixmap(ListCardPainting::kIconSize, color, false, dpr);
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
    const QRectF card = ListCardPainting::cardRect(option.rect, kSideMargin);
    const bool selected = !m_selectedId.isEmpty() && index.data(DocumentHistoryModel::IdRole).toString() == m_selectedId;
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    ListCardPainting::paintFrame(*painter, card, theme, accent.main, option.state & QStyle::State_MouseOver,
                                 selected || focused);
    const QRect inner = ListCardPainting::contentRect(card);
    const QRect tile = ListCardPainting::paintIconTile(
        *painter, inner, accent.soft, typeIcon(int(type), accent.main, painter->device()->devicePixelRatioF()));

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
    const int textLeft = tile.right() + 1 + ListCardPainting::kPadding;
    const int textWidth = std::max(0, chipsRight - chipsWidth - 8 - textLeft);
    ListCardPainting::paintTexts(*painter, QRect(textLeft, inner.top(), textWidth, inner.height()), option.font, theme,
                                 index.data(Qt::DisplayRole).toString(),
                                 index.data(DocumentHistoryModel::SubtitleRole).toString());
    painter->restore();
}

} // namespace kelmor
