#pragma once

#include "core/pdf/pdf_block.h"

#include <QByteArray>

namespace kelmor::pdf {

// The regular and bold faces of one document, registered with the application's font
// database from their bytes for as long as this object lives. Throws PdfLayoutError when
// either is no font.
class RegisteredFonts {
public:
    RegisteredFonts(const QByteArray &regular, const QByteArray &bold);
    ~RegisteredFonts();

    RegisteredFonts(const RegisteredFonts &) = delete;
    RegisteredFonts &operator=(const RegisteredFonts &) = delete;

    const FontSet &fontSet() const { return m_fonts; }

private:
    void release();

    int m_regularId = -1;
    int m_boldId = -1;
    FontSet m_fonts;
};

} // namespace kelmor::pdf
