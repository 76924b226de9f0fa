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

using Widths = HistoryRowDelegate::Widths;

// What a row shows.
struct RowTexts {
    QString number;
    QString subtitle;
    QString status;
    std::optional<QString> agreement;
};

// All a row's height depends on besides the list's width: the sizes its number and chips
// need whole, and whether it has a subtitle.
struct RowMeasures {
    QSize statusSize;
    QSize agreementSize; // empty without an agreement
    int numberWidth = 0;
    bool withSubtitle = false;

    bool withAgreement() const { return !agreementSize.isEmpty(); }
    // The chips one under the other.
    int columnWidth() const { return std::max(statusSize.width(), agreementSize.width()); }
    // The chips side by side.
    int rowWidth() const { return statusSize.width() + (withAgreement() ? kPartGap + agreementSize.width() : 0); }
};

// `data` answers a row's value for a role: its index's, or a loaded row's of the model.
template <typename Data>
bool hasSubtitle(const Data &data)
{
    return !data(DocumentHistoryModel::SubtitleRole).toString().isEmpty();
}

template <typename Data>
RowTexts rowTexts(const Data &data)
{
    const Translate translate = appTranslate();
    RowTexts texts;
    texts.number = data(Qt::DisplayRole).toString();
    texts.subtitle = data(DocumentHistoryModel::SubtitleRole).toString();
    texts.status = statusLabel(translate, DocumentStatus(data(DocumentHistoryModel::StatusRole).toInt()));
    const QVariant agreement = data(DocumentHistoryModel::AgreementStatusRole);
    texts.agreement = agreementStatusLabel(
        translate, agreement.isValid() ? std::optional<QString>(agreement.toString()) : std::nullopt);
    return texts;
}

// A row by the stored values its measured widths come from (number, status, agreement),
// so that a row measured once costs a lookup, without translating or measuring its texts.
template <typename Data>
QString rowKey(const Data &data)
{
    const QVariant agreement = data(DocumentHistoryModel::AgreementStatusRole);
    return data(Qt::DisplayRole).toString() + QChar(u'\n') +
           QString::number(data(DocumentHistoryModel::StatusRole).toInt()) +
           (agreement.isValid() ? QChar(u'\n') + agreement.toString() : QString());
}

Widths measure(const QFont &font, const RowTexts &texts)
{
    const QSize status = StatusChip::pillSize(font, texts.status);
    return {status.width(), texts.agreement ? StatusChip::pillSize(font, *texts.agreement).width() : 0,
            wholeTextWidth(ListCardPainting::titleFont(font), texts.number), status.height()};
}

template <typename Data>
const Widths &knownWidths(QHash<QString, Widths> &known, const QString &key, const QFont &font, const Data &data)
{
    auto found = known.constFind(key);
    if (found == known.constEnd())
        found = known.insert(key, measure(font, rowTexts(data)));
    return *found;
}

RowMeasures measuresOf(const Widths &widths, bool withSubtitle)
{
    return {QSize(widths.status, widths.pillHeight),
            widths.agreement > 0 ? QSize(widths.agreement, widths.pillHeight) : QSize(0, 0), widths.number,
            withSubtitle};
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

int textWidthIn(int listWidth)
{
    const QRect content = contentOf(QRect(0, 0, listWidth, HistoryRowDelegate::kRowHeight));
    return content.right() + 1 - textLeft(content);
}

TrailingPlace chipsPlace(const RowMeasures &row, int textWidth)
{
    return placeTrailing(textWidth, row.numberWidth, row.columnWidth(), row.rowWidth(), kPartGap);
}

int chipsHeight(const RowMeasures &row, TrailingPlace place)
{
    if (!row.withAgreement())
        return row.statusSize.height();
    if (place == TrailingPlace::BelowInRow)
        return std::max(row.statusSize.height(), row.agreementSize.height());
    return row.statusSize.height() + kChipGap + row.agreementSize.height();
}

// Texts and chips under them: their height in the card's content.
int stackedHeight(const RowMeasures &row, const QFont &font, TrailingPlace place)
{
    return ListCardPainting::textsHeight(font, row.withSubtitle) + kPartGap + chipsHeight(row, place);
}

// The row's height in a list `width` wide.
int rowHeight(const RowMeasures &row, const QFont &font, int width)
{
    const TrailingPlace place = chipsPlace(row, textWidthIn(width));
    if (place == TrailingPlace::Beside)
        return HistoryRowDelegate::kRowHeight;
    // The card's frame around its content stays as it is in a row of the usual height.
    const int contentHeight = contentOf(QRect(0, 0, width, HistoryRowDelegate::kRowHeight)).height();
    return std::max(HistoryRowDelegate::kRowHeight,
                    stackedHeight(row, font, place) + HistoryRowDelegate::kRowHeight - contentHeight);
}

} // namespace

HistoryRowDelegate::RowLayout HistoryRowDelegate::layoutRow(const QRect &rowRect, const QFont &font,
                                                            const QModelIndex &index)
{
    const auto data = [&index](int role) { return index.data(role); };
    const RowTexts texts = rowTexts(data);
    const RowMeasures parts = measuresOf(measure(font, texts), !texts.subtitle.isEmpty());
    const QRect content = contentOf(rowRect);
    const int left = textLeft(content);
    const int right = content.right() + 1;
    const int textWidth = std::max(0, right - left);
    const TrailingPlace place = chipsPlace(parts, textWidth);

    RowLayout row;
    row.statusText = texts.status;
    row.agreementText = texts.agreement;
    row.chipsBelow = place != TrailingPlace::Beside;
    if (!row.chipsBelow) {
        // The chips at the end, the agreement one under the status one, centred in the height.
        int chipTop = content.center().y() - chipsHeight(parts, place) / 2 + 1;
        row.statusChip = QRect(right - parts.statusSize.width(), chipTop, parts.statusSize.width(),
                               parts.statusSize.height());
        if (parts.withAgreement()) {
            chipTop += parts.statusSize.height() + kChipGap;
            row.agreementChip = QRect(right - parts.agreementSize.width(), chipTop, parts.agreementSize.width(),
                                      parts.agreementSize.height());
        }
        row.texts = ListCardPainting::layoutTexts(
            QRect(left, content.top(), std::max(0, textWidth - parts.columnWidth() - kPartGap), content.height()),
            font, texts.number, texts.subtitle);
        return row;
    }

    // The texts over the chips, the pair centred in the height; a chip wider than the line
    // is cut there.
    const int textsHeight = ListCardPainting::textsHeight(font, parts.withSubtitle);
    const int top = content.top() + std::max(0, (content.height() - stackedHeight(parts, font, place)) / 2);
    row.texts = ListCardPainting::layoutTexts(QRect(left, top, textWidth, textsHeight), font, texts.number,
                                              texts.subtitle);
    const int chipTop = top + textsHeight + kPartGap;
    row.statusChip = QRect(left, chipTop, std::min(parts.statusSize.width(), textWidth), parts.statusSize.height());
    if (parts.withAgreement()) {
        const QPoint at = place == TrailingPlace::BelowInRow
                              ? QPoint(row.statusChip.right() + 1 + kPartGap, chipTop)
                              : QPoint(left, chipTop + parts.statusSize.height() + kChipGap);
        row.agreementChip = QRect(at, QSize(std::min(parts.agreementSize.width(), textWidth), parts.agreementSize.height()));
    }
    return row;
}

void HistoryRowDelegate::keepCachesFor(const QFont &font) const
{
    const QString locale = AppLocalizations::currentLocale();
    if (m_cacheFont == font && m_cacheLocale == locale)
        return;
    m_widths.clear();
    m_groups.clear();
    m_loadedRows.clear();
    m_groupsModel = nullptr;
    m_cacheFont = font;
    m_cacheLocale = locale;
}

void HistoryRowDelegate::groupLoadedRows(const DocumentHistoryModel &rows, const QFont &font) const
{
    keepCachesFor(font);
    if (m_groupsModel == &rows && m_groupsRevision == rows.itemsRevision())
        return;
    m_groups.clear();
    m_loadedRows.clear();
    m_loadedRows.reserve(rows.loadedCount());
    for (int loaded = 0; loaded < rows.loadedCount(); ++loaded) {
        const auto data = [&rows, loaded](int role) { return rows.loadedData(loaded, role); };
        const Widths &widths = knownWidths(m_widths, rowKey(data), font, data);
        const bool withSubtitle = hasSubtitle(data);
        const auto group = std::find_if(m_groups.begin(), m_groups.end(), [&](const RowGroup &g) {
            return g.widths.status == widths.status && g.widths.agreement == widths.agreement &&
                   g.widths.pillHeight == widths.pillHeight && g.withSubtitle == withSubtitle;
        });
        if (group == m_groups.end()) {
            m_groups.append({widths, withSubtitle});
            m_loadedRows.append({m_groups.size() - 1, widths.number});
        } else {
            m_loadedRows.append({group - m_groups.begin(), widths.number});
        }
    }
    m_groupsModel = &rows;
    m_groupsRevision = rows.itemsRevision();
}

int HistoryRowDelegate::heightOf(RowGroup &group, int numberWidth, const QFont &font, int width) const
{
    RowMeasures row = measuresOf(group.widths, group.withSubtitle);
    if (group.heightsWidth != width) {
        group.heightsWidth = width;
        group.textWidth = textWidthIn(width);
        // A number as wide as the whole line sends the chips under it.
        row.numberWidth = group.textWidth;
        group.stackedHeight = rowHeight(row, font, width);
    }
    row.numberWidth = numberWidth;
    return chipsPlace(row, group.textWidth) == TrailingPlace::Beside ? kRowHeight : group.stackedHeight;
}

QSize HistoryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The list lays its rows out across its viewport.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const int width = view ? view->viewport()->width() : option.rect.width();

    // A layout asks every shown row (each search keystroke, where the rows are of several
    // heights): the row's group and number width, known since its items were loaded,
    // answer without reading, translating or measuring its texts.
    if (const auto *rows = qobject_cast<const DocumentHistoryModel *>(index.model())) {
        groupLoadedRows(*rows, option.font);
        const LoadedRow &row = m_loadedRows.at(rows->loadedRow(index.row()));
        return {width, heightOf(m_groups[row.group], row.numberWidth, option.font, width)};
    }
    const auto data = [&index](int role) { return index.data(role); };
    return {width, rowHeight(measuresOf(measure(option.font, rowTexts(data)), hasSubtitle(data)), option.font, width)};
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
