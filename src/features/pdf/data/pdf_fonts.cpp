#include "features/pdf/data/pdf_fonts.h"

#include <QDir>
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

constexpr auto kPdfRegularFontFile = "KelmorSans.ttf";
constexpr auto kPdfBoldFontFile = "KelmorSans-Bold.ttf";

QString PdfFonts::regularAsset()
{
    return QDir(QLatin1String(kAssetFolder)).filePath(QLatin1String(kPdfRegularFontFile));
}

QString PdfFonts::boldAsset()
{
    return QDir(QLatin1String(kAssetFolder)).filePath(QLatin1String(kPdfBoldFontFile));
}

PdfFonts PdfFonts::load()
{
    return loadFrom(QLatin1String(kAssetFolder));
}

PdfFonts PdfFonts::loadFrom(const QString &folder)
{
    const QDir dir(folder);
    const QByteArray regular = readAsset(dir.filePath(QLatin1String(kPdfRegularFontFile)));
    return PdfFonts{regular, readAsset(dir.filePath(QLatin1String(kPdfBoldFontFile)))};
}

} // namespace kelmor
