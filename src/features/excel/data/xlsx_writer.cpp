#include "features/excel/data/xlsx_writer.h"

#include "features/excel/data/xlsx_errors.h"
#include "features/excel/data/xlsx_parts.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <stdexcept>

namespace kelmor {
namespace {

constexpr qsizetype kFlushBytes = 256 * 1024;
const QFile::Permissions kMode0644 =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther;

// One entry of the archive, open for writing; text is handed on in blocks.
class EntryWriter {
public:
    EntryWriter(QuaZip &zip, const QString &name, const QString &path) : m_file(&zip), m_path(path)
    {
        QuaZipNewInfo info(name);
        info.dateTime = QDateTime::currentDateTime();
        info.setPermissions(kMode0644);
        if (!m_file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION))
            fail();
    }

    void append(const QByteArray &bytes)
    {
        m_buffer += bytes;
        if (m_buffer.size() >= kFlushBytes)
            flush();
    }

    void close()
    {
        flush();
        m_file.close();
        if (m_file.getZipError() != ZIP_OK)
            fail();
    }

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (m_file.write(m_buffer) != m_buffer.size())
            fail();
        m_buffer.clear();
    }

    [[noreturn]] void fail()
    {
        throw XlsxFileError(QStringLiteral("Cannot write workbook (ZIP error %1)").arg(m_file.getZipError()), m_path);
    }

    QuaZipFile m_file;
    QString m_path;
    QByteArray m_buffer;
};

void writeEntry(QuaZip &zip, const QString &name, const QByteArray &text, const QString &path)
{
    EntryWriter entry(zip, name, path);
    entry.append(text);
    entry.close();
}

void writeWorksheet(QuaZip &zip, const QString &name, const QList<QStringList> &rows, const QString &path)
{
    EntryWriter entry(zip, name, path);
    if (rows.isEmpty()) {
        entry.append(xlsx_parts::emptyWorksheet());
    } else {
        entry.append(xlsx_parts::worksheetHead());
        for (qsizetype r = 0; r < rows.size(); ++r)
            entry.append(xlsx_parts::rowXml(int(r) + 1, rows[r]));
        entry.append(xlsx_parts::worksheetTail());
    }
    entry.close();
}

} // namespace

void writeXlsxWorkbook(const QString &path, const XlsxSheets &sheets)
{
    QStringList names;
    QSet<QString> seen;
    for (const XlsxSheet &sheet : sheets) {
        if (seen.contains(sheet.name))
            throw std::invalid_argument("Duplicate sheet name");
        seen.insert(sheet.name);
        names.append(sheet.name);
    }
    const int count = int(sheets.size());

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw XlsxFileError(QStringLiteral("Cannot create folder"), folder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw XlsxFileError(QStringLiteral("Cannot write workbook: %1").arg(file.errorString()), path);
    // The archive commits the save file when it closes; until then the target is untouched.
    QuaZip zip(&file);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        throw XlsxFileError(QStringLiteral("Cannot write workbook (ZIP error %1)").arg(zip.getZipError()), path);
    try {
        writeEntry(zip, QStringLiteral("[Content_Types].xml"), xlsx_parts::contentTypes(count), path);
        writeEntry(zip, QStringLiteral("_rels/.rels"), xlsx_parts::packageRels(), path);
        writeEntry(zip, QStringLiteral("xl/workbook.xml"), xlsx_parts::workbook(names), path);
        writeEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), xlsx_parts::workbookRels(count), path);
        writeEntry(zip, QStringLiteral("xl/styles.xml"), xlsx_parts::styles(), path);
        for (int i = 0; i < count; ++i)
            writeWorksheet(zip, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1), sheets[i].rows, path);
    } catch (...) {
        file.cancelWriting();
        zip.close();
        throw;
    }
    zip.close();
    if (zip.getZipError() != ZIP_OK)
        throw XlsxFileError(QStringLiteral("Cannot write workbook (ZIP error %1)").arg(zip.getZipError()), path);
}

} // namespace kelmor
