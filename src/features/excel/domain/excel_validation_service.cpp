#include "features/excel/domain/excel_validation_service.h"

#include "core/database/tax_numbers.h"
#include "features/excel/domain/excel_schema.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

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
const QString kInn = QStringLiteral("inn");
const QString kCategory = QStringLiteral("category");

// The rules below read and write a row's fields through `value`, `contains` and
// `insert`, as a QHash<QString, QString> offers them: `normalize` runs them on a hash,
// `validate` on the numbered fields of ValidationRowFields.

// The trimmed value of `key`, "" when absent.
template <typename Fields>
QString fieldValueOf(const Fields &values, const QString &key)
{
    return values.value(key).trimmed();
}

template <typename Fields>
QString firstNotEmpty(const Fields &values, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        const QString value = fieldValueOf(values, key);
        if (!value.isEmpty())
            return value;
    }
    return QString(QLatin1String(""));
}

template <typename Fields>
void normalizeClient(Fields &values)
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

    const QString legacyName = firstNotEmpty(values, {kName, QStringLiteral("client_name")});
    if (fieldValueOf(values, kOrganizationName).isEmpty() && type == kOrganizationType)
        values.insert(kOrganizationName, legacyName);
    if (fieldValueOf(values, kFullName).isEmpty() && type == kPrivatePersonType)
        values.insert(kFullName, legacyName);

    if (type == kPrivatePersonType)
        values.insert(kName, values.value(kFullName, QString(QLatin1String(""))));
    else
        values.insert(kName, values.contains(kOrganizationName) ? values.value(kOrganizationName) : legacyName);

    if (type == kPrivatePersonType)
        values.insert(kInn, QString(QLatin1String("")));
    else if (values.contains(kInn))
        values.insert(kInn, storedInn(values.value(kInn)));
}

template <typename Fields>
void normalizeDefectTemplate(Fields &values)
{
    if (fieldValueOf(values, kCategory).isEmpty())
        values.insert(kCategory, QStringLiteral("other"));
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

template <typename Fields>
void softChecks(ExcelDataType type, const Fields &values, QStringList &messages)
{
    const QString email = values.value(QStringLiteral("email"));
    if (!email.isEmpty() && !emailPattern().match(email).hasMatch())
        messages.append(QStringLiteral("Email format looks unusual"));
    const QString phone = values.value(QStringLiteral("phone"));
    if (!phone.isEmpty() && digitCount(phone) < 5)
        messages.append(QStringLiteral("Phone format looks unusual"));
    if (type == ExcelDataType::Equipment
        && firstNotEmpty(values, {QStringLiteral("brand"), QStringLiteral("model"), QStringLiteral("vin"),
                                  QStringLiteral("chassis_number"), QStringLiteral("serial_number")})
               .isEmpty())
        messages.append(QStringLiteral("Equipment has no brand, model, VIN, chassis or serial"));
}

// A client needs the name of its kind: the full name of a private person, the
// organisation name otherwise (either may have come from the legacy name columns).
template <typename Fields>
bool checkClientName(const Fields &values, QStringList &messages)
{
    const bool person = values.value(kClientType, kOrganizationType) == kPrivatePersonType;
    if (!fieldValueOf(values, person ? kFullName : kOrganizationName).isEmpty())
        return true;
    messages.append(person ? QStringLiteral("Required value is empty: full_name or legacy name")
                           : QStringLiteral("Required value is empty: organization_name or legacy name"));
    return false;
}

// The normalisation rules of a kind.
template <typename Fields>
void normalizeKind(ExcelDataType type, Fields &values)
{
    if (type == ExcelDataType::Clients)
        normalizeClient(values);
    else if (type == ExcelDataType::DefectTemplates)
        normalizeDefectTemplate(values);
}

// The field names of one workbook's rows, numbered once for the whole workbook, so that
// each row holds its fields in an array by number instead of a hash of its own.
class ValidationFieldNames {
public:
    // The number of `name`, given it now when it has none.
    int add(const QString &name)
    {
        const auto found = m_numbers.constFind(name);
        if (found != m_numbers.cend())
            return found.value();
        const int number = int(m_names.size());
        m_numbers.insert(name, number);
        m_names.append(name);
        m_ranks.clear();
        return number;
    }
    // The number of `name`, -1 when it has none.
    int find(const QString &name) const { return m_numbers.value(name, -1); }
    qsizetype size() const { return m_names.size(); }
    const QString &name(int number) const { return m_names.at(number); }
    // The place of `number` in the order of the names.
    int rank(int number)
    {
        if (m_ranks.size() != m_names.size()) {
            QList<int> sorted(m_names.size());
            std::iota(sorted.begin(), sorted.end(), 0);
            std::sort(sorted.begin(), sorted.end(), [this](int a, int b) { return m_names.at(a) < m_names.at(b); });
            m_ranks.resize(m_names.size());
            for (qsizetype i = 0; i < sorted.size(); ++i)
                m_ranks[sorted.at(i)] = int(i);
        }
        return m_ranks.at(number);
    }

private:
    QHash<QString, int> m_numbers;
    QStringList m_names;
    QList<int> m_ranks;
};

// The fields of the row being validated, by the numbers of ValidationFieldNames; reused
// from row to row. Reads and writes like the hash the rules are written for: a field the
// row lacks reads as a null text. A row costs what it holds, not what the workbook's
// header names: only the fields it set are reset for the next.
class ValidationRowFields {
public:
    explicit ValidationRowFields(ValidationFieldNames &names) : m_names(names) {}

    // Empties the row.
    void clear()
    {
        for (const int number : std::as_const(m_set)) {
            m_texts[number] = QString();
            m_present[size_t(number)] = false;
        }
        m_set.clear();
    }
    void set(int number, QString text)
    {
        if (number >= m_texts.size()) {
            m_texts.resize(number + 1);
            m_present.resize(size_t(number) + 1, false);
        }
        if (!m_present[size_t(number)]) {
            m_present[size_t(number)] = true;
            m_set.append(number);
        }
        m_texts[number] = std::move(text);
    }

    bool contains(const QString &name) const { return isPresent(m_names.find(name)); }
    QString value(const QString &name) const { return value(name, QString()); }
    QString value(const QString &name, const QString &absent) const
    {
        const int number = m_names.find(name);
        return isPresent(number) ? m_texts.at(number) : absent;
    }
    void insert(const QString &name, QString text) { set(m_names.add(name), std::move(text)); }

    // The row's fields packed. Rows with the same field names share one name list, kept
    // in `nameLists` by the numbers of the names in their order.
    ImportValues pack(QHash<QByteArray, QStringList> &nameLists)
    {
        m_order = m_set;
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return m_names.rank(a) < m_names.rank(b); });
        m_key.resize(m_order.size() * qsizetype(sizeof(int)));
        std::memcpy(m_key.data(), m_order.constData(), size_t(m_key.size()));
        m_packed.clear();
        for (const int number : std::as_const(m_order))
            m_packed.append(m_texts.at(number));
        auto names = nameLists.constFind(m_key);
        if (names == nameLists.cend()) {
            QStringList list;
            list.reserve(m_order.size());
            for (const int number : std::as_const(m_order))
                list.append(m_names.name(number));
            names = nameLists.insert(m_key, list);
        }
        return ImportValues::packSorted(names.value(), m_packed);
    }

private:
    bool isPresent(int number) const { return number >= 0 && size_t(number) < m_present.size() && m_present[size_t(number)]; }

    ValidationFieldNames &m_names;
    QList<QString> m_texts;
    std::vector<bool> m_present;
    // The numbers of the fields set since the last clear, in the order they were set.
    QList<int> m_set;
    // Scratch of pack(), kept for its capacity.
    QList<int> m_order;
    QByteArray m_key;
    QList<QString> m_packed;
};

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
    normalizeKind(type, values);
    return values;
}

struct ExcelSheetValidation::State {
    explicit State(ExcelImportPreview started) : preview(std::move(started)), values(names) {}

    ExcelImportPreview preview;
    QString extraText;
    // A column of the schema is always present in a row (empty or not); one the schema
    // does not know only when it holds a text, so that a header of thousands of names
    // does not make every row as wide. The fields of the schema columns in the header:
    std::vector<int> schemaFields;
    // For each header position, the field it feeds, or -1 when it feeds none: a schema
    // column that stands more than once is taken from its last place, whatever that holds.
    std::vector<int> fieldOfHeader;
    ValidationFieldNames names;
    ValidationRowFields values;
    QHash<QByteArray, QStringList> nameLists;
    // For each header position, the hint a template writes under that schema column (a
    // null text under a column the schema does not know).
    std::vector<QString> hintOfHeader;
    // Hint rows passed over so far: they keep their place in the sheet, so the rows after
    // them are numbered as the sheet numbers them.
    int hintRowsPassed = 0;

    // Whether every cell the row holds is its column's hint: the hint row of the
    // application's own template, which is no data.
    bool isHintRow(const SheetRow &cells) const
    {
        bool hintsOnly = !cells.isEmpty();
        cells.forEachCell([&](int column, QStringView text) {
            hintsOnly = size_t(column) < hintOfHeader.size() && !hintOfHeader[size_t(column)].isNull() &&
                        text.trimmed() == hintOfHeader[size_t(column)];
            return hintsOnly;
        });
        return hintsOnly;
    }
};

ExcelSheetValidation::ExcelSheetValidation(ExcelDataType type, const QStringList &headers, QString filePath,
                                           QString fileName, DuplicateMode duplicateMode)
{
    ExcelImportPreview preview;
    preview.type = type;
    preview.filePath = std::move(filePath);
    preview.fileName = std::move(fileName);
    preview.columns = ExcelSchema::columns(type);
    preview.sheetColumns = headers;
    preview.duplicateMode = duplicateMode;
    m_state = std::make_unique<State>(std::move(preview));
    State &state = *m_state;

    QStringList missing;
    QStringList known;
    for (const ExcelColumnDefinition &column : state.preview.columns) {
        known.append(column.name);
        if (column.required && !headers.contains(column.name))
            missing.append(column.name);
    }
    if (!missing.isEmpty()) {
        state.preview.error = QStringLiteral("Missing required columns: ") + missing.join(QStringLiteral(", "));
        return;
    }

    QStringList extra;
    for (const QString &header : headers) {
        if (!known.contains(header))
            extra.append(header);
    }
    std::sort(extra.begin(), extra.end());
    if (!extra.isEmpty())
        state.extraText = QStringLiteral("Extra columns ignored: ") + extra.join(QStringLiteral(", "));

    QHash<int, qsizetype> lastPlaceOfField;
    std::vector<bool> inSchema;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString &header = headers.at(i);
        const int field = state.names.add(header.trimmed());
        inSchema.push_back(known.contains(header));
        state.fieldOfHeader.push_back(field);
        if (inSchema.back()) {
            if (!lastPlaceOfField.contains(field))
                state.schemaFields.push_back(field);
            lastPlaceOfField.insert(field, i);
        }
    }
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (inSchema[size_t(i)] && lastPlaceOfField.value(state.fieldOfHeader[size_t(i)]) != i)
            state.fieldOfHeader[size_t(i)] = -1;
    }
    state.hintOfHeader.resize(headers.size());
    for (const ExcelColumnDefinition &column : state.preview.columns) {
        const qsizetype place = headers.lastIndexOf(column.name);
        if (place >= 0)
            state.hintOfHeader[size_t(place)] = column.hint();
    }
    // The fields the rules may add are numbered up front, so rows keep one layout.
    for (const QString &name : {kClientType, kOrganizationName, kFullName, kName, kInn, kCategory, kSeverity, kIsActive})
        state.names.add(name);
}

ExcelSheetValidation::~ExcelSheetValidation() = default;

void ExcelSheetValidation::reserve(qsizetype rows)
{
    if (!m_state->preview.error)
        m_state->preview.rows.reserve(rows);
}

void ExcelSheetValidation::add(SheetRow sheetRow)
{
    State &state = *m_state;
    ExcelImportPreview &preview = state.preview;
    if (preview.error)
        return;
    // Not data and not counted, but it holds its row of the sheet.
    if (state.isHintRow(sheetRow)) {
        ++state.hintRowsPassed;
        return;
    }
    const ExcelDataType type = preview.type;
    ValidationRowFields &values = state.values;
    values.clear();
    {
        // The sheet row is let go once it is read: the workbook is not held twice.
        const SheetRow cells = std::exchange(sheetRow, SheetRow());
        static const QString empty(QLatin1String(""));
        for (const int field : state.schemaFields)
            values.set(field, empty);
        const auto headerCount = qsizetype(state.fieldOfHeader.size());
        cells.forEachCell([&](int column, QStringView text) {
            if (column >= headerCount)
                return false;
            // The row holds no empty text, so a column the schema does not know is
            // present only where it has one.
            const int field = state.fieldOfHeader[size_t(column)];
            if (field >= 0)
                values.set(field, text.trimmed().toString());
            return true;
        });
    }
    normalizeKind(type, values);

    ExcelImportRow row;
    row.rowNumber = int(preview.rows.size()) + state.hintRowsPassed + 2;
    if (!state.extraText.isEmpty())
        row.messages.append(state.extraText);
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
    row.values = values.pack(state.nameLists);

    row.status = failed ? ImportRowStatus::Error
                        : (row.messages.isEmpty() ? ImportRowStatus::Valid : ImportRowStatus::Warning);
    preview.rows.append(std::move(row));
}

ExcelImportPreview ExcelSheetValidation::takePreview()
{
    return std::move(m_state->preview);
}

ExcelImportPreview ExcelValidationService::validate(ExcelDataType type, const QStringList &headers,
                                                    QList<SheetRow> rows, QString filePath,
                                                    QString fileName, DuplicateMode duplicateMode) const
{
    ExcelSheetValidation validation(type, headers, std::move(filePath), std::move(fileName), duplicateMode);
    validation.reserve(rows.size());
    // Each sheet row is let go once it is validated.
    for (SheetRow &row : rows)
        validation.add(std::exchange(row, SheetRow()));
    return validation.takePreview();
}

} // namespace kelmor
