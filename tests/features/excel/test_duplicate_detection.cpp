// Marking imported rows that match live directory rows: identity keys per kind, the
// three duplicate modes, case folding beyond ASCII, and the client warning of equipment.

#include "core/database/app_database.h"
#include "features/excel/data/duplicate_detection_service.h"
#include "features/excel/domain/excel_validation_service.h"
#include "support/await_task.h"
#include "support/temp_data_root.h"

#include <QTest>

using namespace kelmor;

// QTest columns and QFETCH carry these enums inside QVariant, which needs them declared as
// metatypes. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(ExcelDataType)
Q_DECLARE_METATYPE(DuplicateMode)
Q_DECLARE_METATYPE(ImportRowStatus)

namespace {

// Serves as the creation and update time, and as deleted_at for the rows that are to count as
// deleted.
const QString kStamp = QStringLiteral("2025-01-01T00:00:00.000");

// Each test gets an empty database of its own. The data root is declared first so that it outlives
// the database, and the database before the service that refers to it. Rows are inserted with
// plain SQL, which lets a test store blanks and NULLs exactly as it needs them.
struct Fixture {
    test::TempDataRoot root;
    AppDatabase db;
    DuplicateDetectionService service{db};

    void exec(const QString &sql, const SqlParams &params = {})
    {
        test::await(db.run([sql, params](SqlConnection &c) { c.execute(sql, params); }));
    }
    // The fields are QVariant so that a case can choose between NULL, given as an invalid
    // QVariant, and an empty or padded text. All rows are stored as 'organization', including the
    // one that the private person case finds by name.
    void client(const QString &id, const QVariant &name, const QVariant &inn, const QVariant &phone = {},
                const QVariant &deletedAt = {})
    {
        exec("INSERT INTO clients (id, client_type, name, inn, phone, deleted_at, created_at, updated_at) "
             "VALUES (?, 'organization', ?, ?, ?, ?, ?, ?)",
             {id, name, inn, phone, deletedAt, kStamp, kStamp});
    }
    void equipment(const QString &id, const QVariant &vin, const QVariant &serial, const QVariant &brand,
                   const QVariant &model, const QVariant &state, const QVariant &deletedAt = {})
    {
        exec("INSERT INTO equipment (id, vin, serial_number, brand, model, state_number, deleted_at, created_at, "
             "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
             {id, vin, serial, brand, model, state, deletedAt, kStamp, kStamp});
    }
    // An empty group and a NULL group are different here: the first can be matched by a row
    // without a group, the second cannot.
    void defectTemplate(const QString &id, const QVariant &category, const QString &name, const QVariant &group)
    {
        exec("INSERT INTO defect_templates (id, category, defect_name, object_group, created_at, updated_at) "
             "VALUES (?, ?, ?, ?, ?, ?)",
             {id, category, name, group, kStamp, kStamp});
    }

    // Stored rows every case of the table below sees.
    void seed()
    {
        // The blanks around the INN are deliberate; a row with "7700" must still find this client.
        client("c-inn", "ООО Альфа", " 7700 ");
        client("c-name", "ООО Ромашка", QVariant(), "+7 900 111-22-33");
        client("c-deleted", "Удалённый", "5000", QVariant(), kStamp);
        // Has neither INN nor phone, so only a row that is looked up by name alone can find it.
        client("c-null-name-phone", "ИП Кузнецов", QVariant(), QVariant());
        equipment("e-vin", "XTA21099", QVariant(), "Lada", "2109", QVariant());
        equipment("e-serial", QVariant(), "SN-1", QVariant(), QVariant(), QVariant());
        equipment("e-plate", QVariant(), QVariant(), "КамАЗ", "Ё-65115", "А123ВС77");
        equipment("e-deleted", "VIN-GONE", QVariant(), QVariant(), QVariant(), QVariant(), kStamp);
        defectTemplate("t-full", "Гидравлика", "Течь масла", "Стрела");
        defectTemplate("t-other", "other", "Износ", "");
        defectTemplate("t-null-group", "other", "Трещина", QVariant());
    }
};

// Builds the preview with the real validation service, so markDuplicates() receives the statuses
// and messages an import would give it. The cells come from the lists passed in, and no workbook
// has to be read.
ExcelImportPreview validated(ExcelDataType type, const QStringList &headers, const QList<QStringList> &rows,
                             DuplicateMode mode)
{
    QList<SheetRow> sparse;
    for (const QStringList &cells : rows)
        sparse.append(SheetRow::fromCells(cells));
    return ExcelValidationService().validate(type, headers, sparse, QStringLiteral("/tmp/in.xlsx"),
                                             QStringLiteral("in.xlsx"), mode);
}

} // namespace

class TestDuplicateDetection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each case looks up a single imported row among the seeded ones. The kind of row and the
    // filled cells decide which key is used, and many cases hold a second, weaker match that must
    // not be taken.
    void identityKeys_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("existing"); // "" for no duplicate

        const auto clients = ExcelDataType::Clients;
        const auto equipment = ExcelDataType::Equipment;
        const auto templates = ExcelDataType::DefectTemplates;

        QTest::newRow("INN stored with blanks") << clients << QStringList{"name", "inn"} << QStringList{"X", "7700"}
                                                << "c-inn";
        // The name equals that of c-name, but the row has an INN of its own, and an INN that finds
        // nothing does not fall back to the name.
        QTest::newRow("INN alone decides") << clients << QStringList{"name", "inn"}
                                           << QStringList{"ООО Ромашка", "1234"} << "";
        // Case folding limited to ASCII would leave these Cyrillic letters different and miss the
        // match.
        QTest::newRow("Cyrillic name in another case")
            << clients << QStringList{"name"} << QStringList{"ооо ромашка"} << "c-name";
        QTest::newRow("name and the same phone")
            << clients << QStringList{"name", "phone"} << QStringList{"ООО РОМАШКА", "+7 900 111-22-33"} << "c-name";
        // Phones are compared as text: the digits are the same as those of c-name, but the spaces
        // and hyphens are not, so there is no match.
        QTest::newRow("name and another phone text")
            << clients << QStringList{"name", "phone"} << QStringList{"ООО Ромашка", "+79001112233"} << "";
        // A filled phone makes the key name plus phone. The name fits c-null-name-phone, but its
        // missing phone equals nothing.
        QTest::newRow("stored phone NULL never matches name and phone")
            << clients << QStringList{"name", "phone"} << QStringList{"ИП Кузнецов", "12345"} << "";
        // For a person the name decides even though an INN is given: 7700 would lead to c-inn, yet
        // the expected row is the one with the matching name.
        QTest::newRow("private person by name")
            << clients << QStringList{"client_type", "full_name", "inn"}
            << QStringList{"person", "ИП КУЗНЕЦОВ", "7700"} << "c-null-name-phone";
        QTest::newRow("soft-deleted client") << clients << QStringList{"name", "inn"} << QStringList{"Удалённый", "5000"}
                                             << "";

        QTest::newRow("VIN in another case") << equipment << QStringList{"vin"} << QStringList{"xta21099"} << "e-vin";
        // SN-1 belongs to e-serial, but a filled VIN is the only key tried, and OTHER is not
        // stored.
        QTest::newRow("VIN alone decides over a matching serial")
            << equipment << QStringList{"vin", "serial_number"} << QStringList{"OTHER", "SN-1"} << "";
        QTest::newRow("serial number") << equipment << QStringList{"serial_number", "brand"} << QStringList{"sn-1", "X"}
                                       << "e-serial";
        QTest::newRow("brand, model and plate in Cyrillic")
            << equipment << QStringList{"brand", "model", "state_number"} << QStringList{"камаз", "ё-65115", "а123вс77"}
            << "e-plate";
        // Brand and model fit e-plate, but this key needs all three parts. With an empty plate the
        // row has nothing to be looked up by.
        QTest::newRow("plate missing: no key")
            << equipment << QStringList{"brand", "model", "state_number"} << QStringList{"КамАЗ", "Ё-65115", ""} << "";
        QTest::newRow("soft-deleted equipment") << equipment << QStringList{"vin"} << QStringList{"VIN-GONE"} << "";

        QTest::newRow("template by category, name and group")
            << templates << QStringList{"category", "defect_name", "object_group"}
            << QStringList{"гидравлика", "ТЕЧЬ МАСЛА", "стрела"} << "t-full";
        // A missing category is looked up as "other" and a missing group as empty text, which
        // together with the name gives the key of t-other.
        QTest::newRow("template without category or group")
            << templates << QStringList{"defect_name"} << QStringList{"износ"} << "t-other";
        // Differs from the case above only in the stored row: t-null-group holds NULL where
        // t-other holds an empty text.
        QTest::newRow("stored NULL group never matches")
            << templates << QStringList{"defect_name"} << QStringList{"Трещина"} << "";
        QTest::newRow("template in another group")
            << templates << QStringList{"category", "defect_name", "object_group"}
            << QStringList{"Гидравлика", "Течь масла", "Рама"} << "";
    }

    // Runs in the update mode, where a match shows as WillUpdate. The id, the status and the
    // message must agree: all three are set for a duplicate and none of them otherwise.
    void identityKeys()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, cells);
        QFETCH(QString, existing);

        Fixture f;
        f.seed();
        const ExcelImportPreview marked =
            test::await(f.service.markDuplicates(validated(type, headers, {cells}, DuplicateMode::UpdateExisting)));
        QCOMPARE(marked.rows.size(), 1);
        const ExcelImportRow &row = marked.rows.first();
        // value_or turns a missing id into an empty string, which equals the "" of the cases
        // without a duplicate.
        QCOMPARE(row.existingId.value_or(QString()), existing);
        QCOMPARE(row.status == ImportRowStatus::WillUpdate, !existing.isEmpty());
        QCOMPARE(row.messages.contains(QStringLiteral("Duplicate found")), !existing.isEmpty());
    }

    void modesMarkRows_data()
    {
        QTest::addColumn<DuplicateMode>("mode");
        QTest::addColumn<ImportRowStatus>("status");
        QTest::newRow("skip") << DuplicateMode::SkipDuplicates << ImportRowStatus::WillSkip;
        QTest::newRow("update") << DuplicateMode::UpdateExisting << ImportRowStatus::WillUpdate;
        // This mode still reports a match with a stored row, but under the status Duplicate, as
        // the row is neither skipped nor turned into an update.
        QTest::newRow("create new") << DuplicateMode::CreateNew << ImportRowStatus::Duplicate;
    }

    // A warning row keeps its messages before "Duplicate found"; an error row is never
    // marked.
    void modesMarkRows()
    {
        QFETCH(DuplicateMode, mode);
        QFETCH(ImportRowStatus, status);

        Fixture f;
        f.seed();
        // The first row matches c-inn and has a phone that draws a warning, the second has the
        // same INN but fails validation, and the third has an INN that is not stored.
        const ExcelImportPreview preview =
            validated(ExcelDataType::Clients, {"client_type", "name", "inn", "phone"},
                      {{"", "Альфа", "7700", "12"}, {"partner", "", "7700", ""}, {"", "Новый", "9900", ""}}, mode);
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(preview));
        QCOMPARE(marked.rows.size(), 3);

        // The duplicate status replaces the Warning that validation gave the row, while the
        // warning's message stays in the list.
        QCOMPARE(int(marked.rows.at(0).status), int(status));
        QCOMPARE(marked.rows.at(0).existingId.value_or(QString()), QStringLiteral("c-inn"));
        QCOMPARE(marked.rows.at(0).messages, (QStringList{"Phone format looks unusual", "Duplicate found"}));

        QCOMPARE(marked.rows.at(1).status, ImportRowStatus::Error);
        QVERIFY(!marked.rows.at(1).existingId);
        QVERIFY(!marked.rows.at(1).messages.contains(QStringLiteral("Duplicate found")));

        QCOMPARE(marked.rows.at(2).status, ImportRowStatus::Valid);
        QVERIFY(!marked.rows.at(2).existingId);
        // The returned preview has to carry over the mode and the file name along with the marked
        // rows.
        QCOMPARE(marked.duplicateMode, mode);
        QCOMPARE(marked.fileName, QStringLiteral("in.xlsx"));
    }

    // In the skip and update modes a row whose key repeats an earlier row of the workbook
    // that the import writes is that row's duplicate, found by the keys that row is
    // stored under; a stored row is looked up first. Each row reads "status", then
    // "<n" for the place of the new row it repeats or "=id" for the stored row it updates.
    void repeatsWithinOneWorkbook_data()
    {
        QTest::addColumn<ExcelDataType>("type");
        QTest::addColumn<DuplicateMode>("mode");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("marks");

        const auto clients = ExcelDataType::Clients;
        const auto skip = DuplicateMode::SkipDuplicates;
        const auto update = DuplicateMode::UpdateExisting;
        const QStringList clientColumns{"client_type", "name", "inn", "phone"};
        // The first two rows share an INN under different names and the third has another INN.
        // None of these values is seeded, so any mark must come from the rows themselves.
        const QList<QStringList> sameInn{{"", "Вега", "9900", ""}, {"", "Вега-2", "9900", ""}, {"", "Другой", "9901", ""}};

        QTest::newRow("skip: the same INN") << clients << skip << clientColumns << sameInn
                                            << QStringList{"valid", "willSkip<0", "valid"};
        QTest::newRow("update: the same INN") << clients << update << clientColumns << sameInn
                                              << QStringList{"valid", "willUpdate<0", "valid"};
        // In this mode a repeat inside the workbook gets no mark at all, unlike a match with a
        // stored row, which becomes Duplicate.
        QTest::newRow("create new: both are written")
            << clients << DuplicateMode::CreateNew << clientColumns << sameInn << QStringList{"valid", "valid", "valid"};
        // A row is looked up by one key but remembered under several: the first row has an INN,
        // and the second, without one, must still find it by name.
        QTest::newRow("a name in another case repeats a row found by its INN")
            << clients << update << clientColumns << QList<QStringList>{{"", "ООО Вега", "9900", ""}, {"", "ооо вега", "", ""}}
            << QStringList{"valid", "willUpdate<0"};
        QTest::newRow("name and phone") << clients << skip << clientColumns
                                        << QList<QStringList>{{"", "Вега", "", "+7 900 1"}, {"", "ВЕГА", "", "+7 900 1"},
                                                              {"", "Вега", "", "+7 900 2"}}
                                        << QStringList{"valid", "willSkip<0", "valid"};
        QTest::newRow("an error row is not written, so not repeated")
            << clients << skip << clientColumns << QList<QStringList>{{"partner", "", "9900", ""}, {"", "Вега", "9900", ""}}
            << QStringList{"error", "valid"};
        // The first row matches c-inn and is skipped, so its name is not remembered. The second
        // therefore counts as new, and the third repeats the second, giving "<1" and not "<0".
        QTest::newRow("a skipped row is not written, so not repeated")
            << clients << skip << clientColumns
            << QList<QStringList>{{"", "Вега", "7700", ""}, {"", "Вега", "", ""}, {"", "Вега", "", ""}}
            << QStringList{"willSkip=c-inn", "valid", "willSkip<1"};
        // The second row's name fits both the stored c-inn and the first row, and the stored one
        // wins. The first row is itself valid because its INN 9900 decides and is not stored.
        QTest::newRow("a stored row is looked up first")
            << clients << update << clientColumns << QList<QStringList>{{"", "ООО Альфа", "9900", ""}, {"", "ооо альфа", "", ""}}
            << QStringList{"valid", "willUpdate=c-inn"};
        // The first row creates nothing new that could be referred to, so its repeat gets the
        // stored id instead of "<0".
        QTest::newRow("the repeat of a row that updates a stored row updates that row")
            << clients << update << clientColumns << QList<QStringList>{{"", "Вега", "7700", ""}, {"", "вега", "", ""}}
            << QStringList{"willUpdate=c-inn", "willUpdate=c-inn"};
        // The second row is an update of the first and brings it the name "Вега-2". The third row
        // finds that name, and its mark must lead to row 0, where the record is created, not to
        // row 1.
        QTest::newRow("the repeat of a repeat updates the first row")
            << clients << update << clientColumns
            << QList<QStringList>{{"", "Вега", "9900", ""}, {"", "Вега-2", "9900", ""}, {"", "вега-2", "", ""}}
            << QStringList{"valid", "willUpdate<0", "willUpdate<0"};
        // The third row shares SN-9 with the first, but its own VIN decides, as it does against
        // stored rows.
        QTest::newRow("equipment by VIN, not by a serial number after it")
            << ExcelDataType::Equipment << skip << QStringList{"vin", "serial_number"}
            << QList<QStringList>{{"XTA1", "SN-9"}, {"xta1", ""}, {"OTHER", "SN-9"}}
            << QStringList{"valid", "willSkip<0", "valid"};
        // The empty category of the first row is stored as "other", which is why "OTHER" in the
        // second row repeats it. The third differs in its group.
        QTest::newRow("defect templates by category, name and group")
            << ExcelDataType::DefectTemplates << update << QStringList{"category", "defect_name", "object_group"}
            << QList<QStringList>{{"", "Износ", "Стрела"}, {"OTHER", "износ", "стрела"}, {"", "Износ", "Рама"}}
            << QStringList{"valid", "willUpdate<0", "valid"};
        // Stored with a NULL group, which no lookup matches.
        QTest::newRow("defect templates without a group column")
            << ExcelDataType::DefectTemplates << skip << QStringList{"defect_name"}
            << QList<QStringList>{{"Износ-2"}, {"Износ-2"}} << QStringList{"valid", "valid"};
    }

    // Turns each marked row into one short text and compares the whole list, so a failure shows
    // which row differs. A row carrying both a place and an id would give a text that no case
    // expects.
    void repeatsWithinOneWorkbook()
    {
        QFETCH(ExcelDataType, type);
        QFETCH(DuplicateMode, mode);
        QFETCH(QStringList, headers);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, marks);

        Fixture f;
        f.seed();
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(validated(type, headers, rows, mode)));
        QStringList read;
        for (const ExcelImportRow &row : marked.rows) {
            QString mark = importRowStatusName(row.status);
            // A negative repeatsRow means that the row repeats no other; 0 is a valid place, that
            // of the first row.
            if (row.repeatsRow >= 0)
                mark += QStringLiteral("<%1").arg(row.repeatsRow);
            if (row.existingId)
                mark += QLatin1Char('=') + *row.existingId;
            // The message must be there exactly when the row points to an earlier row or to a
            // stored one.
            QCOMPARE(row.messages.contains(QStringLiteral("Duplicate found")), mark.contains(u'<') || mark.contains(u'='));
            read.append(mark);
        }
        QCOMPARE(read, marks);
    }

    // An empty table: the rows are still matched with each other.
    void repeatsIntoAnEmptyTable()
    {
        // seed() is left out on purpose. Returning early because there are no stored clients would
        // leave the second row unmarked.
        Fixture f;
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(validated(
            ExcelDataType::Clients, {"name", "inn"}, {{"Вега", "9900"}, {"Вега", "9900"}}, DuplicateMode::SkipDuplicates)));
        QCOMPARE(marked.rows.at(1).status, ImportRowStatus::WillSkip);
        QCOMPARE(marked.rows.at(1).repeatsRow, 0);
    }

    // The VIN used in all cases is not stored, so no duplicate mark interferes and the status
    // depends on the client lookup alone.
    void equipmentClientWarning_data()
    {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("warned");
        QTest::newRow("client by INN") << QStringList{"vin", "client_inn"} << QStringList{"V1", "7700"} << false;
        // Here an unknown INN does fall back to the name, unlike in the duplicate search for
        // clients, where a given INN decides alone.
        QTest::newRow("unknown INN but known Cyrillic name")
            << QStringList{"vin", "client_inn", "client_name"} << QStringList{"V1", "1111", "ооо альфа"} << false;
        QTest::newRow("neither found")
            << QStringList{"vin", "client_inn", "client_name"} << QStringList{"V1", "1111", "ООО Бета"} << true;
        // The INN 5000 exists only on c-deleted, and a deleted client cannot be linked.
        QTest::newRow("deleted client") << QStringList{"vin", "client_inn"} << QStringList{"V1", "5000"} << true;
        // A name of blanks counts as no client given, so there is nothing to warn about.
        QTest::newRow("no client named") << QStringList{"vin", "client_name"} << QStringList{"V1", "  "} << false;
    }

    void equipmentClientWarning()
    {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, cells);
        QFETCH(bool, warned);

        Fixture f;
        f.seed();
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(
            validated(ExcelDataType::Equipment, headers, {cells}, DuplicateMode::SkipDuplicates)));
        const ExcelImportRow &row = marked.rows.first();
        QCOMPARE(row.messages.contains(
                     QStringLiteral("Client not found; equipment will import without client link")),
                 warned);
        QCOMPARE(row.status, warned ? ImportRowStatus::Warning : ImportRowStatus::Valid);
    }

    // The client warning comes before the duplicate mark, which then sets the status.
    void missingClientAndDuplicate()
    {
        Fixture f;
        f.seed();
        // The VIN is that of e-vin and the client name is unknown, so both messages apply to the
        // same row.
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(validated(
            ExcelDataType::Equipment, {"vin", "client_name"}, {{"XTA21099", "Нет такого"}}, DuplicateMode::CreateNew)));
        const ExcelImportRow &row = marked.rows.first();
        QCOMPARE(row.messages, (QStringList{"Client not found; equipment will import without client link",
                                            "Duplicate found"}));
        QCOMPARE(row.status, ImportRowStatus::Duplicate);
        QCOMPARE(row.existingId.value_or(QString()), QStringLiteral("e-vin"));
    }

    // The stored rows are read a page at a time: matches on either side of a page's end,
    // in the last page, and the first stored row winning over a later one on another page.
    void storedRowsBeyondOnePage()
    {
        Fixture f;
        constexpr int kStored = 9000;
        // One transaction for all inserts spares a commit for each of the 9000 rows.
        test::await(f.db.transaction([](SqlConnection &c) {
            for (int i = 0; i < kStored; ++i) {
                const QString n = QString::number(i);
                // Rows 4095 and 4097 share the INN 7799, and row 4100 below is stored as deleted;
                // every other row has an INN made from its own number.
                const QString inn = i == 4095 || i == 4097 ? QStringLiteral("7799") : QStringLiteral("inn-") + n;
                c.execute("INSERT INTO clients (id, client_type, name, inn, deleted_at, created_at, updated_at) "
                          "VALUES (?, 'organization', ?, ?, ?, ?, ?)",
                          {QStringLiteral("c-") + n, QStringLiteral("Клиент ") + n, inn,
                           i == 4100 ? QVariant(kStamp) : QVariant(), kStamp, kStamp});
            }
        }));
        // The first four look up single rows from the start, the middle and the very end of the
        // table. 7799 has two stored candidates, inn-4100 belongs to a deleted client, and the
        // last row has no INN and is found by its name.
        const QList<QStringList> rows{{"X", "inn-0"}, {"X", "inn-4094"}, {"X", "inn-4096"}, {"X", "inn-8999"},
                                      {"X", "7799"},  {"X", "inn-4100"}, {"Клиент 6000", ""}};
        const ExcelImportPreview marked = test::await(f.service.markDuplicates(
            validated(ExcelDataType::Clients, {"name", "inn"}, rows, DuplicateMode::UpdateExisting)));
        QStringList existing;
        for (const ExcelImportRow &row : marked.rows)
            existing.append(row.existingId.value_or(QString()));
        // 7799 must give c-4095 and not c-4097: a later row with the same key may not replace the
        // one already found. The empty entry is the deleted client.
        QCOMPARE(existing, (QStringList{"c-0", "c-4094", "c-4096", "c-8999", "c-4095", "", "c-6000"}));
    }

    // With the table renamed, reading the stored clients fails. The exception has to pass through
    // the service's task to whoever awaits it; a preview returned without marks would look as if
    // there were no duplicates.
    void databaseErrorReachesTheCaller()
    {
        Fixture f;
        f.exec("ALTER TABLE clients RENAME TO clients_gone");
        QVERIFY_THROWS_EXCEPTION(DatabaseException,
                                 test::await(f.service.markDuplicates(validated(
                                     ExcelDataType::Clients, {"name"}, {{"A"}}, DuplicateMode::SkipDuplicates))));
    }
};

QTEST_GUILESS_MAIN(TestDuplicateDetection)
#include "test_duplicate_detection.moc"
