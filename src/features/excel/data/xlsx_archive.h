#pragma once

#include "features/excel/data/xlsx_workbook.h"

#include <QHash>
#include <QString>
#include <QXmlStreamReader>

#include <memory>
#include <span>

class QuaZip;
class QuaZipFile;

namespace kelmor {

class XlsxArchive;

// One XML part of a workbook, parsed as it is inflated. The part's bytes are counted
// against the archive's limits while they arrive; a DTD, an entity reference that is
// not resolved and malformed XML are refused. Every failure throws XlsxFormatError.
class XlsxXmlPart {
public:
    XlsxXmlPart(const XlsxXmlPart &) = delete;
    XlsxXmlPart &operator=(const XlsxXmlPart &) = delete;
    ~XlsxXmlPart();

    // The next token; EndDocument once the part is read completely.
    QXmlStreamReader::TokenType next();
    // The next token inside an open element: the end of the part there is malformed.
    QXmlStreamReader::TokenType nextInElement();
    const QXmlStreamReader &xml() const { return m_xml; }
    // Whether the current token starts or ends the element `name` of one of `namespaces`.
    bool isStart(QStringView name, const QStringList &namespaces) const;
    bool isEnd(QStringView name, const QStringList &namespaces) const;
    // An attribute without prefix of the current start element; null when absent.
    QString attribute(QStringView name) const;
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
    XlsxXmlPart(XlsxArchive &archive, const QString &name);
    bool feed();
    [[noreturn]] void malformed() const;

    XlsxArchive &m_archive;
    QString m_name;
    std::unique_ptr<QuaZipFile> m_file;
    QXmlStreamReader m_xml;
    qint64 m_bytes = 0;
    int m_depth = 0;
    bool m_atEnd = false;
    bool m_rootClosed = false;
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
