#pragma once

#include "features/excel/data/xlsx_reader.h"
#include "features/excel/domain/duplicate_mode.h"
#include "features/excel/domain/excel_data_type.h"
#include "features/excel/domain/excel_validation_service.h"
#include "features/excel/domain/import_records.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <exception>
#include <optional>

namespace kelmor {

// Hands the rows of a sheet from the thread that reads them to a thread that validates
// them while the reading goes on. The reader pushes (XlsxRowSink); `validate` runs on a
// thread of its own until the reader says the reading ended. Neither thread waits for
// the caller's, and the queue never makes the reader wait, so the two may also run one
// after the other.
class ImportRowQueue final : public XlsxRowSink {
public:
    ImportRowQueue(ExcelDataType type, QString filePath, QString fileName, DuplicateMode duplicateMode);

    void headerRead(const QStringList &header, const QStringList &columns, qsizetype rowBound) override;
    void rowRead(SheetRow row) override;
    void readEnded() override;

    // Validates the rows as they come, in sheet order, until the reading ended.
    void validate();
    // Once `validate` returned: the preview of the rows read. Rethrows what the
    // validation threw; std::bad_alloc when rows could not be handed over.
    ExcelImportPreview takePreview();

private:
    void pushBatch();

    const ExcelDataType m_type;
    const QString m_filePath;
    const QString m_fileName;
    const DuplicateMode m_duplicateMode;

    // The reader's side: the rows not yet handed over.
    QList<SheetRow> m_batch;

    QMutex m_mutex;
    QWaitCondition m_changed;
    // Guarded by m_mutex.
    std::optional<QStringList> m_columns;
    qsizetype m_rowBound = 0;
    QList<QList<SheetRow>> m_ready;
    bool m_ended = false;
    // The last rows could not be handed over (no memory left).
    bool m_handOverFailed = false;

    // The validation's side.
    std::optional<ExcelSheetValidation> m_validation;
    std::optional<ExcelImportPreview> m_preview;
    std::exception_ptr m_failure;
    // Set when the validation failed: the reader lets its rows go at once.
    std::atomic<bool> m_abandoned{false};
};

} // namespace kelmor
