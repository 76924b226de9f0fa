/*
 * Checks the names shown for a document's company, client and equipment, and which documents the
 * history list keeps for a query, status and type. The resolver tests save directory rows in a
 * fresh database and resolve records built in memory that point to those rows by id. The filter
 * tests mostly need no database: they join records and display names by hand and compare the
 * numbers of the documents kept. The test of stored times is the exception, since it needs times
 * written as exact text and read back through the repository. Labels go through kTranslate, so
 * what a query finds depends on the current language.
 */
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "features/documents/application/display_name_resolver.h"
#include "features/documents/application/document_history_filter.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/data/document_repository.h"
#include "support/await_task.h"
#include "support/scoped_language.h"
#include "support/temp_data_root.h"

#include <QTest>

#include <ctime>

using namespace kelmor;

namespace {

// Members are built from top to bottom, so the data root exists before the database object, and
// the resolver comes last because it reads through directories. Keep this order when adding
// members.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    DirectoryRepository directories{db};
    DisplayNameResolver resolver{directories};
};

// Builds a record in memory without storing it. The number doubles as the id, so records that must
// differ need different numbers. The status is left at its default, which typeAndStatusFilters
// expects to be Draft.
DocumentRecord document(DocumentType type, const QString &number = QStringLiteral("DV-2025-0001"))
{
    DocumentRecord d;
    d.id = number;
    d.documentType = type;
    d.documentNumber = number;
    // Creation and update fall in different months, March and April, so a query for one month
    // shows which of the two times was matched.
    d.createdAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0));
    d.updatedAt = QDateTime(QDate(2025, 4, 2), QTime(18, 30));
    return d;
}

// Looks the text up on every call instead of keeping it, so a language switched inside a test
// takes effect at once.
const Translate kTranslate = [](const QString &key) { return AppLocalizations::text(key); };

// Reduces the kept items to their numbers in the order given, so comparing with a list checks the
// order as well as the selection.
QStringList numbers(const QList<DocumentHistoryItem> &items)
{
    QStringList list;
    for (const auto &item : items)
        list.append(item.document.documentNumber);
    return list;
}

} // namespace

class TestDocumentDisplayAndHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:

    void namesOfExistingRows();
    void equipmentTitle_data();
    void equipmentTitle();
    void missingFlags();
    void workOrderCustomerComesFirst();
    void resolveAllMatchesEachDocumentAlone();

    void queryIsNormalised_data();
    void queryIsNormalised();
    void typeAndStatusFilters();
    void timesAreSearchedAsStored_data();
    void timesAreSearchedAsStored();
    void fieldsSearchedPerType();
    void labelsFollowTheLanguage();
};

void TestDocumentDisplayAndHistory::namesOfExistingRows()
{
    Fixture f;
    // The name is blank rather than absent. The company row does exist, so the expected result is
    // the "untitled" label and not the missing flag.
    const QString company = test::await(f.directories.save("companies", ColumnMap{{"name", "   "}}));
    const QString client = test::await(
        f.directories.save("clients", ColumnMap{{"name", "Acme"}, {"inn", "7707083893"}, {"phone", "+7 495 000"}}));
    DocumentRecord d = document(DocumentType::DefectReport);
    d.companyId = company;
    d.clientId = client;
    const DocumentDisplayNames names = test::await(f.resolver.resolve(d));
    QCOMPARE(names.companyName, std::optional<QString>("Без названия"));
    QCOMPARE(names.clientName, std::optional<QString>("Acme"));
    // No type was saved for this client. It comes out as an organization here, while the client
    // saved with a name alone in workOrderCustomerComesFirst comes out as a private person.
    QCOMPARE(names.clientType, std::optional<QString>("organization"));
    QCOMPARE(names.clientInn, std::optional<QString>("7707083893"));
    QCOMPARE(names.clientPhone, std::optional<QString>("+7 495 000"));
    // The record names no equipment, so there is neither a title nor a missing flag: missing means
    // that an id was given and no row was found for it.
    QVERIFY(!names.equipmentTitle);
    QVERIFY(!names.companyMissing && !names.clientMissing && !names.equipmentMissing);
}

void TestDocumentDisplayAndHistory::equipmentTitle_data()
{
    QTest::addColumn<ColumnMap>("values");
    QTest::addColumn<QString>("title");
    QTest::newRow("brand and model") << ColumnMap{{"brand", "Komatsu"}, {"model", "PC200"}} << "Komatsu PC200";
    // Both numbers are filled in, and the title shows the VIN alone: S1 must not appear.
    QTest::newRow("vin before serial") << ColumnMap{{"brand", "Komatsu"},
                                                    {"model", "PC200"},
                                                    {"vin", "VIN1"},
                                                    {"serial_number", "S1"}}
                                       << "Komatsu PC200 / VIN1";
    // Values of nothing but spaces count as empty. Brand and model give way to the "untitled"
    // label, and the blank VIN is passed over for the serial number.
    QTest::newRow("blank brand and model")
        << ColumnMap{{"brand", " "}, {"model", "  "}, {"vin", " "}, {"serial_number", "SN-42"}}
        << "Без названия / SN-42";
    // With no VIN and no serial number the state number is used. The absent brand leaves no space
    // in front of the model.
    QTest::newRow("state number last") << ColumnMap{{"model", "PC200"}, {"state_number", "A123BC"}} << "PC200 / A123BC";
}

void TestDocumentDisplayAndHistory::equipmentTitle()
{
    QFETCH(ColumnMap, values);
    QFETCH(QString, title);
    Fixture f;
    DocumentRecord d = document(DocumentType::InspectionAct);
    // The values go through the directory table and are read back by id, so the title is checked
    // on a stored row and not on the map itself.
    d.equipmentId = test::await(f.directories.save("equipment", values));
    QCOMPARE(test::await(f.resolver.resolve(d)).equipmentTitle, std::optional<QString>(title));
}

void TestDocumentDisplayAndHistory::missingFlags()
{
    Fixture f;
    const QString client = test::await(f.directories.save("clients", ColumnMap{{"name", "Gone"}}));
    // Deleted after its id was taken, so the document below points to a client that was once
    // there.
    test::await(f.directories.deleteRow("clients", client));
    DocumentRecord d = document(DocumentType::DefectReport);
    d.companyId = "  "; // present but blank: no lookup, still missing
    d.clientId = client;
    const DocumentDisplayNames names = test::await(f.resolver.resolve(d));
    QVERIFY(names.companyMissing);
    QVERIFY(names.clientMissing);
    // The name of a deleted client is not shown, even though the document still carries its id.
    QVERIFY(!names.clientName);
    QVERIFY(!names.equipmentMissing); // no equipment named at all
}

void TestDocumentDisplayAndHistory::workOrderCustomerComesFirst()
{
    Fixture f;
    const QString deleted = test::await(f.directories.save("clients", ColumnMap{{"name", "Deleted"}}));
    test::await(f.directories.deleteRow("clients", deleted));
    const QString live = test::await(f.directories.save("clients", ColumnMap{{"name", "Live"}}));
    DocumentRecord d = document(DocumentType::WorkOrder);
    // A work order can name its client in two fields, the customer and the client id. The customer
    // starts out as the deleted client, so the choice between the two shows in the result.
    d.workOrderCustomerId = deleted;
    DocumentDisplayNames names = test::await(f.resolver.resolve(d));
    QVERIFY(!names.clientName);
    QVERIFY(names.clientMissing);
    // The customer wins over the client id when both are set.
    d.clientId = live;
    names = test::await(f.resolver.resolve(d));
    // The customer wins even though its row is gone: there is no fallback to the live client,
    // which would show a name the work order was not made out to.
    QVERIFY(!names.clientName);
    // With the customer unset, the same record falls back to its client id and finds the live row.
    d.workOrderCustomerId.reset();
    names = test::await(f.resolver.resolve(d));
    QCOMPARE(names.clientName, std::optional<QString>("Live"));
    QCOMPARE(names.clientType, std::optional<QString>("private_person"));
}

void TestDocumentDisplayAndHistory::resolveAllMatchesEachDocumentAlone()
{
    // Documents that share rows, name a deleted row, and name a client and a machine
    // whose ids are the same text: the names read once for many documents must be the
    // names each document gets alone.
    Fixture f;
    const QString acme = test::await(f.directories.save("clients", ColumnMap{{"name", "Acme"}}));
    const QString gone = test::await(f.directories.save("clients", ColumnMap{{"name", "Gone"}}));
    test::await(f.directories.deleteRow("clients", gone));
    const QString sharedId = QStringLiteral("same-id");
    const QString client = test::await(f.directories.save("clients", ColumnMap{{"name", "Client named by id"}}));
    const QString machine =
        test::await(f.directories.save("equipment", ColumnMap{{"brand", "Volvo"}, {"model", "EC220"}}));
    test::await(f.db.run([&](SqlConnection &c) {
        // Gives a client and a machine the same id, which the repository would not do by itself
        // when saving. Names looked up by id alone, without the table, would then mix the two up.
        c.execute(QStringLiteral("UPDATE clients SET id = ? WHERE id = ?"), {sharedId, client});
        c.execute(QStringLiteral("UPDATE equipment SET id = ? WHERE id = ?"), {sharedId, machine});
    }));

    QList<DocumentRecord> records;
    // The clients of records 0 to 4 in turn: Acme, the deleted one, the shared id, Acme again and
    // none. The repeated Acme covers a row shared by two documents.
    for (const std::optional<QString> &client : {std::optional<QString>(acme), std::optional<QString>(gone),
                                                 std::optional<QString>(sharedId), std::optional<QString>(acme),
                                                 std::optional<QString>()}) {
        DocumentRecord d = document(DocumentType::InspectionAct, QStringLiteral("N-%1").arg(records.size()));
        d.clientId = client;
        // The size is read before the append, so it equals the index of the record being built.
        // Records 0, 2 and 4 get the shared id; 1 and 3 get the deleted client's id, under which
        // no equipment was saved.
        d.equipmentId = records.size() % 2 == 0 ? std::optional<QString>(sharedId) : std::optional<QString>(gone);
        records.append(d);
    }
    const QList<DocumentDisplayNames> all = test::await(f.resolver.resolveAll(records));
    // Results are matched to records by position, so there must be one for each record, including
    // the last, which has no client.
    QCOMPARE(all.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const DocumentDisplayNames alone = test::await(f.resolver.resolve(records.at(i)));
        QCOMPARE(all.at(i).clientName, alone.clientName);
        QCOMPARE(all.at(i).clientMissing, alone.clientMissing);
        QCOMPARE(all.at(i).equipmentTitle, alone.equipmentTitle);
        QCOMPARE(all.at(i).equipmentMissing, alone.equipmentMissing);
    }
    // The loop only shows that both ways agree. These fixed values make sure they do not agree on
    // a wrong answer: record 2 has the same id for client and machine and must get a different
    // name for each.
    QCOMPARE(all.at(2).clientName, std::optional<QString>("Client named by id"));
    QCOMPARE(all.at(2).equipmentTitle, std::optional<QString>("Volvo EC220"));
    QVERIFY(all.at(1).clientMissing && all.at(1).equipmentMissing);
    QCOMPARE(all.at(3).clientName, std::optional<QString>("Acme"));
}

void TestDocumentDisplayAndHistory::queryIsNormalised_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    const QStringList reports{"DV-2025-0001", "DV-2025-0002"};
    // Trimmed, lower-cased and with its runs of spaces reduced to one, the query becomes
    // "дефектная ведомость", which matches the type label of the two reports.
    QTest::newRow("russian title in capitals") << "  ДЕФЕКТНАЯ    ВЕДОМОСТЬ " << reports;
    QTest::newRow("tab between words") << "дефектная\tведомость" << reports;
    // The inspection act is absent because the test moves its update to 20 March; the reports keep
    // 2 April.
    QTest::newRow("month of update") << "2025-04" << reports;
    // All three records were created on 10 March. The numbers are listed in the order the items
    // are passed in, which the filter must keep.
    QTest::newRow("month of creation") << "2025-03" << QStringList{"DV-2025-0001", "IA-2025-0001", "DV-2025-0002"};
    // A query of nothing but spaces is empty once trimmed and so excludes nothing.
    QTest::newRow("empty") << "   " << QStringList{"DV-2025-0001", "IA-2025-0001", "DV-2025-0002"};
    // The item stores the type as "organization"; the query matches its translated label instead.
    QTest::newRow("client type label") << "организация" << QStringList{"DV-2025-0002"};
    QTest::newRow("client name") << "acme" << QStringList{"DV-2025-0002"};
    QTest::newRow("no match") << "zzz" << QStringList{};
}

void TestDocumentDisplayAndHistory::queryIsNormalised()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    DocumentHistoryItem first{document(DocumentType::DefectReport, "DV-2025-0001"), {}};
    DocumentHistoryItem act{document(DocumentType::InspectionAct, "IA-2025-0001"), {}};
    // Moves the update into March, so that the act can be told from the two reports by the month
    // of update.
    act.document.updatedAt = QDateTime(QDate(2025, 3, 20), QTime(8, 0));
    DocumentHistoryItem second{document(DocumentType::DefectReport, "DV-2025-0002"), {}};
    // Set by hand in place of a resolver run. Only this item has a client, so the two client rows
    // can match nothing else.
    second.displayNames.clientName = "ACME Ltd";
    second.displayNames.clientType = "organization";
    const auto kept = DocumentHistoryFilter().apply({first, act, second}, kTranslate, query);
    QCOMPARE(numbers(kept), expected);
}

void TestDocumentDisplayAndHistory::timesAreSearchedAsStored_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("found");
    QTest::newRow("day as stored") << "2025-03-31" << true;
    // The query is compared in lower case, so the T of the stored time is written small here, like
    // the Z in the next row.
    QTest::newRow("time as stored") << "2025-03-31t22:00" << true;
    QTest::newRow("zone mark") << "22:00:00.000z" << true;
    // The negative case: 1 April is the local day of the creation, but neither stored text
    // contains it.
    QTest::newRow("local day in another zone") << "2025-04-01" << false;
    QTest::newRow("update as stored") << "2025-04-02t10:15" << true;
}

void TestDocumentDisplayAndHistory::timesAreSearchedAsStored()
{
    QFETCH(QString, query);
    QFETCH(bool, found);
    // Nine hours east of UTC: the stored 22:00 UTC is the next morning here.
    struct ZoneOverride {
        // Both are read before the constructor body changes the variable. Whether it was set is
        // kept separately, because qgetenv returns an empty array for an unset variable as well as
        // for an empty one.
        QByteArray before = qgetenv("TZ");
        bool had = qEnvironmentVariableIsSet("TZ");
        ZoneOverride()
        {
            // POSIX writes the offset with the sign reversed, so JST-9 means nine hours ahead of
            // UTC. The C library picks up the change when tzset is called.
            qputenv("TZ", "JST-9");
            tzset();
        }
        ~ZoneOverride()
        {
            // A destructor does the restoring because QCOMPARE returns from the test when it
            // fails; code at the end of the test would then be skipped and later tests would run
            // in this zone.
            if (had)
                qputenv("TZ", before);
            else
                qunsetenv("TZ");
            tzset();
        }
    } zone;
    // Declared after the zone, so the database is built with the zone already in force and
    // destroyed before it is restored.
    Fixture f;
    DocumentRepository documents(f.db);
    const QString id = test::await(documents.create(DocumentType::DefectReport, std::nullopt));
    test::await(f.db.run([id](SqlConnection &c) {
        // Written by SQL to get exact texts. The creation time carries a Z and the update time
        // does not, so both forms of stored time are searched.
        c.execute("UPDATE documents SET created_at = '2025-03-31T22:00:00.000Z', "
                  "updated_at = '2025-04-02T10:15:00.000' WHERE id = ?",
                  {id});
    }));
    const DocumentRecord stored = *test::await(documents.byId(id));
    // Proves that the zone took effect: 22:00 UTC plus nine hours is 07:00 on 1 April. Without
    // that, the row expecting no match for 1 April would pass without testing anything.
    QCOMPARE(stored.createdAt.toLocalTime().date(), QDate(2025, 4, 1));

    const auto kept = DocumentHistoryFilter().apply({DocumentHistoryItem{stored, {}}}, kTranslate, query);
    QCOMPARE(kept.size(), found ? 1 : 0);
}

void TestDocumentDisplayAndHistory::typeAndStatusFilters()
{
    // Three items cover the combinations needed: two types share the Draft status, and one type
    // has two statuses.
    DocumentHistoryItem draft{document(DocumentType::DefectReport, "DV-1"), {}};
    DocumentHistoryItem generated{document(DocumentType::DefectReport, "DV-2"), {}};
    generated.document.status = DocumentStatus::PdfGenerated;
    DocumentHistoryItem order{document(DocumentType::WorkOrder, "WO-1"), {}};
    const QList<DocumentHistoryItem> items{draft, generated, order};
    const DocumentHistoryFilter filter;
    // The empty query and the unset status restrict nothing, so the type alone decides.
    QCOMPARE(numbers(filter.apply(items, kTranslate, "", std::nullopt, DocumentType::DefectReport)),
             (QStringList{"DV-1", "DV-2"}));
    QCOMPARE(numbers(filter.apply(items, kTranslate, "", DocumentStatus::Draft)), (QStringList{"DV-1", "WO-1"}));
    // Filters given together must all hold: DV-1 shares the status but not the type, so the work
    // order remains.
    QCOMPARE(numbers(filter.apply(items, kTranslate, "", DocumentStatus::Draft, DocumentType::WorkOrder)),
             QStringList{"WO-1"});
}

void TestDocumentDisplayAndHistory::fieldsSearchedPerType()
{
    DocumentHistoryItem order{document(DocumentType::WorkOrder, "WO-1"), {}};
    order.document.workOrderBrand = "Liebherr";
    DocumentHistoryItem completion{document(DocumentType::WorkCompletionAct, "WCA-1"), {}};
    completion.document.workOrderBrand = "Liebherr";
    DocumentHistoryItem report{document(DocumentType::DefectReport, "DV-1"), {}};
    report.document.repairObjectName = "Liebherr pump";
    // A value in a field that a defect report is not searched by. The report must be found by its
    // repair object and not by this brand.
    report.document.workOrderBrand = "Hitachi";
    DocumentHistoryItem withCompany{document(DocumentType::InspectionAct, "IA-1"), {}};
    withCompany.displayNames.companyName = "Liebherr Service";
    withCompany.document.responsiblePersonName = "Hitachi Ivanov";
    const QList<DocumentHistoryItem> items{order, completion, report, withCompany};
    const DocumentHistoryFilter filter;
    // A work completion act is not found by its machine brand, nor anything by its company.
    QCOMPARE(numbers(filter.apply(items, kTranslate, "liebherr")), (QStringList{"WO-1", "DV-1"}));
    // The report also holds this word, in its machine brand, and is left out; the inspection act
    // is found through its responsible person.
    QCOMPARE(numbers(filter.apply(items, kTranslate, "hitachi")), QStringList{"IA-1"});
    // A defect report without a repair object kind is found by the "not selected" label.
    QCOMPARE(numbers(filter.apply(items, kTranslate, AppLocalizations::text("notSelected"))), QStringList{"DV-1"});
}

void TestDocumentDisplayAndHistory::labelsFollowTheLanguage()
{
    // Built before the language changes. The items hold the type and not its label, so the label
    // is looked up when the filter runs.
    const QList<DocumentHistoryItem> items{{document(DocumentType::DefectReport, "DV-1"), {}}};
    // Has to stay in scope for both calls below, as it holds English for as long as it lives.
    const test::ScopedLanguage english(QStringLiteral("en"));
    QCOMPARE(numbers(DocumentHistoryFilter().apply(items, kTranslate, "DEFECT report")), QStringList{"DV-1"});
    // The Russian title, which finds reports in queryIsNormalised, must find none in English:
    // labels of the current language are searched and no others.
    QVERIFY(DocumentHistoryFilter().apply(items, kTranslate, "дефектная").isEmpty());
}

// These tests need an application object but no windows, so the main without a GUI is enough.
QTEST_GUILESS_MAIN(TestDocumentDisplayAndHistory)
#include "test_document_display_and_history.moc"
