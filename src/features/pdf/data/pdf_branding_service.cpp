#include "features/pdf/data/pdf_branding_service.h"

#include "core/common/image_reading.h"
#include "core/storage/app_paths.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace kelmor {
namespace {

std::optional<QString> brandingTextColumn(const ColumnMap &values, const QString &column)
{
    const QVariant value = values.value(column);
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

// The first of the columns that is not NULL, even when it is empty.
QVariant firstPresent(const ColumnMap &values, std::initializer_list<const char *> columns)
{
    for (const char *column : columns) {
        const QVariant value = values.value(QString::fromLatin1(column));
        if (value.isValid() && !value.isNull())
            return value;
    }
    return {};
}

} // namespace

QColor PdfBrandingService::color(const QVariant &stored, const QColor &fallback)
{
    if (!stored.isValid() || stored.isNull())
        return fallback;
    QString text = stored.toString().trimmed();
    if (text.isEmpty())
        return fallback;
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.remove(hash, 1);
    const qsizetype prefix = text.indexOf(QLatin1String("0x"));
    if (prefix >= 0)
        text.remove(prefix, 2);
    if (text.size() == 6)
        text.prepend(QLatin1String("FF"));
    if (text.isEmpty() || text.size() > 8)
        return fallback;
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    if (!ok)
        return fallback;
    return QColor::fromRgba(qRgba((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, (value >> 24) & 0xFF));
}

std::optional<QByteArray> PdfBrandingService::logoBytes(const std::optional<QString> &path)
{
    if (!path || path->trimmed().isEmpty() || !QFileInfo(*path).isFile())
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (declaresTooManyPixels(reader))
        return std::nullopt;
    // Proves only that the bytes are an image: a small decode is enough.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 256 || size.height() > 256))
        reader.setScaledSize(size.scaled(256, 256, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    if (reader.read().isNull())
        return std::nullopt;
    return bytes;
}

QCoro::Task<PdfBranding> PdfBrandingService::resolve(std::optional<DirectoryEntity> company) const
{
    const ColumnMap values = company ? company->values : ColumnMap();
    PdfBranding branding;
    if (company)
        branding.companyName = company->title;
    const QVariant primary = values.value(QStringLiteral("brand_primary_color"));
    branding.primaryColor = color(primary.isValid() && !primary.isNull() ? primary
                                                                          : values.value(QStringLiteral("primary_color")),
                                  branding.primaryColor);
    const QVariant accent = values.value(QStringLiteral("brand_accent_color"));
    branding.accentColor = color(accent.isValid() && !accent.isNull() ? accent
                                                                       : values.value(QStringLiteral("secondary_color")),
                                 branding.accentColor);
    branding.headerColor = color(values.value(QStringLiteral("header_color")), branding.headerColor);
    branding.tableLineColor = color(values.value(QStringLiteral("table_line_color")), branding.tableLineColor);
    branding.footerText = brandingTextColumn(values, QStringLiteral("footer_text"));

    const QVariant logo = firstPresent(values, {"logo_optimized_path", "logo_original_path", "logo_path"});
    std::optional<QString> logoPath;
    if (logo.isValid())
        logoPath = AppPaths::resolveOrNull(logo.toString());
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&PdfBrandingService::logoBytes, logoPath);
    branding.logoBytes = co_await reading;
    co_return branding;
}

} // namespace kelmor
