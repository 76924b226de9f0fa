#include "support/pdf_read_back.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>

namespace kelmor::test {

QString PdfReadBack::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfReadBack PdfReadBack::fromBytes(const QByteArray &bytes, const QString &folder)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("read_back_%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the PDF to read back");
    return PdfReadBack(path);
}

int PdfReadBack::pageCount() const
{
    const QString info = run(QStringLiteral("pdfinfo"), {m_path});
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QStringList PdfReadBack::pageSizes() const
{
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QString::number(pageCount()), m_path});
    QStringList sizes;
    const QRegularExpression size(QStringLiteral(R"(Page\s+\d+ size:\s+([\d.]+ x [\d.]+) pts)"));
    for (auto it = size.globalMatch(info); it.hasNext();)
        sizes.append(it.next().captured(1));
    return sizes;
}

QString PdfReadBack::pageText(int page) const
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page),
                                             QStringLiteral("-l"), QString::number(page), m_path, QStringLiteral("-")});
}

QString PdfReadBack::allText() const
{
    return run(QStringLiteral("pdftotext"), {m_path, QStringLiteral("-")});
}

QStringList PdfReadBack::pageLines(int page) const
{
    QStringList lines;
    for (const QString &line : pageText(page).split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != QLatin1String("\f"))
            lines.append(trimmed);
    }
    return lines;
}

QStringList PdfReadBack::embeddedFonts() const
{
    QStringList fonts;
    const QStringList lines = run(QStringLiteral("pdffonts"), {m_path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 5)
            continue;
        // name type [encoding] emb sub uni object ID: "emb" is the fifth field from the end.
        fonts.append(fields.first() + QLatin1Char(' ') + fields[fields.size() - 5]);
    }
    return fonts;
}

QList<QSize> PdfReadBack::imageSizes() const
{
    QList<QSize> sizes;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_path}).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // page num type width height ...; soft masks are listed too and left out.
        if (fields.size() < 5 || fields[2] != QLatin1String("image"))
            continue;
        sizes.append(QSize(fields[3].toInt(), fields[4].toInt()));
    }
    return sizes;
}

QImage PdfReadBack::renderPage(int page, int dpi) const
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), m_path, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

QString PdfReadBack::readerWarnings() const
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {m_path, QStringLiteral("/dev/null")});
    process.waitForFinished(60000);
    QString warnings = QString::fromUtf8(process.readAllStandardError());
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), m_path});
    process.waitForFinished(60000);
    warnings += QString::fromUtf8(process.readAllStandardError());
    return warnings.trimmed();
}

QStringList PdfReadBack::qrCodes(int page) const
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("300"),
                                     QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
                                     QStringLiteral("-l"), QString::number(page), m_path, prefix});
    const QString output =
        run(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), prefix + QStringLiteral(".png")});
    QStringList codes;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            codes.append(line.trimmed());
    }
    return codes;
}

} // namespace kelmor::test
