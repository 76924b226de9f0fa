#pragma once

#include <QtGlobal>

#include <atomic>

namespace kelmor {

// A test seam of the file system: makes the writes of `writeFileAtomically` and
// `copyFileAtomically` stop after a number of bytes (as a disk that fills up mid-way)
// or refuse the first byte, makes the reads of `readFileInPieces` (and so of
// `copyFileAtomically`) fail part way, makes `replaceFile` and `moveFileReplacing` refuse
// after a number of replacements, and makes removals through AppPaths fail. The application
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
    // Every read fails once `bytes` bytes of its file were read; 0 fails the first
    // piece. Negative: reads do not fail.
    void failReadsAfter(qint64 bytes) { m_readLimit = bytes; }
    // Removals of files and folders fail, leaving them in place.
    void failRemovals(bool fail) { m_failRemovals = fail; }
    // After `count` more replacements every one is refused, as a file held open by
    // another program; negative: replacements do not fail.
    void failReplacementsAfter(qint64 count) { m_replacementsLeft = count; }
    void clear()
    {
        m_writeLimit = -1;
        m_readLimit = -1;
        m_failRemovals = false;
        m_replacementsLeft = -1;
    }

    // How many of `wanted` further bytes a write that already wrote `written` may write.
    qint64 allowedBytes(qint64 written, qint64 wanted) const;
    // Whether a read that already read `read` bytes of its file fails now.
    bool readFails(qint64 read) const
    {
        const qint64 limit = m_readLimit.load();
        return limit >= 0 && read >= limit;
    }
    bool removalsFail() const { return m_failRemovals.load(); }
    // Whether the replacement about to be made fails (counts it when it does not).
    bool replacementFails()
    {
        qint64 left = m_replacementsLeft.load();
        while (left > 0 && !m_replacementsLeft.compare_exchange_weak(left, left - 1)) {
        }
        return left == 0;
    }

private:
    static inline std::atomic<FileFaults *> s_installed{nullptr};
    std::atomic<qint64> m_writeLimit{-1};
    std::atomic<qint64> m_readLimit{-1};
    std::atomic<bool> m_failRemovals{false};
    std::atomic<qint64> m_replacementsLeft{-1};
};

} // namespace kelmor
