#include "features/excel/data/xlsx_archive.h"

#include "features/excel/data/xlsx_errors.h"

#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <climits>
#include <cstring>

namespace kelmor {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// Whether `name` stands as a directory entry of a compound file in `bytes`: entries are
// 128 bytes, aligned on 128 in the file, and start with the name in UTF-16 with its
// terminating zero, whose size in bytes stands at offset 64.
bool holdsDirectoryEntry(const QByteArray &bytes, QStringView name)
{
    QByteArray entry(64, '\0');
    for (qsizetype i = 0; i < name.size(); ++i) {
        entry[2 * i] = char(name[i].unicode() & 0xFF);
        entry[2 * i + 1] = char(name[i].unicode() >> 8);
    }
    const qsizetype nameBytes = 2 * (name.size() + 1);
    for (qsizetype at = 0; at + 128 <= bytes.size(); at += 128) {
        if (bytes.at(at) != entry.at(0) || std::memcmp(bytes.constData() + at, entry.constData(), size_t(nameBytes)) != 0)
            continue;
        const auto length = qsizetype(quint8(bytes.at(at + 64))) | (qsizetype(quint8(bytes.at(at + 65))) << 8);
        if (length == nameBytes)
            return true;
    }
    return false;
}

// Why a file that is no ZIP archive cannot be read. A password-protected workbook and an
// old binary workbook are both compound files; their directories tell them apart.
QString notAWorkbookMessage(const QString &path)
{
    const QString plain = QStringLiteral("The file is not a workbook (no ZIP archive)");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return plain;
    static const QByteArray compoundSignature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    if (file.peek(8) != compoundSignature)
        return plain;
    bool legacy = false;
    // Chunks are a multiple of 128 bytes, so that every entry lies within one.
    constexpr qint64 kScanBytes = 1 << 20;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kScanBytes);
        if (holdsDirectoryEntry(chunk, u"EncryptedPackage"))
            return QStringLiteral("The workbook is protected with a password: save it without a password and "
                                  "choose it again");
        legacy = legacy || holdsDirectoryEntry(chunk, u"Workbook") || holdsDirectoryEntry(chunk, u"Book");
    }
    if (legacy)
        return QStringLiteral("The file is an old Excel workbook (.xls): save it as .xlsx and choose it again");
    return QStringLiteral("The file is not a workbook (an Office compound file, no ZIP archive)");
}

} // namespace

const QStringList &xlsxMainNamespaces()
{
    static const QStringList namespaces{QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main"),
                                        QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main")};
    return namespaces;
}

const QStringList &xlsxPackageRelsNamespaces()
{
    static const QStringList namespaces{QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships")};
    return namespaces;
}

const QStringList &xlsxOfficeRelsNamespaces()
{
    static const QStringList namespaces{
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships"),
        QStringLiteral("http://purl.oclc.org/ooxml/officeDocument/relationships")};
    return namespaces;
}

// ---- XlsxXmlPart

XlsxXmlPart::XlsxXmlPart(XlsxArchive &archive, const QString &name)
    : m_archive(archive), m_name(name)
{
    if (!archive.m_zip->setCurrentFile(name, QuaZip::csSensitive)) {
        throw XlsxFormatError(
            QStringLiteral("Cannot find workbook part %1 (ZIP error %2)").arg(name).arg(archive.m_zip->getZipError()));
    }
    m_file = std::make_unique<QuaZipFile>(archive.m_zip.get());
    if (!m_file->open(QIODevice::ReadOnly)) {
        throw XlsxFormatError(
            QStringLiteral("Cannot unpack workbook part %1 (ZIP error %2)").arg(name).arg(m_file->getZipError()));
    }
}

XlsxXmlPart::~XlsxXmlPart()
{
    if (m_file->isOpen())
        m_file->close();
}

bool XlsxXmlPart::feed()
{
    const QByteArray chunk = m_file->read(kChunkBytes);
    if (chunk.isEmpty()) {
        if (m_file->getZipError() != UNZ_OK) {
            throw XlsxFormatError(QStringLiteral("Cannot unpack workbook part %1 (ZIP error %2)")
                                      .arg(m_name)
                                      .arg(m_file->getZipError()));
        }
        m_atEnd = true;
        return false;
    }
    m_bytes += chunk.size();
    m_archive.count(m_name, m_bytes, chunk.size());
    m_xml.addData(chunk);
    return true;
}

void XlsxXmlPart::malformed() const
{
    throw XlsxFormatError(QStringLiteral("Malformed XML in workbook part %1 at line %2: %3")
                              .arg(m_name)
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.errorString()));
}

QXmlStreamReader::TokenType XlsxXmlPart::next()
{
    if (m_rootClosed)
        return QXmlStreamReader::EndDocument;
    for (;;) {
        const QXmlStreamReader::TokenType token = m_xml.readNext();
        switch (token) {
        case QXmlStreamReader::Invalid:
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_atEnd) {
                feed();
                continue;
            }
            malformed();
        case QXmlStreamReader::DTD:
            throw XlsxFormatError(QStringLiteral("Workbook part %1 contains a DTD, which is not accepted").arg(m_name));
        case QXmlStreamReader::EntityReference:
            malformed();
        case QXmlStreamReader::StartElement:
            ++m_depth;
            return token;
        case QXmlStreamReader::EndElement:
            if (--m_depth == 0)
                m_rootClosed = true;
            return token;
        case QXmlStreamReader::EndDocument:
            m_rootClosed = true;
            return token;
        default:
            return token;
        }
    }
}

QXmlStreamReader::TokenType XlsxXmlPart::nextInElement()
{
    const QXmlStreamReader::TokenType token = next();
    if (token == QXmlStreamReader::EndDocument)
        malformed();
    return token;
}

bool XlsxXmlPart::isStart(QStringView name, const QStringList &namespaces) const
{
    return m_xml.tokenType() == QXmlStreamReader::StartElement && m_xml.name() == name &&
           namespaces.contains(m_xml.namespaceUri());
}

bool XlsxXmlPart::isEnd(QStringView name, const QStringList &namespaces) const
{
    return m_xml.tokenType() == QXmlStreamReader::EndElement && m_xml.name() == name &&
           namespaces.contains(m_xml.namespaceUri());
}

QString XlsxXmlPart::attribute(QStringView name) const
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.namespaceUri().isEmpty() && attribute.name() == name)
            return attribute.value().toString();
    }
    return QString();
}

QString XlsxXmlPart::attribute(QStringView name, const QStringList &namespaces) const
{
    const QXmlStreamAttributes attributes = m_xml.attributes();
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.name() == name && namespaces.contains(attribute.namespaceUri()))
            return attribute.value().toString();
    }
    return QString();
}

QString XlsxXmlPart::elementText()
{
    QString text;
    appendElementText(text);
    return text;
}

void XlsxXmlPart::appendElementText(QString &out)
{
    int depth = 0;
    for (;;) {
        switch (nextInElement()) {
        case QXmlStreamReader::Characters:
            out += m_xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return;
            break;
        default:
            break;
        }
    }
}

void XlsxXmlPart::skipElement()
{
    int depth = 0;
    for (;;) {
        switch (nextInElement()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            if (depth-- == 0)
                return;
            break;
        default:
            break;
        }
    }
}

// ---- XlsxArchive

XlsxArchive::XlsxArchive(const QString &path, const XlsxReadLimits &limits) : m_path(path), m_limits(limits)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw XlsxFileError(QStringLiteral("Workbook file not found"), path);
    if (info.size() > limits.maxFileBytes) {
        throw XlsxFormatError(QStringLiteral("Workbook file is too large (%1 bytes, at most %2 are read)")
                                  .arg(info.size())
                                  .arg(limits.maxFileBytes));
    }
    {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            throw XlsxFileError(QStringLiteral("Cannot read workbook file: %1").arg(probe.errorString()), path);
    }
    m_zip = std::make_unique<QuaZip>(path);
    if (!m_zip->open(QuaZip::mdUnzip))
        throw XlsxFormatError(notAWorkbookMessage(path));
    const int entries = m_zip->getEntriesCount();
    if (entries < 0 || entries > limits.maxEntries) {
        throw XlsxFormatError(
            QStringLiteral("Workbook has too many entries (%1, at most %2 are read)").arg(entries).arg(limits.maxEntries));
    }
    const QList<QuaZipFileInfo64> infos = m_zip->getFileInfoList64();
    if (m_zip->getZipError() != UNZ_OK)
        throw XlsxFormatError(QStringLiteral("The workbook's ZIP directory is damaged"));
    for (const QuaZipFileInfo64 &entry : infos) {
        if (!m_declaredSizes.contains(entry.name))
            m_declaredSizes.insert(entry.name, qint64(qMin<quint64>(entry.uncompressedSize, quint64(LLONG_MAX))));
    }
}

XlsxArchive::~XlsxArchive() = default;

std::unique_ptr<XlsxXmlPart> XlsxArchive::open(const QString &entry)
{
    // The sizes the ZIP directory declares are refused before anything is inflated; the
    // bytes that actually come out are counted again while they are read.
    const qint64 declared = m_declaredSizes.value(entry, 0);
    checkPart(entry, declared);
    checkTotal(m_totalBytes + qMin(declared, m_limits.maxPartBytes));
    return std::unique_ptr<XlsxXmlPart>(new XlsxXmlPart(*this, entry));
}

void XlsxArchive::countStartTags(const QString &entry, std::span<TagCount> tags)
{
    checkPart(entry, m_declaredSizes.value(entry, 0));
    if (!m_zip->setCurrentFile(entry, QuaZip::csSensitive))
        throw XlsxFormatError(QStringLiteral("Cannot find workbook part %1").arg(entry));
    QuaZipFile file(m_zip.get());
    if (!file.open(QIODevice::ReadOnly))
        throw XlsxFormatError(QStringLiteral("Cannot unpack workbook part %1 (ZIP error %2)").arg(entry).arg(file.getZipError()));
    // A tag name is looked at only when its delimiter has arrived: the bytes from an
    // unfinished "<" on are carried over to the next chunk.
    constexpr qsizetype kLongestName = 64;
    qint64 unpacked = 0;
    QByteArray bytes;
    bool atEnd = false;
    bool passed = false;
    while (!atEnd && !passed) {
        const QByteArray chunk = file.read(kChunkBytes);
        atEnd = chunk.isEmpty();
        if (atEnd && file.getZipError() != UNZ_OK)
            throw XlsxFormatError(QStringLiteral("Cannot unpack workbook part %1 (ZIP error %2)").arg(entry).arg(file.getZipError()));
        unpacked += chunk.size();
        checkPart(entry, unpacked);
        bytes += chunk;
        qsizetype at = 0;
        qsizetype carryFrom = bytes.size();
        while ((at = bytes.indexOf('<', at)) >= 0) {
            qsizetype end = at + 1;
            while (end < bytes.size() && end - at <= kLongestName && !std::strchr(" \t\r\n/>", bytes.at(end)))
                ++end;
            if (end == bytes.size() && !atEnd && end - at <= kLongestName) {
                carryFrom = at;
                break;
            }
            QByteArrayView tag(bytes.constData() + at + 1, end - at - 1);
            const qsizetype colon = tag.lastIndexOf(':');
            if (colon >= 0)
                tag = tag.sliced(colon + 1);
            for (TagCount &counted : tags) {
                if (tag == counted.name && ++counted.count > counted.limit)
                    passed = true;
            }
            if (passed)
                break;
            at = end;
        }
        bytes.remove(0, carryFrom);
    }
    file.close();
}

void XlsxArchive::count(const QString &entry, qint64 partBytes, qint64 bytes)
{
    checkPart(entry, partBytes);
    m_totalBytes += bytes;
    checkTotal(m_totalBytes);
}

void XlsxArchive::checkPart(const QString &entry, qint64 partBytes) const
{
    if (partBytes > m_limits.maxPartBytes) {
        throw XlsxFormatError(QStringLiteral("Workbook part %1 is too large when unpacked (more than %2 bytes)")
                                  .arg(entry)
                                  .arg(m_limits.maxPartBytes));
    }
}

void XlsxArchive::checkTotal(qint64 totalBytes) const
{
    if (totalBytes > m_limits.maxTotalBytes) {
        throw XlsxFormatError(
            QStringLiteral("Workbook is too large when unpacked (more than %1 bytes)").arg(m_limits.maxTotalBytes));
    }
}

} // namespace kelmor
