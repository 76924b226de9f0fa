#include "features/documents/domain/child_records.h"

#include "core/database/column_reading.h"
#include "core/storage/app_paths.h"

namespace kelmor {
namespace {

using namespace columns;

const QString kEmpty = QStringLiteral("");

std::optional<QString> readPath(const ColumnMap &row, const QString &column)
{
    return AppPaths::resolveOrNull(optionalText(row, column));
}

QVariant storedPath(const std::optional<QString> &path)
{
    return path ? QVariant(AppPaths::store(*path)) : QVariant();
}

} // namespace

Defect Defect::fromMap(const ColumnMap &row)
{
    Defect d;
    d.id = requiredText(row, QStringLiteral("id"));
    d.documentId = requiredText(row, QStringLiteral("document_id"));
    d.number = requiredInteger(row, QStringLiteral("number"));
    d.objectGroup = optionalText(row, QStringLiteral("object_group"));
    d.category = optionalText(row, QStringLiteral("category"));
    d.description = textOr(row, QStringLiteral("description"), kEmpty);
    d.severity = optionalText(row, QStringLiteral("severity"));
    d.recommendation = optionalText(row, QStringLiteral("recommendation"));
    d.comment = optionalText(row, QStringLiteral("comment"));
    d.sortOrder = optionalInteger(row, QStringLiteral("sort_order")).value_or(d.number);
    d.createdAt = requiredTime(row, QStringLiteral("created_at"));
    d.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    return d;
}

ColumnMap Defect::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("document_id"), documentId},
        {QStringLiteral("number"), number},
        {QStringLiteral("object_group"), nullable(objectGroup)},
        {QStringLiteral("category"), nullable(category)},
        {QStringLiteral("description"), description.isNull() ? kEmpty : description},
        {QStringLiteral("severity"), nullable(severity)},
        {QStringLiteral("recommendation"), nullable(recommendation)},
        {QStringLiteral("comment"), nullable(comment)},
        {QStringLiteral("sort_order"), sortOrder},
        {QStringLiteral("created_at"), timeValue(createdAt)},
        {QStringLiteral("updated_at"), timeValue(updatedAt)},
    };
}

InspectionStage InspectionStage::fromMap(const ColumnMap &row)
{
    InspectionStage s;
    s.id = requiredText(row, QStringLiteral("id"));
    s.documentId = requiredText(row, QStringLiteral("document_id"));
    s.number = requiredInteger(row, QStringLiteral("number"));
    s.title = textOr(row, QStringLiteral("title"), kEmpty);
    s.comment = optionalText(row, QStringLiteral("comment"));
    s.conclusion = optionalText(row, QStringLiteral("conclusion"));
    s.sortOrder = optionalInteger(row, QStringLiteral("sort_order")).value_or(s.number);
    s.createdAt = requiredTime(row, QStringLiteral("created_at"));
    s.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    return s;
}

ColumnMap InspectionStage::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("document_id"), documentId},
        {QStringLiteral("number"), number},
        {QStringLiteral("title"), title.isNull() ? kEmpty : title},
        {QStringLiteral("comment"), nullable(comment)},
        {QStringLiteral("conclusion"), nullable(conclusion)},
        {QStringLiteral("sort_order"), sortOrder},
        {QStringLiteral("created_at"), timeValue(createdAt)},
        {QStringLiteral("updated_at"), timeValue(updatedAt)},
    };
}

Signature Signature::fromMap(const ColumnMap &row)
{
    Signature s;
    s.id = requiredText(row, QStringLiteral("id"));
    s.documentId = requiredText(row, QStringLiteral("document_id"));
    s.signatureType = textOr(row, QStringLiteral("signature_type"), QStringLiteral("client"));
    s.personName = textOr(row, QStringLiteral("person_name"), kEmpty);
    s.personPosition = optionalText(row, QStringLiteral("person_position"));
    s.signatureImagePath = readPath(row, QStringLiteral("signature_image_path"));
    s.signedAt = optionalTime(row, QStringLiteral("signed_at"));
    s.createdAt = requiredTime(row, QStringLiteral("created_at"));
    s.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    s.contentHash = optionalText(row, QStringLiteral("content_hash"));
    return s;
}

ColumnMap Signature::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("document_id"), documentId},
        {QStringLiteral("signature_type"), signatureType},
        {QStringLiteral("person_name"), personName.isNull() ? kEmpty : personName},
        {QStringLiteral("person_position"), nullable(personPosition)},
        {QStringLiteral("signature_image_path"), storedPath(signatureImagePath)},
        {QStringLiteral("signed_at"), timeValue(signedAt)},
        {QStringLiteral("created_at"), timeValue(createdAt)},
        {QStringLiteral("updated_at"), timeValue(updatedAt)},
        {QStringLiteral("content_hash"), nullable(contentHash)},
    };
}

DocumentPhoto DocumentPhoto::fromMap(const ColumnMap &row)
{
    DocumentPhoto p;
    p.id = requiredText(row, QStringLiteral("id"));
    p.documentId = requiredText(row, QStringLiteral("document_id"));
    p.defectId = optionalText(row, QStringLiteral("defect_id"));
    p.inspectionStageId = optionalText(row, QStringLiteral("inspection_stage_id"));
    p.photoType = optionalText(row, QStringLiteral("photo_type"));
    p.originalPath = readPath(row, QStringLiteral("original_path"));
    p.optimizedPath = readPath(row, QStringLiteral("optimized_path"));
    p.annotatedPath = readPath(row, QStringLiteral("annotated_path"));
    p.comment = optionalText(row, QStringLiteral("comment"));
    p.width = optionalInteger(row, QStringLiteral("width"));
    p.height = optionalInteger(row, QStringLiteral("height"));
    p.fileSize = optionalInteger(row, QStringLiteral("file_size"));
    p.sortOrder = optionalInteger(row, QStringLiteral("sort_order")).value_or(0);
    p.createdAt = requiredTime(row, QStringLiteral("created_at"));
    p.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    return p;
}

ColumnMap DocumentPhoto::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("document_id"), documentId},
        {QStringLiteral("defect_id"), nullable(defectId)},
        {QStringLiteral("inspection_stage_id"), nullable(inspectionStageId)},
        {QStringLiteral("photo_type"), nullable(photoType)},
        {QStringLiteral("original_path"), storedPath(originalPath)},
        {QStringLiteral("optimized_path"), storedPath(optimizedPath)},
        {QStringLiteral("annotated_path"), storedPath(annotatedPath)},
        {QStringLiteral("comment"), nullable(comment)},
        {QStringLiteral("width"), nullable(width)},
        {QStringLiteral("height"), nullable(height)},
        {QStringLiteral("file_size"), nullable(fileSize)},
        {QStringLiteral("sort_order"), sortOrder},
        {QStringLiteral("created_at"), timeValue(createdAt)},
        {QStringLiteral("updated_at"), timeValue(updatedAt)},
    };
}

PhotoAnnotation PhotoAnnotation::fromMap(const ColumnMap &row)
{
    PhotoAnnotation a;
    a.id = requiredText(row, QStringLiteral("id"));
    a.photoId = requiredText(row, QStringLiteral("photo_id"));
    a.annotationType = optionalText(row, QStringLiteral("annotation_type"));
    a.jsonData = optionalText(row, QStringLiteral("json_data"));
    a.createdAt = requiredTime(row, QStringLiteral("created_at"));
    a.updatedAt = requiredTime(row, QStringLiteral("updated_at"));
    return a;
}

ColumnMap PhotoAnnotation::toMap() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("photo_id"), photoId},
        {QStringLiteral("annotation_type"), nullable(annotationType)},
        {QStringLiteral("json_data"), nullable(jsonData)},
        {QStringLiteral("created_at"), timeValue(createdAt)},
        {QStringLiteral("updated_at"), timeValue(updatedAt)},
    };
}

GeneratedFile GeneratedFile::fromMap(const ColumnMap &row)
{
    requiredText(row, QStringLiteral("id"));
    requiredText(row, QStringLiteral("document_id"));
    optionalText(row, QStringLiteral("file_type"));
    GeneratedFile f;
    f.filePath = textOr(row, QStringLiteral("file_path"), kEmpty);
    f.createdAt = requiredTime(row, QStringLiteral("created_at"));
    f.isActual = flag(row, QStringLiteral("is_actual"));
    return f;
}

} // namespace kelmor
