#pragma once

#include "core/pdf/pdf_table_block.h"
#include "core/pdf/pdf_text_block.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The cells, lines and fills of the work-order blanks. Nothing outside the blank layout
// includes this.
namespace kelmor::blank_style {

inline const QColor kLine(0x33, 0x33, 0x33);
inline constexpr qreal kLineWidth = 0.7;
inline const QColor kShade(0xF2, 0xF2, 0xF2);
inline const QColor kBannerFill(0xE8, 0xEE, 0xF7);

inline pdf::TableBorder border()
{
    return pdf::TableBorder{kLineWidth, kLine};
}

struct CellStyle {
    pdf::HAlign align = pdf::HAlign::Left;
    bool bold = false;
    std::optional<QColor> fill;
    // At least this high, inset included.
    qreal minHeight = 0;
    qreal size = 8;
    // In a cell that its minimum height makes taller, the text stands at the top
    // instead of in the middle.
    bool top = false;
};

// A text cell with the blank's inset: 4 left and right, 3 top and bottom.
inline pdf::TableCell cell(const QString &text, const CellStyle &style = {})
{
    pdf::TableCell result;
    result.content = pdf::text(text, pdf::TextStyle{style.size, style.bold, Qt::black}, style.align);
    result.inset = QMarginsF(4, 3, 4, 3);
    result.fill = style.fill;
    result.minHeight = style.minHeight;
    result.vAlign = style.top ? pdf::VAlign::Top : pdf::VAlign::Center;
    result.hAlign = style.align;
    return result;
}

inline pdf::TableCell columnHeading(const QString &text)
{
    return cell(text, {.align = pdf::HAlign::Center, .bold = true, .fill = kShade});
}
inline pdf::TableCell rowLabel(const QString &text)
{
    return cell(text, {.bold = true, .fill = kShade});
}
inline pdf::TableCell boxHeading(const QString &text)
{
    return cell(text, {.bold = true, .fill = kShade, .size = 7.5});
}
inline pdf::TableCell shadedText(const QString &text)
{
    return cell(text, {.fill = kShade});
}
inline pdf::TableCell plain(const QString &text)
{
    return cell(text);
}
inline pdf::TableCell centred(const QString &text)
{
    return cell(text, {.align = pdf::HAlign::Center});
}
inline pdf::TableCell right(const QString &text)
{
    return cell(text, {.align = pdf::HAlign::Right});
}
inline pdf::TableCell topText(const QString &text)
{
    return cell(text, {.top = true});
}
inline pdf::TableCell spacer()
{
    return cell(QString(), {.minHeight = 16});
}

// A table of the blank: columns by relative weight, the blank border.
inline pdf::BlockPtr table(const QList<qreal> &weights, QList<pdf::TableRow> rows)
{
    QList<pdf::TableColumn> columns;
    for (qreal weight : weights)
        columns.append(pdf::TableColumn::weighted(weight));
    return std::make_shared<pdf::TableBlock>(columns, std::move(rows), border());
}

inline pdf::TableRow row(QList<pdf::TableCell> cells)
{
    return pdf::TableRow{std::move(cells), std::nullopt};
}

inline pdf::TextStyle style(qreal size, bool bold = false)
{
    return pdf::TextStyle{size, bold, Qt::black};
}

inline QString trimmed(const std::optional<QString> &value)
{
    return value ? value->trimmed() : QString();
}

} // namespace kelmor::blank_style
