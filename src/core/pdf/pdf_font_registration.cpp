/*
 * Registers two fonts from their bytes with Qt and keeps the family names it gives back. The
 * constructor adds both before it looks up either name, so a failed lookup withdraws whatever was
 * added and throws.
 */
#include "core/pdf/pdf_font_registration.h"

#include <QFontDatabase>

namespace kelmor::pdf {
namespace {

QString registeredFamily(int id, const char *what)
{
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw PdfLayoutError(std::string("The ") + what + " font could not be loaded");
    return families.first();
}

} // namespace

RegisteredFonts::RegisteredFonts(const QByteArray &regular, const QByteArray &bold)
{
    m_regularId = QFontDatabase::addApplicationFontFromData(regular);
    m_boldId = QFontDatabase::addApplicationFontFromData(bold);
    try {
        m_fonts.regularFamily = registeredFamily(m_regularId, "regular");
        m_fonts.boldFamily = registeredFamily(m_boldId, "bold");
    } catch (...) {
        // The destructor does not run when the constructor throws, so the ids are released here.
        release();
        throw;
    }
}

RegisteredFonts::~RegisteredFonts()
{
    release();
}

void RegisteredFonts::release()
{
    if (m_regularId >= 0)
        QFontDatabase::removeApplicationFont(m_regularId);
    if (m_boldId >= 0)
        QFontDatabase::removeApplicationFont(m_boldId);
    // Clearing the ids makes a repeated call do nothing.
    m_regularId = m_boldId = -1;
}

} // namespace kelmor::pdf
