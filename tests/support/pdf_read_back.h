#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

namespace kelmor::test {

// Reads a PDF back with poppler's tools (and a QR code with zbarimg), as an independent
// reader would. Each call fails the running test when the tool cannot run.
class PdfReadBack {
public:
    explicit PdfReadBack(QString path) : m_path(std::move(path)) {}
    // Writes `bytes` to a file in `folder` first.
    static PdfReadBack fromBytes(const QByteArray &bytes, const QString &folder);

    const QString &path() const { return m_path; }

    int pageCount() const;
    // Every page's size in points, as pdfinfo prints it ("595.28 x 841.89"), in page order.
    QStringList pageSizes() const;
    // The text of one page (1-based), in reading order, layout kept.
    QString pageText(int page) const;
    QString allText() const;
    // The non-empty lines of one page, trimmed.
    QStringList pageLines(int page) const;
    // The embedded fonts' names (pdffonts), each with "yes" when embedded.
    QStringList embeddedFonts() const;
    // The pixel sizes of the embedded images (pdfimages -list), in page order.
    QList<QSize> imageSizes() const;
    // One page rendered at `dpi` (pdftoppm).
    QImage renderPage(int page, int dpi = 50) const;
    // What poppler complained about while reading the whole file (empty for a sound file).
    QString readerWarnings() const;
    // The QR codes found on a page rendered at 300 dpi (zbarimg), decoded.
    QStringList qrCodes(int page) const;

    static QString run(const QString &program, const QStringList &arguments);

private:
    QString m_path;
};

} // namespace kelmor::test
