/*
 * Runs SQL on one SQLite handle, turning its values into Qt types and its failures into
 * DatabaseException. Calls that take parameters share one path: the fault seam sees the text,
 * prepare() finds or compiles the statement, a StatementUse is set up to reset it, the values are
 * bound and the rows are stepped to the end. Compiled statements belong to the cache and are
 * shared by text, so one that is still being stepped must not be run again under the same text.
 * The handles are opened without the engine's own mutex, so only one thread may use a connection
 * at a time.
 */
#include "core/database/sql_connection.h"

#include "core/database/statement_faults.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringEncoder>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <system_error>

#include <sqlite3.h>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelmor {
namespace {

// Prepared statements are kept for reuse; past this many the cache starts afresh.
constexpr int kStatementCacheLimit = 256;
// How long a statement waits for a lock another connection holds.
constexpr int kBusyTimeoutMs = 5000;

// Goes by the type stored in this row, not the column's declared one: the same column can give a
// qint64 in one row and a QString in the next.
QVariant columnValue(sqlite3_stmt *statement, int index)
{
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, index));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        // The length comes from the engine, not from a terminating zero, so text with a zero
        // character inside is kept whole.
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, index)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(statement, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(statement, index)));
    }
    // NULL ends here. The invalid variant is what sqlTextOf() and sqlIntegerOf() test for.
    default:
        return {};
    }
}

// Resets a cached statement when the call that used it ends, however it ends.
class StatementUse {
public:
    explicit StatementUse(sqlite3_stmt *statement) : m_statement(statement) {}
    ~StatementUse()
    {
        // The result is dropped because it only repeats the failure of the last step, which the
        // caller has raised already. Without the reset, a query left halfway would keep its read
        // lock.
        sqlite3_reset(m_statement);
        // A reset keeps the bindings. Left in place, they would point into boundText, or into the
        // caller's bytes, after those are gone.
        sqlite3_clear_bindings(m_statement);
    }
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;

    // The UTF-8 of the statement's bound texts, which the engine reads in place: it
    // outlives the bindings, which the destructor clears first.
    QByteArray boundText;

private:
    sqlite3_stmt *m_statement;
};

// The text a variant of type QString holds, without a copy.
const QString &stringIn(const QVariant &value)
{
    // The cast checks nothing: the caller must have seen typeId() give QMetaType::QString.
    return *static_cast<const QString *>(value.constData());
}

QString sqlTextOf(const QVariant &v) { return v.isValid() ? v.toString() : QString(); }

// NULL and values that do not convert give the fallback: the text "12" reads as 12, the text "abc"
// as the fallback.
qint64 sqlIntegerOf(const QVariant &v, qint64 fallback)
{
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const qint64 result = v.toLongLong(&ok);
    return ok ? result : fallback;
}

// The type is compared first, so the text "1" and the real 1.0 read false, as does the integer 2.
bool sqlFlagOf(const QVariant &v) { return v.typeId() == QMetaType::LongLong && v.toLongLong() == 1; }

// The engine's text of a failure, with the system's reason where the system failed it: a
// disk that fills while the engine grows its shared-memory index fails as "disk I/O
// error", and only the reason ("No space left on device") tells that the disk is full.
QString engineFailure(sqlite3 *db, int code, const QString &text)
{
    // With extended codes the low byte holds the primary one: SQLITE_IOERR_WRITE is 778, or 3 *
    // 256 + 10, and 10 is SQLITE_IOERR.
    const int primary = code & 0xff;
    const int system = db ? sqlite3_system_errno(db) : 0;
    // The system's number belongs to the last I/O or open failure. For other codes it could be
    // left over from an earlier one, so it is not shown with them.
    if ((primary != SQLITE_IOERR && primary != SQLITE_CANTOPEN) || system == 0)
        return text;
    return QStringLiteral("%1: %2").arg(text, QString::fromStdString(std::system_category().message(system)));
}

} // namespace

// A count of 0 gives an empty text.
QString sqlPlaceholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// The values must match the names one for one: value() looks up a position among the names and
// reads the values there unchecked. The rows of one query share a single list of names.
SqlRow::SqlRow(std::shared_ptr<const QStringList> columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
}

// When two columns have the same name, the first one wins. A missing column cannot be told from
// NULL here; has() tells them apart.
QVariant SqlRow::value(const QString &column) const
{
    const qsizetype index = m_columns->indexOf(column);
    return index < 0 ? QVariant() : m_values.at(index);
}

QString SqlRow::text(const QString &column) const { return sqlTextOf(value(column)); }

qint64 SqlRow::integer(const QString &column, qint64 fallback) const { return sqlIntegerOf(value(column), fallback); }

bool SqlRow::flag(const QString &column) const { return sqlFlagOf(value(column)); }

int SqlRowView::size() const { return sqlite3_column_count(m_statement); }

QString SqlRowView::columnName(int index) const { return QString::fromUtf8(sqlite3_column_name(m_statement, index)); }

SqlRowView::Type SqlRowView::type(int index) const
{
    switch (sqlite3_column_type(m_statement, index)) {
    case SQLITE_INTEGER:
        return Type::Integer;
    case SQLITE_FLOAT:
        return Type::Real;
    case SQLITE_TEXT:
        return Type::Text;
    case SQLITE_BLOB:
        return Type::Blob;
    default:
        return Type::Null;
    }
}

QVariant SqlRowView::value(int index) const { return columnValue(m_statement, index); }

// This is the engine's own conversion, with no fallback: NULL gives 0, as does text that does not
// start with a number.
qint64 SqlRowView::integerValue(int index) const { return sqlite3_column_int64(m_statement, index); }

double SqlRowView::realValue(int index) const { return sqlite3_column_double(m_statement, index); }

// NULL gives an empty view on a null pointer. An INTEGER or REAL is converted to text by the
// engine, after which its type() is no longer reliable, so ask for the type first.
QByteArrayView SqlRowView::utf8(int index) const
{
    // The bytes are asked for after the pointer: the pointer call may convert the value.
    const auto *data = sqlite3_column_type(m_statement, index) == SQLITE_BLOB
                           ? static_cast<const char *>(sqlite3_column_blob(m_statement, index))
                           : reinterpret_cast<const char *>(sqlite3_column_text(m_statement, index));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, index));
}

QString SqlRowView::text(int index) const { return sqlTextOf(value(index)); }

qint64 SqlRowView::integer(int index, qint64 fallback) const { return sqlIntegerOf(value(index), fallback); }

bool SqlRowView::flag(int index) const { return sqlFlagOf(value(index)); }

namespace {

// `name` is what the engine opens and may be a URI; `path` serves only the error message.
sqlite3 *openHandle(const QString &name, const QString &path, int flags)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message =
            db ? engineFailure(db, rc, QString::fromUtf8(sqlite3_errmsg(db))) : QStringLiteral("out of memory");
        // The engine usually hands out a handle even when opening fails, and it has to be closed.
        // The message is built before that, since it is read from the handle.
        sqlite3_close_v2(db);
        throw DatabaseException(QStringLiteral("Cannot open database %1: %2").arg(path, message), rc);
    }
    // From here on result codes carry detail above the low byte, so code that compares them with a
    // primary code must mask them with 0xff first.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

} // namespace

std::unique_ptr<SqlConnection> SqlConnection::open(const QString &path)
{
    sqlite3 *db = openHandle(path, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    return std::unique_ptr<SqlConnection>(new SqlConnection(db, path));
}

std::unique_ptr<SqlConnection> SqlConnection::openImmutable(const QString &path)
{
    // The path becomes part of a URI, so it is made absolute and percent-encoded. A file named
    // "a?b.db" is written "a%3Fb.db"; otherwise the engine would take "b.db" for a parameter.
    const QString uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded) +
                        QStringLiteral("?immutable=1");
    sqlite3 *db = openHandle(uri, path, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    return std::unique_ptr<SqlConnection>(new SqlConnection(db, path));
}

SqlConnection::SqlConnection(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

SqlConnection::~SqlConnection()
{
    // Statements go first: sqlite3_close_v2 keeps a handle with unfinalized statements alive until
    // the last of them is finalized.
    clearStatementCache();
    sqlite3_close_v2(m_db);
}

void SqlConnection::clearStatementCache()
{
    // These entries point at the same statements as the hash and do not own them. If they stayed,
    // prepare() could hand out a finalized statement.
    m_recent.fill(RecentStatement{});
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
}

// Call it right after the engine call that failed, before anything else uses the handle: the
// message is that of the latest call. The throw builds its text before unwinding lets StatementUse
// reset the statement.
void SqlConnection::fail(const QString &context, int code) const
{
    throw DatabaseException(
        QStringLiteral("%1 (%2)").arg(engineFailure(m_db, code, QString::fromUtf8(sqlite3_errmsg(m_db))), context), code);
}

void SqlConnection::exec(const QString &sql)
{
    // A text of several statements counts as one for the faults. The BEGIN and COMMIT of
    // transaction() come through here and count too.
    if (m_faults)
        m_faults->beforeStatement(sql);
    char *error = nullptr;
    // The engine stops at the first statement that fails. Those before it have already run and,
    // outside a transaction, stay done.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message =
            engineFailure(m_db, rc, error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc)));
        // The text was allocated by the engine and must go back to it, once the message holds its
        // own copy. Null is allowed.
        sqlite3_free(error);
        throw DatabaseException(QStringLiteral("%1 (%2)").arg(message, sql.left(200)), rc);
    }
}

void SqlConnection::execWaitingForWriteLock(const QString &sql)
{
    // As long as any statement of this connection waits for a lock.
    const QDeadlineTimer deadline(scalar(QStringLiteral("PRAGMA busy_timeout")).toLongLong());
    // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms each. The deadline is looked at only after
    // a try, so even a time-out of 0 gives the statement one chance.
    for (int pause = 1;; pause = std::min(pause * 2, 50)) {
        try {
            exec(sql);
            return;
        } catch (const DatabaseException &error) {
            // The mask also catches extended forms such as SQLITE_BUSY_SNAPSHOT (517, or 2 * 256 +
            // 5). Other errors are passed on at once.
            if ((error.code() & 0xff) != SQLITE_BUSY || deadline.hasExpired())
                throw;
        }
        // Nothing is held between the tries: the other connection can finish meanwhile.
        QThread::msleep(pause);
    }
}

// Gives the one statement kept for this text, compiling it when needed. The cache owns it: callers
// reset it through StatementUse and must not finalize it.
sqlite3_stmt *SqlConnection::prepare(const QString &sql)
{
    // Rows written one after another come with the same few texts again and again (a
    // row, its change records): those skip hashing the text. Text shared with a kept copy
    // cannot change in place.
    for (const RecentStatement &recent : m_recent) {
        // Shared storage alone does not prove equal text, so the start and the length are compared
        // as well. Equal text in other storage falls through to the hash.
        if (recent.statement && sql.isSharedWith(recent.sql) && sql.constData() == recent.sql.constData() &&
            sql.size() == recent.sql.size())
            return recent.statement;
    }
    sqlite3_stmt *statement = m_statements.value(sql);
    if (!statement) {
        // With 256 texts kept, the 257th finalizes them all and becomes the first of a new cache.
        // Pointers handed out earlier are dead from then on.
        if (m_statements.size() >= kStatementCacheLimit)
            clearStatementCache();
        const QByteArray utf8 = sql.toUtf8();
        // Only the first statement of the text is compiled, as the tail is not asked for. Texts
        // with several statements belong in exec().
        const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                          &statement, nullptr);
        if (rc != SQLITE_OK)
            fail(sql.left(200), rc);
        // A text of blanks or comments compiles without error to no statement. A null kept in the
        // hash would look like a missing entry.
        if (!statement)
            throw DatabaseException(QStringLiteral("Empty statement"), SQLITE_MISUSE);
        m_statements.insert(sql, statement);
    }
    // A ring of four: the slot goes 0, 1, 2, 3 and back to 0, overwriting the oldest entry. The
    // kept copy of the text also holds its storage, so no other text can turn up at the same
    // address and be mistaken for it.
    m_recent[m_nextRecent] = RecentStatement{sql, statement};
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
    return statement;
}

// The engine treats an unbound parameter as NULL, so a value left out would otherwise be written
// as NULL without an error. It counts by the highest number: "?1, ?1" expects one value.
void SqlConnection::checkParameterCount(sqlite3_stmt *statement, const QString &sql, qsizetype given)
{
    const int expected = sqlite3_bind_parameter_count(statement);
    if (expected != given) {
        throw DatabaseException(QStringLiteral("Statement expects %1 parameters, %2 given (%3)")
                                    .arg(expected)
                                    .arg(given)
                                    .arg(sql.left(200)),
                                SQLITE_RANGE);
    }
}

// Expects a statement that has been reset and an empty `texts`, since the room reserved counts
// only the texts of this call.
void SqlConnection::bind(sqlite3_stmt *statement, const QString &sql, const SqlParams &params, QByteArray &texts)
{
    checkParameterCount(statement, sql, params.size());
    // The texts are converted into one buffer, sized once, and bound where they lie
    // there: no conversion of its own for each, and no copy the engine makes of it.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    qsizetype textBound = 0;
    for (const QVariant &value : params) {
        // requiredSpace() is an upper bound for the length. Only QStrings count, because the other
        // types do not go through bindText.
        if (value.typeId() == QMetaType::QString)
            textBound += encoder.requiredSpace(stringIn(value).size());
    }
    // Never grown past this, so the texts bound first stay where they are.
    texts.reserve(textBound);
    const auto bindText = [&](int index, QStringView text) {
        // Each text is given its largest possible room, then cut back to what was written, so the
        // next one starts right behind it. "ab" and "c" lie at offsets 0 and 2 with lengths 2 and
        // 1; no terminator is needed, as the length is bound too.
        const qsizetype from = texts.size();
        texts.resize(from + encoder.requiredSpace(text.size()));
        const char *end = encoder.appendToBuffer(texts.data() + from, text);
        texts.truncate(end - texts.constData());
        return sqlite3_bind_text64(statement, index, texts.constData() + from, sqlite3_uint64(texts.size() - from),
                                   SQLITE_STATIC, SQLITE_UTF8);
    };
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params.at(i);
        // The engine numbers parameters from 1, the list from 0.
        const int index = i + 1;
        int rc = SQLITE_OK;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(statement, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::Short:
            rc = sqlite3_bind_int64(statement, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // `bytes` ends with this case, before the statement runs, so the engine is told to
            // make its own copy.
            rc = sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QString: {
            const QString &text = stringIn(value);
            // The two are told apart here, since the encoder writes nothing for either and
            // bindText would bind '' for both.
            rc = text.isNull() ? sqlite3_bind_null(statement, index) : bindText(index, text);
            break;
        }
        // Types without a case of their own go in as the text QVariant makes of them, a QDate as
        // "2024-03-01" for example. The text is a local, so the engine copies it.
        default: {
            if (value.isNull()) {
                rc = sqlite3_bind_null(statement, index);
                break;
            }
            const QByteArray utf8 = value.toString().toUtf8();
            rc = sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
        if (rc != SQLITE_OK)
            fail(sql.left(200), rc);
    }
}

// Rows the statement returns are stepped over and dropped. The count is that of the latest INSERT,
// UPDATE or DELETE on the connection: a statement of another kind, such as CREATE TABLE, leaves
// the earlier count standing.
int SqlConnection::stepToEnd(sqlite3_stmt *statement, const QString &sql)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(sql.left(200), rc);
    return sqlite3_changes(m_db);
}

int SqlConnection::execute(const QString &sql, const SqlParams &params)
{
    if (m_faults)
        m_faults->beforeStatement(sql);
    sqlite3_stmt *statement = prepare(sql);
    // Set up before binding, so that a bind that throws leaves no half-bound statement in the
    // cache.
    StatementUse use(statement);
    bind(statement, sql, params, use.boundText);
    return stepToEnd(statement, sql);
}

int SqlConnection::executeBound(const QString &sql, const std::vector<SqlBoundValue> &values)
{
    if (m_faults)
        m_faults->beforeStatement(sql);
    sqlite3_stmt *statement = prepare(sql);
    // The bindings are cleared when the statement is reset, before the bytes go away.
    StatementUse use(statement);
    checkParameterCount(statement, sql, qsizetype(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const SqlBoundValue &value = values[i];
        const int index = int(i) + 1;
        int rc = SQLITE_OK;
        switch (value.kind) {
        case SqlBoundValue::Kind::Null:
            rc = sqlite3_bind_null(statement, index);
            break;
        case SqlBoundValue::Kind::Integer:
            rc = sqlite3_bind_int64(statement, index, value.integer);
            break;
        case SqlBoundValue::Kind::Real:
            rc = sqlite3_bind_double(statement, index, value.real);
            break;
        case SqlBoundValue::Kind::Text:
            // A null pointer would bind NULL: empty text keeps a valid one.
            rc = sqlite3_bind_text64(statement, index, value.text.data() ? value.text.data() : "",
                                     sqlite3_uint64(value.text.size()), SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK)
            fail(sql.left(200), rc);
    }
    return stepToEnd(statement, sql);
}

// Holds the whole result in memory. A failure partway throws and drops the rows read so far;
// forEachRow() reads without gathering them.
std::vector<SqlRow> SqlConnection::query(const QString &sql, const SqlParams &params)
{
    if (m_faults)
        m_faults->beforeStatement(sql);
    sqlite3_stmt *statement = prepare(sql);
    StatementUse use(statement);
    bind(statement, sql, params, use.boundText);
    const int count = sqlite3_column_count(statement);
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QString::fromUtf8(sqlite3_column_name(statement, i)));
    const auto columns = std::make_shared<const QStringList>(std::move(names));

    std::vector<SqlRow> rows;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QVariantList values;
        values.reserve(count);
        for (int i = 0; i < count; ++i)
            values.append(columnValue(statement, i));
        rows.emplace_back(columns, std::move(values));
    }
    if (rc != SQLITE_DONE)
        fail(sql.left(200), rc);
    return rows;
}

// An exception from `onRow` ends the query and passes through, with the statement reset on the
// way. `onRow` must not run the same SQL text on this connection, since it would get this very
// statement. When a later step fails, the rows before it have already been handed out.
void SqlConnection::forEachRow(const QString &sql, const SqlParams &params,
                               const std::function<void(const SqlRowView &)> &onRow)
{
    if (m_faults)
        m_faults->beforeStatement(sql);
    sqlite3_stmt *statement = prepare(sql);
    StatementUse use(statement);
    bind(statement, sql, params, use.boundText);
    // One view serves the whole result: it holds just the statement and reads whichever row that
    // stands on.
    const SqlRowView row(statement);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        onRow(row);
    if (rc != SQLITE_DONE)
        fail(sql.left(200), rc);
}

// The query runs to its end and the rows after the first are thrown away, so one that can match
// many rows should carry LIMIT 1.
std::optional<SqlRow> SqlConnection::queryOne(const QString &sql, const SqlParams &params)
{
    auto rows = query(sql, params);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

QVariant SqlConnection::scalar(const QString &sql, const SqlParams &params)
{
    const auto row = queryOne(sql, params);
    return row && row->size() > 0 ? row->at(0) : QVariant();
}

void SqlConnection::startLogSync()
{
#ifdef __linux__
    // An in-memory or temporary database has no file name, and no log.
    const char *database = sqlite3_db_filename(m_db, "main");
    if (!database || !*database)
        return;
    // Testing and setting in one step lets only one caller through.
    if (m_logSyncRunning->exchange(true))
        return;
    // The log gets a descriptor of its own. SQLite locks the database file and the
    // shared-memory index, never the log, so closing this one drops no lock of SQLite's.
    // A sync only makes durable what is already written; it never decides what is kept.
    QThreadPool::globalInstance()->start(
        [log = QByteArray(sqlite3_filename_wal(database)), running = m_logSyncRunning] {
            // The task has its own copy of the log's name and a share of the flag, and touches
            // nothing of the connection, which may be gone by now. If the log cannot be opened,
            // the sync is skipped.
            const int descriptor = ::open(log.constData(), O_RDONLY | O_CLOEXEC);
            if (descriptor >= 0) {
                ::fdatasync(descriptor);
                ::close(descriptor);
            }
            // Reached whether or not the log was opened; a flag left set would stop later syncs of
            // this connection.
            running->store(false);
        });
#endif
}

bool SqlConnection::hasColumn(const QString &table, const QString &column)
{
    // Kept names can only answer yes. A miss reads the table again, since the column may have been
    // added meanwhile. Names are compared with case: "Inn" is not found where the table says
    // "inn".
    auto known = m_tableColumns.constFind(table);
    if (known != m_tableColumns.cend() && known->contains(column))
        return true;
    const QSet<QString> names = readColumnNames(table);
    // No names means no such table. Nothing is kept for it, so a table created later is read
    // afresh.
    if (names.isEmpty()) {
        m_tableColumns.remove(table);
        return false;
    }
    return m_tableColumns.insert(table, names)->contains(column);
}

QSet<QString> SqlConnection::readColumnNames(const QString &table)
{
    const QString sql = QStringLiteral("SELECT name FROM pragma_table_info(?)");
    sqlite3_stmt *statement = prepare(sql);
    StatementUse use(statement);
    bind(statement, sql, {table}, use.boundText);
    QSet<QString> names;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        names.insert(columnValue(statement, 0).toString());
    if (rc != SQLITE_DONE)
        fail(sql, rc);
    return names;
}

bool SqlConnection::isInTransaction() const
{
    // The engine turns autocommit off at BEGIN and on again at COMMIT or ROLLBACK, including a
    // rollback it makes itself after some errors.
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqlConnection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void SqlConnection::rollbackQuietly()
{
    // After errors such as a full disk the engine may have rolled back already, and another
    // ROLLBACK would fail. The result is ignored so that the first exception reaches the caller,
    // and the faults are not asked, so they cannot stop the rollback.
    if (isInTransaction())
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace kelmor
