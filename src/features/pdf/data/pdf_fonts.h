#pragma once

#include <QByteArray>
#include <QString>

namespace kelmor {

// The two TrueType faces embedded in every PDF, read from the application's files
// ":/assets/fonts/KelmorSans.ttf" and ":/assets/fonts/KelmorSans-Bold.ttf" at each
// generation.
struct PdfFonts {
    QByteArray regular;
    QByteArray bold;

    static QString regularAsset();
    static QString boldAsset();
    // Throws std::runtime_error naming the file when either cannot be read.
    static PdfFonts load();
    // The same two files, "KelmorSans.ttf" and "KelmorSans-Bold.ttf", from `folder`
    // (kAssetFolder for the application's own).
    static PdfFonts loadFrom(const QString &folder);
    static constexpr auto kAssetFolder = ":/assets/fonts";
};

} // namespace kelmor
