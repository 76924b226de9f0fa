#pragma once

#include "core/pdf/pdf_page_layout.h"
#include "features/pdf/data/pdf_inputs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace kelmor {

// The Russian printed forms of work orders and work completion acts: bordered tables of
// 8 pt texts flowing over A4 pages with a sheet counter "Лист N / Листов M" at the foot,
// then a photo appendix on pages of its own. The fixed texts are Russian whatever the
// document's language; only the unavailable-photograph placeholder follows it.
class PdfBlankLayout {
public:
    // One row of a priced line table: name, unit, quantity, unit price, total.
    using LineRow = std::array<std::optional<QString>, 5>;

    explicit PdfBlankLayout(const PdfInputs &inputs);

    // The flow with its margins and footer. The footers are built while the pages are
    // painted: this layout must outlive the rendering.
    void addTo(pdf::PdfPageLayout &layout) const;

    // The blank of the document's type, top-down.
    QList<pdf::BlockPtr> blocks() const;
    QList<pdf::BlockPtr> workOrderBlank() const;
    QList<pdf::BlockPtr> workCompletionBlank() const;

    // Shared blocks of both blanks.
    pdf::BlockPtr parties() const;
    pdf::BlockPtr machine() const;
    pdf::BlockPtr clientInfo() const;
    pdf::BlockPtr operations(const QString &operationsHeader) const;
    static pdf::BlockPtr banner(const QString &text, const QColor &fill);
    static pdf::BlockPtr lineTable(const QString &firstHeading, const QList<LineRow> &rows);
    static pdf::BlockPtr totalRow(const QString &total);
    pdf::BlockPtr note(const QString &header) const;
    pdf::BlockPtr logo() const;
    // Nothing without photographs; else a page break, the heading and the photographs.
    QList<pdf::BlockPtr> photoAppendix() const;
    pdf::BlockPtr footer(const pdf::PageContext &page) const;

    // The work order's own blocks.
    pdf::BlockPtr workOrderHeader() const;
    pdf::BlockPtr workOrderSignatures() const;
    // The work completion act's own blocks.
    pdf::BlockPtr actHeader() const;
    pdf::BlockPtr actMachineExtra() const;
    pdf::BlockPtr actSignatures() const;

    // The cost lines' and then the materials' totals, summed.
    QString total() const;
    QList<LineRow> costRows() const;
    QList<LineRow> materialRows() const;

    // The amounts summed (absent, blank or unreadable ones count 0) and formatted
    // "1 234,50".
    static QString workOrderTotalForTest(const QList<std::optional<QString>> &amounts);
    // "Иванов Пётр Сергеевич" -> "Иванов П. С."; one word stays; blanks give "".
    static QString surnameInitials(const std::optional<QString> &name);
    // "Да" for yes, да, 1 and true (trimmed, any case), "Нет" for anything else.
    static QString yesNo(const std::optional<QString> &flag);
    // "Время выполнения работ <date> с <start> до <end>. <comment>" with the empty parts
    // left out; none for a period of blanks only.
    static std::optional<QString> periodLine(const WorkOrderPeriod &period);
    // The first signature whose stored type is one of `types`, matched exactly.
    static std::optional<Signature> firstSignatureOf(const QList<Signature> &signatures, const QStringList &types);

    static QMarginsF margins() { return QMarginsF(28, 28, 28, 34); }

private:
    std::optional<pdf::PdfImage> signatureImage(const std::optional<Signature> &signature) const;

    const PdfInputs &m_inputs;
};

} // namespace kelmor
