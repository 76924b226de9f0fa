#pragma once

#include <QFile>
#include <QSaveFile>
#include <QString>

namespace kelmor {

// A file whose writes are whole or fail with the system's reason. A write that the disk
// cuts short (it filled part way) is no error to Qt and carries no reason, so after one
// the file writes on, which brings out the reason ("No space left on device"). It always
// writes unbuffered: every write passes here and a failure shows where it happens, never
// in a flush at the close or the commit, which does not report one.
template <typename File>
class WholeWrites final : public File {
public:
    using File::File;
    using File::open;

    bool open(QIODevice::OpenMode mode) override { return File::open(mode | QIODevice::Unbuffered); }
    // The reason the first failed write gave; a save file forgets it once committed.
    QString firstWriteFailure() const { return m_firstWriteFailure; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const qint64 written = File::writeData(data + done, size - done);
            if (written <= 0) {
                if (m_firstWriteFailure.isEmpty())
                    m_firstWriteFailure = this->errorString();
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }

private:
    QString m_firstWriteFailure;
};

// Written whole, put in place of its target only once committed.
using WholeWriteSaveFile = WholeWrites<QSaveFile>;
// Written whole, in place.
using WholeWriteFile = WholeWrites<QFile>;

} // namespace kelmor
