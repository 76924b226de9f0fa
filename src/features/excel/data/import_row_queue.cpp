#include "features/excel/data/import_row_queue.h"

#include <new>
#include <utility>

namespace kelmor {
namespace {

// Rows handed over at once: one lock and wake-up per batch, not per row.
constexpr qsizetype kImportRowBatch = 512;

} // namespace

ImportRowQueue::ImportRowQueue(ExcelDataType type, QString filePath, QString fileName, DuplicateMode duplicateMode)
    : m_type(type), m_filePath(std::move(filePath)), m_fileName(std::move(fileName)), m_duplicateMode(duplicateMode)
{
}

void ImportRowQueue::headerRead(const QStringList &, const QStringList &columns, qsizetype rowBound)
{
    const QMutexLocker lock(&m_mutex);
    m_columns = columns;
    m_rowBound = rowBound;
    m_changed.wakeAll();
}

void ImportRowQueue::rowRead(SheetRow row)
{
    if (m_abandoned.load(std::memory_order_relaxed))
        return;
    if (m_batch.isEmpty())
        m_batch.reserve(kImportRowBatch);
    m_batch.append(std::move(row));
    if (m_batch.size() >= kImportRowBatch)
        pushBatch();
}

void ImportRowQueue::pushBatch()
{
    const QMutexLocker lock(&m_mutex);
    m_ready.append(std::exchange(m_batch, QList<SheetRow>()));
    m_changed.wakeAll();
}

void ImportRowQueue::readEnded()
{
    // Called from a scope guard, also while the reader's exception unwinds: it must not
    // throw. Rows it could not hand over fail the preview instead.
    const QMutexLocker lock(&m_mutex);
    if (!m_batch.isEmpty()) {
        try {
            m_ready.append(std::exchange(m_batch, QList<SheetRow>()));
        } catch (const std::bad_alloc &) {
            m_batch = QList<SheetRow>();
            m_handOverFailed = true;
        }
    }
    m_ended = true;
    m_changed.wakeAll();
}

void ImportRowQueue::validate()
{
    try {
        for (;;) {
            std::optional<QStringList> columns;
            qsizetype rowBound = 0;
            QList<QList<SheetRow>> ready;
            bool ended = false;
            {
                QMutexLocker lock(&m_mutex);
                while (m_ready.isEmpty() && !m_ended && !m_columns)
                    m_changed.wait(&m_mutex);
                columns = std::exchange(m_columns, std::nullopt);
                rowBound = m_rowBound;
                ready.swap(m_ready);
                ended = m_ended;
            }
            // The header comes before any row; a sheet without rows has none.
            if (columns) {
                m_validation.emplace(m_type, *columns, m_filePath, m_fileName, m_duplicateMode);
                m_validation->reserve(rowBound);
            }
            for (QList<SheetRow> &batch : ready) {
                // Each row is let go as it is validated, so the reader's next rows take
                // the memory back.
                for (SheetRow &row : batch)
                    m_validation->add(std::exchange(row, SheetRow()));
                batch = QList<SheetRow>();
            }
            if (ended)
                break;
        }
        if (!m_validation)
            m_validation.emplace(m_type, QStringList(), m_filePath, m_fileName, m_duplicateMode);
        m_preview = m_validation->takePreview();
        m_validation.reset();
    } catch (...) {
        m_failure = std::current_exception();
        m_abandoned = true;
        m_validation.reset();
    }
}

ExcelImportPreview ImportRowQueue::takePreview()
{
    if (m_handOverFailed)
        throw std::bad_alloc();
    if (m_failure)
        std::rethrow_exception(m_failure);
    return std::move(*m_preview);
}

} // namespace kelmor
