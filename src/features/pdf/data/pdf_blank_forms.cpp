#include "features/pdf/data/pdf_blank_layout.h"

#include "core/pdf/pdf_box_block.h"
#include "core/pdf/pdf_image_block.h"
#include "core/pdf/pdf_stack_blocks.h"
#include "features/pdf/data/pdf_blank_style.h"

// The two blanks in their order, with the blocks that only one of them has: the work
// order's header and signature table, the completion act's header, commissioning and
// warranty row and signature table.
namespace kelmor {

using namespace pdf;
using namespace blank_style;

namespace {

const QStringList kBlankExecutorTypes{QStringLiteral("executor"), QStringLiteral("contractor")};
const QStringList kBlankCustomerTypes{QStringLiteral("customer"), QStringLiteral("client")};
const QStringList kOwnerTypes{QStringLiteral("owner")};

QString signedDate(const std::optional<Signature> &signature)
{
    if (!signature || !signature->signedAt)
        return QString();
    return signature->signedAt->toString(QStringLiteral("dd.MM.yyyy"));
}

TableCell blockCell(BlockPtr content, qreal inset, HAlign align)
{
    TableCell result;
    result.content = std::move(content);
    result.inset = QMarginsF(inset, inset, inset, inset);
    result.hAlign = align;
    return result;
}

} // namespace

QList<BlockPtr> PdfBlankLayout::workOrderBlank() const
{
    QList<BlockPtr> blocks{
        workOrderHeader(),
        parties(),
        machine(),
        clientInfo(),
        operations(QStringLiteral("ТЕХНОЛОГИЧЕСКАЯ ОПЕРАЦИЯ")),
        banner(QStringLiteral("Расчёт стоимости работ"), kBannerFill),
        lineTable(QStringLiteral("Наименование"), costRows()),
        banner(QStringLiteral("Для выполнения работ требуются запчасти / материалы"), kBannerFill),
        lineTable(QStringLiteral("Артикул / Наименование"), materialRows()),
        totalRow(total()),
        note(QStringLiteral("Примечание (время выполнения работ, рекомендации, замечания и пр.)")),
        banner(QStringLiteral("Специалист к работе допущен, объём и сроки выполнения работ согласованы"), kShade),
        workOrderSignatures(),
    };
    blocks.append(photoAppendix());
    return blocks;
}

QList<BlockPtr> PdfBlankLayout::workCompletionBlank() const
{
    QList<BlockPtr> blocks{
        actHeader(),
        parties(),
        machine(),
        actMachineExtra(),
        clientInfo(),
        operations(QStringLiteral("Выполненные работы")),
        banner(QStringLiteral("Расчёт стоимости работ"), kBannerFill),
        lineTable(QStringLiteral("Наименование"), costRows()),
        banner(QStringLiteral("Использованные при выполнении работ запчасти / материалы и пр. затраты Исполнителя"),
               kBannerFill),
        lineTable(QStringLiteral("Артикул / Наименование"), materialRows()),
        totalRow(total()),
        note(QStringLiteral("Примечание / Рекомендации / Заключение / Замечания")),
        banner(QStringLiteral("Работы выполнены полностью. Замененные детали/узлы/материалы переданы представителю "
                              "Заказчика. Заказчик претензий по объёму, качеству и срокам выполнения работ не имеет."),
               kShade),
        actSignatures(),
    };
    blocks.append(photoAppendix());
    return blocks;
}

BlockPtr PdfBlankLayout::workOrderHeader() const
{
    const DocumentRecord &document = m_inputs.document;
    const BlockPtr title = column({text(QStringLiteral("ЗАКАЗ-НАРЯД"), style(13, true), HAlign::Center), space(3),
                                   text(QStringLiteral("№ ") + document.documentNumber, style(10), HAlign::Center)},
                                  HAlign::Center);
    // An absent request date leaves its line empty.
    const BlockPtr date = column({text(QStringLiteral("Дата заявки"), style(8)), space(2),
                                  text(document.workOrderRequestDate.value_or(QString()), style(10, true))});
    return table({32, 38, 30}, {row({blockCell(logo(), 4, HAlign::Center), blockCell(title, 4, HAlign::Center),
                                     blockCell(date, 5, HAlign::Left)})});
}

BlockPtr PdfBlankLayout::workOrderSignatures() const
{
    QList<TableRow> rows{row({cell(QString(), {.fill = kShade}), columnHeading(QStringLiteral("Должность")),
                              columnHeading(QStringLiteral("Подпись")), columnHeading(QStringLiteral("Расшифровка (ФИО)")),
                              columnHeading(QStringLiteral("Дата"))})};
    const QList<QPair<QString, QStringList>> parties{{QStringLiteral("от Исполнителя"), kBlankExecutorTypes},
                                                     {QStringLiteral("от Владельца"), kOwnerTypes},
                                                     {QStringLiteral("от Заказчика"), kBlankCustomerTypes}};
    for (const auto &[label, types] : parties) {
        const std::optional<Signature> signature = firstSignatureOf(m_inputs.signatures, types);
        TableCell sign = cell(QString(), {.minHeight = 24});
        if (const std::optional<PdfImage> picture = signatureImage(signature)) {
            sign = blockCell(image(*picture, 0, 22, HAlign::Center, VAlign::Center), 2, HAlign::Center);
            sign.minHeight = 26;
        }
        rows.append(row({rowLabel(label), plain(signature ? signature->personPosition.value_or(QString()) : QString()),
                         sign, plain(signature ? signature->personName : QString()), centred(signedDate(signature))}));
    }
    return table({22, 26, 20, 20, 12}, rows);
}

QString PdfBlankLayout::yesNo(const std::optional<QString> &flag)
{
    static const QStringList yes{QStringLiteral("yes"), QStringLiteral("да"), QStringLiteral("1"),
                                 QStringLiteral("true")};
    return yes.contains(trimmed(flag).toLower()) ? QStringLiteral("Да") : QStringLiteral("Нет");
}

BlockPtr PdfBlankLayout::actHeader() const
{
    const DocumentRecord &document = m_inputs.document;
    auto flag = [](const QString &label, const std::optional<QString> &value) {
        return table({68, 32}, {row({boxHeading(label),
                                     blockCell(text(yesNo(value), style(8, true), HAlign::Center), 3, HAlign::Center)})});
    };
    // Each date as stored; an absent one prints a dash, a stored empty text nothing.
    auto dateLines = [](const QString &label, const std::optional<QString> &value) {
        return QList<BlockPtr>{text(label, style(7.5)), text(value.value_or(QStringLiteral("—")), style(8.5, true))};
    };
    const BlockPtr title = column({text(QStringLiteral("АКТ ВЫПОЛНЕННЫХ РАБОТ"), style(12, true), HAlign::Center),
                                   space(3),
                                   text(QStringLiteral("№ ") + document.documentNumber, style(10), HAlign::Center)},
                                  HAlign::Center);
    const BlockPtr flags = column({flag(QStringLiteral("Гарантийные работы"), document.actWarrantyWork),
                                   flag(QStringLiteral("Возмездные работы"), document.actPaidWork)},
                                  HAlign::Center);
    QList<BlockPtr> dates = dateLines(QStringLiteral("Дата заявки:"), document.workOrderRequestDate);
    dates.append(space(2));
    dates.append(dateLines(QStringLiteral("Дата начала работ:"), document.actStartDate));
    dates.append(space(2));
    dates.append(dateLines(QStringLiteral("Дата окончания работ:"), document.actEndDate));
    return table({26, 30, 26, 18}, {row({blockCell(logo(), 4, HAlign::Center), blockCell(title, 4, HAlign::Center),
                                         blockCell(flags, 2, HAlign::Center),
                                         blockCell(column(dates), 4, HAlign::Left)})});
}

BlockPtr PdfBlankLayout::actMachineExtra() const
{
    const DocumentRecord &document = m_inputs.document;
    auto orDash = [](const std::optional<QString> &value) {
        const QString date = trimmed(value);
        return date.isEmpty() ? QStringLiteral("—") : date;
    };
    return table({1, 1}, {row({shadedText(QStringLiteral("Дата ввода в эксплуатацию: ") +
                                          trimmed(document.actCommissioningDate)),
                               shadedText(QStringLiteral("Гарантийный период: с ") +
                                          orDash(document.actWarrantyPeriodFrom) + QStringLiteral(" до ") +
                                          orDash(document.actWarrantyPeriodTo))})});
}

BlockPtr PdfBlankLayout::actSignatures() const
{
    const QList<QPair<QString, QStringList>> columns{{QStringLiteral("Представитель исполнителя:"), kBlankExecutorTypes},
                                                     {QStringLiteral("Представитель заказчика:"), kBlankCustomerTypes},
                                                     {QStringLiteral("Представитель владельца:"), kOwnerTypes}};
    TableRow people;
    TableRow signs;
    TableRow dates;
    for (const auto &[label, types] : columns) {
        const std::optional<Signature> signature = firstSignatureOf(m_inputs.signatures, types);
        QStringList who;
        if (signature) {
            for (const QString &part : {trimmed(signature->personPosition), signature->personName.trimmed()}) {
                if (!part.isEmpty())
                    who.append(part);
            }
        }
        people.cells.append(plain((label + QLatin1Char(' ') + who.join(QStringLiteral(", "))).trimmed()));
        if (const std::optional<PdfImage> picture = signatureImage(signature)) {
            TableCell sign = blockCell(image(*picture, 0, 24, HAlign::Left, VAlign::Center), 2, HAlign::Left);
            sign.minHeight = 28;
            sign.vAlign = VAlign::Center;
            signs.cells.append(sign);
        } else {
            signs.cells.append(cell(QStringLiteral("Подпись:"), {.minHeight = 26}));
        }
        dates.cells.append(plain(QStringLiteral("Дата: ") + signedDate(signature)));
    }
    const TableRow heading = row(
        {columnHeading(QStringLiteral("Работы выполнил")),
         boxHeading(QStringLiteral("Работы / технику / запчасти / материалы принял (должность, подпись, расшифровка)")),
         cell(QString(), {.fill = kShade})});
    return table({1, 1, 1}, {heading, people, signs, dates});
}

} // namespace kelmor
