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

// One XML part of a workbook, parsed as it is inflated. The part's bytes are counted
// against the archive's limits while they arrive; a DTD, an entity reference that is
// not resolved, elements nested deeper than the limits allow and malformed XML are
// refused. Every failure throws XlsxFormatError. Text and attribute values come back
// exactly as the XML gives them (after its own line-end and attribute normalisation).
//
// The parser (expat) runs over one inflated chunk at a time and keeps that chunk's
// tokens; `next()` hands them out one by one and parses the next chunk when they are
// used up, so memory stays within a chunk's tokens whatever the size of the part.
class XlsxXmlPart {
public:
    enum Token { StartElement, EndElement, Characters, EndDocument };

    XlsxXmlPart(const XlsxXmlPart &) = delete;
    XlsxXmlPart &operator=(const XlsxXmlPart &) = delete;
    ~XlsxXmlPart();

    // The next token; EndDocument once the part is read completely (its root element
    // closed). Adjacent character data (text, CDATA, references) comes as one token.
    Token next();
    // The next token inside an open element: the end of the part there is malformed.
    Token nextInElement();
    // Whether the current token starts or ends the element `name` of one of `namespaces`.
    bool isStart(QStringView name, const QStringList &namespaces) const;
    bool isEnd(QStringView name, const QStringList &namespaces) const;
    // An attribute without prefix of the current start element; null when absent.
    QString attribute(QStringView name) const;
    // The same without a copy: the view holds until the next token.
    QStringView attributeView(QStringView name) const;
    // An attribute of the current start element in one of `namespaces`; null when absent.
    QString attribute(QStringView name, const QStringList &namespaces) const;
    // All character data (text and CDATA) up to the end of the current element, which
    // is consumed; child elements contribute their text.
    QString elementText();
    // The same, appended to `out`.
    void appendElementText(QString &out);
    // Consumes everything up to the end of the current element.
    void skipElement();

private:
    friend class XlsxArchive;
    friend struct XlsxXmlPartHandlers;
    XlsxXmlPart(XlsxArchive &archive, const QString &name);
    // Inflates and parses the next chunk; false once the part has no more tokens.
    bool parseChunk();
    [[noreturn]] void malformed(const QString &reason) const;

    // An element or attribute name as the parser gives it ("namespace\1local" or
    // "local"), split once and kept for the whole part.
    struct Name {
        QByteArray key;
        QString uri;
        QString local;
    };
    struct Attribute {
        int name = 0;
        qsizetype begin = 0;
        qsizetype length = 0;
    };
    struct Event {
        Token token = EndDocument;
        int name = -1;
        qsizetype begin = 0;   // characters: the text in m_text; start: the first attribute
        qsizetype length = 0;  // characters: the text's length; start: the attribute count
    };
    int nameIndex(const char *expatName);
    QStringView eventText(const Event &event) const;
    // The current token when it is of kind `token`, else null.
    const Event *current(Token token) const;
    bool isElement(Token token, QStringView name, const QStringList &namespaces) const;
    // An attribute of the current start element: without prefix when `namespaces` is null.
    QStringView findAttribute(QStringView name, const QStringList *namespaces) const;

    XlsxArchive &m_archive;
    QString m_name;
    std::unique_ptr<QuaZipFile> m_file;
    XML_ParserStruct *m_parser = nullptr;
    qint64 m_bytes = 0;
    int m_depth = 0;
    int m_maxDepth = 0;
    bool m_inflated = false;
    bool m_rootClosed = false;
    bool m_depthPassed = false;
    bool m_dtd = false;
    std::exception_ptr m_handlerError;

    QHash<QByteArray, int> m_nameIndex;
    QList<Name> m_names;
    std::array<int, 64> m_recentNames;
    // The names of the elements open, innermost last.
    QList<int> m_openNames;
    // The tokens of the chunk parsed last, the texts and attribute values they refer to,
    // and the index of the current token.
    QList<Event> m_events;
    QList<Attribute> m_attributes;
    QString m_text;
    qsizetype m_current = -1;
};

// A workbook file opened for reading, with its entries looked up by their exact,
// case-sensitive names. Opening refuses a file larger than the limits allow, one that
// is no ZIP archive and one with too many entries, before anything is inflated.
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
    qint64 m_totalBytes = 0;
};

// The namespaces of the SpreadsheetML elements (transitional and strict), of package
// relationships, and of the relationship-id attributes (transitional and strict).
const QStringList &xlsxMainNamespaces();
const QStringList &xlsxPackageRelsNamespaces();
const QStringList &xlsxOfficeRelsNamespaces();

} // namespace kelmor
