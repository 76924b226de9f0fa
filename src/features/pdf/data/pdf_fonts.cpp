#include "features/pdf/data/pdf_fonts.h"

#include <QFile>

#include <stdexcept>

namespace kelmor {
namespace {

QByteArray readAsset(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Font asset not found: %1").arg(path).toStdString());
    return file.readAll();
}

} // namespace

QString PdfFonts::regularAsset()
{
    return QStringLiteral(":/assets/fonts/KelmorSans.ttf");
}

QString PdfFonts::boldAsset()
{
    return QStringLiteral(":/assets/fonts/KelmorSans-Bold.ttf");
}

PdfFonts PdfFonts::load()
{
    return PdfFonts{readAsset(regularAsset()), readAsset(boldAsset())};
}

} // namespace kelmor
