#pragma once

#include "core/pdf/pdf_font_registration.h"
#include "core/pdf/pdf_page_layout.h"
#include "support/pdf_read_back.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <memory>

namespace kelmor::test {

// The two embedded faces registered, a layout context on a PDF writer of the engine's
// resolution, and a folder for the PDFs read back: what tests need to measure, paginate
// and render blocks. Made once the application object exists (in initTestCase).
class PdfLayoutFixture {
public:
    PdfLayoutFixture();

    pdf::LayoutContext &context() { return *m_context; }
    const pdf::FontSet &fonts() const { return m_fonts->fontSet(); }
    QString folder() const { return m_dir.path(); }

    // The layout rendered, written to the folder and read back.
    PdfReadBack render(const pdf::PdfPageLayout &layout, const QString &title = QStringLiteral("test"));

private:
    std::unique_ptr<pdf::RegisteredFonts> m_fonts;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    std::unique_ptr<pdf::LayoutContext> m_context;
    QTemporaryDir m_dir;
};

} // namespace kelmor::test
