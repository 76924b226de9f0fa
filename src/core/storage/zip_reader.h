#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>

namespace kelmor {

// The archive cannot be read: no ZIP archive, a damaged directory, or an entry whose
// data do not match what the directory declares.
class ZipReadError : public std::runtime_error {
public:
    explicit ZipReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// One entry as the archive's directory declares it.
struct ZipEntryInfo {
    enum class Kind { File, Folder, Link, Other };

    QString name;
    Kind kind = Kind::File;
    quint64 size = 0;           // unpacked bytes
    quint64 compressedSize = 0; // packed bytes
    quint32 crc = 0;
    quint16 method = 0;         // 0 stored, 8 Deflate
};

// A ZIP archive read entry by entry on the calling thread. The data of an entry are
// inflated here (stored and Deflate entries only) and checked against the directory:
// never more bytes than declared come out, fewer or more fail, and so does a wrong
// checksum. Opening reads only the directory.
class ZipReader {
public:
    // Throws ZipReadError when the file is no readable ZIP archive.
    explicit ZipReader(const QString &path);
    ~ZipReader();

    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Every entry of the directory, in archive order.
    const QList<ZipEntryInfo> &entries() const { return m_entries; }

    // Moves to the entry of exactly this name (the first of that name); false when none.
    bool seek(const QString &name);
    // Walks the entries in archive order: `first`, then `next`; false past the last.
    bool first();
    bool next();
    // The entry moved to last.
    ZipEntryInfo current() const;
    // Unpacks the entry moved to last, handing its bytes to `consume` in pieces of at
    // most 1 MiB; `consume` answers false to stop early. Throws ZipReadError when the
    // entry is no file, is packed by another method, or its data and the directory
    // disagree (size or checksum).
    void read(const std::function<bool(const QByteArray &)> &consume);

private:
    bool moved(bool onEntry);

    struct State;
    std::unique_ptr<State> m_state;
    QList<ZipEntryInfo> m_entries;
    qsizetype m_current = -1;
};

} // namespace kelmor
