#pragma once

#include "core/database/column_map.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace kelmor {

// The child rows of a document as the application holds them. Fields are named after
// their columns; an absent optional is SQL NULL. None carries the synchronisation
// columns, and only Signature carries a file column (content_hash): writing a record
// leaves the others to the table defaults and to synchronisation.
//
// Every fromMap throws RecordReadError when a required column is missing, a column
// holds a value of the wrong kind, or a time is no ISO-8601 text.

struct Defect {
    QString id{};
    QString documentId{};
    qint64 number = 0;
    std::optional<QString> objectGroup;
    std::optional<QString> category;
    QString description;
    std::optional<QString> severity;
    std::optional<QString> recommendation;
    std::optional<QString> comment;
    // Absent in the row gives `number`.
    qint64 sortOrder = 0;
    QDateTime createdAt{};
    QDateTime updatedAt{};

    static Defect fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
};

struct InspectionStage {
    QString id{};
    QString documentId{};
    qint64 number = 0;
    QString title;
    std::optional<QString> comment;
    std::optional<QString> conclusion;
    // Absent in the row gives `number`.
    qint64 sortOrder = 0;
    QDateTime createdAt{};
    QDateTime updatedAt{};

    static InspectionStage fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
};

struct Signature {
    QString id;
    QString documentId;
    // The party as stored ("client" when absent); see normalizeSignatureParty.
    QString signatureType = QStringLiteral("client");
    QString personName;
    std::optional<QString> personPosition;
    // Absolute path of the PNG image; stored relative to the data root.
    std::optional<QString> signatureImagePath;
    std::optional<QDateTime> signedAt;
    QDateTime createdAt;
    QDateTime updatedAt;
    // SHA-256 of the image file, lower-case hex.
    std::optional<QString> contentHash;

    static Signature fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
};

struct DocumentPhoto {
    QString id;
    QString documentId;
    std::optional<QString> defectId;
    std::optional<QString> inspectionStageId;
    std::optional<QString> photoType;
    // The three paths are absolute in memory and stored relative to the data root.
    std::optional<QString> originalPath;
    std::optional<QString> optimizedPath;
    std::optional<QString> annotatedPath;
    std::optional<QString> comment;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> fileSize;
    qint64 sortOrder = 0;
    QDateTime createdAt;
    QDateTime updatedAt;

    // A photo of neither a defect nor an inspection stage belongs to the general group.
    bool isGeneral() const { return !defectId && !inspectionStageId; }

    static DocumentPhoto fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
};

struct PhotoAnnotation {
    QString id;
    QString photoId;
    std::optional<QString> annotationType;
    // One annotation element as JSON.
    std::optional<QString> jsonData;
    QDateTime createdAt;
    QDateTime updatedAt;

    static PhotoAnnotation fromMap(const ColumnMap &row);
    ColumnMap toMap() const;
};

// A row of `generated_files`, read only. The path is kept as stored.
struct GeneratedFile {
    QString filePath;
    QDateTime createdAt;
    bool isActual = false;

    // Requires `id` and `document_id` as texts and `file_type` as text or absent.
    static GeneratedFile fromMap(const ColumnMap &row);
};

} // namespace kelmor
