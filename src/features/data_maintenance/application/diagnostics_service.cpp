/*
 * Builds a diagnostics report of row counts, data size and check results, and can write it out as
 * a JSON file. Exporting first runs a full collection, then hands the resulting JSON to the file
 * writer. Collecting goes in steps that wait for each other: row counts, bytes on disk, a trivial
 * query, a storage probe, and last the assembly of the JSON. A fixed table of counters drives both
 * the counting and the labelling, so its order ties the two together.
 */
#include "features/data_maintenance/application/diagnostics_service.h"

#include "core/common/local_time.h"
#include "core/common/off_loop.h"
#include "core/database/app_database.h"
#include "core/release/app_info_service.h"
#include "core/storage/app_paths.h"
#include "core/storage/json_export.h"
#include "features/data_maintenance/application/storage_probe.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSysInfo>

#include <array>

namespace kelmor {
namespace {

constexpr auto kDiagnosticsFormatVersion = "v0.012";
constexpr auto kDiagnosticsPrivacyNote =
    "This report contains counters and technical status only. Photos and PDF documents are not included.";
constexpr auto kDiagnosticsNoDevice = "not_available_on_this_platform";

// One counter of the report: its key, the table (a fixed name, never input) and an
// optional condition with its bound values.
struct DiagnosticsCount {
    const char *key;
    const char *table;
    // Null counts the whole table; otherwise each ? takes one value of whereArgs, in order.
    const char *where;
    QVariantList whereArgs;
};

const std::array<DiagnosticsCount, 8> &diagnosticsCounts()
{
    // Built once, on the first call, so the returned reference stays valid. Array order is also
    // the order of these keys in the report.
    static const std::array<DiagnosticsCount, 8> counts{{
        {"documents_count", "documents", nullptr, {}},
        {"drafts_count",
         "documents",
         "status IN (?, ?, ?)",
         {QStringLiteral("draft"), QStringLiteral("ready_for_review"), QStringLiteral("changed_after_pdf_generation")}},
        {"clients_count", "clients", nullptr, {}},
        {"equipment_count", "equipment", nullptr, {}},
        {"defect_templates_count", "defect_templates", nullptr, {}},
        {"photos_count", "document_photos", nullptr, {}},
        {"pdf_count", "generated_files", "file_type = ?", {QStringLiteral("pdf")}},
        {"error_log_count", "error_logs", nullptr, {}},
    }};
    return counts;
}

std::vector<qint64> countDiagnosticsRows(SqlConnection &c)
{
    std::vector<qint64> values;
    for (const DiagnosticsCount &count : diagnosticsCounts()) {
        // SQL cannot bind a table name, so it is put into the text; the condition's values are
        // bound.
        QString sql = QStringLiteral("SELECT COUNT(*) AS count FROM %1").arg(QLatin1String(count.table));
        if (count.where)
            sql += QStringLiteral(" WHERE ") + QLatin1String(count.where);
        values.push_back(c.scalar(sql, count.whereArgs).toLongLong());
    }
    return values;
}

qint64 diagnosticsFileSize(const QFileInfo &info)
{
    // isFile() follows links, hence the separate link test. A missing file gives 0, so callers
    // need not check that it exists.
    return info.isFile() && !info.isSymLink() ? info.size() : 0;
}

// The bytes of the regular files below `folder`. Links and junctions are neither counted
// nor entered (they may loop, or lead onto another disk); a folder that cannot be listed
// counts as empty.
qint64 diagnosticsFolderSize(const QString &folder)
{
    qint64 total = 0;
    QStringList pending{folder};
    while (!pending.isEmpty()) {
        // Lists one level; subfolders wait in `pending`, so depth costs no recursion. Without
        // Hidden, dot files would be left out of the total.
        QDirIterator it(pending.takeLast(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            // Must come before isDir(), which is also true for a link to a folder.
            if (info.isSymLink() || info.isJunction())
                continue;
            if (info.isDir())
                pending.append(info.filePath());
            else
                total += diagnosticsFileSize(info);
        }
    }
    return total;
}

// The application's data in the data root: the database with its side files and the
// data folders. The rest of the root is the user's documents folder.
qint64 measureDataSize(QString root, QString databasePath)
{
    qint64 total = 0;
    // The empty suffix is the database file itself. With a 4096-byte database, a 1000-byte "-wal"
    // and no other side file, the sum is 5096.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        total += diagnosticsFileSize(QFileInfo(databasePath + QLatin1String(suffix)));
    for (const QString &name : AppPaths::dataFolders()) {
        const QFileInfo top(QDir(root).filePath(name));
        // The walk tests what it finds inside a folder, not the folder it starts from, so a linked
        // top folder has to be skipped here.
        if (top.isDir() && !top.isSymLink() && !top.isJunction())
            total += diagnosticsFolderSize(top.filePath());
    }
    return total;
}

} // namespace

// Keeps a reference: the database must outlive the service and any collection still running.
DiagnosticsService::DiagnosticsService(AppDatabase &database) : m_database(database)
{
}

QCoro::Task<DiagnosticsReport> DiagnosticsService::collect()
{
    const QString root = AppPaths::root();
    auto counting = m_database.run(countDiagnosticsRows);
    const std::vector<qint64> counts = co_await std::move(counting);

    auto measuring = runOffLoop(measureDataSize, root, m_database.databasePath());
    const qint64 size = co_await std::move(measuring);

    bool databaseAvailable = false;
    // A failed count has already ended the call by now, so false means the database stopped
    // answering after the counts.
    try {
        auto asking =
            m_database.run([](SqlConnection &c) { return c.scalar(QStringLiteral("SELECT 1")).toInt() == 1; });
        databaseAvailable = co_await std::move(asking);
    } catch (...) {
        databaseAvailable = false;
    }

    auto probing = runOffLoop(probeStorageWritable, root, QStringLiteral(".kelmor_storage_check"));
    const bool storageAvailable = co_await std::move(probing);

    DiagnosticsReport report;
    report.localStorageSizeBytes = size;
    // ordered_json keeps insertion order, so moving an assignment below moves its key in the
    // report.
    nlohmann::ordered_json &data = report.data;
    data["app"] = "Kelmor";
    data["version"] = kDiagnosticsFormatVersion;
    data["generated_at"] = localIsoNow().toStdString();
    data["platform"] = runningPlatform().toStdString();
    data["os_version"] = QSysInfo::prettyProductName().toStdString();
    data["runtime_version"] = qVersion();
    // Pairs by index: counts[1] goes under "drafts_count". Both sides come from the same array, so
    // their lengths match.
    for (size_t i = 0; i < counts.size(); ++i)
        data[diagnosticsCounts()[i].key] = counts[i];
    data["local_storage_size_bytes"] = size;
    data["database_available"] = databaseAvailable;
    data["storage_available"] = storageAvailable;
    // Fixed texts; no device is queried.
    data["camera_check"] = kDiagnosticsNoDevice;
    data["gallery_check"] = kDiagnosticsNoDevice;
    data["privacy_note"] = kDiagnosticsPrivacyNote;
    co_return report;
}

QCoro::Task<QString> DiagnosticsService::exportReport()
{
    auto collecting = collect();
    const DiagnosticsReport report = co_await std::move(collecting);
    // The time is taken anew after collecting, so it can be later than "generated_at": a report
    // stamped 10:04:59 may be written with 10:05.
    auto writing = runOffLoop(writeJsonExport, QStringLiteral("diagnostics"), QStringLiteral("diagnostics"), localNow(),
                              report.data);
    const QString path = co_await std::move(writing);
    co_return path;
}

} // namespace kelmor
