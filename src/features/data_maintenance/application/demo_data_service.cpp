/*
 * Writes, detects and removes one fixed set of demonstration rows. Creation checks for flagged
 * rows and inserts the whole set in a single transaction, parents before the rows that name them
 * by fixed ids. Deletion also runs in one transaction, which returns the document ids and stored
 * paths it found; the files are removed from that result afterwards. Both announce a change of
 * rows with dataChanged once their transaction is done. The rows are written with is_demo set or
 * hang off a demo document through document_id, and deletion relies on these two ties.
 */
#include "features/data_maintenance/application/demo_data_service.h"

#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/database/column_map.h"
#include "core/database/row_writes.h"
#include "core/database/tax_numbers.h"
#include "core/storage/app_paths.h"
#include "core/sync/demo_rows.h"
#include "core/sync/synced_tables.h"
#include "core/sync/table_sharing.h"

#include <QStringList>

#include <stdexcept>

namespace kelmor {
namespace {

// Made-up people and contacts of the set; one value per role, shared as listed in
// the rows below.
const QString kDemoPersonA = QStringLiteral("Петров Алексей Викторович");
const QString kDemoPersonB = QStringLiteral("Смирнова Ольга Николаевна");
const QString kDemoPersonC = QStringLiteral("Кузнецов Дмитрий Сергеевич");
// This name appears in the specialist's employee row, as employee_name in both documents and in
// the contractor signatures, so those places agree only while they share the constant.
const QString kDemoPersonD = QStringLiteral("Соколов Андрей Павлович");
// The company, the specialist and the documents' employee_phone share this number. The second one
// belongs to the organization client and to the responsible person in the documents, the third to
// the private client and the fourth to the mechanic.
const QString kDemoPhoneA = QStringLiteral("+7 900 000-00-01");
const QString kDemoPhoneB = QStringLiteral("+7 900 000-00-02");
const QString kDemoPhoneC = QStringLiteral("+7 900 000-00-03");
const QString kDemoPhoneD = QStringLiteral("+7 900 000-00-04");
// The "example" top-level domain is reserved, so mail sent to these addresses reaches no real
// mailbox.
const QString kDemoEmailA = QStringLiteral("contractor@demo.example");
const QString kDemoEmailB = QStringLiteral("service@demo.example");
const QString kDemoEmailC = QStringLiteral("private@demo.example");
// Brand and model are used twice: in the equipment row and inside the repair object's name in the
// defect report.
const QString kDemoBrand = QStringLiteral("DemoMash");
const QString kDemoModel = QStringLiteral("DX-210");

// Ids that other rows refer to are constants, so a child row can name its parent without reading
// anything back. Ids used in one place are written out in their row.
const QString kDemoCompanyId = QStringLiteral("demo-company");
const QString kDemoClientId = QStringLiteral("demo-client-organization");
const QString kDemoEquipmentId = QStringLiteral("demo-equipment");
const QString kDemoDefectReportId = QStringLiteral("demo-doc-defect-report");
const QString kDemoInspectionActId = QStringLiteral("demo-doc-inspection-act");
const QString kDemoSpecialistPosition = QStringLiteral("Сервисный инженер");
const QString kDemoResponsiblePosition = QStringLiteral("Главный инженер");

// The tables whose demo rows carry is_demo = 1. Fixed names: never input.
const QStringList kDemoPresenceTables{QStringLiteral("companies"), QStringLiteral("clients"),
                                      QStringLiteral("equipment"), QStringLiteral("defect_templates"),
                                      QStringLiteral("documents")};
// Every row gets the creation's time as created_at and updated_at, and its tax numbers
// as every writer keeps them.
void insertDemoStamped(SqlConnection &c, const QString &table, ColumnMap row, const QString &now)
{
    // Works on the map, so it must come before insertRow. The row is a copy taken by value, and
    // neither this call nor the two stamps change the caller's map.
    storeTaxNumbersIn(table, row);
    row.set(QStringLiteral("created_at"), now);
    row.set(QStringLiteral("updated_at"), now);
    insertRow(c, table, row);
}

// A single flagged row in one of the listed tables is enough. If a user has deleted everything of
// the set but one template, the set still counts as present and createDemoData writes nothing.
bool anyDemoRow(SqlConnection &c)
{
    for (const QString &table : kDemoPresenceTables) {
        // A table name cannot be bound as an SQL parameter, so it is put into the text; this is
        // why the list must stay a constant.
        if (c.scalar(QStringLiteral("SELECT COUNT(*) AS count FROM %1 WHERE is_demo = 1").arg(table)).toLongLong() > 0)
            return true;
    }
    return false;
}

// The order matters: the equipment names the organization client, and both employees name the
// company, so those rows are inserted first. A new row that refers to another belongs below it.
void insertDirectoryRows(SqlConnection &c, const QString &now)
{
    insertDemoStamped(c, QStringLiteral("companies"),
                      {{"id", kDemoCompanyId},
                       {"name", QStringLiteral("Kelmor Demo Contractor")},
                       {"registration_number", QStringLiteral("7700000000")},
                       {"address", QStringLiteral("Demo address")},
                       {"phone", kDemoPhoneA},
                       {"email", kDemoEmailA},
                       {"footer_text", QStringLiteral("Kelmor demo document")},
                       {"is_demo", 1}},
                      now);
    insertDemoStamped(c, QStringLiteral("clients"),
                      {{"id", kDemoClientId},
                       {"client_type", QStringLiteral("organization")},
                       {"name", QStringLiteral("ООО «Демо Сервис»")},
                       {"inn", QStringLiteral("2900000000")},
                       {"phone", kDemoPhoneB},
                       {"email", kDemoEmailB},
                       {"contact_person", kDemoPersonA},
                       {"comment", QStringLiteral("Демонстрационный клиент для проверки Kelmor")},
                       {"is_demo", 1}},
                      now);
    // Unlike the organization, this client has no "inn" and no "contact_person". No other row of
    // the set refers to it; the equipment and both documents belong to the organization.
    insertDemoStamped(c, QStringLiteral("clients"),
                      {{"id", QStringLiteral("demo-client-private")},
                       {"client_type", QStringLiteral("private_person")},
                       {"name", kDemoPersonB},
                       {"phone", kDemoPhoneC},
                       {"email", kDemoEmailC},
                       {"comment", QStringLiteral("Демонстрационный частный клиент")},
                       {"is_demo", 1}},
                      now);
    insertDemoStamped(c, QStringLiteral("equipment"),
                      {{"id", kDemoEquipmentId},
                       {"client_id", kDemoClientId},
                       {"equipment_type", QStringLiteral("Экскаватор")},
                       {"brand", kDemoBrand},
                       {"model", kDemoModel},
                       {"serial_number", QStringLiteral("DEMO-SN-001")},
                       {"state_number", QStringLiteral("А000АА")},
                       {"operating_hours", QStringLiteral("12500")},
                       {"comment", QStringLiteral("Демонстрационная техника")},
                       {"is_demo", 1}},
                      now);
    // The mechanic is the one marked is_primary, yet the documents and the contractor signatures
    // name the specialist below.
    insertDemoStamped(c, QStringLiteral("employees"),
                      {{"id", QStringLiteral("demo-employee-mechanic")},
                       {"company_id", kDemoCompanyId},
                       {"full_name", kDemoPersonC},
                       {"position", QStringLiteral("Сервисный механик")},
                       {"phone", kDemoPhoneD},
                       {"is_primary", 1},
                       {"is_demo", 1}},
                      now);
    insertDemoStamped(c, QStringLiteral("employees"),
                      {{"id", QStringLiteral("demo-employee-specialist")},
                       {"company_id", kDemoCompanyId},
                       {"full_name", kDemoPersonD},
                       {"position", kDemoSpecialistPosition},
                       {"phone", kDemoPhoneA},
                       {"is_demo", 1}},
                      now);
    // Category, description, recommendation, severity and comment are the same texts as in the
    // "demo-defect-hose" row, and the next template matches "demo-defect-leak" likewise. Nothing
    // links the rows, so a changed wording has to be changed in both places.
    insertDemoStamped(
        c, QStringLiteral("defect_templates"),
        {{"id", QStringLiteral("demo-template-hose")},
         {"category", QStringLiteral("Механическое повреждение")},
         {"defect_name", QStringLiteral("Повреждение гидравлического рукава")},
         {"defect_description", QStringLiteral("Повреждение гидравлического рукава в зоне подвижного соединения.")},
         {"default_recommendation", QStringLiteral("Заменить рукав, проверить крепления и трассу прокладки.")},
         {"severity", QStringLiteral("high")},
         {"is_active", 1},
         {"is_demo", 1},
         {"comment", QStringLiteral("Требуется замена рукава.")}},
        now);
    insertDemoStamped(c, QStringLiteral("defect_templates"),
                      {{"id", QStringLiteral("demo-template-leak")},
                       {"category", QStringLiteral("Течь")},
                       {"defect_name", QStringLiteral("Следы подтекания рабочей жидкости")},
                       {"defect_description", QStringLiteral("Следы подтекания рабочей жидкости в районе соединения.")},
                       {"default_recommendation", QStringLiteral("Проверить фитинг, уплотнение и момент затяжки.")},
                       {"severity", QStringLiteral("medium")},
                       {"is_active", 1},
                       {"is_demo", 1},
                       {"comment", QStringLiteral("Необходима дополнительная проверка.")}},
                      now);
}

// The columns both demo documents share; both are never-edited drafts without a PDF.
ColumnMap demoDocumentColumns()
{
    // The caller still has to set id, document_type, document_number and conclusion before
    // inserting. The names, positions and phones are stored as text in the document besides the
    // ids of the company, client and equipment.
    return {{"company_id", kDemoCompanyId},
            {"client_id", kDemoClientId},
            {"equipment_id", kDemoEquipmentId},
            {"status", QStringLiteral("draft")},
            {"language", QStringLiteral("ru")},
            {"inspection_basis", QStringLiteral("Демонстрационный осмотр перед пилотным тестом")},
            {"inspection_location", QStringLiteral("Демо-площадка")},
            {"responsible_person_name", kDemoPersonA},
            {"responsible_person_position", kDemoResponsiblePosition},
            {"responsible_person_phone", kDemoPhoneB},
            {"employee_name", kDemoPersonD},
            {"employee_position", kDemoSpecialistPosition},
            {"employee_phone", kDemoPhoneA},
            {"agreement_status", QStringLiteral("agreed")},
            {"is_pdf_outdated", 0},
            {"is_demo", 1}};
}

// Writes one document of each kind used in the set: a defect report, which alone gets the
// repair_object columns, and an inspection act.
void insertDemoDocuments(SqlConnection &c, const QString &now)
{
    ColumnMap report = demoDocumentColumns();
    report.set(QStringLiteral("id"), kDemoDefectReportId);
    report.set(QStringLiteral("document_type"), QStringLiteral("defect_report"));
    report.set(QStringLiteral("document_number"), QStringLiteral("DEMO-DV-2026-001"));
    report.set(QStringLiteral("conclusion"),
               QStringLiteral("Эксплуатация возможна после устранения выявленных дефектов."));
    report.set(QStringLiteral("repair_object_type"), QStringLiteral("hydraulic_cylinder"));
    // The two-argument arg fills both places in one pass, so the name ends in "DemoMash DX-210".
    report.set(QStringLiteral("repair_object_name"),
               QStringLiteral("Гидроцилиндр подъема стрелы %1 %2").arg(kDemoBrand, kDemoModel));
    report.set(QStringLiteral("repair_object_comment"), QStringLiteral("Демонстрационный объект ремонта"));
    insertDemoStamped(c, QStringLiteral("documents"), report, now);

    // Starts from a fresh map rather than the report's, otherwise the act would carry the report's
    // repair object columns.
    ColumnMap act = demoDocumentColumns();
    act.set(QStringLiteral("id"), kDemoInspectionActId);
    act.set(QStringLiteral("document_type"), QStringLiteral("inspection_act"));
    act.set(QStringLiteral("document_number"), QStringLiteral("DEMO-IA-2026-001"));
    act.set(QStringLiteral("conclusion"),
            QStringLiteral("Техника требует дополнительной диагностики гидравлической системы."));
    insertDemoStamped(c, QStringLiteral("documents"), act, now);
}

// The two defects belong to the report and the two stages to the act. In each pair, number and
// sort_order run together from 1. These rows carry no is_demo flag of their own; document_id is
// what ties them to the demo set, so it must name a demo document.
void insertDemoDefectsAndStages(SqlConnection &c, const QString &now)
{
    insertDemoStamped(
        c, QStringLiteral("defects"),
        {{"id", QStringLiteral("demo-defect-hose")},
         {"document_id", kDemoDefectReportId},
         {"number", 1},
         {"category", QStringLiteral("Механическое повреждение")},
         {"description", QStringLiteral("Повреждение гидравлического рукава в зоне подвижного соединения.")},
         {"severity", QStringLiteral("high")},
         {"comment", QStringLiteral("Требуется замена рукава.")},
         {"recommendation", QStringLiteral("Заменить рукав, проверить крепления и трассу прокладки.")},
         {"sort_order", 1}},
        now);
    insertDemoStamped(c, QStringLiteral("defects"),
                      {{"id", QStringLiteral("demo-defect-leak")},
                       {"document_id", kDemoDefectReportId},
                       {"number", 2},
                       {"category", QStringLiteral("Течь")},
                       {"description", QStringLiteral("Следы подтекания рабочей жидкости в районе соединения.")},
                       {"severity", QStringLiteral("medium")},
                       {"comment", QStringLiteral("Необходима дополнительная проверка.")},
                       {"recommendation", QStringLiteral("Проверить фитинг, уплотнение и момент затяжки.")},
                       {"sort_order", 2}},
                      now);
    insertDemoStamped(c, QStringLiteral("inspection_stages"),
                      {{"id", QStringLiteral("demo-stage-visual")},
                       {"document_id", kDemoInspectionActId},
                       {"number", 1},
                       {"title", QStringLiteral("Внешний осмотр")},
                       {"comment", QStringLiteral("Проведен внешний осмотр техники.")},
                       {"conclusion", QStringLiteral("Выявлены следы эксплуатации и загрязнения.")},
                       {"sort_order", 1}},
                      now);
    insertDemoStamped(c, QStringLiteral("inspection_stages"),
                      {{"id", QStringLiteral("demo-stage-hydraulic")},
                       {"document_id", kDemoInspectionActId},
                       {"number", 2},
                       {"title", QStringLiteral("Осмотр гидравлической системы")},
                       {"comment", QStringLiteral("Проверены видимые элементы гидросистемы.")},
                       {"conclusion", QStringLiteral("Есть признаки необходимости дополнительной диагностики.")},
                       {"sort_order", 2}},
                      now);
}

// Two signers for each of two documents make four rows. The document id is the front part of the
// signature id, as in "demo-doc-defect-report-demo-contractor-signature"; without it both
// documents would produce the same two ids. The signers repeat the employee and the responsible
// person named in the documents.
void insertDemoSignatures(SqlConnection &c, const QString &now)
{
    for (const QString &documentId : {kDemoDefectReportId, kDemoInspectionActId}) {
        insertDemoStamped(c, QStringLiteral("signatures"),
                          {{"id", documentId + QStringLiteral("-demo-contractor-signature")},
                           {"document_id", documentId},
                           {"signature_type", QStringLiteral("contractor")},
                           {"person_name", kDemoPersonD},
                           {"person_position", kDemoSpecialistPosition}},
                          now);
        insertDemoStamped(c, QStringLiteral("signatures"),
                          {{"id", documentId + QStringLiteral("-demo-customer-signature")},
                           {"document_id", documentId},
                           {"signature_type", QStringLiteral("customer")},
                           {"person_name", kDemoPersonA},
                           {"person_position", kDemoResponsiblePosition}},
                          now);
    }
}

// What the row removal found to delete on disk afterwards.
struct RemovedDemoRows {
    // Counts the rows removed by their own is_demo flag. Defects, stages, photos and other rows
    // deleted through document_id are not added, nor are queue entries.
    int count = 0;
    QStringList documentIds;
    QStringList storedFiles; // the documents' pdf_path, then the generated files' file_path
};

// Must run inside a transaction, as the steps build on each other. Ids and paths are collected
// first, then the queue entries go, then what hangs off the documents, and the flagged rows last,
// because the earlier steps find their targets through rows that the later ones delete.
RemovedDemoRows deleteDemoRows(SqlConnection &c)
{
    RemovedDemoRows removed;
    for (const SqlRow &row : c.query(QStringLiteral("SELECT id, pdf_path FROM documents WHERE is_demo = 1"))) {
        removed.documentIds.append(row.value(QStringLiteral("id")).toString());
        // A document without a PDF adds an empty string here, which deleteDemoFiles passes over.
        removed.storedFiles.append(row.value(QStringLiteral("pdf_path")).toString());
    }
    // Whatever an earlier version of the application queued of them goes as well: demo
    // rows never leave the device.
    for (const QString &table : syncedTables()) {
        // The subselect finds queue entries through the demo rows themselves. Run after those rows
        // were deleted, it would match nothing and leave the entries queued. The table name is
        // needed twice: in the text for FROM and bound as the entity_table value.
        c.execute(QStringLiteral("DELETE FROM sync_outbox WHERE entity_table = ? AND entity_id IN "
                                 "(SELECT r.id FROM %1 r WHERE %2)")
                      .arg(table, demoRowSql(table, QStringLiteral("r"))),
                  {table});
    }
    // Without demo documents there are no ids to bind, so the step is skipped; flagged clients,
    // templates and the like are still deleted below.
    if (!removed.documentIds.isEmpty()) {
        // There is one placeholder per document id, and each statement that uses this condition
        // binds the same id list; two documents mean two placeholders and two values.
        const QString inIds = QStringLiteral("document_id IN (%1)").arg(sqlPlaceholders(removed.documentIds.size()));
        const QVariantList ids(removed.documentIds.cbegin(), removed.documentIds.cend());
        // The paths are read before the document-owned tables are emptied, since afterwards
        // nothing would tell which generated files belonged to these documents.
        for (const SqlRow &row : c.query(QStringLiteral("SELECT file_path FROM generated_files WHERE ") + inIds, ids))
            removed.storedFiles.append(row.value(QStringLiteral("file_path")).toString());
        // Annotations are reached through their photo, so they have to go while the
        // document_photos rows still exist.
        c.execute(QStringLiteral("DELETE FROM photo_annotations WHERE photo_id IN "
                                 "(SELECT id FROM document_photos WHERE %1)")
                      .arg(inIds),
                  ids);
        // Everything a user added to the demo documents goes with them.
        for (const QString &table : documentOwnedTables()) {
            // The documents themselves are matched by is_demo further down, not by a document_id,
            // and the annotations are gone already.
            if (table != QLatin1String("documents") && table != QLatin1String("photo_annotations"))
                c.execute(QStringLiteral("DELETE FROM %1 WHERE ").arg(table) + inIds, ids);
        }
    }
    // Children before what they hang off.
    QStringList marked;
    for (const QString &table : syncedTables()) {
        // Prepending reverses the order of syncedTables: A, B, C becomes C, B, A. This puts
        // children first only as long as syncedTables lists a parent before its children.
        if (sharingOf(table).demoFlag)
            marked.prepend(table);
    }
    // Rows are matched by the flag, not by the fixed ids, so a flagged row with another id is
    // deleted and counted too. as_const keeps the loop from detaching the list.
    for (const QString &table : std::as_const(marked))
        removed.count += c.execute(QStringLiteral("DELETE FROM %1 WHERE is_demo = 1").arg(table));
    return removed;
}

// Removes the files of the deleted demo documents. Only files and folders inside the
// application's own folders are touched (AppPaths refuses, and logs, anything else).
void deleteDemoFiles(const RemovedDemoRows &removed)
{
    // Failures are gathered instead of thrown at once, so one file that cannot be removed does not
    // keep the rest on disk.
    QStringList failures;
    // Only the Failed outcome is noted; others pass without a word. When a failure comes without a
    // reason, its path stands in the message instead.
    const auto note = [&failures](const RemovalResult &result) {
        if (result.outcome == RemovalOutcome::Failed)
            failures.append(result.reason.isEmpty() ? result.path : result.reason);
    };
    for (const QString &stored : removed.storedFiles) {
        if (!stored.isEmpty())
            note(AppPaths::removeFile(stored));
    }
    // Each document may have a folder of its own under "documents" and under "generated", so two
    // documents give four folders to try. An id for which childOfRoot yields no path is skipped,
    // not reported as a failure.
    for (const QString &id : removed.documentIds) {
        for (const QString &folder : {QStringLiteral("documents"), QStringLiteral("generated")}) {
            if (const std::optional<QString> path = AppPaths::childOfRoot({folder, id}))
                note(AppPaths::removeFolder(*path));
        }
    }
    // By now the rows are deleted for good. The exception tells which files stayed behind and does
    // not bring the rows back.
    if (!failures.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Cannot delete demo files: %1").arg(failures.join(QStringLiteral("; "))).toStdString());
}

} // namespace

// The database is kept by reference and must outlive the service. The service in turn must outlive
// a running creation or deletion, which emits its signal after the wait.
DemoDataService::DemoDataService(AppDatabase &database, QObject *parent) : QObject(parent), m_database(database)
{
}

// The answer holds for the moment of the query only. createDemoData therefore repeats the check
// itself and does not rely on an earlier call of this one.
QCoro::Task<bool> DemoDataService::exists()
{
    return m_database.run([](SqlConnection &c) { return anyDemoRow(c); });
}

QCoro::Task<DemoDataResult> DemoDataService::createDemoData()
{
    // Taken once, so every row of the set carries the same time.
    const QString now = localIsoNow();
    // The presence check runs in the writing transaction, so two creations never both write.
    auto writing = m_database.transaction([now](SqlConnection &c) {
        if (anyDemoRow(c))
            return DemoDataResult{};
        // Each step names ids written by the ones before: documents need the company, client and
        // equipment; defects, stages and signatures need the documents. An exception in one of
        // them leaves through the transaction, and no signal follows.
        insertDirectoryRows(c, now);
        insertDemoDocuments(c, now);
        insertDemoDefectsAndStages(c, now);
        insertDemoSignatures(c, now);
        return DemoDataResult{true, 2, 6};
    });
    // Waiting here puts the signal after the transaction, so a listener that reads the tables
    // again finds the new rows. If the set was there already, nobody is told.
    const DemoDataResult result = co_await std::move(writing);
    if (result.created)
        Q_EMIT dataChanged();
    co_return result;
}

QCoro::Task<int> DemoDataService::deleteDemoData()
{
    // The files to remove are read in the deleting transaction, so a PDF registered
    // meanwhile is not missed.
    auto deleting = m_database.transaction([](SqlConnection &c) { return deleteDemoRows(c); });
    const RemovedDemoRows removed = co_await std::move(deleting);
    // Told before the files go: their removal may fail, the rows are gone already.
    if (removed.count > 0)
        Q_EMIT dataChanged();
    // Depends on the documents and not on the count: if only a flagged client was left, the count
    // is 1 and there are no files to look for.
    if (!removed.documentIds.isEmpty())
        deleteDemoFiles(removed);
    // Reached only when the files went without a failure; otherwise the caller gets the exception
    // in place of the count.
    co_return removed.count;
}

} // namespace kelmor
