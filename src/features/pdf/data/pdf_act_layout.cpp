#include "features/pdf/data/pdf_act_layout.h"

#include "core/database/schema_tables.h"
#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "core/pdf/pdf_table_block.h"
#include "core/pdf/pdf_text_block.h"
#include "features/documents/domain/repair_object.h"
#include "features/pdf/data/pdf_act_style.h"

namespace kelmor {

using namespace pdf;
using namespace act_style;

namespace {

// The columns of a directory row that say nothing about the thing it describes: its own
// id and times, links to other rows ("client_id"), the synchronisation state and the
// stored file columns. A printed table leaves them out.
bool isBookkeepingColumn(const QString &column)
{
    static const QStringList named = [] {
        QStringList names{QStringLiteral("id"), QStringLiteral("created_at"), QStringLiteral("updated_at"),
                          QStringLiteral("logo_path")};
        for (const QStringList *definitions : {&schema::kSyncColumnDefinitions, &schema::kFileColumnDefinitions}) {
            for (const QString &definition : *definitions)
                names.append(definition.section(QLatin1Char(' '), 0, 0));
        }
        return names;
    }();
    return named.contains(column) || column.endsWith(QLatin1String("_id"));
}

} // namespace

PdfActLayout::PdfActLayout(const PdfInputs &inputs)
    : m_inputs(inputs), m_labels(inputs.labels), m_branding(inputs.branding)
{
}

bool PdfActLayout::isDefectReport() const
{
    return m_inputs.document.documentType == DocumentType::DefectReport;
}

QString PdfActLayout::orDash(const std::optional<QString> &value) const
{
    return value ? *value : m_labels.empty();
}

QString PdfActLayout::companyName() const
{
    if (m_inputs.displayNames.companyName)
        return *m_inputs.displayNames.companyName;
    if (m_inputs.company)
        return m_inputs.company->title;
    return m_labels.empty();
}

QString PdfActLayout::person(const std::optional<QString> &name, const std::optional<QString> &position,
                             const std::optional<QString> &phone)
{
    QStringList parts;
    for (const std::optional<QString> &part : {name, position, phone}) {
        if (hasText(part))
            parts.append(*part);
    }
    return parts.join(QStringLiteral(", "));
}

void PdfActLayout::addTo(PdfPageLayout &layout) const
{
    layout.addSinglePage(titleMargins(), titlePage());
    PageFrame frame;
    frame.margins = bodyMargins();
    frame.footerGap = 6;
    frame.footer = [this](const PageContext &page) { return footer(page); };
    layout.addFlow(frame, body());
}

BlockPtr PdfActLayout::logoBlock() const
{
    if (m_branding.logoBytes) {
        const QImage logo = QImage::fromData(*m_branding.logoBytes);
        auto holder = box(image(PdfImage(logo), 180, 72, HAlign::Left, VAlign::Center));
        holder->setWidth(180).setHeight(72).setAlignment(HAlign::Left, VAlign::Center);
        return holder;
    }
    auto framed = box(text(m_branding.companyName, textStyle(18, true)));
    framed->setWidth(180).setInset(12).setFrame(1, m_branding.tableLineColor);
    return framed;
}

QString PdfActLayout::repairObjectType() const
{
    const DocumentRecord &document = m_inputs.document;
    if (document.repairObjectType == QStringLiteral("custom") && hasText(document.repairObjectCustomType))
        return document.repairObjectCustomType->trimmed();
    return m_labels.repairObjectTypeLabel(document.repairObjectType);
}

QString PdfActLayout::repairObjectTitle() const
{
    const DocumentRecord &document = m_inputs.document;
    if (hasRepairObject(document))
        return repairObjectType() + QStringLiteral(" — ") + document.repairObjectName->trimmed();
    if (hasText(m_inputs.displayNames.equipmentTitle))
        return m_labels.legacyEquipmentData() + QStringLiteral(": ") + *m_inputs.displayNames.equipmentTitle;
    return m_labels.empty();
}

BlockPtr PdfActLayout::smallDirectory() const
{
    QList<BlockPtr> lines;
    const TextStyle small = textStyle(9, false, kGrey);
    if (m_inputs.company)
        lines.append(text(m_labels.company() + QStringLiteral(": ") + m_inputs.company->title, small));
    if (m_inputs.customer)
        lines.append(text(m_labels.client() + QStringLiteral(": ") + m_inputs.customer->title, small));
    if (m_inputs.equipment && !(isDefectReport() && hasRepairObject(m_inputs.document)))
        lines.append(text(m_labels.equipment() + QStringLiteral(": ") + m_inputs.equipment->title, small));
    return column(lines);
}

BlockPtr PdfActLayout::titlePage() const
{
    const DocumentRecord &document = m_inputs.document;
    QList<QPair<QString, QString>> rows;
    rows.append({m_labels.date(), document.createdAt.toString(QStringLiteral("yyyy-MM-dd"))});
    rows.append({m_labels.company(), companyName()});
    rows.append({m_labels.client(), orDash(m_inputs.displayNames.clientName)});
    if (isDefectReport())
        rows.append({m_labels.repairObject(), repairObjectTitle()});
    else
        rows.append({m_labels.equipment(), orDash(m_inputs.displayNames.equipmentTitle)});
    if (!isDefectReport() && document.inspectionLocation && !document.inspectionLocation->isEmpty())
        rows.append({m_labels.location(), *document.inspectionLocation});
    if (document.inspectionBasis && !document.inspectionBasis->isEmpty())
        rows.append({m_labels.basis(), *document.inspectionBasis});

    auto bar = box();
    bar->setWidth(72).setHeight(4).setFill(m_branding.primaryColor);
    return column({
        row({{logoBlock(), 0}, {std::make_shared<QrBlock>(m_inputs.qrPayload, 82, QrErrorCorrection::Low), 0}},
            MainAlign::SpaceBetween, VAlign::Top),
        flexSpace(),
        bar,
        space(20),
        text(m_inputs.title, textStyle(28, true, m_branding.headerColor)),
        space(12),
        text(document.documentNumber, textStyle(18, false, m_branding.accentColor)),
        space(28),
        keyValueTable(rows),
        flexSpace(),
        smallDirectory(),
    });
}

BlockPtr PdfActLayout::section(int number, const QString &title) const
{
    auto badge = box(text(QString::number(number), textStyle(12, true, Qt::white), HAlign::Center));
    badge->setWidth(28).setHeight(22).setFill(m_branding.primaryColor).setAlignment(HAlign::Center, VAlign::Center);
    auto bar = box(row({{badge, 0}, {space(0, 8), 0}, {text(title, textStyle(15, true, m_branding.headerColor)), 1}},
                       MainAlign::Start, VAlign::Center));
    bar->setInset(QMarginsF(0, 0, 0, 5)).setBottomRule(1.4, m_branding.primaryColor);
    return column({space(18), bar, space(8)});
}

QList<BlockPtr> PdfActLayout::guardedSection(int number, const QString &title, qreal minContentHeight) const
{
    return {conditionalBreak(minContentHeight + kGuardFooterAllowance), section(number, title)};
}

BlockPtr PdfActLayout::keyValueTable(const QList<QPair<QString, QString>> &rows) const
{
    QList<TableRow> tableRows;
    for (const auto &[label, value] : rows) {
        TableCell labelCell;
        labelCell.content = text(label, textStyle(12, true));
        labelCell.inset = QMarginsF(6, 6, 6, 6);
        labelCell.fill = kLabelFill;
        labelCell.fillRow = true;
        TableCell valueCell;
        valueCell.content = text(value.isEmpty() ? m_labels.empty() : value, textStyle(12));
        valueCell.inset = QMarginsF(6, 6, 6, 6);
        tableRows.append(TableRow{{labelCell, valueCell}, std::nullopt});
    }
    return std::make_shared<TableBlock>(QList<TableColumn>{TableColumn::weighted(1.15), TableColumn::weighted(2.85)},
                                        tableRows, TableBorder{0.6, m_branding.tableLineColor});
}

BlockPtr PdfActLayout::paragraph(const QString &value) const
{
    return column({text(value.isEmpty() ? m_labels.empty() : value, textStyle(12)), space(8)});
}

BlockPtr PdfActLayout::directoryTable(const std::optional<DirectoryEntity> &entity) const
{
    if (!entity)
        return paragraph(m_labels.empty());
    QList<QPair<QString, QString>> rows;
    for (const auto &[column, value] : entity->values.entries()) {
        if (isBookkeepingColumn(column) || value.typeId() != QMetaType::QString)
            continue;
        const QString stored = value.toString();
        if (stored.trimmed().isEmpty())
            continue;
        rows.append({column, stored});
    }
    if (rows.isEmpty())
        rows.append({m_labels.equipment(), entity->title});
    return keyValueTable(rows);
}

QList<BlockPtr> PdfActLayout::repairObjectTable() const
{
    const DocumentRecord &document = m_inputs.document;
    if (hasRepairObject(document)) {
        QList<QPair<QString, QString>> rows{
            {m_labels.repairObjectType(), repairObjectType()},
            {m_labels.repairObjectName(), document.repairObjectName->trimmed()},
        };
        if (hasText(document.repairObjectComment))
            rows.append({m_labels.comment(), document.repairObjectComment->trimmed()});
        return {keyValueTable(rows)};
    }
    if (!m_inputs.equipment)
        return {paragraph(m_labels.empty())};
    return {paragraph(m_labels.legacyEquipmentData()), space(8), directoryTable(m_inputs.equipment)};
}

QList<QPair<QString, QString>> PdfActLayout::generalInfoRows() const
{
    const DocumentRecord &document = m_inputs.document;
    QList<QPair<QString, QString>> rows{
        {m_labels.company(), companyName()},
        {m_labels.client(), orDash(m_inputs.displayNames.clientName)},
        {m_labels.responsible(), person(document.responsiblePersonName, document.responsiblePersonPosition,
                                        document.responsiblePersonPhone)},
        {m_labels.employee(), person(document.employeeName, document.employeePosition, document.employeePhone)},
        {m_labels.basis(), orDash(document.inspectionBasis)},
    };
    if (!isDefectReport())
        rows.append({m_labels.location(), orDash(document.inspectionLocation)});
    rows.append({m_labels.date(), document.createdAt.toString(QStringLiteral("yyyy-MM-dd"))});
    return rows;
}

QList<BlockPtr> PdfActLayout::body() const
{
    const DocumentRecord &document = m_inputs.document;
    QList<BlockPtr> blocks;
    if (isDefectReport()) {
        blocks.append(guardedSection(1, m_labels.generalInfo()));
        blocks.append(keyValueTable(generalInfoRows()));
        blocks.append(guardedSection(2, m_labels.repairObject()));
        blocks.append(repairObjectTable());
        blocks.append(guardedSection(3, m_labels.photosBeforeDefectInspection(), 120));
        blocks.append(photoGroup(m_inputs.generalPhotos, document.generalPhotoComment));
        blocks.append(guardedSection(4, m_labels.defectsSummary()));
        blocks.append(defectsSummary());
        blocks.append(guardedSection(5, m_labels.defectDetails(), 132));
        for (const Defect &defect : m_inputs.defects)
            blocks.append(defectDetail(defect, m_inputs.defectPhotos.value(defect.id)));
        blocks.append(guardedSection(6, m_labels.conclusion(), 44));
        blocks.append(paragraph(document.conclusion.value_or(QString())));
        blocks.append(guardedSection(7, m_labels.approval()));
        blocks.append(keyValueTable({{m_labels.status(), document.agreementStatus.value_or(QString())},
                                     {m_labels.comment(), document.agreementComment.value_or(QString())}}));
        blocks.append(guardedSection(8, m_labels.signatures()));
        blocks.append(signatureTable());
    } else {
        blocks.append(guardedSection(1, m_labels.generalInfo()));
        blocks.append(keyValueTable(generalInfoRows()));
        blocks.append(guardedSection(2, m_labels.equipmentData()));
        blocks.append(directoryTable(m_inputs.equipment));
        blocks.append(guardedSection(3, m_labels.inspectionStages()));
        for (const InspectionStage &stage : m_inputs.stages)
            blocks.append(stageDetail(stage, m_inputs.stagePhotos.value(stage.id)));
        blocks.append(guardedSection(4, m_labels.generalConclusion(), 44));
        blocks.append(paragraph(document.conclusion.value_or(QString())));
        blocks.append(guardedSection(5, m_labels.signatures()));
        blocks.append(signatureTable());
    }
    return blocks;
}

BlockPtr PdfActLayout::footer(const PageContext &page) const
{
    const TextStyle small = textStyle(9, false, m_branding.accentColor);
    const QString left = m_branding.footerText ? *m_branding.footerText : QStringLiteral("Kelmor");
    const QString right = QStringLiteral("%1 %2 %3 %4")
                              .arg(m_labels.page())
                              .arg(page.pageNumber)
                              .arg(m_labels.of())
                              .arg(page.pageCount);
    return row({{text(left, small), 1}, {text(right, small), 0}}, MainAlign::SpaceBetween, VAlign::Center);
}

} // namespace kelmor
