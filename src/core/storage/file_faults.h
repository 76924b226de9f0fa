#pragma once

#include <QtGlobal>

#include <atomic>

namespace kelmor {

// A test seam of the file system: makes the writes of `writeFileAtomically` and
// `copyFileAtomically` stop after a number of bytes (as a disk that fills up mid-way)
// or refuse the first byte, and makes removals through AppPaths fail. The application
// never installs one; the writers and removers check one pointer.
class FileFaults {
public:
    // The process's installed faults; null outside the tests that install some.
    static FileFaults *installed() { return s_installed.load(); }
    // Installs `faults` (null removes them). The caller keeps it alive while installed.
    static void install(FileFaults *faults) { s_installed.store(faults); }

    // Every write stops after `bytes` bytes with "No space left on device"; 0 refuses
    // the first byte. Negative: writes are not limited.
    void failWritesAfter(qint64 bytes) { m_writeLimit = bytes; }
    // Removals of files and folders fail, leaving them in place.
    void failRemovals(bool fail) { m_failRemovals = fail; }
    void clear()
    {
        m_writeLimit = -1;
        m_failRemovals = false;
    }

    // How many of `wanted` further bytes a write that already wrote `written` may write.
    qint64 allowedBytes(qint64 written, qint64 wanted) const;
    bool removalsFail() const { return m_failRemovals.load(); }

private:
    static inline std::atomic<FileFaults *> s_installed{nullptr};
    std::atomic<qint64> m_writeLimit{-1};
    std::atomic<bool> m_failRemovals{false};
};

} // namespace kelmor
