#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace kelmor {

// The archive could not be written: a folder, the file or an entry failed.
class ZipWriteError : public std::runtime_error {
public:
    explicit ZipWriteError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// A ZIP archive written entry by entry on the calling thread, streamed into a temporary
// file beside the target: Deflate entries at the default level, UTF-8 names, mode 0644,
// the time of writing, no folder entries. `commit` flushes the file to disk and puts it
// in place of the target; until then (and when the writer goes without a commit) the
// target is left as it was and the temporary file is removed. Every failure throws
// ZipWriteError.
class ZipWriter {
public:
    // Creates the parent folder with its missing ancestors and starts the archive.
    explicit ZipWriter(const QString &path);
    ~ZipWriter();

    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Starts the next entry, ending the one before; `name` uses "/" between segments.
    void beginEntry(const QString &name);
    // Adds bytes to the entry begun last; small pieces are gathered before they are packed.
    void append(const char *data, qint64 size);
    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    // A whole entry at once.
    void writeEntry(const QString &name, const QByteArray &bytes);
    // Ends the last entry and the archive and replaces the target with it.
    void commit();

private:
    struct State;
    void endEntry();
    void flush();
    [[noreturn]] void fail(const QString &what) const;
    QString failureReason(int zipError) const;

    std::unique_ptr<State> m_state;
};

} // namespace kelmor
