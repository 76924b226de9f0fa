#include "features/documents/presentation/history_row_delegate.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/list_card_painting.h"
#include "core/widgets/status_chip.h"
#include "core/widgets/trailing_wrap_layout.h"
#include "features/documents/application/document_history_model.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/domain/translate.h"
#include "features/documents/presentation/document_workflow_colors.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace kelmor {

namespace {

// Between the chips one under the other.
constexpr int kChipGap = 4;
// Between the texts and the chips beside them or under them, and between two chips in a row.
constexpr int kPartGap = 8;

// What a row shows and the widths its parts need whole.
struct RowParts {
    QString number;
    QString subtitle;
    QString status;
    std::optional<QString> agreement;
    QSize statusSize;
    QSize agreementSize;
    int numberWidth = 0;
    int columnWidth = 0; // the chips one under the other
    int rowWidth = 0;    // the chips side by side
};

// The texts of the row at `index`, not yet measured.
RowParts rowTexts(const QModelIndex &index)
{
    const Translate translate = appTranslate();
    RowParts parts;
    parts.number = index.data(Qt::DisplayRole).toString();
    parts.subtitle = index.data(DocumentHistoryModel::SubtitleRole).toString();
    parts.status = statusLabel(translate, DocumentStatus(index.data(DocumentHistoryModel::StatusRole).toInt()));
    const QVariant agreement = index.data(DocumentHistoryModel::AgreementStatusRole);
    parts.agreement = agreementStatusLabel(
        translate, agreement.isValid() ? std::optional<QString>(agreement.toString()) : std::nullopt);
    return parts;
}

// As measured: the status pill's width, the agreement pill's (0 without one), the number's
// and the pills' height.
QList<int> measure(const QFont &font, const RowParts &parts)
{
    const QSize status = StatusChip::pillSize(font, parts.status);
    return {status.width(), parts.agreement ? StatusChip::pillSize(font, *parts.agreement).width() : 0,
            wholeTextWidth(ListCardPainting::titleFont(font), parts.number), status.height()};
}

void setWidths(RowParts &parts, const QList<int> &widths)
{
    const int height = widths.at(3);
    parts.statusSize = QSize(widths.at(0), height);
    parts.agreementSize = parts.agreement ? QSize(widths.at(1), height) : QSize(0, 0);
    parts.numberWidth = widths.at(2);
    parts.columnWidth = std::max(parts.statusSize.width(), parts.agreementSize.width());
    parts.rowWidth = parts.statusSize.width() + (parts.agreement ? kPartGap + parts.agreementSize.width() : 0);
}

RowParts rowParts(const QFont &font, const QModelIndex &index)
{
    RowParts parts = rowTexts(index);
    setWidths(parts, measure(font, parts));
    return parts;
}

QRect contentOf(const QRect &row)
{
    return ListCardPainting::contentRect(ListCardPainting::cardRect(row, HistoryRowDelegate::kSideMargin));
}

// The room for the texts (and the chips under them) right of the icon tile.
int textLeft(const QRect &content)
{
    return content.left() + ListCardPainting::kTileSize + ListCardPainting::kPadding;
}

TrailingPlace chipsPlace(const RowParts &parts, int textWidth)
{
    return placeTrailing(textWidth, parts.numberWidth, parts.columnWidth, parts.rowWidth, kPartGap);
}

int chipsHeight(const RowParts &parts, TrailingPlace place)
{
    if (!parts.agreement)
        return parts.statusSize.height();
    if (place == TrailingPlace::BelowInRow)
        return std::max(parts.statusSize.height(), parts.agreementSize.height());
    return parts.statusSize.height() + kChipGap + parts.agreementSize.height();
}

// Texts and chips under them: their height in the card's content.
int stackedHeight(const RowParts &parts, const QFont &font, TrailingPlace place)
{
    return ListCardPainting::textsHeight(font, !parts.subtitle.isEmpty()) + kPartGap + chipsHeight(parts, place);
}

} // namespace

HistoryRowDelegate::RowLayout HistoryRowDelegate::layoutRow(const QRect &rowRect, const QFont &font,
                                                            const QModelIndex &index)
{
    const RowParts parts = rowParts(font, index);
    const QRect content = contentOf(rowRect);
    const int left = textLeft(content);
    const int right = content.right() + 1;
    const int textWidth = std::max(0, right - left);
    const TrailingPlace place = chipsPlace(parts, textWidth);

    RowLayout row;
    row.statusText = parts.status;
    row.agreementText = parts.agreement;
    row.chipsBelow = place != TrailingPlace::Beside;
    if (!row.chipsBelow) {
        // The chips at the end, the agreement one under the status one, centred in the height.
        int chipTop = content.center().y() - chipsHeight(parts, place) / 2 + 1;
        row.statusChip = QRect(right - parts.statusSize.width(), chipTop, parts.statusSize.width(),
                               parts.statusSize.height());
        if (parts.agreement) {
            chipTop += parts.statusSize.height() + kChipGap;
            row.agreementChip = QRect(right - parts.agreementSize.width(), chipTop, parts.agreementSize.width(),
                                      parts.agreementSize.height());
        }
        row.texts = ListCardPainting::layoutTexts(
            QRect(left, content.top(), std::max(0, textWidth - parts.columnWidth - kPartGap), content.height()), font,
            parts.number, parts.subtitle);
        return row;
    }

    // The texts over the chips, the pair centred in the height; a chip wider than the line
    // is cut there.
    const int textsHeight = ListCardPainting::textsHeight(font, !parts.subtitle.isEmpty());
    const int top = content.top() + std::max(0, (content.height() - stackedHeight(parts, font, place)) / 2);
    row.texts = ListCardPainting::layoutTexts(QRect(left, top, textWidth, textsHeight), font, parts.number,
                                              parts.subtitle);
    const int chipTop = top + textsHeight + kPartGap;
    row.statusChip = QRect(left, chipTop, std::min(parts.statusSize.width(), textWidth), parts.statusSize.height());
    if (parts.agreement) {
        const QPoint at = place == TrailingPlace::BelowInRow
                              ? QPoint(row.statusChip.right() + 1 + kPartGap, chipTop)
                              : QPoint(left, chipTop + parts.statusSize.height() + kChipGap);
        row.agreementChip = QRect(at, QSize(std::min(parts.agreementSize.width(), textWidth), parts.agreementSize.height()));
    }
    return row;
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list lays its rows out across its viewport.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();

    // Every search keystroke lays out all rows again: a row is known by its stored values,
    // so a known one costs a lookup, without translating or measuring its texts.
    const QString locale = AppLocalizations::currentLocale();
    if (m_cacheFont != option.font || m_cacheLocale != locale) {
        m_widths.clear();
        m_heights.clear();
        m_cacheFont = option.font;
        m_cacheLocale = locale;
    }
    if (m_heightsWidth != width) {
        m_heights.clear();
        m_heightsWidth = width;
    }
    const QVariant agreement = index.data(DocumentHistoryModel::AgreementStatusRole);
    const bool withSubtitle = !index.data(DocumentHistoryModel::SubtitleRole).toString().isEmpty();
    const QString key = index.data(Qt::DisplayRole).toString() + QChar(u'\n') +
                        QString::number(index.data(DocumentHistoryModel::StatusRole).toInt()) +
                        (agreement.isValid() ? QChar(u'\n') + agreement.toString() : QString()) +
                        (withSubtitle ? QStringLiteral("\n+") : QStringLiteral("\n-"));
    if (const auto known = m_heights.constFind(key); known != m_heights.constEnd())
        return {width, *known};

    RowParts parts = rowTexts(index);
    auto widths = m_widths.constFind(key);
    if (widths == m_widths.constEnd())
        widths = m_widths.insert(key, measure(option.font, parts));
    setWidths(parts, *widths);
    const QRect row(0, 0, width, kRowHeight);
    const QRect content = contentOf(row);
    const TrailingPlace place = chipsPlace(parts, content.right() + 1 - textLeft(content));
    // The card's frame around its content stays as it is in a row of the usual height.
    const int height = place == TrailingPlace::Beside
                           ? kRowHeight
                           : std::max(kRowHeight, stackedHeight(parts, option.font, place) + kRowHeight -
                                                      content.height());
    m_heights.insert(key, height);
    return {width, height};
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

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF card = ListCardPainting::cardRect(option.rect, kSideMargin);
    const bool selected = !m_selectedId.isEmpty() && index.data(DocumentHistoryModel::IdRole).toString() == m_selectedId;
    const bool focused = (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
    ListCardPainting::paintFrame(*painter, card, theme, accent.main, option.state & QStyle::State_MouseOver,
                                 selected || focused);
    ListCardPainting::paintIconTile(*painter, ListCardPainting::contentRect(card), accent.soft,
                                    typeIcon(int(type), accent.main, painter->device()->devicePixelRatioF()));

    const RowLayout row = layoutRow(option.rect, option.font, index);
    StatusChip::paintPill(*painter, row.statusChip, option.font, row.statusText, documentStatusAccent(widget, status));
    if (row.agreementText)
        StatusChip::paintPill(*painter, row.agreementChip, option.font, *row.agreementText,
                              agreementStatusAccent(widget, agreement));
    ListCardPainting::paintTexts(*painter, row.texts, theme);
    painter->restore();
}

} // namespace kelmor
