/*
 * Checks how document data is turned from stored text into typed values and back, without saving a
 * document. Most cases build a ColumnMap by hand, pass it through a fromMap, compare the fields,
 * then compare what toMap writes from the same object. The table-driven cases carry enum values as
 * int in their data rows and cast them back in the test body. Where paths or the schema matter, a
 * temporary data root is set up first and the expected absolute paths are built from it. Only the
 * schema case opens a database, to hold the record's column list against the real table.
 */
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_numbering.h"
#include "features/documents/domain/document_record.h"
#include "features/documents/domain/repair_object.h"
#include "features/documents/domain/signature_party.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QDir>
#include <QTest>

using namespace kelmor;

namespace {

// A stored documents row as the database hands it over, NULLs left out.
ColumnMap documentRow(std::initializer_list<QPair<QString, QVariant>> overrides = {})
{
    // These nine columns are enough for DocumentRecord::fromMap to succeed. The unreadable cases
    // depend on that: with a readable base, the one column they override is the only possible
    // cause of the exception.
    ColumnMap row{{"id", "d1"},
                  {"document_type", "defect_report"},
                  {"document_number", "DV-2025-000001"},
                  {"status", "draft"},
                  {"language", "en"},
                  {"created_at", "2025-03-01T10:00:00.000"},
                  {"updated_at", "2025-03-01T10:00:00.000"},
                  {"is_pdf_outdated", qint64(0)},
                  {"is_demo", qint64(0)}};
    // Overrides are applied after the base values, so an entry replaces a column given above or
    // adds a new one. An invalid QVariant stands for SQL NULL.
    for (const auto &entry : overrides)
        row.set(entry.first, entry.second);
    return row;
}

// Plays the part of the translation callback that the label functions take. A key without an entry
// comes back marked, so russian("blockBasis") gives "?blockBasis" and a wrong key shows up in the
// comparison instead of passing as empty text.
QString russian(const QString &key)
{
    static const QHash<QString, QString> table{{"gearbox", "Редуктор"}, {"notSelected", "Не выбрано"}};
    return table.value(key, "?" + key);
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, which supplies its rows. Renaming one of a pair without the other breaks that link.
class TestDocumentModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enumerationFallbacks_data();
    void enumerationFallbacks();
    void numbering_data();
    void numbering();
    void recordReadsAndWritesBack();
    void recordColumnsExistInTheTable();
    void recordPathIsStoredRelative();
    void unreadableRecord_data();
    void unreadableRecord();
    void blocks();
    void blockLabelKeysDependOnType_data();
    void blockLabelKeysDependOnType();
    void childRecords();
    void signatureParty_data();
    void signatureParty();
    void repairObject_data();
    void repairObject();
};

// Each text is given to both the type parser and the status parser, so a word known to one also
// shows the other's fallback. For example, "inspection_act" is a type but no status, and so reads
// as InspectionAct and Draft.
void TestDocumentModel::enumerationFallbacks_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::newRow("known") << "inspection_act" << int(DocumentType::InspectionAct) << int(DocumentStatus::Draft);
    // A hyphen is not taken for an underscore, so this reads as the fallback DefectReport and not
    // as WorkOrder.
    QTest::newRow("hyphen") << "work-order" << int(DocumentType::DefectReport) << int(DocumentStatus::Draft);
    QTest::newRow("capitals") << "DRAFT" << int(DocumentType::DefectReport) << int(DocumentStatus::Draft);
    QTest::newRow("status") << "pdf_generated" << int(DocumentType::DefectReport) << int(DocumentStatus::PdfGenerated);
    // Stored text is matched without trimming: the leading space turns a known status into an
    // unknown one, which reads as Draft.
    QTest::newRow("padded") << " synced" << int(DocumentType::DefectReport) << int(DocumentStatus::Draft);
    QTest::newRow("completion act") << "work_completion_act" << int(DocumentType::WorkCompletionAct)
                                    << int(DocumentStatus::Draft);
}

void TestDocumentModel::enumerationFallbacks()
{
    QFETCH(QString, stored);
    QFETCH(int, type);
    QFETCH(int, status);
    QCOMPARE(int(documentTypeFromStorage(stored)), type);
    QCOMPARE(int(documentStatusFromStorage(stored)), status);
    // A missing type gets the same default as an unknown one, rather than an error.
    QCOMPARE(documentTypeFromStorage(std::nullopt), DocumentType::DefectReport);
    // Because unknown text reads as Draft, any other status whose stored word the parser does not
    // know would come back as Draft and fail here.
    for (DocumentStatus s : allDocumentStatuses())
        QCOMPARE(documentStatusFromStorage(documentStatusStorageValue(s)), s);
    // The word is spelled out because the round trip above would still pass if writer and parser
    // were both changed, while rows already stored would no longer be understood.
    QCOMPARE(documentStatusStorageValue(DocumentStatus::ChangedAfterPdfGeneration),
             QStringLiteral("changed_after_pdf_generation"));
    QCOMPARE(documentStatusLabelKey(DocumentStatus::ReadyForReview), QStringLiteral("statusReady"));
}

// A number is the type's prefix, the year and the counter, joined by hyphens, with the counter
// filled up with zeros to six digits: 7 becomes 000007.
void TestDocumentModel::numbering_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("year");
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("padded") << int(DocumentType::DefectReport) << 2025 << qint64(7) << "DV-2025-000007";
    QTest::newRow("inspection") << int(DocumentType::InspectionAct) << 2025 << qint64(42) << "IA-2025-000042";
    QTest::newRow("work order") << int(DocumentType::WorkOrder) << 2024 << qint64(999999) << "WO-2024-999999";
    // Six digits is a minimum width and not a limit. The seven digits of 1234567 are kept whole,
    // since cutting them would repeat an earlier number.
    QTest::newRow("overflow") << int(DocumentType::WorkCompletionAct) << 2026 << qint64(1234567) << "WCA-2026-1234567";
}

void TestDocumentModel::numbering()
{
    QFETCH(int, type);
    QFETCH(int, year);
    QFETCH(qint64, counter);
    QFETCH(QString, expected);
    QCOMPARE(DocumentNumbering::format(DocumentType(type), year, counter), expected);
}

void TestDocumentModel::recordReadsAndWritesBack()
{
    test::TempDataRoot root;
    // One row mixes unknown words, NULLs, an odd flag value and a time with a zone. All of these
    // have to be read with a default or converted, not refused.
    const ColumnMap row = documentRow({{"status", "DRAFT"},
                                       {"document_type", "work-order"},
                                       {"document_number", QVariant()},
                                       {"language", QVariant()},
                                       {"is_pdf_outdated", qint64(2)},
                                       {"is_demo", qint64(1)},
                                       {"conclusion", "  as typed  "},
                                       {"pdf_generated_at", "2020-01-01T00:00:00.000Z"}});
    const DocumentRecord record = DocumentRecord::fromMap(row);
    QCOMPARE(record.status, DocumentStatus::Draft);
    QCOMPARE(record.documentType, DocumentType::DefectReport);
    QCOMPARE(record.documentNumber, QString(""));
    // The base row says "en", so "ru" can only be the default used for the NULL that replaced it.
    QCOMPARE(record.language, QStringLiteral("ru"));
    // Only 1 counts as true for this flag. A stored 2 reads as false, although it is not zero.
    QVERIFY(!record.isPdfOutdated);
    QVERIFY(record.isDemo);
    QCOMPARE(record.conclusion, std::optional<QString>("  as typed  "));
    QVERIFY(!record.clientId);
    // The comparison is made in UTC so that the result does not depend on the time zone of the
    // machine running the test.
    QCOMPARE(record.pdfGeneratedAt->toUTC(), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));

    const ColumnMap written = record.toMap();
    // Adding a field to the record means changing this count, toMap and columnNames together. The
    // next check catches a column that was added to only one of the two functions.
    QCOMPARE(written.size(), 61);
    QCOMPARE(written.columns(), DocumentRecord::columnNames());
    QCOMPARE(written.value("status"), QVariant("draft"));
    // Unknown text does not survive a round trip. "work-order" was read as DefectReport and is
    // written as defect_report, just as the flag value 2 is written as 0 below.
    QCOMPARE(written.value("document_type"), QVariant("defect_report"));
    QCOMPARE(written.value("document_number"), QVariant(""));
    QCOMPARE(written.value("is_pdf_outdated"), QVariant(qint64(0)));
    QCOMPARE(written.value("is_demo"), QVariant(qint64(1)));
    // An absent optional field is written as NULL, unlike the document number above, whose NULL
    // became an empty string and stays one.
    QVERIFY(!written.value("client_id").isValid());
    QVERIFY(!written.value("pdf_path").isValid());
    QCOMPARE(written.value("created_at"), QVariant("2025-03-01T10:00:00.000"));
    // The zoned instant is written back as local time of the same instant.
    QCOMPARE(QDateTime::fromString(written.value("pdf_generated_at").toString(), Qt::ISODateWithMs),
             record.pdfGeneratedAt->toLocalTime());

    // The record read above has this flag false, so a changed copy is needed to show that true is
    // written as 1.
    DocumentRecord outdated = record;
    outdated.isPdfOutdated = true;
    QCOMPARE(outdated.toMap().value("is_pdf_outdated"), QVariant(qint64(1)));
}

void TestDocumentModel::recordColumnsExistInTheTable()
{
    test::TempDataRoot root;
    AppDatabase db;
    const auto rows = test::await(db.run([](SqlConnection &c) { return c.query("PRAGMA table_info(documents)"); }));
    QStringList tableColumns;
    for (const SqlRow &row : rows)
        tableColumns.append(row.text("name"));
    // A name listed here but absent from the table would make SQL that uses it fail at run time.
    // The message names the missing column.
    for (const QString &column : DocumentRecord::columnNames())
        QVERIFY2(tableColumns.contains(column), qPrintable(column));
    // The record must leave these columns out, so that a row built from it cannot overwrite values
    // it never read, such as the revision or the deletion time.
    for (const QString notCarried : {"org_id", "rev", "dirty", "deleted_at", "server_document_number",
                                     "completion_cost", "work_order_customer_phone"})
        QVERIFY2(!DocumentRecord::columnNames().contains(notCarried), qPrintable(notCarried));
}

void TestDocumentModel::recordPathIsStoredRelative()
{
    test::TempDataRoot root;
    // Stored paths use the platform's own separators, so the expected text is converted too and
    // the comparison holds on Windows as well as elsewhere.
    const QString relative = QDir::toNativeSeparators("generated/d1/DV.pdf");
    const DocumentRecord record = DocumentRecord::fromMap(documentRow({{"pdf_path", relative}}));
    QCOMPARE(record.pdfPath, std::optional<QString>(QDir::toNativeSeparators(root.path() + "/generated/d1/DV.pdf")));
    // Reading made the path absolute and writing takes the root off again. The stored value
    // therefore does not depend on where the data root lies.
    QCOMPARE(record.toMap().value("pdf_path"), QVariant(relative));

    // A stored path that would leave the data root reads as no path.
    const DocumentRecord escaping = DocumentRecord::fromMap(documentRow({{"pdf_path", "../../etc/passwd"}}));
    // A bad path costs only the path: the rest of the record is still read, whereas a malformed
    // time makes fromMap throw.
    QVERIFY(!escaping.pdfPath);
}

void TestDocumentModel::unreadableRecord_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("no id") << "id" << QVariant();
    // NULL and unknown text are treated differently for the status: an unknown word reads as
    // Draft, but a missing status makes the whole row unreadable.
    QTest::newRow("no status") << "status" << QVariant();
    QTest::newRow("no updated_at") << "updated_at" << QVariant();
    // A text column holding a number is refused, not converted to "5".
    QTest::newRow("number as text column") << "conclusion" << QVariant(qint64(5));
    QTest::newRow("blob as text column") << "client_id" << QVariant(QByteArray("\x01\x02", 2));
    QTest::newRow("not a time") << "created_at" << QVariant("yesterday");
    // This column may be NULL, but a value that is present must be a valid time. Month 13 and day
    // 45 are not quietly read as no time.
    QTest::newRow("bad pdf time") << "pdf_generated_at" << QVariant("2025-13-45");
}

void TestDocumentModel::unreadableRecord()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QVERIFY_THROWS_EXCEPTION(RecordReadError, DocumentRecord::fromMap(documentRow({{column, value}})));
}

void TestDocumentModel::blocks()
{
    // A new block changes this count. The loop below then requires its stored name to be parsed
    // back, because a name the parser lacks would read as InspectionBasis.
    QCOMPARE(allDocumentBlocks().size(), 25);
    for (DocumentBlock block : allDocumentBlocks())
        QCOMPARE(documentBlockFromStorage(documentBlockStorage(block)), block);
    QCOMPARE(documentBlockStorage(DocumentBlock::WorkOrderMainInfo), QStringLiteral("workOrderMainInfo"));
    // Matching is case-sensitive. This differs from the stored name only in the small "o" of
    // "order" and already falls back to InspectionBasis.
    QCOMPARE(documentBlockFromStorage(QStringLiteral("workorderMainInfo")), DocumentBlock::InspectionBasis);
    QCOMPARE(documentBlockFromStorage(std::nullopt), DocumentBlock::InspectionBasis);

    // QList compares position by position, so this fixes the order of the blocks as well as which
    // ones belong to a defect report.
    const QList<DocumentBlock> defect{
        DocumentBlock::Client,  DocumentBlock::InspectionBasis, DocumentBlock::RepairObject, DocumentBlock::Photos,
        DocumentBlock::Defects, DocumentBlock::Conclusion,      DocumentBlock::Signatures};
    QCOMPARE(blocksForType(DocumentType::DefectReport), defect);
    // The third place is where the two inspection types part: a defect report has RepairObject
    // there.
    QCOMPARE(blocksForType(DocumentType::InspectionAct).at(2), DocumentBlock::InspectionLocation);
    QCOMPARE(blocksForType(DocumentType::WorkOrder).size(), 10);
    QCOMPARE(blocksForType(DocumentType::WorkCompletionAct), blocksForType(DocumentType::WorkOrder));

    // Blocks reached only by their paths appear in no type's list.
    for (DocumentType type : allDocumentTypes()) {
        const QList<DocumentBlock> list = blocksForType(type);
        for (DocumentBlock hidden : {DocumentBlock::Company, DocumentBlock::ResponsiblePerson, DocumentBlock::Employee,
                                     DocumentBlock::Agreement, DocumentBlock::WorkOrderCustomer,
                                     DocumentBlock::WorkOrderOwner, DocumentBlock::WorkOrderExecutor})
            QVERIFY(!list.contains(hidden));
    }

    // Each call hands out its own list.
    QList<DocumentBlock> mine = blocksForType(DocumentType::DefectReport);
    mine.clear();
    QCOMPARE(blocksForType(DocumentType::DefectReport), defect);

    QCOMPARE(blockStatusLabelKey(BlockStatus::NotStarted), QStringLiteral("notStarted"));
    QCOMPARE(blockStatusLabelKey(BlockStatus::Warning), QStringLiteral("warning"));
}

void TestDocumentModel::blockLabelKeysDependOnType_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    // InspectionBasis has one key for defect reports, one for completion acts and a shared one for
    // the other two types. Work orders and completion acts have the same block list, yet their
    // labels differ here.
    QTest::newRow("basis defect") << int(DocumentBlock::InspectionBasis) << int(DocumentType::DefectReport)
                                  << "blockBasisDefect";
    QTest::newRow("basis completion") << int(DocumentBlock::InspectionBasis) << int(DocumentType::WorkCompletionAct)
                                      << "blockBasisWork";
    QTest::newRow("basis inspection") << int(DocumentBlock::InspectionBasis) << int(DocumentType::InspectionAct)
                                      << "blockBasis";
    QTest::newRow("basis work order") << int(DocumentBlock::InspectionBasis) << int(DocumentType::WorkOrder)
                                      << "blockBasis";
    QTest::newRow("photos defect") << int(DocumentBlock::Photos) << int(DocumentType::DefectReport)
                                   << "photosBeforeDefectInspection";
    QTest::newRow("photos work order") << int(DocumentBlock::Photos) << int(DocumentType::WorkOrder) << "blockPhotos";
    QTest::newRow("conclusion inspection")
        << int(DocumentBlock::Conclusion) << int(DocumentType::InspectionAct) << "generalConclusion";
    QTest::newRow("conclusion defect") << int(DocumentBlock::Conclusion) << int(DocumentType::DefectReport)
                                       << "blockConclusion";
    QTest::newRow("owner") << int(DocumentBlock::WorkOrderOwner) << int(DocumentType::WorkOrder) << "machine_owner";
    QTest::newRow("signatures") << int(DocumentBlock::Signatures) << int(DocumentType::WorkOrder) << "blockSignatures";
}

void TestDocumentModel::blockLabelKeysDependOnType()
{
    QFETCH(int, block);
    QFETCH(int, type);
    QFETCH(QString, key);
    QCOMPARE(DocumentBlockLabels::labelKey(DocumentBlock(block), DocumentType(type)), key);
    // None of the keys in the data rows is in the table of russian, so the expected text is the
    // marked key, such as "?blockBasisDefect". That shows the key reaches the callback unchanged
    // and its answer is returned as it is.
    QCOMPARE(DocumentBlockLabels::label(DocumentBlock(block), russian, DocumentType(type)), russian(key));
}

void TestDocumentModel::childRecords()
{
    test::TempDataRoot root;
    const ColumnMap times{{"created_at", "2025-03-01T10:00:00.000"}, {"updated_at", "2025-03-01T10:00:00.000"}};
    // The shared times are copied for each call, so columns added for one record do not leak into
    // the next.
    auto with = [&times](std::initializer_list<QPair<QString, QVariant>> entries) {
        ColumnMap row = times;
        for (const auto &entry : entries)
            row.set(entry.first, entry.second);
        return row;
    };

    const Defect defect =
        Defect::fromMap(with({{"id", "x"}, {"document_id", "d"}, {"number", qint64(3)}, {"sort_order", QVariant()}}));
    // A NULL sort_order takes the value of number, here 3. Writing back then stores that 3, so the
    // fallback becomes a real value at the next save.
    QCOMPARE(defect.sortOrder, 3);
    QCOMPARE(defect.description, QString(""));
    QCOMPARE(defect.toMap().value("sort_order"), QVariant(qint64(3)));
    // Without a number there is nothing to stand in for it, and the row is refused.
    QVERIFY_THROWS_EXCEPTION(RecordReadError, Defect::fromMap(with({{"id", "x"}, {"document_id", "d"}})));

    const InspectionStage stage =
        InspectionStage::fromMap(with({{"id", "s"}, {"document_id", "d"}, {"number", qint64(2)}}));
    // Here sort_order is not in the row at all, which gives the same fallback as the NULL used for
    // the defect above.
    QCOMPARE(stage.sortOrder, 2);
    QCOMPARE(stage.toMap().size(), 9);

    const Signature signature = Signature::fromMap(with(
        {{"id", "g"}, {"document_id", "d"}, {"signature_image_path", QDir::toNativeSeparators("documents/d/s.png")}}));
    // With no signature_type in the row the older word "client" is the default. Code that compares
    // parties has to normalize it first, which gives "customer".
    QCOMPARE(signature.signatureType, QStringLiteral("client"));
    QCOMPARE(normalizeSignatureParty(signature.signatureType), std::optional<QString>("customer"));
    QCOMPARE(signature.personName, QString(""));
    QCOMPARE(signature.signatureImagePath,
             std::optional<QString>(QDir::toNativeSeparators(root.path() + "/documents/d/s.png")));
    QCOMPARE(signature.toMap().value("signature_image_path"), QVariant(QDir::toNativeSeparators("documents/d/s.png")));
    QCOMPARE(signature.toMap().size(), 10);

    const DocumentPhoto photo = DocumentPhoto::fromMap(
        with({{"id", "p"}, {"document_id", "d"}, {"width", QVariant()}, {"height", qint64(480)}}));
    // Width and height are read independently: a missing width does not discard the known height.
    QVERIFY(!photo.width);
    QCOMPARE(photo.height, std::optional<qint64>(480));
    QVERIFY(photo.isGeneral());
    // A photo has no number to fall back on, so its missing sort_order reads as 0.
    QCOMPARE(photo.sortOrder, 0);
    const ColumnMap photoRow = photo.toMap();
    QCOMPARE(photoRow.size(), 15);
    // The column has to be present and hold NULL. A writer that simply left out absent fields
    // would fail on this line.
    QVERIFY(photoRow.contains("width"));
    QVERIFY(!photoRow.value("width").isValid());
    QVERIFY_THROWS_EXCEPTION(RecordReadError,
                             DocumentPhoto::fromMap(with({{"id", "p"}, {"document_id", "d"}, {"width", "wide"}})));

    const PhotoAnnotation annotation =
        PhotoAnnotation::fromMap(with({{"id", "a"}, {"photo_id", "p"}, {"json_data", "{\"type\":\"arrow\"}"}}));
    // The annotation's JSON is carried as plain text and comes back character for character.
    QCOMPARE(annotation.toMap().value("json_data"), QVariant("{\"type\":\"arrow\"}"));

    // Generated files keep their path as stored.
    const QString stored = QDir::toNativeSeparators("generated/d/DV.pdf");
    const GeneratedFile file = GeneratedFile::fromMap(with(
        {{"id", "f"}, {"document_id", "d"}, {"file_type", "pdf"}, {"file_path", stored}, {"is_actual", qint64(1)}}));
    // This differs from the record's pdf_path and the signature image, which are resolved against
    // the data root when read. A caller that wants to open the file must resolve the path itself.
    QCOMPARE(file.filePath, stored);
    QVERIFY(file.isActual);
    QVERIFY_THROWS_EXCEPTION(
        RecordReadError, GeneratedFile::fromMap(with({{"id", "f"}, {"document_id", "d"}, {"file_type", qint64(1)}})));
}

// Two groups of words are merged into "executor" and "customer". Any other text passes through
// unchanged, including a known word with a capital or a leading space, since matching is exact.
void TestDocumentModel::signatureParty_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("executor") << "executor"
                              << "executor";
    QTest::newRow("contractor") << "contractor"
                                << "executor";
    QTest::newRow("company") << "company"
                             << "executor";
    QTest::newRow("customer") << "customer"
                              << "customer";
    QTest::newRow("client") << "client"
                            << "customer";
    QTest::newRow("capital") << "Executor"
                             << "Executor";
    QTest::newRow("padded") << " client"
                            << " client";
    QTest::newRow("other") << "witness"
                           << "witness";
}

void TestDocumentModel::signatureParty()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(normalizeSignatureParty(value), std::optional<QString>(expected));
    // A missing party stays missing and is not given a default.
    QCOMPARE(normalizeSignatureParty(std::nullopt), std::optional<QString>());
}

void TestDocumentModel::repairObject_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("customType");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("displayName");
    // The name is trimmed and joined to the translated type with a dash: "  GB-12  " gives
    // "Редуктор — GB-12".
    QTest::newRow("gearbox") << QVariant("gearbox") << QVariant() << QVariant("  GB-12  ") << true
                             << "Редуктор — GB-12";
    QTest::newRow("custom") << QVariant("custom") << QVariant(" Winch ") << QVariant("W1") << true << "Winch — W1";
    // For the custom type the typed-in text replaces the translated label, so a blank one leaves
    // the object incomplete. The name W1 is then not shown either.
    QTest::newRow("custom blank") << QVariant("custom") << QVariant("   ") << QVariant("W1") << false << "Не выбрано";
    QTest::newRow("no name") << QVariant("gearbox") << QVariant() << QVariant(" ") << false << "Не выбрано";
    QTest::newRow("no type") << QVariant() << QVariant() << QVariant("X") << false << "Не выбрано";
    // Completeness and label follow different rules. A type that is not blank counts as chosen,
    // but only an exact key gets a label, so " gearbox" is complete and still shows as not
    // selected.
    QTest::newRow("padded key") << QVariant(" gearbox") << QVariant() << QVariant("X") << true << "Не выбрано — X";
}

void TestDocumentModel::repairObject()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, customType);
    QFETCH(QVariant, name);
    QFETCH(bool, complete);
    QFETCH(QString, displayName);
    DocumentRecord document;
    // Keeps NULL and blank text apart: an invalid QVariant becomes an empty optional, while "   "
    // stays a string that the code under test must recognise as blank.
    auto optional = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
    document.repairObjectType = optional(type);
    document.repairObjectCustomType = optional(customType);
    document.repairObjectName = optional(name);
    QCOMPARE(hasRepairObject(document), complete);
    QCOMPARE(repairObjectDisplayName(russian, document), displayName);

    QCOMPARE(repairObjectTypeFromStorage(QStringLiteral("transfer_case")), RepairObjectType::TransferCase);
    QVERIFY(!repairObjectTypeFromStorage(QStringLiteral("  ")));
    QCOMPARE(repairObjectTypeLabelKey(std::nullopt), QStringLiteral("notSelected"));
    QCOMPARE(repairObjectTypeLabelKey(QStringLiteral("hydraulic_pump")), QStringLiteral("hydraulic_pump"));
}

// Runs the tests under QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDocumentModel)
#include "test_document_model.moc"
