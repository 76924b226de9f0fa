#pragma once

#include <QString>

#include <stdexcept>

namespace kelmor {

// The workbook's content cannot be read as a workbook: not a ZIP archive, malformed or
// refused XML, a missing sheet or relation, a cell reference or shared-string index out
// of range, or sizes past the reader's limits. The message says which.
class XlsxFormatError : public std::runtime_error {
public:
    explicit XlsxFormatError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A file-system failure around a workbook file: it cannot be opened, read, or written.
class XlsxFileError : public std::runtime_error {
public:
    XlsxFileError(const QString &message, QString path)
        : std::runtime_error(message.toStdString()), m_path(std::move(path))
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace kelmor
