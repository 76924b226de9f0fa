#include "features/excel/data/import_apply_service.h"

#include "core/common/local_time.h"
#include "core/common/uuid.h"
#include "core/database/app_database.h"
#include "core/database/row_writes.h"
#include "core/database/scoped_pragma.h"
#include "features/directories/data/directory_scope.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/import_error_report_service.h"
#include "features/excel/data/import_identity_index.h"
#include "features/excel/data/import_log_repository.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

namespace kelmor {
namespace {

// One stored column that an import writes, and where its value comes from.
struct ImportedColumn {
    enum class Kind {
        Text,     // the row's value under `key`, NULL when absent
        Flag,     // 1 or 0 from the row's value under `key`
        ClientId, // the client found by the row's client INN or name
    };
    QString column;
    Kind kind = Kind::Text;
    // What an inserted row holds when the value is absent; none writes NULL.
    std::optional<QString> fallback;
    // The workbook columns that feed it: an update writes the column only when the
    // header holds one of them.
    QStringList sources;
};

ImportedColumn importedText(const char *column)
{
    const QString name = QString::fromLatin1(column);
    return ImportedColumn{name, ImportedColumn::Kind::Text, std::nullopt, {name}};
}

ImportedColumn textOr(const char *column, const char *fallback)
{
    ImportedColumn c = importedText(column);
    c.fallback = QString::fromUtf8(fallback);
    return c;
}

struct ImportTable {
    QString name;
    QList<ImportedColumn> columns;
};

const ImportTable &importTable(ExcelDataType type)
{
    static const ImportTable clients{
        QStringLiteral("clients"),
        {textOr("client_type", "organization"),
         ImportedColumn{QStringLiteral("name"), ImportedColumn::Kind::Text, QString(QLatin1String("")),
                        {QStringLiteral("name"), QStringLiteral("client_name"), QStringLiteral("organization_name"),
                         QStringLiteral("full_name")}},
         importedText("inn"), importedText("address"), importedText("phone"), importedText("email"), importedText("contact_person"),
         importedText("contact_position"), importedText("comment")}};
    static const ImportTable equipment{
        QStringLiteral("equipment"),
        {ImportedColumn{QStringLiteral("client_id"), ImportedColumn::Kind::ClientId, std::nullopt,
                        {QStringLiteral("client_inn"), QStringLiteral("client_name")}},
         importedText("equipment_type"), importedText("brand"), importedText("model"), importedText("vin"), importedText("chassis_number"),
         importedText("serial_number"), importedText("state_number"), importedText("inventory_number"), importedText("operating_hours"),
         importedText("comment")}};
    static const ImportTable defectTemplates{
        QStringLiteral("defect_templates"),
        {textOr("category", "other"), textOr("defect_name", ""), importedText("defect_description"),
         importedText("default_recommendation"), textOr("severity", "medium"), importedText("object_group"),
         ImportedColumn{QStringLiteral("is_active"), ImportedColumn::Kind::Flag, std::nullopt,
                        {QStringLiteral("is_active")}},
         importedText("comment")}};
    switch (type) {
    case ExcelDataType::Clients:
        return clients;
    case ExcelDataType::Equipment:
        return equipment;
    case ExcelDataType::DefectTemplates:
        return defectTemplates;
    case ExcelDataType::Documents:
    case ExcelDataType::DefectsReport:
        break;
    }
    throw InvalidArgumentError(QStringLiteral("type"), QStringLiteral("Unsupported import type"),
                               excelDataTypeStorage(type));
}

QVariant importedValueOf(const ImportedColumn &column, const ImportValues &values,
                 const ClientIdentityIndex &clients)
{
    switch (column.kind) {
    case ImportedColumn::Kind::Flag:
        return ImportApplyService::flagValue(values.value(column.column));
    case ImportedColumn::Kind::ClientId: {
        const std::optional<QString> id =
            clients.clientFor(values.value(QStringLiteral("client_inn")), values.value(QStringLiteral("client_name")));
        return id ? QVariant(*id) : QVariant();
    }
    case ImportedColumn::Kind::Text:
        break;
    }
    const QString text = values.value(column.column);
    // An empty cell is stored as "", never as NULL (a null QString would bind NULL); the
    // text is null only when the row lacks the column.
    if (!text.isNull())
        return text.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(text);
    return column.fallback ? QVariant(*column.fallback) : QVariant();
}

// What the apply does with a row of the preview.
enum class ImportRowWrite { None, Update, Insert };

ImportRowWrite importRowWrite(const ExcelImportRow &row)
{
    switch (row.status) {
    case ImportRowStatus::Error:
    case ImportRowStatus::WillSkip:
        return ImportRowWrite::None;
    case ImportRowStatus::WillUpdate:
        return row.existingId || row.repeatsRow >= 0 ? ImportRowWrite::Update : ImportRowWrite::Insert;
    case ImportRowStatus::Valid:
    case ImportRowStatus::Warning:
    case ImportRowStatus::Duplicate:
        break;
    }
    return ImportRowWrite::Insert;
}

// Random version-4 ids (as new rows get them) for the rows one import inserts, and for
// the change-queue rows it queues, handed out in ascending order. Keys that ascend land
// one after the other in the table's key index, in the change queue's key and in its
// index on the row ids; random ones land all over them, and at a hundred thousand rows
// almost every insert then touches index pages that the cache no longer holds. The text
// order of the ids is the order of their fields.
class AscendingImportIds {
public:
    explicit AscendingImportIds(qsizetype count)
    {
        m_ids.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            m_ids.push_back(QUuid::createUuid());
        std::sort(m_ids.begin(), m_ids.end(), [](const QUuid &a, const QUuid &b) {
            return std::tie(a.data1, a.data2, a.data3) < std::tie(b.data1, b.data2, b.data3)
                   || (std::tie(a.data1, a.data2, a.data3) == std::tie(b.data1, b.data2, b.data3)
                       && std::memcmp(a.data4, b.data4, sizeof a.data4) < 0);
        });
    }

    QString next()
    {
        if (m_next < m_ids.size())
            return m_ids[m_next++].toString(QUuid::WithoutBraces);
        return newUuidV4();
    }

private:
    std::vector<QUuid> m_ids;
    size_t m_next = 0;
};

// Writes the rows of one preview on the transaction's connection.
class ImportWriter {
public:
    ImportWriter(SqlConnection &connection, const ChangeRecorder &recorder, const ExcelImportPreview &preview)
        : m_connection(connection), m_recorder(recorder), m_table(importTable(preview.type)),
          m_now(localIsoNow()),
          m_ids(std::count_if(preview.rows.cbegin(), preview.rows.cend(), [](const ExcelImportRow &row) {
              return importRowWrite(row) == ImportRowWrite::Insert;
          })),
          m_outboxIds(std::count_if(preview.rows.cbegin(), preview.rows.cend(), [](const ExcelImportRow &row) {
              return importRowWrite(row) != ImportRowWrite::None;
          })),
          m_stamps(recorder.newRowStamps(connection, m_table.name)),
          m_updateStamps(recorder.updateStamps(connection, m_table.name))
    {
        if (preview.type == ExcelDataType::Equipment)
            m_clients = ClientIdentityIndex::read(connection, DirectoryScope::device());
        QStringList names{QStringLiteral("id")};
        for (const ImportedColumn &column : m_table.columns) {
            names.append(column.column);
            if (std::any_of(column.sources.cbegin(), column.sources.cend(),
                            [&](const QString &source) { return preview.sheetColumns.contains(source); }))
                m_updated.append(column);
        }
        names << QStringLiteral("created_at") << QStringLiteral("updated_at") << m_stamps.columns;
        m_insert = RowStatement::insert(connection, m_table.name, names);
    }

    // The new row's id.
    QString insert(const ImportValues &values)
    {
        const QString id = m_ids.next();
        SqlParams params;
        params.reserve(m_table.columns.size() + 3 + m_stamps.values.size());
        params.append(id);
        for (const ImportedColumn &column : m_table.columns)
            params.append(importedValueOf(column, values, m_clients));
        params << m_now << m_now << m_stamps.values;
        m_insert->run(m_connection, params);
        // The row was written with its change stamps: it only needs queueing.
        m_recorder.markInsertedAt(m_connection, m_table.name, id, m_now, m_outboxIds.next());
        return id;
    }

    // False when the row is gone (deleted since the preview): nothing is written then.
    bool update(const QString &existingId, const ImportValues &values)
    {
        SqlParams params;
        params.reserve(m_updated.size() + 2 + m_updateStamps.values.size());
        bool keepsClientLink = false;
        for (const ImportedColumn &column : m_updated) {
            const QVariant value = importedValueOf(column, values, m_clients);
            // An equipment row whose client is not found keeps its stored link.
            if (column.kind == ImportedColumn::Kind::ClientId && !value.isValid()) {
                keepsClientLink = true;
                continue;
            }
            params.append(value);
        }
        params << m_now << m_updateStamps.values << existingId;
        if (updateStatement(keepsClientLink).run(m_connection, params) == 0)
            return false;
        // The row got its change stamps with its values: it only needs queueing.
        m_recorder.markUpdatedAt(m_connection, m_table.name, existingId, m_now, m_outboxIds.next());
        return true;
    }

private:
    // The UPDATE of the columns the header feeds and of the change stamps, without the
    // client link when the row keeps its stored one; made once for each of the two.
    const RowStatement &updateStatement(bool keepsClientLink)
    {
        std::optional<RowStatement> &statement = m_updates[keepsClientLink ? 1 : 0];
        if (!statement) {
            QStringList columns;
            for (const ImportedColumn &column : m_updated) {
                if (!(keepsClientLink && column.kind == ImportedColumn::Kind::ClientId))
                    columns.append(column.column);
            }
            columns.append(QStringLiteral("updated_at"));
            statement =
                RowStatement::update(m_connection, m_table.name, columns, RowFilter::Live, m_updateStamps.assignments);
        }
        return *statement;
    }

    SqlConnection &m_connection;
    const ChangeRecorder &m_recorder;
    const ImportTable &m_table;
    QString m_now;
    AscendingImportIds m_ids;
    AscendingImportIds m_outboxIds;
    ChangeRecorder::NewRowStamps m_stamps;
    ChangeRecorder::UpdateStamps m_updateStamps;
    ClientIdentityIndex m_clients;
    QList<ImportedColumn> m_updated;
    std::optional<RowStatement> m_insert;
    std::array<std::optional<RowStatement>, 2> m_updates;
};

// The page cache of one import, in KiB (the pragma takes a negative width). The indexes
// of an import's random ids (the table's key, the outbox's key and entity) outgrow the
// default cache of 2 MiB at some ten thousand rows; past that every insert spills pages to
// the log and reads them back, and the apply grows with the square of the rows. 16 MiB
// hold the indexes of 100,000 rows.
constexpr int kImportCacheKiB = 16384;

} // namespace

int ImportApplyService::flagValue(const QString &text)
{
    const QString lower = text.trimmed().toLower();
    return lower == QLatin1String("true") || lower == QLatin1String("1") || lower == QLatin1String("yes")
                   || lower == QStringLiteral("да")
               ? 1
               : 0;
}

QCoro::Task<ImportApplyResult> ImportApplyService::apply(ExcelImportPreview preview)
{
    importTable(preview.type); // refuses a kind that cannot be imported before the report

    try {
        auto reporting = m_reports.createReport(preview);
        const std::optional<QString> reportPath = co_await std::move(reporting);

        ImportApplyResult counted;
        counted.type = preview.type;
        counted.rowsTotal = preview.rowsTotal();
        counted.rowsSkipped = preview.rowsSkipped();
        counted.rowsFailed = preview.rowsErrors();
        counted.errorReportPath = reportPath;

        auto writing = m_database.transaction([recorder = m_recorder, preview = std::move(preview),
                                               counted](SqlConnection &c) {
            ImportApplyResult result = counted;
            const ScopedPragma widerCache(c, QStringLiteral("cache_size"), QString::number(-kImportCacheKiB));
            ImportWriter writer(c, recorder, preview);
            // The ids of the inserted rows that later rows of the workbook repeat and update.
            QHash<qsizetype, QString> repeatedIds;
            for (const ExcelImportRow &row : preview.rows) {
                if (importRowWrite(row) == ImportRowWrite::Update && !row.existingId)
                    repeatedIds.insert(row.repeatsRow, QString());
            }
            for (qsizetype place = 0; place < preview.rows.size(); ++place) {
                const ExcelImportRow &row = preview.rows.at(place);
                switch (importRowWrite(row)) {
                case ImportRowWrite::None:
                    break;
                case ImportRowWrite::Update: {
                    const QString id = row.existingId ? *row.existingId : repeatedIds.value(row.repeatsRow);
                    // Skipped when the matched row was deleted since the preview.
                    if (!id.isEmpty() && writer.update(id, row.values))
                        ++result.rowsUpdated;
                    else
                        ++result.rowsSkipped;
                    break;
                }
                case ImportRowWrite::Insert: {
                    const QString id = writer.insert(row.values);
                    if (const auto repeated = repeatedIds.find(place); repeated != repeatedIds.end())
                        repeated.value() = id;
                    ++result.rowsSuccess;
                    break;
                }
                }
            }
            ImportLogRepository::create(c, preview, result);
            return result;
        });
        ImportApplyResult result = co_await std::move(writing);
        co_return result;
    } catch (const std::bad_alloc &) {
        throw ImportOutOfMemoryError();
    }
}

} // namespace kelmor
