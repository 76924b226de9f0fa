#pragma once

#include "core/pdf/pdf_page_layout.h"
#include "features/pdf/data/pdf_inputs.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace kelmor {

// One row of the signature table.
struct PdfSignatureRow {
    QString side;
    QString nameAndPosition;
    std::optional<pdf::PdfImage> image;
    std::optional<QDateTime> signedAt;
};

// The layout of defect reports and inspection acts: a title page with logo and QR code,
// then numbered sections flowing over as many pages as they need, each body page with a
// footer "Page N of M". Texts come from PdfLabels in the document's language.
class PdfActLayout {
public:
    explicit PdfActLayout(const PdfInputs &inputs);

    // The title page (one page) and the body flow with its footer. The footers are built
    // while the pages are painted: this layout must outlive the rendering.
    void addTo(pdf::PdfPageLayout &layout) const;

    pdf::BlockPtr titlePage() const;
    QList<pdf::BlockPtr> body() const;
    pdf::BlockPtr footer(const pdf::PageContext &page) const;

    pdf::BlockPtr logoBlock() const;
    pdf::BlockPtr smallDirectory() const;
    QString repairObjectTitle() const;
    QString repairObjectType() const;
    // A page break when less than minContentHeight + 54 is free, then the heading.
    QList<pdf::BlockPtr> guardedSection(int number, const QString &title, qreal minContentHeight = 90) const;
    pdf::BlockPtr section(int number, const QString &title) const;
    pdf::BlockPtr keyValueTable(const QList<QPair<QString, QString>> &rows) const;
    pdf::BlockPtr paragraph(const QString &text) const;
    pdf::BlockPtr directoryTable(const std::optional<DirectoryEntity> &row) const;
    QList<pdf::BlockPtr> repairObjectTable() const;
    QList<QPair<QString, QString>> generalInfoRows() const;

    // The defect report's summary table of defects, or a paragraph "-" without defects.
    pdf::BlockPtr defectsSummary() const;
    // A page break keeping the heading with the first photograph, then the heading,
    // the defect's table and its photographs.
    QList<pdf::BlockPtr> defectDetail(const Defect &defect, const QList<PdfPhoto> &photos) const;
    QString defectHeading(const Defect &defect) const;

    // Photographs in rows: landscape ones alone, portrait ones in pairs.
    QList<pdf::BlockPtr> photoGroup(const QList<PdfPhoto> &photos, const std::optional<QString> &comment) const;
    static QList<QList<int>> photoLayoutRows(const QList<bool> &landscape);
    pdf::BlockPtr photoBox(const PdfPhoto &photo, bool pairedPortrait = false) const;
    // The page break that keeps a heading with its first photograph: 0, 268 or 288.
    static qreal firstPhotoHeight(const QList<PdfPhoto> &photos);
    QList<pdf::BlockPtr> stageDetail(const InspectionStage &stage, const QList<PdfPhoto> &photos) const;

    // Without signatures, two placeholder rows (contractor and client) with signing lines.
    QList<PdfSignatureRow> signatureRows() const;
    pdf::BlockPtr signatureTable() const;
    pdf::BlockPtr signatureArea(const std::optional<pdf::PdfImage> &image) const;
    // "contractor", "customer", "executor" and "owner" by their labels; others as stored.
    static QString signatureTypeLabel(const QString &type, const PdfLabels &labels);

    // Name, position and phone, those present and not blank, joined by ", ".
    static QString person(const std::optional<QString> &name, const std::optional<QString> &position,
                          const std::optional<QString> &phone);

    static constexpr qreal kGuardFooterAllowance = 54;
    static QMarginsF titleMargins() { return QMarginsF(42, 48, 42, 48); }
    static QMarginsF bodyMargins() { return QMarginsF(42, 48, 42, 54); }

private:
    QString orDash(const std::optional<QString> &value) const;
    QString companyName() const;
    bool isDefectReport() const;

    const PdfInputs &m_inputs;
    const PdfLabels &m_labels;
    const PdfBranding &m_branding;
};

} // namespace kelmor
