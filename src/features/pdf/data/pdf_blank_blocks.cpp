#include "features/pdf/data/pdf_blank_layout.h"

#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "features/documents/domain/work_order_amount.h"
#include "features/pdf/data/pdf_act_layout.h"
#include "features/pdf/data/pdf_blank_style.h"

#include <QRegularExpression>

// The blocks that the work-order blank and the completion-act blank share: parties,
// machine, client information, operations, banners, line tables, total, note box, logo,
// photo appendix and the sheet counter.
namespace kelmor {

using namespace pdf;
using namespace blank_style;

PdfBlankLayout::PdfBlankLayout(const PdfInputs &inputs) : m_inputs(inputs) {}

void PdfBlankLayout::addTo(PdfPageLayout &layout) const
{
    PageFrame frame;
    frame.margins = margins();
    frame.footerGap = 6;
    frame.footer = [this](const PageContext &page) { return footer(page); };
    layout.addFlow(frame, blocks());
}

QList<BlockPtr> PdfBlankLayout::blocks() const
{
    return m_inputs.document.documentType == DocumentType::WorkOrder ? workOrderBlank() : workCompletionBlank();
}

BlockPtr PdfBlankLayout::footer(const PageContext &page) const
{
    return text(QStringLiteral("Лист %1 / Листов %2").arg(page.pageNumber).arg(page.pageCount),
                TextStyle{8, false, m_inputs.branding.accentColor}, HAlign::Right);
}

QString PdfBlankLayout::surnameInitials(const std::optional<QString> &name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = trimmed(name).split(blanks, Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    QStringList result{parts.first()};
    for (qsizetype i = 1; i < parts.size(); ++i)
        result.append(parts[i].left(1) + QLatin1Char('.'));
    return result.join(QLatin1Char(' '));
}

BlockPtr PdfBlankLayout::parties() const
{
    auto partyRow = [](const QString &label, const QString &name, const QString &contact) {
        return row({rowLabel(label), plain(name), shadedText(QStringLiteral("Контактные данные")), plain(contact)});
    };
    auto title = [](const std::optional<DirectoryEntity> &entity) { return entity ? entity->title : QString(); };
    const DocumentRecord &document = m_inputs.document;
    QList<TableRow> rows{
        partyRow(QStringLiteral("ЗАКАЗЧИК РАБОТ"), title(m_inputs.customer), QString()),
        partyRow(QStringLiteral("ВЛАДЕЛЕЦ МАШИНЫ"), title(m_inputs.owner), QString()),
        partyRow(QStringLiteral("ИСПОЛНИТЕЛЬ РАБОТ"),
                 m_inputs.company ? m_inputs.company->title : m_inputs.branding.companyName, QString()),
    };
    if (!trimmed(document.workOrderServiceMechanicName).isEmpty() ||
        !trimmed(document.workOrderServiceMechanicPhone).isEmpty()) {
        rows.append(partyRow(QStringLiteral("СЕРВИСНЫЙ МЕХАНИК / СПЕЦИАЛИСТ"),
                             surnameInitials(document.workOrderServiceMechanicName),
                             document.workOrderServiceMechanicPhone.value_or(QString())));
    }
    return table({21, 39, 18, 22}, rows);
}

BlockPtr PdfBlankLayout::machine() const
{
    const DocumentRecord &document = m_inputs.document;
    return table({22, 30, 30, 18},
                 {row({columnHeading(QStringLiteral("МАРКА")), columnHeading(QStringLiteral("ТИП МАШИНЫ / МОДЕЛЬ / Артикул")),
                       columnHeading(QStringLiteral("№ ШАССИ / Серийный номер")), columnHeading(QStringLiteral("НАРАБОТКА"))}),
                  row({centred(document.workOrderBrand.value_or(QString())),
                       centred(document.workOrderMachineTypeModelArticle.value_or(QString())),
                       centred(document.workOrderChassisOrSerialNumber.value_or(QString())),
                       centred(document.workOrderOperatingHours.value_or(QString()))})});
}

BlockPtr PdfBlankLayout::clientInfo() const
{
    // One row that the page flow cuts between its lines when it is taller than a page.
    TableCell issue = topText(m_inputs.document.workOrderClientReportedIssue.value_or(QString()));
    issue.minHeight = 34;
    return table({1}, {row({boxHeading(QStringLiteral("Информация от клиента / Заявленная неисправность / "
                                                      "Предварительные работы / Комплектность / Особые отметки"))}),
                       row({issue})});
}

BlockPtr PdfBlankLayout::operations(const QString &operationsHeader) const
{
    QList<TableRow> rows{row({columnHeading(QStringLiteral("Неисправность / Дефект / Причина")),
                              columnHeading(operationsHeader), columnHeading(QStringLiteral("кол-во нормо-часов"))})};
    for (const WorkOrderOperation &operation : m_inputs.operations) {
        rows.append(row({topText(operation.defectReason.value_or(QString())), topText(operation.operationName),
                         centred(operation.laborHours.value_or(QString()))}));
    }
    if (m_inputs.operations.isEmpty())
        rows.append(row({spacer(), plain(QString()), plain(QString())}));
    return table({40, 48, 12}, rows);
}

BlockPtr PdfBlankLayout::banner(const QString &text, const QColor &fill)
{
    return table({1}, {row({cell(text, {.bold = true, .fill = fill})})});
}

BlockPtr PdfBlankLayout::lineTable(const QString &firstHeading, const QList<LineRow> &lines)
{
    QList<TableRow> rows{row({columnHeading(firstHeading), columnHeading(QStringLiteral("Ед. изм.")),
                              columnHeading(QStringLiteral("Количество")), columnHeading(QStringLiteral("Цена за ед.")),
                              columnHeading(QStringLiteral("Стоимость"))})};
    // Printed as stored: only the total is formatted.
    for (const LineRow &line : lines) {
        rows.append(row({topText(line[0].value_or(QString())), centred(line[1].value_or(QString())),
                         centred(line[2].value_or(QString())), right(line[3].value_or(QString())),
                         right(line[4].value_or(QString()))}));
    }
    if (lines.isEmpty())
        rows.append(row({spacer(), plain(QString()), plain(QString()), plain(QString()), plain(QString())}));
    return table({38, 13, 14, 17, 18}, rows);
}

BlockPtr PdfBlankLayout::totalRow(const QString &total)
{
    return table({80, 20}, {row({cell(QStringLiteral("ИТОГО (в т.ч. НДС)"),
                                      {.align = HAlign::Right, .bold = true, .fill = kShade}),
                                 cell(total, {.align = HAlign::Right, .bold = true})})});
}

QString PdfBlankLayout::workOrderTotalForTest(const QList<std::optional<QString>> &amounts)
{
    double sum = 0;
    for (const std::optional<QString> &amount : amounts)
        sum += parseWorkOrderAmount(amount);
    return formatWorkOrderAmount(sum);
}

QList<PdfBlankLayout::LineRow> PdfBlankLayout::costRows() const
{
    QList<LineRow> rows;
    for (const WorkOrderCostLine &line : m_inputs.costLines)
        rows.append(LineRow{line.name, line.unit, line.quantity, line.unitPrice, line.totalPrice});
    return rows;
}

QList<PdfBlankLayout::LineRow> PdfBlankLayout::materialRows() const
{
    QList<LineRow> rows;
    for (const WorkOrderMaterial &line : m_inputs.materials)
        rows.append(LineRow{line.articleOrName, line.unit, line.quantity, line.unitPrice, line.totalPrice});
    return rows;
}

QString PdfBlankLayout::total() const
{
    QList<std::optional<QString>> amounts;
    for (const WorkOrderCostLine &line : m_inputs.costLines)
        amounts.append(line.totalPrice);
    for (const WorkOrderMaterial &line : m_inputs.materials)
        amounts.append(line.totalPrice);
    return workOrderTotalForTest(amounts);
}

std::optional<QString> PdfBlankLayout::periodLine(const WorkOrderPeriod &period)
{
    const QString date = trimmed(period.workDate);
    const QString start = trimmed(period.startTime);
    const QString end = trimmed(period.endTime);
    const QString comment = trimmed(period.comment);
    if (date.isEmpty() && start.isEmpty() && end.isEmpty() && comment.isEmpty())
        return std::nullopt;
    QString line = QStringLiteral("Время выполнения работ");
    if (!date.isEmpty())
        line += QLatin1Char(' ') + date;
    if (!start.isEmpty())
        line += QStringLiteral(" с ") + start;
    if (!end.isEmpty())
        line += QStringLiteral(" до ") + end;
    if (!comment.isEmpty())
        line += QStringLiteral(". ") + comment;
    return line;
}

BlockPtr PdfBlankLayout::note(const QString &header) const
{
    QStringList lines;
    for (const WorkOrderPeriod &period : m_inputs.periods) {
        if (const std::optional<QString> line = periodLine(period))
            lines.append(*line);
    }
    // The period lines and the note as texts that the page flow cuts between lines.
    QList<BlockPtr> content;
    if (!lines.isEmpty())
        content.append(text(lines.join(QLatin1Char('\n')), style(8)));
    const QString noteText = trimmed(m_inputs.document.workOrderNote);
    if (!noteText.isEmpty()) {
        if (!lines.isEmpty())
            content.append(space(3));
        content.append(text(noteText, style(8)));
    }
    TableCell box;
    box.content = column(content);
    box.inset = QMarginsF(4, 3, 4, 3);
    box.minHeight = 30;
    box.vAlign = VAlign::Top;
    return table({1}, {row({boxHeading(header)}), row({box})});
}

BlockPtr PdfBlankLayout::logo() const
{
    const PdfBranding &branding = m_inputs.branding;
    if (branding.logoBytes) {
        const QImage decoded = QImage::fromData(*branding.logoBytes);
        if (!decoded.isNull())
            return image(PdfImage(decoded), 0, 34, HAlign::Center, VAlign::Center);
    }
    return text(branding.companyName, style(11, true), HAlign::Center);
}

QList<BlockPtr> PdfBlankLayout::photoAppendix() const
{
    if (m_inputs.generalPhotos.isEmpty())
        return {};
    QList<BlockPtr> blocks{pageBreak(), text(QStringLiteral("Приложение №1. Фотоотчёт"), style(12, true)), space(8)};
    // The act's photo rows, with the placeholder text in the document's language.
    const PdfActLayout act(m_inputs);
    blocks.append(act.photoGroup(m_inputs.generalPhotos, std::nullopt));
    return blocks;
}

std::optional<Signature> PdfBlankLayout::firstSignatureOf(const QList<Signature> &signatures, const QStringList &types)
{
    for (const Signature &signature : signatures) {
        if (types.contains(signature.signatureType))
            return signature;
    }
    return std::nullopt;
}

std::optional<PdfImage> PdfBlankLayout::signatureImage(const std::optional<Signature> &signature) const
{
    if (!signature)
        return std::nullopt;
    const auto found = m_inputs.signatureImages.constFind(signature->id);
    if (found == m_inputs.signatureImages.cend() || found->isNull())
        return std::nullopt;
    return *found;
}

} // namespace kelmor
