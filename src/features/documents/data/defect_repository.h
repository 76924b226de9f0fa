#pragma once

#include "core/sync/change_recorder.h"
#include "features/documents/domain/child_records.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace kelmor {

class AppDatabase;
class DocumentRepository;

// The texts of a defect as the editor hands them over (already trimmed).
struct DefectFields {
    std::optional<QString> objectGroup;
    std::optional<QString> category;
    QString description;
    std::optional<QString> severity;
    std::optional<QString> recommendation;
    std::optional<QString> comment;
};

// The defects of a document (`defects`), an ordered list whose live rows carry
// number = sort_order = 1..n. Every write is one transaction with its change records;
// the document is touched after the commit.
class DefectRepository {
public:
    DefectRepository(AppDatabase &database, DocumentRepository &documents);

    // Live defects, "sort_order ASC, number ASC".
    QCoro::Task<QList<Defect>> list(QString documentId);
    QCoro::Task<std::optional<Defect>> byId(QString id);

    // Inserts (no id, or an id without a row: appended at the end) or edits a live row in
    // place, keeping its number, order and creation time. An id whose row was deleted
    // stays deleted: nothing is written and the document is not touched.
    QCoro::Task<QString> save(QString documentId, std::optional<QString> id, DefectFields fields);
    // -1 moves up one place, +1 down. Off either end, or for an id not in the list,
    // nothing is written and the document is not touched.
    QCoro::Task<> move(QString documentId, QString id, int offset);
    // Soft-deletes the row and renumbers the rest, in one transaction. Photos of the
    // defect are not touched: callers remove them first (PhotoRepository::deleteForDefect).
    QCoro::Task<> remove(QString documentId, QString id);

private:
    AppDatabase &m_database;
    DocumentRepository &m_documents;
    ChangeRecorder m_recorder;
};

} // namespace kelmor
