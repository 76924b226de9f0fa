#include "features/pdf/data/pdf_act_layout.h"

#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "core/pdf/pdf_table_block.h"
#include "core/pdf/pdf_text_block.h"
#include "features/pdf/data/pdf_act_style.h"

// The blocks inside the act's sections: defects, inspection stages, photographs and
// the signature table.
namespace kelmor {

using namespace pdf;
using namespace act_style;

namespace {

TableCell cell(BlockPtr content, qreal inset)
{
    TableCell result;
    result.content = std::move(content);
    result.inset = QMarginsF(inset, inset, inset, inset);
    return result;
}

} // namespace

QString PdfActLayout::defectHeading(const Defect &defect) const
{
    return m_labels.defect() + QLatin1Char(' ') + QString::number(defect.number);
}

BlockPtr PdfActLayout::defectsSummary() const
{
    if (m_inputs.defects.isEmpty())
        return paragraph(m_labels.empty());
    const TextStyle headerStyle = textStyle(9, true, Qt::white);
    const TextStyle cellStyle = textStyle(9);
    QList<TableRow> rows;
    TableRow header;
    for (const QString &title : {QStringLiteral("#"), m_labels.category(), m_labels.description(), m_labels.severity(),
                                 m_labels.photos()})
        header.cells.append(cell(text(title, headerStyle), 5));
    header.fill = m_branding.primaryColor;
    rows.append(header);
    for (const Defect &defect : m_inputs.defects) {
        TableRow row;
        const QStringList values{QString::number(defect.number), orDash(defect.category),
                                 defect.description.isEmpty() ? m_labels.empty() : defect.description,
                                 m_labels.severityValue(defect.severity),
                                 QString::number(m_inputs.defectPhotos.value(defect.id).size())};
        for (const QString &value : values)
            row.cells.append(cell(text(value, cellStyle), 5));
        rows.append(row);
    }
    return std::make_shared<TableBlock>(
        QList<TableColumn>{TableColumn::atLeast(26), TableColumn::weighted(1.2), TableColumn::weighted(2.8),
                           TableColumn::weighted(1.1), TableColumn::weighted(1.0)},
        rows, TableBorder{0.5, m_branding.tableLineColor});
}

QList<BlockPtr> PdfActLayout::defectDetail(const Defect &defect, const QList<PdfPhoto> &photos) const
{
    // The break keeps the heading and its table with the first photograph.
    QList<BlockPtr> blocks{
        conditionalBreak(160 + firstPhotoHeight(photos)),
        text(defectHeading(defect), textStyle(13, true, m_branding.headerColor)),
        space(6),
        keyValueTable({{m_labels.category(), orDash(defect.category)},
                       {m_labels.description(), defect.description},
                       {m_labels.severity(), m_labels.severityValue(defect.severity)},
                       {m_labels.recommendation(), orDash(defect.recommendation)},
                       {m_labels.comment(), orDash(defect.comment)}}),
        space(8),
    };
    blocks.append(photoGroup(photos, std::nullopt));
    return blocks;
}

QList<QList<int>> PdfActLayout::photoLayoutRows(const QList<bool> &landscape)
{
    QList<QList<int>> rows;
    int i = 0;
    const int count = int(landscape.size());
    while (i < count) {
        if (!landscape[i] && i + 1 < count && !landscape[i + 1]) {
            rows.append(QList<int>{i, i + 1});
            i += 2;
        } else {
            rows.append(QList<int>{i});
            ++i;
        }
    }
    return rows;
}

BlockPtr PdfActLayout::photoBox(const PdfPhoto &photo, bool pairedPortrait) const
{
    const qreal width = pairedPortrait ? 210 : 460;
    const qreal height = !pairedPortrait && photo.landscape ? 260 : 280;
    if (!photo.image.isNull()) {
        auto holder = box(image(photo.image, width, height));
        holder->setWidth(width).setHeight(height);
        return holder;
    }
    auto placeholder = box(text(m_labels.photoUnavailable() + QLatin1Char('\n') + photo.missingPhotoId.value_or(QString()),
                                textStyle(10, false, kGrey), HAlign::Center));
    placeholder->setWidth(width).setHeight(height).setInset(10).setFrame(0.8, kMissingFrame)
        .setAlignment(HAlign::Center, VAlign::Center);
    return placeholder;
}

qreal PdfActLayout::firstPhotoHeight(const QList<PdfPhoto> &photos)
{
    if (photos.isEmpty())
        return 0;
    return photos.first().landscape ? 268 : 288;
}

QList<BlockPtr> PdfActLayout::photoGroup(const QList<PdfPhoto> &photos, const std::optional<QString> &comment) const
{
    QList<BlockPtr> blocks;
    const bool hasComment = comment && !comment->isEmpty();
    if (photos.isEmpty()) {
        blocks.append(paragraph(m_labels.noPhotos()));
        if (hasComment)
            blocks.append(paragraph(*comment));
        return blocks;
    }
    QList<bool> landscape;
    for (const PdfPhoto &photo : photos)
        landscape.append(photo.landscape);
    for (const QList<int> &indexes : photoLayoutRows(landscape)) {
        const PdfPhoto &first = photos[indexes.first()];
        if (indexes.size() == 1 || first.landscape) {
            blocks.append(centered(photoBox(first)));
        } else {
            blocks.append(row({{photoBox(first, true), 0}, {space(0, 10), 0}, {photoBox(photos[indexes[1]], true), 0}},
                              MainAlign::Center, VAlign::Center));
        }
        blocks.append(space(8));
    }
    if (hasComment)
        blocks.append(paragraph(*comment));
    return blocks;
}

QList<BlockPtr> PdfActLayout::stageDetail(const InspectionStage &stage, const QList<PdfPhoto> &photos) const
{
    QList<BlockPtr> blocks{
        conditionalBreak(72 + firstPhotoHeight(photos)),
        text(QString::number(stage.number) + QStringLiteral(". ") + stage.title,
             textStyle(13, true, m_branding.headerColor)),
        space(6),
        paragraph(stage.comment.value_or(QString())),
    };
    blocks.append(photoGroup(photos, std::nullopt));
    blocks.append(keyValueTable({{m_labels.conclusion(), orDash(stage.conclusion)}}));
    return blocks;
}

QString PdfActLayout::signatureTypeLabel(const QString &type, const PdfLabels &labels)
{
    if (type == QLatin1String("contractor"))
        return labels.contractor();
    if (type == QLatin1String("customer"))
        return labels.client();
    if (type == QLatin1String("executor"))
        return labels.executor();
    if (type == QLatin1String("owner"))
        return labels.owner();
    return type;
}

QList<PdfSignatureRow> PdfActLayout::signatureRows() const
{
    if (m_inputs.signatures.isEmpty())
        return {PdfSignatureRow{m_labels.contractor(), QString(), std::nullopt, std::nullopt},
                PdfSignatureRow{m_labels.client(), QString(), std::nullopt, std::nullopt}};
    QList<PdfSignatureRow> rows;
    for (const Signature &signature : m_inputs.signatures) {
        QStringList nameParts;
        if (!signature.personName.isEmpty())
            nameParts.append(signature.personName);
        if (signature.personPosition && !signature.personPosition->isEmpty())
            nameParts.append(*signature.personPosition);
        std::optional<PdfImage> image;
        if (const auto found = m_inputs.signatureImages.constFind(signature.id);
            found != m_inputs.signatureImages.cend() && !found->isNull())
            image = *found;
        rows.append(PdfSignatureRow{signatureTypeLabel(signature.signatureType, m_labels),
                                    nameParts.join(QStringLiteral(", ")), image, signature.signedAt});
    }
    return rows;
}

BlockPtr PdfActLayout::signatureArea(const std::optional<PdfImage> &signatureImage) const
{
    // As wide as the column: the image is centred in it, the signing line spans it.
    auto area = box(signatureImage ? image(*signatureImage, 0, 38) : nullptr);
    area->setWidth(kUnbounded).setHeight(40).setAlignment(HAlign::Center, VAlign::Center);
    if (signatureImage)
        return area;
    area->setBottomRule(0.8, kSigningLine);
    return column({area, space(4)});
}

BlockPtr PdfActLayout::signatureTable() const
{
    QList<TableRow> rows;
    TableRow header;
    for (const QString &title : {m_labels.side(), m_labels.name(), m_labels.signature(), m_labels.date()})
        header.cells.append(cell(text(title, textStyle(12, true)), 6));
    header.fill = kLabelFill;
    rows.append(header);
    for (const PdfSignatureRow &signature : signatureRows()) {
        const QString date =
            signature.signedAt ? signature.signedAt->toString(QStringLiteral("yyyy-MM-dd")) : QString();
        rows.append(TableRow{{cell(text(signature.side, textStyle(12)), 6), cell(text(signature.nameAndPosition, textStyle(12)), 6),
                              cell(signatureArea(signature.image), 6), cell(text(date, textStyle(12)), 6)},
                             std::nullopt});
    }
    return std::make_shared<TableBlock>(QList<TableColumn>{TableColumn::weighted(2.2), TableColumn::weighted(2.6),
                                                           TableColumn::weighted(2.4), TableColumn::weighted(1.5)},
                                        rows, TableBorder{0.6, m_branding.tableLineColor});
}

} // namespace kelmor
