#include "features/sync/peer/peer_repository.h"

#include "core/common/off_loop.h"
#include "core/database/app_database.h"
#include "core/database/scoped_pragma.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"
#include "core/storage/app_paths.h"
#include "core/storage/file_writes.h"
#include "core/sync/bound_company.h"
#include "core/sync/change_recorder.h"
#include "core/sync/content_hash.h"
#include "core/sync/demo_rows.h"
#include "core/sync/document_deletion.h"
#include "core/sync/row_organisation.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"
#include "core/sync/untouched_rows.h"
#include "features/sync/application/document_pdf_linker.h"
#include "features/sync/application/organisation_company.h"
#include "features/sync/application/sync_apply_service.h"
#include "features/sync/application/sync_blob_service.h"
#include "features/sync/application/sync_journal.h"
#include "features/sync/application/sync_push_service.h"
#include "features/sync/data/sync_api_client.h"
#include "features/sync/domain/synced_tables.h"
#include "features/sync/peer/peer_json_text.h"
#include "features/sync/peer/peer_merge.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace kelmor {
namespace {

// Ids per "id IN (...)" statement of an export.
constexpr int kIdsPerStatement = 200;

// Lists written in turn whose rows are freed, and whose log is synced, at once.
constexpr qsizetype kListsPerHandOver = 8;

// Whether a column of the table goes to the other device and is taken from it: every
// column but the device's own (`table_sharing.h`).
bool travels(const QString &table, const QString &column)
{
    return !isDeviceColumn(table, column);
}

// The rows an exchange offers: no demo rows, and only rows of the organisation the
// device works for or of none yet; one `?` for that organisation (NULL: none).
QString exchangedRows(const QString &table)
{
    return QStringLiteral("NOT %1 AND %2").arg(demoRowSql(table, QStringLiteral("r")),
                                               mayJoinOrganisationSql(table, QStringLiteral("r")));
}

QVariant boundOrganisationIn(SqlConnection &c)
{
    const std::optional<QString> org = readSettingIn(c, QString::fromLatin1(setting_keys::kSyncOrgId));
    return org ? QVariant(*org) : QVariant();
}

// The columns of a row that decide the time it is exchanged with, by name, a row read
// through a statement whose column positions `at` gives; the deletion time is the one
// the row travels with (`travelledDeletedAtSql`).
class StampColumns {
public:
    // The columns a statement over the table must read for the stamp, as SQL over the
    // row aliased "r": the deletion time as it travels, named "deleted_at".
    static QStringList selected(const QString &table, const TableColumns &columns)
    {
        QStringList wanted;
        for (const QString &column : stampedColumns(table)) {
            if (column == QLatin1String("deleted_at"))
                wanted.append(travelledDeletedAtSql(table, QStringLiteral("r")) + QStringLiteral(" AS deleted_at"));
            else if (columns.nameSet.contains(column))
                wanted.append(QStringLiteral("r.") + column);
        }
        return wanted;
    }

    // Notes where a column that decides the stamp stands; `name` is its name in the result.
    void place(const QString &name, int index) { m_at.insert(name, index); }

    // The row's exchange stamp: its effective time, but the start of 1970 for a version
    // nobody edited, which holds nothing of a user's (`untouched_rows.h`), so that every
    // version that does wins on both sides.
    QString stampOf(const QString &table, const SqlRowView &row) const
    {
        const RowText text = [this, &row](const QString &column) {
            const int index = m_at.value(column, -1);
            return index < 0 || row.type(index) == SqlRowView::Type::Null ? QString() : row.text(index);
        };
        return exchangeStamp(table, text);
    }

    static QString exchangeStamp(const QString &table, const RowText &text)
    {
        if (isUntouchedRow(table, text))
            return kEpochStamp;
        return effectiveStamp(text(QStringLiteral("updated_at")), text(QStringLiteral("deleted_at")),
                              text(QStringLiteral("created_at")));
    }

    // What a stamp reads of the table: the id, the three times and what the rule of rows
    // nobody edited reads.
    static QStringList stampedColumns(const QString &table)
    {
        return QStringList{QStringLiteral("id"), QStringLiteral("updated_at"), QStringLiteral("deleted_at"),
                           QStringLiteral("created_at")} +
               untouchedRuleColumns(table);
    }

private:
    QHash<QString, int> m_at;
};

// Where an export finds the fields of a row among its statement's columns (-1: not
// there), and the JSON name of each column, none for a column that never travels.
// Taken once per statement rather than once per row and column.
struct ExportColumns {
    std::vector<std::optional<std::string>> names;
    // The same as the text of a member's head, "name":, for answers written as text.
    std::vector<QByteArray> heads;
    int id = -1;
    int rev = -1;
    int serverRev = -1;
    int dirty = -1;
    StampColumns stamp;
};

// An export reads a row's columns and, after them, the deletion time the row travels
// with under this name; it goes out as the row's "deleted_at".
const QString kTravelledDeletedAt = QStringLiteral("travelled_deleted_at");

ExportColumns exportColumnsOf(const QString &table, const SqlRowView &row)
{
    ExportColumns columns;
    const int count = row.size();
    columns.names.reserve(std::size_t(count));
    const std::pair<const char *, int ExportColumns::*> fields[] = {
        {"id", &ExportColumns::id},
        {"rev", &ExportColumns::rev},
        {"server_rev", &ExportColumns::serverRev},
        {"dirty", &ExportColumns::dirty},
    };
    const QStringList stamped = StampColumns::stampedColumns(table);
    for (int i = 0; i < count; ++i) {
        QString column = row.columnName(i);
        for (const auto &[name, field] : fields) {
            if (columns.*field < 0 && column == QLatin1String(name))
                columns.*field = i;
        }
        bool sent = travels(table, column);
        if (column == QLatin1String("deleted_at")) {
            sent = false;
        } else if (column == kTravelledDeletedAt) {
            column = QStringLiteral("deleted_at");
            sent = true;
        }
        if (stamped.contains(column))
            columns.stamp.place(column, i);
        columns.names.push_back(sent ? std::optional<std::string>(column.toStdString()) : std::nullopt);
        QByteArray head;
        if (columns.names.back()) {
            appendJsonString(head, QByteArrayView(*columns.names.back()));
            head.append(':');
        }
        columns.heads.push_back(std::move(head));
    }
    return columns;
}

// Whether a QString read from these bytes gives the same bytes back: well-formed UTF-8
// that does not begin with a byte order mark (which QString::fromUtf8 drops).
bool readsBackTheSame(QByteArrayView bytes)
{
    return bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF");
}

// A column's value as JSON, as jsonFromSqlValue gives it for the value read; text that
// reads back the same through QString is taken as its bytes, without the round trip.
SyncJson jsonOfColumn(const SqlRowView &read, int index)
{
    switch (read.type(index)) {
    case SqlRowView::Type::Null:
        return nullptr;
    case SqlRowView::Type::Integer:
        return read.integerValue(index);
    case SqlRowView::Type::Real:
        return read.realValue(index);
    case SqlRowView::Type::Text:
        if (const QByteArrayView bytes = read.utf8(index); readsBackTheSame(bytes))
            return std::string(bytes.begin(), bytes.end());
        break;
    case SqlRowView::Type::Blob:
        break;
    }
    return jsonFromSqlValue(read.value(index));
}

// A column's value as the JSON writer writes jsonOfColumn's value: NULL, integers and
// text that reads back the same straight from the statement, the rest through JSON.
void appendColumnText(QByteArray &out, const SqlRowView &read, int index)
{
    switch (read.type(index)) {
    case SqlRowView::Type::Null:
        out.append("null");
        return;
    case SqlRowView::Type::Integer:
        out.append(QByteArray::number(read.integerValue(index)));
        return;
    case SqlRowView::Type::Text:
        if (const QByteArrayView bytes = read.utf8(index); readsBackTheSame(bytes)) {
            appendJsonString(out, bytes);
            return;
        }
        break;
    case SqlRowView::Type::Real:
    case SqlRowView::Type::Blob:
        break;
    }
    out.append(QByteArray::fromStdString(jsonOfColumn(read, index).dump()));
}

// The row as PeerRow::toJson makes it of peerRowOf's row and the JSON writer writes that,
// written straight from the statement's columns.
void appendRowText(QByteArray &out, const QString &table, const SqlRowView &read, const ExportColumns &columns)
{
    const QString id = columns.id < 0 ? QString() : read.text(columns.id);
    out.append("{\"table\":");
    appendJsonString(out, table);
    out.append(",\"id\":");
    appendJsonString(out, id);
    out.append(",\"updated_at\":");
    appendJsonString(out, columns.stamp.stampOf(table, read));
    out.append(",\"rev\":").append(QByteArray::number(columns.rev < 0 ? 0 : read.integer(columns.rev, 0)));
    out.append(",\"server_rev\":");
    if (columns.serverRev >= 0 && read.type(columns.serverRev) != SqlRowView::Type::Null)
        out.append(QByteArray::number(read.integer(columns.serverRev)));
    else
        out.append("null");
    out.append(",\"dirty\":").append(columns.dirty >= 0 && read.flag(columns.dirty) ? "true" : "false");
    out.append(",\"data\":{");
    bool first = true;
    for (int i = 0; i < read.size(); ++i) {
        const QByteArray &head = columns.heads[std::size_t(i)];
        if (head.isEmpty())
            continue;
        if (!first)
            out.append(',');
        first = false;
        out.append(head);
        appendColumnText(out, read, i);
    }
    out.append("}}");
}

PeerRow peerRowOf(const QString &table, const SqlRowView &read, const ExportColumns &columns)
{
    PeerRow row;
    row.table = table;
    row.id = columns.id < 0 ? QString() : read.text(columns.id);
    row.updatedAt = columns.stamp.stampOf(table, read);
    row.rev = columns.rev < 0 ? 0 : read.integer(columns.rev, 0);
    if (columns.serverRev >= 0 && read.type(columns.serverRev) != SqlRowView::Type::Null)
        row.serverRev = read.integer(columns.serverRev);
    row.dirty = columns.dirty >= 0 && read.flag(columns.dirty);
    row.data.get_ref<SyncJson::object_t &>().reserve(columns.names.size());
    // A statement's column names are unique: each is appended without a look-up.
    for (int i = 0; i < read.size(); ++i) {
        if (const std::optional<std::string> &name = columns.names[std::size_t(i)])
            appendNewMember(row.data, *name, jsonOfColumn(read, i));
    }
    return row;
}

// The ids of an export's keys by table, tables in the order they first appear; keys of
// tables that are not synchronised are left out.
struct ExportKeys {
    QStringList tableOrder;
    QHash<QString, QStringList> idsByTable;
    int rowCount = 0;
};

ExportKeys exportKeysOf(const QList<PeerKey> &keys)
{
    ExportKeys grouped;
    for (const PeerKey &key : keys) {
        if (!isSyncedTable(key.table))
            continue;
        if (!grouped.idsByTable.contains(key.table))
            grouped.tableOrder.append(key.table);
        grouped.idsByTable[key.table].append(key.id);
        ++grouped.rowCount;
    }
    return grouped;
}

// Reads the rows of the keys that exist here, table by table, up to kIdsPerStatement
// ids a statement, and hands each to `onRow` with its statement's columns.
void forEachExportedRow(
    SqlConnection &c, PeerRepository::ColumnCache &cache, const ExportKeys &keys,
    const std::function<void(const QString &, const SqlRowView &, const ExportColumns &)> &onRow)
{
    for (const QString &table : keys.tableOrder) {
        const TableColumns &columns = columnsOf(c, cache, table);
        if (columns.names.isEmpty())
            continue;
        const QStringList &ids = keys.idsByTable.value(table);
        const QVariant org = boundOrganisationIn(c);
        for (qsizetype start = 0; start < ids.size(); start += kIdsPerStatement) {
            SqlParams params;
            for (const QString &id : ids.mid(start, kIdsPerStatement))
                params.append(id);
            const qsizetype idCount = params.size();
            params.append(org);
            std::optional<ExportColumns> exported;
            c.forEachRow(QStringLiteral("SELECT r.*, %1 AS %2 FROM %3 r WHERE r.id IN (%4) AND %5")
                             .arg(travelledDeletedAtSql(table, QStringLiteral("r")), kTravelledDeletedAt, table,
                                  sqlPlaceholders(idCount), exchangedRows(table)),
                         params, [&](const SqlRowView &row) {
                             if (!exported)
                                 exported = exportColumnsOf(table, row);
                             onRow(table, row, *exported);
                         });
        }
    }
}

// Where a manifest finds what decides a row's exchange stamp, and its server revision
// (-1: the table has no such column), among its statement's columns; the id comes first.
struct ManifestColumns {
    StampColumns stamp;
    int serverRev = -1;
};

// Reads the id, what decides the exchange stamp and the server revision of every row of
// every synchronised table that an exchange offers (`exchangedRows`), and hands each row
// to `onRow` with the place of its columns.
void forEachManifestRow(
    SqlConnection &c, PeerRepository::ColumnCache &cache,
    const std::function<void(const QString &, const SqlRowView &, const ManifestColumns &)> &onRow)
{
    for (const QString &table : syncedTables()) {
        const TableColumns &columns = columnsOf(c, cache, table);
        if (columns.names.isEmpty())
            continue;
        QStringList wanted = StampColumns::selected(table, columns);
        ManifestColumns found;
        int index = 0;
        for (const QString &column : StampColumns::stampedColumns(table)) {
            if (column == QLatin1String("deleted_at") || columns.nameSet.contains(column))
                found.stamp.place(column, index++);
        }
        if (columns.nameSet.contains(QStringLiteral("server_rev"))) {
            found.serverRev = int(wanted.size());
            wanted.append(QStringLiteral("r.server_rev"));
        }
        c.forEachRow(QStringLiteral("SELECT %1 FROM %2 r WHERE %3")
                         .arg(wanted.join(QStringLiteral(", ")), table, exchangedRows(table)),
                     {boundOrganisationIn(c)}, [&](const SqlRowView &row) { onRow(table, row, found); });
    }
}

std::optional<qint64> serverRevAt(const SqlRowView &row, int index)
{
    if (index < 0 || row.type(index) == SqlRowView::Type::Null)
        return std::nullopt;
    return row.integer(index);
}

// Whether a row's "is_demo" member (null: none) marks a demo row.
bool isDemoValue(const SyncJson *flag)
{
    return flag && isSetFlag(*flag);
}

// A row of another organisation than this device's is never written here, whatever the
// pairing said. `org` is the row's "org_id" member (null: none).
bool isOwnCompany(const SyncJson *org, const std::optional<QString> &ownOrg)
{
    if (!org || org->is_null())
        return true;
    if (!org->is_string())
        return false;
    return mayJoinOrganisation(organisationOfValue(QString::fromStdString(org->get<std::string>())), ownOrg);
}

// How a new row is bound for one list of member names: the insert's columns, where the
// value of each member goes (-1: not written) and where the values that do not come
// from the members go. Made once per list, so a row only fills its values in.
struct NewRowPlan {
    std::vector<QString> names;
    std::optional<RowStatement> statement;
    std::vector<int> memberSlots;
    int idSlot = -1;
    int revSlot = -1;
    int serverRevSlot = -1;
    int dirtySlot = -1;
    int deletedAtSlot = -1;
    // The member that names the row's parent, when the table has one.
    std::optional<std::size_t> parentMember;
    // Values the same for every row: '' for columns a new row must fill, "remote" for a
    // file table's state.
    std::vector<std::pair<int, QByteArrayView>> fixedTexts;

    // The slot of a column, added at the end when it is not there yet.
    int slotOf(const QString &name)
    {
        const auto found = std::find(names.cbegin(), names.cend(), name);
        if (found != names.cend())
            return int(found - names.cbegin());
        names.push_back(name);
        return int(names.size()) - 1;
    }
};

// The column each member of a received row's data is written to, none for a member
// that is not written (no such column here, a column that never travels, the id), for
// one list of member names. The rows of one table come with the same names: the
// columns are looked up once per list instead of once per row and member.
struct MemberColumns {
    std::vector<std::string> names;
    std::vector<std::optional<QString>> columns;
    // Where the members "is_demo" and "org_id" stand among the names, when they are there.
    std::optional<std::size_t> demoAt;
    std::optional<std::size_t> orgAt;

    // How a new row with these members is bound; made when the first one is inserted.
    std::optional<NewRowPlan> newRow;

    const SyncJson *memberAt(const SyncJson &data, std::optional<std::size_t> at) const
    {
        return at ? &std::next(data.get_ref<const SyncJson::object_t &>().begin(), std::ptrdiff_t(*at))->second
                  : nullptr;
    }
};

// The values of a new row in its plan's order, and the bytes of texts that are not in
// the row's JSON. Kept by an apply and refilled for each new row.
struct NewRowValues {
    std::vector<SqlBoundValue> values;
    std::vector<QByteArray> texts;

    // Bytes kept until the row is written (a QByteArray's bytes stay where they are when
    // the list grows).
    SqlBoundValue keep(QByteArray bytes)
    {
        texts.push_back(std::move(bytes));
        return SqlBoundValue::ofText(texts.back());
    }
};

// What a new row of a table gets besides its data, looked up once per table.
struct NewRowColumns {
    bool rev = false;
    bool serverRev = false;
    bool dirty = false;
    // Columns that never travel but must be filled ('') in a new row.
    QStringList requiredStripped;
    // A file table whose rows arrive without their file.
    bool remoteFiles = false;
};

struct ApplyContext {
    SqlConnection &connection;
    PeerRepository::ColumnCache &cache;
    ChangeRecorder recorder;
    std::optional<QString> ownOrg;
    // The company row this device is bound to: the other device's deletion of it is not
    // taken, since it would delete the company for every device.
    std::optional<QString> boundCompany;
    // This device's unsent versions that a newer version of the other device replaced.
    QList<PeerLostVersion> lost;
    // By table, the statement that reads a local row's time stamps, and where it finds
    // what decides the stamp.
    struct StampSelect {
        QString text;
        StampColumns columns;
        int dirty = 0;
    };
    QHash<QString, StampSelect> stampSelects;
    // The documents whose rows the list wrote: settled once the list is in.
    WrittenDocuments documents;
    // By table, for the member names last met in that table.
    QHash<QString, MemberColumns> memberColumns;
    // A received row is inserted unless its id is taken here; a taken id leaves the row
    // to the comparison with the local one.
    InsertStatements inserts{InsertStatements::TakenId::LeftBe};
    QHash<QString, NewRowColumns> newRowColumns;
    NewRowValues newRow;
};

const NewRowColumns &newRowColumnsOf(ApplyContext &context, const QString &table, const TableColumns &columns)
{
    const auto known = context.newRowColumns.constFind(table);
    if (known != context.newRowColumns.cend())
        return known.value();
    NewRowColumns found;
    found.rev = columns.nameSet.contains(QStringLiteral("rev"));
    found.serverRev = columns.nameSet.contains(QStringLiteral("server_rev"));
    found.dirty = columns.nameSet.contains(QStringLiteral("dirty"));
    for (const QString &column : sharingOf(table).deviceColumns) {
        if (columns.notNullWithoutDefault.contains(column))
            found.requiredStripped.append(column);
    }
    found.remoteFiles = fileTables().contains(table) && columns.nameSet.contains(QStringLiteral("blob_status"));
    return context.newRowColumns.insert(table, std::move(found)).value();
}

MemberColumns &memberColumnsOf(ApplyContext &context, const QString &table, const TableColumns &columns,
                               const SyncJson &data)
{
    MemberColumns &known = context.memberColumns[table];
    bool same = known.names.size() == data.size();
    auto it = data.begin();
    for (std::size_t i = 0; same && i < known.names.size(); ++i, ++it)
        same = known.names[i] == it.key();
    if (same)
        return known;
    known.names.clear();
    known.columns.clear();
    known.demoAt.reset();
    known.orgAt.reset();
    known.newRow.reset();
    for (it = data.begin(); it != data.end(); ++it) {
        if (it.key() == "is_demo")
            known.demoAt = known.names.size();
        else if (it.key() == "org_id")
            known.orgAt = known.names.size();
        known.names.push_back(it.key());
        const QString column = QString::fromStdString(it.key());
        const bool written =
            columns.nameSet.contains(column) && travels(table, column) && column != QLatin1String("id");
        known.columns.push_back(written ? std::optional<QString>(column) : std::nullopt);
    }
    return known;
}

// The local row's time stamp, whether it holds a change not sent yet, the server's
// revision it knows and when the row itself was deleted; none when there is no local
// row. Read as each row is applied: a key met twice in a list reads the row as the
// first copy left it.
struct LocalStamp {
    QString stamp;
    bool dirty = false;
    // The server's revision this device knows the row at.
    std::optional<qint64> serverRev;
    std::optional<QString> deletedAt;
};

std::optional<LocalStamp> localStampOf(ApplyContext &context, const TableColumns &columns, const PeerRow &row)
{
    ApplyContext::StampSelect &select = context.stampSelects[row.table];
    if (select.text.isEmpty()) {
        const auto columnOrNull = [&columns](const QString &column) {
            return columns.nameSet.contains(column) ? QStringLiteral("r.") + column : QStringLiteral("NULL");
        };
        QStringList wanted = StampColumns::selected(row.table, columns);
        int index = 0;
        for (const QString &column : StampColumns::stampedColumns(row.table)) {
            if (column == QLatin1String("deleted_at") || columns.nameSet.contains(column))
                select.columns.place(column, index++);
        }
        select.dirty = int(wanted.size());
        wanted << columnOrNull(QStringLiteral("dirty")) << columnOrNull(QStringLiteral("server_rev"))
               << columnOrNull(QStringLiteral("deleted_at"));
        select.text = QStringLiteral("SELECT %1 FROM %2 r WHERE r.id = ?").arg(wanted.join(QStringLiteral(", ")), row.table);
    }
    std::optional<LocalStamp> stamp;
    context.connection.forEachRow(select.text, {row.id}, [&stamp, &row, &select](const SqlRowView &local) {
        const int at = select.dirty;
        stamp = LocalStamp{select.columns.stampOf(row.table, local), local.flag(at),
                           local.type(at + 1) == SqlRowView::Type::Null ? std::nullopt
                                                                        : std::optional<qint64>(local.integer(at + 1, 0)),
                           local.type(at + 2) == SqlRowView::Type::Null ? std::nullopt
                                                                        : std::optional<QString>(local.text(at + 2))};
    });
    return stamp;
}

// Whether the parent row a value of the table's link column names is here and no demo
// row: another device's rows never land on this device's demo documents. A row without
// a parent value needs none.
bool parentIsHere(SqlConnection &connection, const ParentLink &link, const QVariant &value)
{
    if (!value.isValid())
        return true;
    const QVariant demo = connection.scalar(QStringLiteral("SELECT %1 FROM %2 p WHERE p.id = ?")
                                                .arg(demoRowSql(link.parentTable, QStringLiteral("p")), link.parentTable),
                                            {value});
    return demo.isValid() && demo.toLongLong() == 0;
}

// What this device makes of a received row: the time it is compared with and whether it
// holds a change the server still lacks. A version nobody edited (`untouched_rows.h`) is
// dated to the start of 1970 and is no change to send, whatever an earlier version of the
// application on the other device said of it.
struct Received {
    QString stamp;
    bool dirty = false;
};

Received receivedOf(const PeerRow &row)
{
    const RowText text = [&row](const QString &column) {
        const auto found = row.data.find(column.toStdString());
        if (column == QLatin1String("id"))
            return row.id;
        return found != row.data.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                              : QString();
    };
    if (isUntouchedRow(row.table, text))
        return Received{kEpochStamp, row.dirty && isSentUntouched(row.table)};
    return Received{row.updatedAt, row.dirty};
}

// The value of the member that names what a received row of the table hangs off; empty
// when it has none.
QString holderIdOf(const PeerRow &row)
{
    const std::optional<TableSharing::Holder> &holder = sharingOf(row.table).holder;
    if (!holder)
        return QString();
    const auto found = row.data.find(holder->column.toStdString());
    return found != row.data.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                          : QString();
}

// The values of a received row's members by the columns they are written to.
LocalRow receivedValues(const PeerRow &row, const MemberColumns &members)
{
    LocalRow values;
    values.reserve(qsizetype(row.data.size()) + 4);
    auto member = row.data.begin();
    for (const std::optional<QString> &column : members.columns) {
        if (column)
            values.append({*column, sqlValueFromJson(member.value(), *column)});
        ++member;
    }
    return values;
}

// Writes a received row over the local one. False when its parent is not here. A local
// change not sent yet that it replaces is kept in `context.lost`, to be told. The row keeps
// the later of the two server revisions: the newer version replaces what this device knew
// of the server's, so it goes there on that revision, not as a row the server never had.
bool updateReceivedRow(ApplyContext &context, const PeerRow &row, const Received &received, const TableColumns &columns,
                       const MemberColumns &members, bool localDirty, const LocalStamp &local)
{
    SqlConnection &connection = context.connection;
    LocalRow values = receivedValues(row, members);
    setColumn(values, QStringLiteral("id"), row.id);
    if (columns.nameSet.contains(QStringLiteral("rev")))
        setColumn(values, QStringLiteral("rev"), row.rev);
    const std::optional<qint64> serverRev = std::max(row.serverRev, local.serverRev);
    if (columns.nameSet.contains(QStringLiteral("server_rev")))
        setColumn(values, QStringLiteral("server_rev"), serverRev ? QVariant(*serverRev) : QVariant());
    if (columns.nameSet.contains(QStringLiteral("dirty")))
        setColumn(values, QStringLiteral("dirty"), qint64(received.dirty ? 1 : 0));

    if (const std::optional<ParentLink> link = parentLinkOf(row.table)) {
        for (const auto &[column, value] : values) {
            if (column == link->column && !parentIsHere(connection, *link, value))
                return false;
        }
    }

    if (localDirty) {
        SyncJson lost = valuesLosing(connection, row.table, row.id, values);
        if (!lost.empty())
            context.lost.append({row.table, row.id, std::move(lost)});
    }
    updateRowById(connection, row.table, row.id, values);
    if (received.dirty) {
        bool deleted = false;
        for (const auto &[column, value] : values)
            deleted = deleted || (column == QLatin1String("deleted_at") && value.isValid());
        context.recorder.queuePending(connection, row.table, row.id, deleted);
        noteRelayedVersionIn(connection, row.table, row.id);
    }
    context.documents.note(connection, row.table, row.id, holderIdOf(row), local.deletedAt);
    return true;
}

// A JSON value bound as sqlValueFromJson's value would be. Well-formed UTF-8 text is
// bound from the JSON's own bytes, as a QString made of them gives them back; other text
// goes through QString, which puts U+FFFD for each bad sequence and drops a leading byte
// order mark, and its bytes are kept in `texts`.
SqlBoundValue boundValueOf(const SyncJson &value, const QString &column, std::vector<QByteArray> &texts)
{
    switch (value.type()) {
    case SyncJson::value_t::null:
        return SqlBoundValue();
    case SyncJson::value_t::boolean:
        return SqlBoundValue::ofInteger(value.get<bool>() ? 1 : 0);
    case SyncJson::value_t::number_integer:
        return SqlBoundValue::ofInteger(value.get<std::int64_t>());
    case SyncJson::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= std::uint64_t(std::numeric_limits<qint64>::max()))
            return SqlBoundValue::ofInteger(qint64(number));
        return SqlBoundValue::ofReal(double(number));
    }
    case SyncJson::value_t::number_float:
        return SqlBoundValue::ofReal(value.get<double>());
    case SyncJson::value_t::string: {
        const std::string &text = value.get_ref<const std::string &>();
        const QByteArrayView bytes(text.data(), qsizetype(text.size()));
        if (readsBackTheSame(bytes))
            return SqlBoundValue::ofText(bytes);
        texts.push_back(QString::fromStdString(text).toUtf8());
        return SqlBoundValue::ofText(texts.back());
    }
    default:
        throw UnsupportedSyncValue(column);
    }
}

enum class Insertion { Inserted, NoParent, IdTaken };

// The plan of a new row with these members: the members' columns in their order, then
// the id, the revisions and the dirty flag (where a member already names one, its slot
// is taken over), the columns a new row must fill and a file table's state.
NewRowPlan newRowPlanOf(ApplyContext &context, const QString &table, const TableColumns &columns,
                        const MemberColumns &members)
{
    NewRowPlan plan;
    const std::optional<ParentLink> link = parentLinkOf(table);
    for (std::size_t i = 0; i < members.columns.size(); ++i) {
        const std::optional<QString> &column = members.columns[i];
        plan.memberSlots.push_back(column ? plan.slotOf(*column) : -1);
        if (column && link && *column == link->column)
            plan.parentMember = i;
    }
    const NewRowColumns &extra = newRowColumnsOf(context, table, columns);
    plan.idSlot = plan.slotOf(QStringLiteral("id"));
    if (extra.rev)
        plan.revSlot = plan.slotOf(QStringLiteral("rev"));
    if (extra.serverRev)
        plan.serverRevSlot = plan.slotOf(QStringLiteral("server_rev"));
    if (extra.dirty)
        plan.dirtySlot = plan.slotOf(QStringLiteral("dirty"));
    std::map<int, QByteArrayView> fixed;
    for (const QString &column : extra.requiredStripped)
        fixed[plan.slotOf(column)] = QByteArrayView("");
    if (extra.remoteFiles)
        fixed[plan.slotOf(QStringLiteral("blob_status"))] = QByteArrayView("remote");
    plan.fixedTexts.assign(fixed.cbegin(), fixed.cend());
    const auto deletedAt = std::find(plan.names.cbegin(), plan.names.cend(), QStringLiteral("deleted_at"));
    if (deletedAt != plan.names.cend())
        plan.deletedAtSlot = int(deletedAt - plan.names.cbegin());
    plan.statement = context.inserts.statementFor(context.connection, table, plan.names);
    return plan;
}

// Inserts a received row, with the same columns and values as updateReceivedRow would
// write, the columns a new row must fill and a file table's "remote" state, bound
// without QVariants; nothing when its parent is not here or a row has its id here.
Insertion insertReceivedRow(ApplyContext &context, const PeerRow &row, const Received &received,
                            const TableColumns &columns, MemberColumns &members)
{
    SqlConnection &connection = context.connection;
    if (!members.newRow)
        members.newRow = newRowPlanOf(context, row.table, columns, members);
    const NewRowPlan &plan = *members.newRow;
    NewRowValues &values = context.newRow;
    values.texts.clear();
    values.values.assign(plan.names.size(), SqlBoundValue());
    auto member = row.data.begin();
    for (const int slot : plan.memberSlots) {
        if (slot >= 0)
            values.values[std::size_t(slot)] = boundValueOf(member.value(), plan.names[std::size_t(slot)], values.texts);
        ++member;
    }
    if (!row.id.isNull())
        values.values[std::size_t(plan.idSlot)] = values.keep(row.id.toUtf8());
    if (plan.revSlot >= 0)
        values.values[std::size_t(plan.revSlot)] = SqlBoundValue::ofInteger(row.rev);
    if (plan.serverRevSlot >= 0)
        values.values[std::size_t(plan.serverRevSlot)] =
            row.serverRev ? SqlBoundValue::ofInteger(*row.serverRev) : SqlBoundValue();
    if (plan.dirtySlot >= 0)
        values.values[std::size_t(plan.dirtySlot)] = SqlBoundValue::ofInteger(received.dirty ? 1 : 0);

    if (plan.parentMember) {
        const std::optional<ParentLink> link = parentLinkOf(row.table);
        const QString &column = *members.columns[*plan.parentMember];
        const SyncJson &parent = *members.memberAt(row.data, plan.parentMember);
        if (!parentIsHere(connection, *link, sqlValueFromJson(parent, column)))
            return Insertion::NoParent;
    }

    for (const auto &[slot, text] : plan.fixedTexts)
        values.values[std::size_t(slot)] = SqlBoundValue::ofText(text);
    if (plan.statement->runBound(connection, values.values) == 0)
        return Insertion::IdTaken;

    if (received.dirty) {
        const bool deleted = plan.deletedAtSlot >= 0 &&
                             values.values[std::size_t(plan.deletedAtSlot)].kind != SqlBoundValue::Kind::Null;
        context.recorder.queuePending(connection, row.table, row.id, deleted);
        noteRelayedVersionIn(connection, row.table, row.id);
    }
    context.documents.note(connection, row.table, row.id, holderIdOf(row), std::nullopt);
    return Insertion::Inserted;
}

// A received row of the local row's own time stamp is the local version, and brings
// only a server revision of it later than the one known here, when it does: the other
// device sent it. The local row and its queued change take that revision, so that the
// change goes to the server on it and meets no conflict there. A row that came sent and
// holds the local values (bookkeeping apart) is the very version the server has: the
// change here is the server's already, and the row is clean and leaves the outbox. Other
// values stay as they are here. Answers whether the row took the revision.
bool takeLaterServerRev(ApplyContext &context, const PeerRow &row, const Received &received,
                        const MemberColumns &members, const LocalStamp &local)
{
    if (!row.serverRev || row.serverRev <= local.serverRev || incomingWins(received.stamp, local.stamp))
        return false;
    SqlConnection &connection = context.connection;
    if (!received.dirty && valuesLosing(connection, row.table, row.id, receivedValues(row, members)).empty()) {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ?, dirty = 0 WHERE id = ?").arg(row.table),
                           {*row.serverRev, row.id});
        connection.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id = ?"),
                           {row.table, row.id});
    } else {
        connection.execute(QStringLiteral("UPDATE %1 SET server_rev = ? WHERE id = ?").arg(row.table),
                           {*row.serverRev, row.id});
        connection.execute(
            QStringLiteral("UPDATE sync_outbox SET base_rev = ? WHERE entity_table = ? AND entity_id = ?"),
            {*row.serverRev, row.table, row.id});
    }
    return true;
}

// Writes a received row when it is not here or newer than the local one, and takes a
// later server revision of the local version (takeLaterServerRev).
bool writeReceivedRow(ApplyContext &context, const PeerRow &row, const TableColumns &columns,
                      MemberColumns &members)
{
    // A row that is not here goes in at once: the insert finds whether its id is taken.
    // A row without its parent is written neither way.
    const Received received = receivedOf(row);
    const Insertion insertion = insertReceivedRow(context, row, received, columns, members);
    if (insertion != Insertion::IdTaken)
        return insertion == Insertion::Inserted;
    const std::optional<LocalStamp> local = localStampOf(context, columns, row);
    if (!local)
        return false;
    if (!incomingWins(local->stamp, received.stamp))
        return takeLaterServerRev(context, row, received, members, *local);
    // A version nobody edited holds nothing of the user's to lose.
    return updateReceivedRow(context, row, received, columns, members, local->dirty && local->stamp != kEpochStamp,
                             *local);
}

bool applyRow(ApplyContext &context, const PeerRow &row)
{
    // Only the synchronised tables' names ever reach SQL text.
    if (!isSyncedTable(row.table))
        return false;
    const TableColumns &columns = columnsOf(context.connection, context.cache, row.table);
    if (columns.names.isEmpty())
        return false;
    MemberColumns &members = memberColumnsOf(context, row.table, columns, row.data);
    if (isDemoValue(members.memberAt(row.data, members.demoAt)) ||
        !isOwnCompany(members.memberAt(row.data, members.orgAt), context.ownOrg))
        return false;
    if (context.boundCompany == row.id && row.table == QLatin1String("companies")) {
        const auto deletedAt = row.data.find("deleted_at");
        if (deletedAt != row.data.end() && !deletedAt->is_null())
            return false;
    }
    return writeReceivedRow(context, row, columns, members);
}

const QString kLiveFileRows = QStringLiteral("content_hash IS NOT NULL AND deleted_at IS NULL");

std::optional<QString> existingFileInsideRoot(const QString &storedPath)
{
    std::optional<QString> path = resolveInsideRoot(storedPath);
    if (path && QFileInfo(*path).isFile())
        return path;
    return std::nullopt;
}

// The first file of each well-formed hash that is here, inside the data root.
QMap<QString, QString> filesByHash(const std::vector<FileRow> &rows)
{
    QMap<QString, QString> files;
    for (const FileRow &row : rows) {
        if (!isContentHash(row.hash) || files.contains(row.hash))
            continue;
        if (const std::optional<QString> path = existingFileInsideRoot(row.path))
            files.insert(row.hash, *path);
    }
    return files;
}

QStringList uniqueInOrder(const QStringList &hashes, const QMap<QString, QString> &present)
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &hash : hashes) {
        if (present.contains(hash) || seen.contains(hash))
            continue;
        seen.insert(hash);
        result.append(hash);
    }
    return result;
}

std::optional<QByteArray> readBlobFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return bytes;
}

} // namespace

PeerRepository::PeerRepository(AppDatabase &database, ErrorLogService *journal)
    : m_database(database), m_journal(journal)
{
}

QCoro::Task<PeerManifest> PeerRepository::manifest()
{
    std::shared_ptr<ColumnCache> cache = m_columns;
    return m_database.run([cache](SqlConnection &c) {
        // Rows come in each table's storage order, not in the keys' order: they are sorted
        // once and put into the map in order, each at its end, instead of being looked up
        // one by one in the growing map.
        std::vector<std::pair<QString, PeerManifestEntry>> entries;
        forEachManifestRow(c, *cache, [&entries](const QString &table, const SqlRowView &row,
                                                 const ManifestColumns &columns) {
            QString id = row.text(0);
            QString stamp = columns.stamp.stampOf(table, row);
            QString key;
            key.reserve(table.size() + 1 + id.size());
            key.append(table).append(QLatin1Char('|')).append(id);
            entries.emplace_back(std::move(key),
                                 PeerManifestEntry{std::move(stamp), serverRevAt(row, columns.serverRev)});
        });
        // Stable: of two rows whose ids read as one text, the later in storage stands, as
        // when each was put into the map in turn.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        PeerManifest manifest;
        manifest.tellsServerRevs = true;
        for (auto &[key, entry] : entries)
            manifest.rows.insert(manifest.rows.cend(), std::move(key), std::move(entry));
        return manifest;
    });
}

QCoro::Task<QList<PeerRow>> PeerRepository::rowsFor(QList<PeerKey> keys)
{
    std::shared_ptr<ColumnCache> cache = m_columns;
    return m_database.run([cache, grouped = exportKeysOf(keys)](SqlConnection &c) {
        QList<PeerRow> rows;
        forEachExportedRow(c, *cache, grouped,
                           [&rows](const QString &table, const SqlRowView &row, const ExportColumns &columns) {
                               rows.append(peerRowOf(table, row, columns));
                           });
        return rows;
    });
}

QCoro::Task<QByteArray> PeerRepository::rowsAnswer(QList<PeerKey> keys)
{
    std::shared_ptr<ColumnCache> cache = m_columns;
    return m_database.run([cache, grouped = exportKeysOf(keys)](SqlConnection &c) {
        // About the size of a client row's text.
        QByteArray text;
        text.reserve(600 * qsizetype(grouped.rowCount) + 16);
        text.append("{\"rows\":[");
        bool first = true;
        forEachExportedRow(c, *cache, grouped,
                           [&text, &first](const QString &table, const SqlRowView &row, const ExportColumns &columns) {
                               if (!first)
                                   text.append(',');
                               first = false;
                               appendRowText(text, table, row, columns);
                           });
        text.append("]}");
        return text;
    });
}

namespace {

// What the rows written in one transaction share: the organisation and the company row
// this device is bound to, read once, and the statements and column plans made for the
// first rows of each table.
ApplyContext applyContextIn(SqlConnection &c, PeerRepository::ColumnCache &cache)
{
    const QVariant org = c.scalar(QStringLiteral("SELECT value FROM app_settings WHERE key = ?"),
                                  {QString::fromLatin1(setting_keys::kSyncOrgId)});
    return ApplyContext{c, cache, ChangeRecorder(),
                        org.isValid() ? std::optional<QString>(org.toString()) : std::nullopt, boundCompanyRowIn(c)};
}

PeerApplied applyList(ApplyContext &context, const QList<PeerRow> &ordered)
{
    PeerApplied applied;
    for (const PeerRow &row : ordered) {
        if (applyRow(context, row))
            ++applied.rows;
    }
    context.documents.settleIn(context.connection);
    applied.lost = std::exchange(context.lost, {});
    return applied;
}

PeerApplied applyOrderedRows(SqlConnection &c, PeerRepository::ColumnCache &cache, const QList<PeerRow> &ordered)
{
    ApplyContext context = applyContextIn(c, cache);
    return applyList(context, ordered);
}

// The lists of one write of several: each list written, and the failure of the list
// after them.
struct ListsApplied {
    QList<PeerApplied> lists;
    std::exception_ptr failure;
};

// Writes the lists in order in one transaction. A savepoint per list would cost a copy
// of every page the list touches, so the lists go through without them first; only when
// one fails is the transaction undone and the lists before it written again, in one
// transaction of their own. A failure of that second write is thrown: nothing stays.
ListsApplied applyListsTogether(SqlConnection &c, PeerRepository::ColumnCache &cache,
                                const QList<QList<PeerRow>> &lists)
{
    const auto applyFirst = [&c, &cache, &lists](qsizetype count, ListsApplied &applied) {
        c.transaction([&] {
            ApplyContext context = applyContextIn(c, cache);
            for (qsizetype i = 0; i < count; ++i)
                applied.lists.append(applyList(context, lists.at(i)));
        });
    };
    ListsApplied applied;
    try {
        applyFirst(lists.size(), applied);
        return applied;
    } catch (...) {
        applied.failure = std::current_exception();
    }
    ListsApplied kept;
    kept.failure = applied.failure;
    if (!applied.lists.isEmpty())
        applyFirst(applied.lists.size(), kept);
    return kept;
}

} // namespace

QCoro::Task<int> PeerRepository::applyRows(QList<PeerRow> rows)
{
    if (rows.isEmpty())
        co_return 0;
    const QList<PeerRow> ordered =
        orderedByDependency(std::move(rows), [](const PeerRow &row) { return row.table; });
    std::shared_ptr<ColumnCache> cache = m_columns;
    auto applying = m_database.transaction(
        [ordered, cache](SqlConnection &c) { return applyOrderedRows(c, *cache, ordered); });
    const PeerApplied applied = co_await applying;
    auto telling = tellLost(applied.lost);
    co_await std::move(telling);
    co_return applied.rows;
}

QCoro::Task<PeerRepository::ListsWritten> PeerRepository::applyListsInTurn(QList<QList<PeerRow>> lists,
                                                                           std::shared_ptr<WritesInTurn> turns,
                                                                           bool syncToDisk)
{
    for (QList<PeerRow> &list : lists)
        list = orderedByDependency(std::move(list), [](const PeerRow &row) { return row.table; });
    std::shared_ptr<ColumnCache> cache = m_columns;
    auto applying = m_database.run([lists = std::move(lists), cache, turns, syncToDisk](SqlConnection &c) mutable {
        // Written rows, many small allocations of JSON, are freed on the thread pool,
        // neither on this thread nor on the event loop, both busy during a pull; and the
        // log written so far is synced there, so that the last commit's sync has little
        // left to flush. Both every few lists only: waking a pool thread
        // costs this thread more than the work it hands over.
        const auto handOver = qScopeGuard([&] {
            turns->written += std::exchange(lists, {});
            if (turns->written.size() < kListsPerHandOver && !syncToDisk && !turns->failed)
                return;
            releaseOffLoop(std::exchange(turns->written, {}));
            if (!syncToDisk && !turns->failed)
                c.startLogSync();
        });
        if (turns->failed || lists.isEmpty())
            return ListsApplied{};
        // In WAL mode a commit under "NORMAL" skips the sync of the log; the next commit
        // under the connection's usual setting syncs the log, and with it every list
        // written before. The setting is put back before any other work runs.
        std::optional<ScopedPragma> unsynced;
        if (!syncToDisk)
            unsynced.emplace(c, QStringLiteral("synchronous"), QStringLiteral("NORMAL"));
        // The log is copied into the database file once it holds this many pages (32 MiB
        // of 4 KiB pages) instead of every 1,000: the batches of one pull do not wait for
        // a copy each few megabytes. A copy never decides what is kept; the sync above does.
        ScopedPragma fewerCheckpoints(c, QStringLiteral("wal_autocheckpoint"), QStringLiteral("8192"));
        try {
            ListsApplied applied = applyListsTogether(c, *cache, lists);
            turns->failed = bool(applied.failure);
            return applied;
        } catch (...) {
            turns->failed = true;
            throw;
        }
    });
    const ListsApplied applied = co_await applying;
    ListsWritten written;
    written.failure = applied.failure;
    QList<PeerLostVersion> lost;
    for (const PeerApplied &list : applied.lists) {
        written.rows.append(list.rows);
        lost += list.lost;
    }
    auto telling = tellLost(std::move(lost));
    co_await std::move(telling);
    co_return written;
}

QCoro::Task<> PeerRepository::tellLost(QList<PeerLostVersion> lost)
{
    for (const PeerLostVersion &version : lost) {
        auto logging = journalSyncProblem(m_journal, QStringLiteral("peer_conflict"),
                                          QStringLiteral("%1 %2: the other device's newer version stands; this "
                                                         "device's values that lost: %3")
                                              .arg(version.table, version.id,
                                                   QString::fromStdString(version.values.dump())));
        co_await std::move(logging);
    }
}

QCoro::Task<QMap<QString, QString>> PeerRepository::localBlobs()
{
    auto reading = m_database.run([](SqlConnection &c) { return readFileRows(c, kLiveFileRows); });
    const std::vector<FileRow> rows = co_await reading;
    co_return filesByHash(rows);
}

QCoro::Task<std::optional<QByteArray>> PeerRepository::blobBytes(QString hash)
{
    if (!isContentHash(hash))
        co_return std::nullopt;
    auto reading = m_database.run([hash](SqlConnection &c) {
        return readFileRows(c, QStringLiteral("content_hash = ? AND deleted_at IS NULL"), {hash});
    });
    const std::vector<FileRow> rows = co_await reading;
    const QMap<QString, QString> files = filesByHash(rows);
    if (!files.contains(hash))
        co_return std::nullopt;
    auto loading = runOffLoop(&readBlobFile, files.value(hash));
    std::optional<QByteArray> bytes = co_await loading;
    co_return bytes;
}

QCoro::Task<QStringList> PeerRepository::missingBlobs()
{
    auto reading = m_database.run([](SqlConnection &c) { return readFileRows(c, kLiveFileRows); });
    const std::vector<FileRow> rows = co_await reading;
    QStringList named;
    for (const FileRow &row : rows) {
        if (isContentHash(row.hash))
            named.append(row.hash);
    }
    co_return uniqueInOrder(named, filesByHash(rows));
}

QCoro::Task<QStringList> PeerRepository::blobsNotHere(QStringList hashes)
{
    auto reading = localBlobs();
    const QMap<QString, QString> here = co_await reading;
    co_return uniqueInOrder(hashes, here);
}

QCoro::Task<bool> PeerRepository::storeBlob(QString hash, QByteArray bytes)
{
    // The hash becomes a file name, and other rows will point at the file: only bytes
    // that are what the hash says are kept.
    if (!isContentHash(hash))
        co_return false;
    auto hashing = runOffLoop(&sha256OfBytes, bytes);
    const QString actual = co_await hashing;
    if (actual != hash)
        co_return false;
    const std::optional<QString> target = AppPaths::childOfRoot({QStringLiteral("sync_blobs"), hash});
    if (!target)
        co_return false;
    auto writing = runOffLoop(&writeFileAtomically, *target, bytes);
    const QString writeError = co_await writing;
    if (!writeError.isEmpty())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(*target, writeError).toStdString());
    auto linking = linkToBlob(hash, *target);
    co_await linking;
    co_return true;
}

QCoro::Task<> PeerRepository::storeReceivedBlob(QString hash, QString receivedFile)
{
    const std::optional<QString> target = AppPaths::childOfRoot({QStringLiteral("sync_blobs"), hash});
    if (!isContentHash(hash) || !target)
        throw std::invalid_argument("not a content hash");
    auto placing = runOffLoop(&replaceFile, receivedFile, *target);
    const QString placeError = co_await placing;
    if (!placeError.isEmpty())
        throw std::runtime_error(placeError.toStdString());
    auto linking = linkToBlob(hash, *target);
    co_await linking;
}

QCoro::Task<> PeerRepository::linkToBlob(QString hash, QString file)
{
    const QString stored = AppPaths::store(file);
    auto linking = m_database.run([hash, stored](SqlConnection &c) {
        for (const FileRow &row : readFileRows(c, QStringLiteral("content_hash = ?"), {hash})) {
            if (existingFileInsideRoot(row.path))
                continue;
            // A row that waited for its file has it now, as a server download marks it.
            c.execute(QStringLiteral("UPDATE %1 SET %2 = ?, blob_status = CASE blob_status WHEN 'remote' "
                                     "THEN 'uploaded' ELSE blob_status END WHERE id = ?")
                          .arg(row.table, row.pathColumn),
                      {stored, row.id});
        }
    });
    co_await linking;
}

QCoro::Task<int> PeerRepository::linkHeldBlobs()
{
    auto reading = m_database.run([](SqlConnection &c) { return readFileRows(c, kLiveFileRows); });
    const std::vector<FileRow> rows = co_await reading;
    const QMap<QString, QString> here = filesByHash(rows);
    QSet<QString> lacking;
    for (const FileRow &row : rows) {
        if (here.contains(row.hash) && !existingFileInsideRoot(row.path))
            lacking.insert(row.hash);
    }
    int kept = 0;
    for (const QString &hash : std::as_const(lacking)) {
        std::optional<QByteArray> bytes;
        try {
            auto loading = runOffLoop(&readBlobFile, here.value(hash));
            bytes = co_await loading;
        } catch (const std::exception &) {
            continue; // unreadable here: the rows wait as they did
        }
        // A file changed since its hash was taken is not copied: storeBlob checks the bytes.
        auto storing = storeBlob(hash, std::move(*bytes));
        if (co_await storing)
            ++kept;
    }
    co_return kept;
}

QCoro::Task<int> PeerRepository::linkDocumentPdfs() { return linkPdfsFor(m_database); }

} // namespace kelmor
