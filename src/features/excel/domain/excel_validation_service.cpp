#include "features/excel/domain/excel_validation_service.h"

#include "features/excel/domain/excel_schema.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace kelmor {
namespace {

const QString kClientType = QStringLiteral("client_type");
const QString kOrganizationType = QStringLiteral("organization");
const QString kPrivatePersonType = QStringLiteral("private_person");
const QString kOrganizationName = QStringLiteral("organization_name");
const QString kFullName = QStringLiteral("full_name");
const QString kName = QStringLiteral("name");
const QString kSeverity = QStringLiteral("severity");
const QString kIsActive = QStringLiteral("is_active");

// The trimmed value of `key`, "" when absent.
QString fieldValueOf(const QHash<QString, QString> &values, const QString &key)
{
    return values.value(key).trimmed();
}

QString firstNotEmpty(const QHash<QString, QString> &values, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const QString value = fieldValueOf(values, QString::fromLatin1(key));
        if (!value.isEmpty())
            return value;
    }
    return QString(QLatin1String(""));
}

void normalizeClient(QHash<QString, QString> &values)
{
    QString type = fieldValueOf(values, kClientType);
    if (type.isEmpty()) {
        type = kOrganizationType;
    } else {
        type = type.toLower();
        if (type == QLatin1String("company"))
            type = kOrganizationType;
        else if (type == QLatin1String("person"))
            type = kPrivatePersonType;
    }
    values.insert(kClientType, type);

    const QString legacyName = firstNotEmpty(values, {"name", "client_name"});
    if (fieldValueOf(values, kOrganizationName).isEmpty() && type == kOrganizationType)
        values.insert(kOrganizationName, legacyName);
    if (fieldValueOf(values, kFullName).isEmpty() && type == kPrivatePersonType)
        values.insert(kFullName, legacyName);

    if (type == kPrivatePersonType)
        values.insert(kName, values.value(kFullName, QString(QLatin1String(""))));
    else
        values.insert(kName, values.contains(kOrganizationName) ? values.value(kOrganizationName) : legacyName);

    if (type == kPrivatePersonType)
        values.insert(QStringLiteral("inn"), QString(QLatin1String("")));
}

void normalizeDefectTemplate(QHash<QString, QString> &values)
{
    const QString category = QStringLiteral("category");
    if (fieldValueOf(values, category).isEmpty())
        values.insert(category, QStringLiteral("other"));
    const QString severity = fieldValueOf(values, kSeverity);
    values.insert(kSeverity, severity.isEmpty() ? QStringLiteral("medium") : severity.toLower());
    const QString active = ExcelValidationService::boolString(fieldValueOf(values, kIsActive).toLower());
    values.insert(kIsActive, active.isEmpty() ? QStringLiteral("true") : active);
}

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return pattern;
}

int digitCount(const QString &text)
{
    return int(std::count_if(text.cbegin(), text.cend(),
                             [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }));
}

void softChecks(ExcelDataType type, const QHash<QString, QString> &values, QStringList &messages)
{
    const QString email = values.value(QStringLiteral("email"));
    if (!email.isEmpty() && !emailPattern().match(email).hasMatch())
        messages.append(QStringLiteral("Email format looks unusual"));
    const QString phone = values.value(QStringLiteral("phone"));
    if (!phone.isEmpty() && digitCount(phone) < 5)
        messages.append(QStringLiteral("Phone format looks unusual"));
    if (type == ExcelDataType::Equipment
        && firstNotEmpty(values, {"brand", "model", "vin", "chassis_number", "serial_number"}).isEmpty())
        messages.append(QStringLiteral("Equipment has no brand, model, VIN, chassis or serial"));
}

// A client needs the name of its kind: the full name of a private person, the
// organisation name otherwise (either may have come from the legacy name columns).
bool checkClientName(const QHash<QString, QString> &values, QStringList &messages)
{
    const bool person = values.value(kClientType, kOrganizationType) == kPrivatePersonType;
    if (!fieldValueOf(values, person ? kFullName : kOrganizationName).isEmpty())
        return true;
    messages.append(person ? QStringLiteral("Required value is empty: full_name or legacy name")
                           : QStringLiteral("Required value is empty: organization_name or legacy name"));
    return false;
}

} // namespace

QString ExcelValidationService::boolString(const QString &text)
{
    if (text.isEmpty())
        return QString(QLatin1String(""));
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
        || text == QStringLiteral("да"))
        return QStringLiteral("true");
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
        || text == QStringLiteral("нет"))
        return QStringLiteral("false");
    return text;
}

QHash<QString, QString> ExcelValidationService::normalize(ExcelDataType type, const QHash<QString, QString> &row)
{
    QHash<QString, QString> values;
    values.reserve(row.size() + 4);
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        values.insert(it.key().trimmed(), it.value().trimmed());
    if (type == ExcelDataType::Clients)
        normalizeClient(values);
    else if (type == ExcelDataType::DefectTemplates)
        normalizeDefectTemplate(values);
    return values;
}

ExcelImportPreview ExcelValidationService::validate(ExcelDataType type, const QStringList &headers,
                                                    QList<SheetRow> rows, QString filePath,
                                                    QString fileName, DuplicateMode duplicateMode) const
{
    ExcelImportPreview preview;
    preview.type = type;
    preview.filePath = std::move(filePath);
    preview.fileName = std::move(fileName);
    preview.columns = ExcelSchema::columns(type);
    preview.sheetColumns = headers;
    preview.duplicateMode = duplicateMode;

    QStringList missing;
    QStringList known;
    for (const ExcelColumnDefinition &column : preview.columns) {
        known.append(column.name);
        if (column.required && !headers.contains(column.name))
            missing.append(column.name);
    }
    if (!missing.isEmpty()) {
        preview.error = QStringLiteral("Missing required columns: ") + missing.join(QStringLiteral(", "));
        return preview;
    }

    QStringList extra;
    for (const QString &header : headers) {
        if (!known.contains(header))
            extra.append(header);
    }
    std::sort(extra.begin(), extra.end());
    const QString extraText =
        extra.isEmpty() ? QString() : QStringLiteral("Extra columns ignored: ") + extra.join(QStringLiteral(", "));

    // A column of the schema is always present in a row (empty or not); one the schema
    // does not know only when it holds a text, so that a header of thousands of names
    // does not make every row as wide.
    QList<bool> inSchema;
    inSchema.reserve(headers.size());
    for (const QString &header : headers)
        inSchema.append(known.contains(header));
    QList<QStringList> nameLists;

    preview.rows.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QHash<QString, QString> read;
        {
            // Each sheet row is let go once it is read: the workbook is not held twice.
            const SheetRow cells = std::exchange(rows[i], SheetRow());
            for (qsizetype c = 0; c < headers.size(); ++c) {
                QString text = cells.value(c);
                if (inSchema[c] || !text.isEmpty())
                    read.insert(headers.at(c), std::move(text));
            }
        }

        ExcelImportRow row;
        row.rowNumber = int(i) + 2;
        QHash<QString, QString> values = normalize(type, read);
        if (!extraText.isEmpty())
            row.messages.append(extraText);
        bool failed = false;

        for (const ExcelColumnDefinition &column : preview.columns) {
            const QString value = values.value(column.name);
            if (column.required && value.isEmpty()) {
                row.messages.append(QStringLiteral("Required value is empty: ") + column.name);
                failed = true;
            }
            if (column.allowedValues.isEmpty() || value.isEmpty() || column.allowedValues.contains(value.toLower()))
                continue;
            if (column.name == kSeverity) {
                row.messages.append(QStringLiteral("Unknown severity, medium will be used"));
                values.insert(kSeverity, QStringLiteral("medium"));
            } else {
                row.messages.append(QStringLiteral("Invalid value for %1: %2").arg(column.name, value));
                failed = true;
            }
        }

        softChecks(type, values, row.messages);
        if (type == ExcelDataType::Clients && !checkClientName(values, row.messages))
            failed = true;
        row.values = ImportValues::pack(values, nameLists);

        row.status = failed ? ImportRowStatus::Error
                            : (row.messages.isEmpty() ? ImportRowStatus::Valid : ImportRowStatus::Warning);
        preview.rows.append(std::move(row));
    }
    return preview;
}

} // namespace kelmor
