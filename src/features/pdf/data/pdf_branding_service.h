#pragma once

#include "features/directories/domain/directory_definition.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

// The brand data of one PDF, taken from the company row.
struct PdfBranding {
    QString companyName = QStringLiteral("Kelmor");
    QColor primaryColor = QColor(0x25, 0x63, 0xEB);
    QColor accentColor = QColor(0x64, 0x74, 0x8B);
    QColor headerColor = QColor(0x11, 0x18, 0x27);
    QColor tableLineColor = QColor(0xE5, 0xE7, 0xEB);
    // The logo file's bytes as stored (proved to be an image); none without a usable logo.
    std::optional<QByteArray> logoBytes;
    // `footer_text` as stored; none when NULL.
    std::optional<QString> footerText;
};

class PdfBrandingService {
public:
    // Colours from the row's columns with their defaults, the logo from the first stored
    // logo path (optimised, original, older column), read off the caller's thread.
    QCoro::Task<PdfBranding> resolve(std::optional<DirectoryEntity> company) const;

    // A stored colour: blank or unreadable gives `fallback`. "#" and "0x" are dropped once;
    // six hex digits are opaque, otherwise the number is read as AARRGGBB.
    static QColor color(const QVariant &stored, const QColor &fallback);
    // The file's bytes when it decodes as an image; none otherwise.
    static std::optional<QByteArray> logoBytes(const std::optional<QString> &path);
};

} // namespace kelmor
