#pragma once

#include "features/excel/data/xlsx_workbook.h"

#include <QHash>
#include <QString>

#include <array>
#include <exception>
#include <memory>
#include <span>

class QuaZip;
class QuaZipFile;
struct XML_ParserStruct;

namespace kelmor {

class XlsxArchive;

// Takes the events of one XML part as the parser makes them (XlsxXmlPart::parse). A
// handler may throw: the exception leaves `parse` once the parser has returned.
class XlsxXmlHandler {
public:
    virtual ~XlsxXmlHandler() = default;
    // An element starts. `name` numbers its name within the part (XlsxXmlPart::nameIs
    // tells which it is); `attributes` holds the parser's pairs of name and value, UTF-8
    // and null-terminated, up to a null name (XlsxXmlPart::attribute finds one).
    virtual void startElement(int name, const char *const *attributes) = 0;
    // The element that started last and is still open ends.
    virtual void endElement() = 0;
    // Character data (text, CDATA and resolved references) as UTF-8 the parser has
    // checked; one text may come in several pieces.
    virtual void characters(const char *text, int length) = 0;
};

// One XML part of a workbook, parsed as it is inflated. The part's bytes are counted
// against the archive's limits while they arrive; a DTD, an entity reference that is
// not resolved, elements nested deeper than the limits allow and malformed XML are
// refused. Every failure throws XlsxFormatError. Text and attribute values come exactly
// as the XML gives them (after its own line-end and attribute normalisation).
//
// The parser (expat) runs over one inflated chunk of 64 KiB at a time and hands each
// event straight to the handler: nothing of the part is kept, so memory does not grow
// with it, and no event is copied or converted that the handler does not look at.
class XlsxXmlPart {
public:
    XlsxXmlPart(const XlsxXmlPart &) = delete;
    XlsxXmlPart &operator=(const XlsxXmlPart &) = delete;
    ~XlsxXmlPart();

    // Parses the part to the end of its root element (what follows it is not read), or
    // until the handler calls `stop`. A part is parsed once.
    void parse(XlsxXmlHandler &handler);
    // Called by the handler: the parse ends after the current event, and the rest of the
    // part is not read.
    void stop();
    // Whether the element or attribute name numbered `name` is `local` in one of
    // `namespaces`.
    bool nameIs(int name, QStringView local, const QStringList &namespaces) const;

    // The value of the attribute `name` without namespace among a start element's
    // `attributes`; null when absent.
    static const char *attribute(const char *const *attributes, const char *name);
    // The value of the attribute `local` in one of `namespaces`; a null text when absent.
    static QString attribute(const char *const *attributes, QStringView local, const QStringList &namespaces);

private:
    friend class XlsxArchive;
    friend struct XlsxXmlPartHandlers;
    XlsxXmlPart(XlsxArchive &archive, const QString &name);
    // Inflates and parses the next chunk; false once the part is read (or stopped).
    bool parseChunk();
    [[noreturn]] void malformed(const QString &reason) const;

    // An element or attribute name as the parser gives it ("namespace\1local" or
    // "local"), split once and kept for the whole part.
    struct Name {
        QByteArray key;
        QString uri;
        QString local;
    };
    int nameIndex(const char *expatName);

    XlsxArchive &m_archive;
    QString m_name;
    std::unique_ptr<QuaZipFile> m_file;
    XML_ParserStruct *m_parser = nullptr;
    XlsxXmlHandler *m_handler = nullptr;
    qint64 m_bytes = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
    bool m_inflated = false;
    // Set once the root element closed, the handler called stop() or a failure stopped
    // the parser: no event is handed on after it.
    bool m_stopped = false;
    bool m_depthPassed = false;
    bool m_dtd = false;
    std::exception_ptr m_handlerError;

    QHash<QByteArray, int> m_nameIndex;
    QList<Name> m_names;
    std::array<int, 64> m_recentNames;
};

// Appends UTF-8 that the parser has checked (so well formed) to `out` as UTF-16.
void appendParsedUtf8(QString &out, const char *utf8, qsizetype size);

// A workbook file opened for reading, with its entries looked up by their exact,
// case-sensitive names. Opening refuses a file larger than the limits allow, one that
// is no ZIP archive and one with too many entries, before anything is inflated. The
// unpacked bytes of the parts are held to the limits by the sizes the ZIP directory
// declares before a part is inflated, and counted again while it is.
class XlsxArchive {
public:
    XlsxArchive(const QString &path, const XlsxReadLimits &limits);
    ~XlsxArchive();

    bool contains(const QString &entry) const { return m_declaredSizes.contains(entry); }
    // Opens one part for parsing; only one part may be open at a time.
    std::unique_ptr<XlsxXmlPart> open(const QString &entry);
    // Counts the start tags of each of `tags` (by local name, whatever the prefix) in the
    // part `entry` by scanning its unpacked bytes without parsing them; the scan stops
    // once one count passes its limit. A start tag inside a comment or CDATA counts too.
    // Much cheaper than parsing: a part of millions of tiny elements is measured in
    // milliseconds.
    struct TagCount {
        QByteArrayView name;
        qint64 limit = 0;
        qint64 count = 0;
    };
    void countStartTags(const QString &entry, std::span<TagCount> tags);
    // What the file's size accounts for (XlsxReadLimits): the unpacked bytes of the parts
    // read together, and the characters cells take from the shared strings.
    qint64 sizeAllowance() const { return m_sizeAllowance; }

private:
    friend class XlsxXmlPart;
    // Counts `bytes` more of `entry`, which has `partBytes` in all so far; throws past a limit.
    void count(const QString &entry, qint64 partBytes, qint64 bytes);
    void checkPart(const QString &entry, qint64 partBytes) const;
    void checkTotal(qint64 totalBytes) const;

    QString m_path;
    XlsxReadLimits m_limits;
    std::unique_ptr<QuaZip> m_zip;
    QHash<QString, qint64> m_declaredSizes;
    qint64 m_fileBytes = 0;
    qint64 m_sizeAllowance = 0;
    qint64 m_totalBytes = 0;
};

// The namespaces of the SpreadsheetML elements (transitional and strict), of package
// relationships, and of the relationship-id attributes (transitional and strict).
const QStringList &xlsxMainNamespaces();
const QStringList &xlsxPackageRelsNamespaces();
const QStringList &xlsxOfficeRelsNamespaces();

} // namespace kelmor
