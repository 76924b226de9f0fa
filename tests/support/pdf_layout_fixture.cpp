#include "support/pdf_layout_fixture.h"

#include <QFile>

namespace kelmor::test {
namespace {

QByteArray asset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing font asset");
    return file.readAll();
}

} // namespace

PdfLayoutFixture::PdfLayoutFixture()
    : m_fonts(std::make_unique<pdf::RegisteredFonts>(asset(QStringLiteral(":/assets/fonts/KelmorSans.ttf")),
                                                     asset(QStringLiteral(":/assets/fonts/KelmorSans-Bold.ttf"))))
{
    m_buffer.open(QIODevice::WriteOnly);
    m_writer = std::make_unique<QPdfWriter>(&m_buffer);
    m_writer->setResolution(720);
    m_context = std::make_unique<pdf::LayoutContext>(m_writer.get(), m_fonts->fontSet());
}

PdfReadBack PdfLayoutFixture::render(const pdf::PdfPageLayout &layout, const QString &title)
{
    return PdfReadBack::fromBytes(layout.render(m_fonts->fontSet(), title), m_dir.path());
}

} // namespace kelmor::test
