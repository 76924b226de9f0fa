#include "features/excel/data/xlsx_archive.h"

#include "features/excel/data/xlsx_errors.h"

#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <expat.h>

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

void appendParsedUtf8(QString &out, const char *utf8, qsizetype size)
{
    const qsizetype from = out.size();
    out.resize(from + size);
    char16_t *to = reinterpret_cast<char16_t *>(out.data()) + from;
    const auto *in = reinterpret_cast<const unsigned char *>(utf8);
    const auto *inEnd = in + size;
    while (in < inEnd) {
        const unsigned char lead = *in;
        if (lead < 0x80) {
            *to++ = lead;
            ++in;
        } else if (lead < 0xE0) {
            *to++ = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (lead < 0xF0) {
            *to++ = char16_t(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            in += 3;
        } else {
            const char32_t code = (char32_t(lead & 0x07) << 18) | (char32_t(in[1] & 0x3F) << 12) |
                                  (char32_t(in[2] & 0x3F) << 6) | char32_t(in[3] & 0x3F);
            *to++ = QChar::highSurrogate(code);
            *to++ = QChar::lowSurrogate(code);
            in += 4;
        }
    }
    out.truncate(to - reinterpret_cast<const char16_t *>(out.constData()));
}

// The parser's callbacks. They run inside expat's C code, so nothing may leave them by
// an exception: a failure is kept on the part and the parser stopped, and the part
// throws once the parser has returned. Once the parser is stopped it may still report an
// event or two (the end of an empty element, the rest of a text): those are dropped.
struct XlsxXmlPartHandlers {
    template <typename Fn>
    static void guarded(XlsxXmlPart &part, Fn work)
    {
        try {
            work();
        } catch (...) {
            part.m_handlerError = std::current_exception();
            part.m_stopped = true;
            XML_StopParser(part.m_parser, XML_FALSE);
        }
    }

    static void XMLCALL start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto &part = *static_cast<XlsxXmlPart *>(data);
        if (part.m_stopped)
            return;
        if (++part.m_depth > part.m_maxDepth) {
            part.m_depthPassed = true;
            part.m_stopped = true;
            XML_StopParser(part.m_parser, XML_FALSE);
            return;
        }
        guarded(part, [&] { part.m_handler->startElement(part.nameIndex(name), attributes); });
    }

    static void XMLCALL end(void *data, const XML_Char *)
    {
        auto &part = *static_cast<XlsxXmlPart *>(data);
        if (part.m_stopped)
            return;
        // The parser has checked that the end tag names the element it closes.
        guarded(part, [&] { part.m_handler->endElement(); });
        // Whatever follows the root element is not read.
        if (--part.m_depth == 0 && !part.m_stopped) {
            part.m_stopped = true;
            XML_StopParser(part.m_parser, XML_FALSE);
        }
    }

    static void XMLCALL characters(void *data, const XML_Char *text, int length)
    {
        auto &part = *static_cast<XlsxXmlPart *>(data);
        if (part.m_stopped)
            return;
        guarded(part, [&] { part.m_handler->characters(text, length); });
    }

    static void XMLCALL doctype(void *data, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto &part = *static_cast<XlsxXmlPart *>(data);
        part.m_dtd = true;
        part.m_stopped = true;
        XML_StopParser(part.m_parser, XML_FALSE);
    }

    // A single-byte encoding the parser does not know itself (such as windows-1251),
    // mapped byte by byte through Qt's converters; a byte the encoding leaves undefined
    // is malformed where it occurs. An encoding that is no superset of ASCII is refused.
    static int XMLCALL unknownEncoding(void *, const XML_Char *name, XML_Encoding *info)
    {
        if (!QStringDecoder(name).isValid())
            return XML_STATUS_ERROR;
        for (int byte = 0; byte < 256; ++byte) {
            QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
            const char c = char(byte);
            const QString decoded = decoder.decode(QByteArrayView(&c, 1));
            const bool defined = !decoder.hasError() && decoded.size() == 1 && !decoded.at(0).isSurrogate() &&
                                 decoded.at(0) != QChar::ReplacementCharacter;
            if (byte < 0x80 && (!defined || decoded.at(0).unicode() != byte))
                return XML_STATUS_ERROR;
            info->map[byte] = defined ? decoded.at(0).unicode() : -1;
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        return XML_STATUS_OK;
    }
};

XlsxXmlPart::XlsxXmlPart(XlsxArchive &archive, const QString &name)
    : m_archive(archive), m_name(name), m_maxDepth(archive.m_limits.maxDepth)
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
    // Names come as "namespace\1local"; no entity of an external or parameter kind is
    // read (a DTD stops the parse anyway).
    m_recentNames.fill(-1);
    m_parser = XML_ParserCreateNS(nullptr, '\1');
    if (!m_parser)
        throw std::bad_alloc();
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XlsxXmlPartHandlers::start, &XlsxXmlPartHandlers::end);
    XML_SetCharacterDataHandler(m_parser, &XlsxXmlPartHandlers::characters);
    XML_SetStartDoctypeDeclHandler(m_parser, &XlsxXmlPartHandlers::doctype);
    XML_SetUnknownEncodingHandler(m_parser, &XlsxXmlPartHandlers::unknownEncoding, nullptr);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XlsxXmlPart::~XlsxXmlPart()
{
    XML_ParserFree(m_parser);
    if (m_file->isOpen())
        m_file->close();
}

int XlsxXmlPart::nameIndex(const char *expatName)
{
    const QByteArrayView key(expatName, qsizetype(std::strlen(expatName)));
    // A part uses a handful of names over and over: the last one of each length and
    // last letter is tried before the table.
    const auto slot = size_t((key.size() * 31 + quint8(key.back())) % std::size(m_recentNames));
    const int recent = m_recentNames[slot];
    if (recent >= 0 && QByteArrayView(m_names[recent].key) == key)
        return recent;
    const auto found = m_nameIndex.constFind(QByteArray::fromRawData(key.data(), key.size()));
    if (found != m_nameIndex.cend()) {
        m_recentNames[slot] = found.value();
        return found.value();
    }
    const qsizetype separator = key.indexOf('\1');
    Name name;
    // The key is copied: the parser's name does not outlive the callback.
    name.key = key.toByteArray();
    if (separator >= 0) {
        name.uri = QString::fromUtf8(key.first(separator));
        name.local = QString::fromUtf8(key.sliced(separator + 1));
    } else {
        name.local = QString::fromUtf8(key);
    }
    m_names.append(std::move(name));
    const int index = int(m_names.size() - 1);
    m_nameIndex.insert(m_names.constLast().key, index);
    m_recentNames[slot] = index;
    return index;
}

bool XlsxXmlPart::nameIs(int name, QStringView local, const QStringList &namespaces) const
{
    const Name &known = m_names.at(name);
    return known.local == local && namespaces.contains(known.uri);
}

const char *XlsxXmlPart::attribute(const char *const *attributes, const char *name)
{
    for (const char *const *at = attributes; *at; at += 2) {
        if (std::strcmp(at[0], name) == 0)
            return at[1];
    }
    return nullptr;
}

QString XlsxXmlPart::attribute(const char *const *attributes, QStringView local, const QStringList &namespaces)
{
    for (const char *const *at = attributes; *at; at += 2) {
        const char *separator = std::strchr(at[0], '\1');
        if (!separator)
            continue;
        if (local == QString::fromUtf8(separator + 1)
            && namespaces.contains(QString::fromUtf8(at[0], separator - at[0])))
            return QString::fromUtf8(at[1]);
    }
    return QString();
}

void XlsxXmlPart::parse(XlsxXmlHandler &handler)
{
    m_handler = &handler;
    while (parseChunk()) {
    }
    m_handler = nullptr;
}

void XlsxXmlPart::stop()
{
    m_stopped = true;
    XML_StopParser(m_parser, XML_FALSE);
}

bool XlsxXmlPart::parseChunk()
{
    if (m_stopped || m_inflated)
        return false;
    void *buffer = XML_GetBuffer(m_parser, int(kChunkBytes));
    if (!buffer)
        throw std::bad_alloc();
    const qint64 read = m_file->read(static_cast<char *>(buffer), kChunkBytes);
    if (read < 0 || (read == 0 && m_file->getZipError() != UNZ_OK)) {
        throw XlsxFormatError(
            QStringLiteral("Cannot unpack workbook part %1 (ZIP error %2)").arg(m_name).arg(m_file->getZipError()));
    }
    m_bytes += read;
    m_archive.count(m_name, m_bytes, read);
    m_inflated = read == 0;
    const XML_Status status = XML_ParseBuffer(m_parser, int(read), m_inflated ? XML_TRUE : XML_FALSE);
    if (m_handlerError)
        std::rethrow_exception(m_handlerError);
    if (m_dtd)
        throw XlsxFormatError(QStringLiteral("Workbook part %1 contains a DTD, which is not accepted").arg(m_name));
    if (m_depthPassed) {
        throw XlsxFormatError(
            QStringLiteral("Workbook part %1 nests elements more than %2 deep").arg(m_name).arg(m_maxDepth));
    }
    if (status != XML_STATUS_OK && !m_stopped)
        malformed(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser))));
    return !m_stopped && !m_inflated;
}

void XlsxXmlPart::malformed(const QString &reason) const
{
    throw XlsxFormatError(QStringLiteral("Malformed XML in workbook part %1 at line %2: %3")
                              .arg(m_name)
                              .arg(XML_GetCurrentLineNumber(m_parser))
                              .arg(reason));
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
    m_fileBytes = info.size();
    m_sizeAllowance = qMax(limits.unpackedAlwaysAllowed, limits.maxUnpackedPerFileByte * m_fileBytes);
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
        // Bytes the parse will count again: only held to the limits here. The declared
        // size is not, so that a part of too many rows is refused as such when its rows
        // pass their limit before its bytes do.
        checkTotal(m_totalBytes + unpacked);
        bytes += chunk;
        const char *const data = bytes.constData();
        const qsizetype size = bytes.size();
        qsizetype at = 0;
        qsizetype carryFrom = size;
        while (const void *found = std::memchr(data + at, '<', size_t(size - at))) {
            at = static_cast<const char *>(found) - data;
            // The name runs to a blank, "/", ">" or a NUL byte; its local part follows
            // the last colon.
            qsizetype end = at + 1;
            qsizetype localFrom = end;
            for (; end < size && end - at <= kLongestName; ++end) {
                const char c = data[end];
                if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '\0')
                    break;
                if (c == ':')
                    localFrom = end + 1;
            }
            if (end == size && !atEnd && end - at <= kLongestName) {
                carryFrom = at;
                break;
            }
            const QByteArrayView tag(data + localFrom, end - localFrom);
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
    if (totalBytes > m_sizeAllowance) {
        throw XlsxFormatError(QStringLiteral("Workbook is too large when unpacked for the size of its file (more "
                                             "than %1 bytes from a file of %2 bytes)")
                                  .arg(m_sizeAllowance)
                                  .arg(m_fileBytes));
    }
}

} // namespace kelmor
