/*
 * Checks the document history list: the text under each row, filtering by query, type and status,
 * the data roles, and the order in which documents are loaded. Most tests fill a model with items
 * built in memory, set filters and read the rows back. The filtering test compares them with a
 * direct run of DocumentHistoryFilter as well as with fixed counts. The last test loads real rows
 * from a database, where a stepping clock keeps the change times apart.
 */
#include "app/app_repositories.h"
#include "core/common/local_time.h"
#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "features/documents/application/document_history_model.h"
#include "support/await_task.h"
#include "support/stepping_clock.h"
#include "support/temp_data_root.h"

#include <QAbstractItemModelTester>
#include <QTest>

using namespace kelmor;

namespace {

// Names the language explicitly, so the expected texts do not depend on the current locale of the
// process.
const Translate kEnglish = [](const QString &key) { return AppLocalizations::text(key, QStringLiteral("en")); };

// The number doubles as the id, which lets a test recognise a document by either. Names, status
// and PDF fields are left unset for the caller to fill.
DocumentHistoryItem item(DocumentType type, const QString &number)
{
    DocumentHistoryItem result;
    result.document.id = number;
    result.document.documentType = type;
    result.document.documentNumber = number;
    result.document.createdAt = QDateTime(QDate(2025, 3, 10), QTime(9, 0));
    result.document.updatedAt = QDateTime(QDate(2025, 4, 2), QTime(18, 30));
    return result;
}

QStringList numbers(const QList<DocumentHistoryItem> &items)
{
    QStringList list;
    for (const DocumentHistoryItem &entry : items)
        list.append(entry.document.documentNumber);
    return list;
}

// Reads the default display role, so this also requires the model to show the document number as a
// row's main text.
QStringList numbers(const DocumentHistoryModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list.append(model.index(row).data().toString());
    return list;
}

// Twelve documents of all four types and several statuses, clients and machines.
QList<DocumentHistoryItem> sampleItems()
{
    QList<DocumentHistoryItem> items;
    const QStringList clients{QStringLiteral("Alfa Trade"), QStringLiteral("Beta Build"), QStringLiteral("Gamma")};
    // Types repeat every 4 items and statuses every 3, so the twelve items hold each pairing of
    // type and status once. Item 5, for example, has type 1 and status 2. Clients follow the same
    // cycle of 3 as the statuses.
    for (int i = 0; i < 12; ++i) {
        const DocumentType type = allDocumentTypes()[i % 4];
        DocumentHistoryItem entry = item(type, QStringLiteral("N-%1").arg(i + 1));
        entry.document.status = allDocumentStatuses()[i % 3];
        entry.displayNames.clientName = clients[i % 3];
        // Odd indexes have equipment and even ones none, so both cases occur in the list.
        entry.displayNames.equipmentTitle = i % 2 ? std::optional<QString>(QStringLiteral("Volvo EC%1").arg(i)) : std::nullopt;
        entry.document.workOrderBrand = QStringLiteral("Komatsu");
        // The first six items carry the name with two blanks on purpose: a query with other
        // spacing still has to find them.
        entry.document.employeeName = i < 6 ? QStringLiteral("Ivan  Petrov") : QStringLiteral("Oleg Sidorov");
        items.append(entry);
    }
    return items;
}

} // namespace

class TestDocumentHistoryModel : public QObject {
    Q_OBJECT

private slots:
    // Restores the normal clock after each test and data row, even when a check has failed.
    void cleanup() { clearClockOverride(); }

    void rowSubtitles_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("client");
        QTest::addColumn<QVariant>("equipment");
        QTest::addColumn<QString>("workOrderMachine");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("tail");
        const int act = int(DocumentType::InspectionAct);
        const int report = int(DocumentType::DefectReport);
        const int order = int(DocumentType::WorkOrder);
        const int completion = int(DocumentType::WorkCompletionAct);
        // An invalid variant means that the name is absent, unlike QVariant(""), which is a name
        // that is present but empty. The rows below depend on that difference.
        const QVariant none;
        QTest::newRow("act with equipment") << act << QVariant("Alfa") << QVariant("Volvo EC220") << "" << ""
                                            << "Alfa · Volvo EC220";
        QTest::newRow("act without equipment") << act << QVariant("Alfa") << none << "" << "" << "Alfa · Not selected";
        QTest::newRow("no client") << act << none << QVariant("Volvo EC220") << "" << ""
                                   << "Not selected · Volvo EC220";
        // An empty client is shown as it is, and only an absent one becomes "Not selected".
        QTest::newRow("blank client stays blank") << act << QVariant("") << none << "" << "" << " · Not selected";
        // A work order takes its machine from its own fields, so the "Volvo" equipment must not
        // appear.
        QTest::newRow("work order machine") << order << QVariant("Alfa") << QVariant("Volvo") << "brand=Komatsu,serial=SN-7" << ""
                                            << "Alfa · Komatsu / SN-7";
        // Empty parts are left out together with their separator, which leaves just "X" and no
        // stray slashes.
        QTest::newRow("work order, empty brand and serial")
            << order << QVariant("Alfa") << none << "brand=,model=X,serial=" << "" << "Alfa · X";
        QTest::newRow("work order, all three empty")
            << order << QVariant("Alfa") << none << "brand=,model=,serial=" << "" << "Alfa · Not selected";
        QTest::newRow("work order without machine") << order << QVariant("Alfa") << QVariant("Volvo") << "" << ""
                                                    << "Alfa · Not selected";
        // A defect report still shows equipment, but marks it as legacy data, whereas an
        // inspection act shows the bare title.
        QTest::newRow("report, legacy equipment") << report << QVariant("Alfa") << QVariant("Volvo EC220") << "" << ""
                                                  << "Alfa · Legacy equipment data: Volvo EC220";
        QTest::newRow("completion, nothing") << completion << QVariant("Alfa") << none << "" << ""
                                             << "Alfa · Not selected";
        QTest::newRow("actual PDF") << act << QVariant("Alfa") << none << "" << "actual"
                                    << "Alfa · Not selected · Actual PDF";
        QTest::newRow("outdated PDF") << act << QVariant("Alfa") << none << "" << "outdated"
                                      << "Alfa · Not selected · Outdated PDF";
    }

    void rowSubtitles()
    {
        QFETCH(int, type);
        QFETCH(QVariant, client);
        QFETCH(QVariant, equipment);
        QFETCH(QString, workOrderMachine);
        QFETCH(QString, pdf);
        QFETCH(QString, tail);
        DocumentHistoryItem entry = item(DocumentType(type), QStringLiteral("N-1"));
        if (!client.isNull())
            entry.displayNames.clientName = client.toString();
        if (!equipment.isNull())
            entry.displayNames.equipmentTitle = equipment.toString();
        // "part=value" pairs; a part named with an empty value is stored as empty text.
        for (const QString &pair : workOrderMachine.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            // Takes everything after the first "=", so "serial=SN-7" gives "SN-7". An empty column
            // yields no pairs at all, and the three fields stay as item() left them.
            const QString value = pair.section(QLatin1Char('='), 1);
            const QString part = pair.section(QLatin1Char('='), 0, 0);
            if (part == QLatin1String("brand"))
                entry.document.workOrderBrand = value;
            else if (part == QLatin1String("model"))
                entry.document.workOrderMachineTypeModelArticle = value;
            else if (part == QLatin1String("serial"))
                entry.document.workOrderChassisOrSerialNumber = value;
        }
        // Without a path the outdated flag is not set either, and the subtitle must then say
        // nothing about a PDF.
        if (!pdf.isEmpty()) {
            entry.document.pdfPath = QStringLiteral("generated/N-1/file.pdf");
            entry.document.isPdfOutdated = pdf == QLatin1String("outdated");
        }
        // Each subtitle starts with the title of the document type, so the table's `tail` holds
        // just what follows it.
        QCOMPARE(historyRowSubtitle(kEnglish, entry),
                 kEnglish(documentTypeTitleKey(DocumentType(type))) + QStringLiteral(" · ") + tail);
    }

    void filteringKeepsWhatTheHistoryFilterKeeps_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<int>("expectedRows");
        QTest::newRow("everything") << "" << QVariant() << QVariant() << 12;
        // "Beta Build" belongs to indexes 1, 4, 7 and 10, which makes four rows, found regardless
        // of case.
        QTest::newRow("client") << "beta" << QVariant() << QVariant() << 4;
        QTest::newRow("blanks and case") << "  IVAN   petrov " << QVariant() << QVariant() << 6;
        // Matches part of the number: N-1, N-10, N-11 and N-12.
        QTest::newRow("number") << "n-1" << QVariant() << QVariant() << 4;
        QTest::newRow("type") << "" << QVariant(int(DocumentType::WorkOrder)) << QVariant() << 3;
        QTest::newRow("status") << "" << QVariant() << QVariant(int(DocumentStatus::Draft)) << 4;
        // This pairing of type and status occurs once among the twelve, and that item is one of
        // the first six, which carry the name Ivan.
        QTest::newRow("all three") << "ivan" << QVariant(int(DocumentType::DefectReport))
                                   << QVariant(int(DocumentStatus::Draft)) << 1;
        QTest::newRow("nothing matches") << "zzz" << QVariant() << QVariant() << 0;
    }

    void filteringKeepsWhatTheHistoryFilterKeeps()
    {
        QFETCH(QString, query);
        QFETCH(QVariant, type);
        QFETCH(QVariant, status);
        QFETCH(int, expectedRows);
        const std::optional<DocumentType> typeFilter =
            type.isNull() ? std::nullopt : std::optional(DocumentType(type.toInt()));
        const std::optional<DocumentStatus> statusFilter =
            status.isNull() ? std::nullopt : std::optional(DocumentStatus(status.toInt()));
        DocumentHistoryModel model(kEnglish);
        // Watches the model's signals and indexes through all the changes below and reports an
        // inconsistency as a test failure. It is declared after the model, so it is destroyed
        // first.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QList<DocumentHistoryItem> items = sampleItems();
        model.setItems(items);
        model.setQuery(query);
        model.setTypeFilter(typeFilter);
        model.setStatusFilter(statusFilter);
        // The model must agree with the plain filter in content and in order. The fixed row count
        // is checked as well, because an error in the filter itself would show up equally on both
        // sides.
        const QStringList expected = numbers(DocumentHistoryFilter().apply(items, kEnglish, query, statusFilter, typeFilter));
        QCOMPARE(numbers(model), expected);
        QCOMPARE(model.rowCount(), expectedRows);
        // Holds even when no row matches: it tells an empty history from one hidden by the
        // filters.
        QVERIFY(model.hasItems());

        // A reload keeps the filters; a reset brings every row back.
        model.setItems(items);
        QCOMPARE(numbers(model), expected);
        // Must clear the query and both filters together, so the full list returns in its original
        // order.
        model.resetFilters();
        QCOMPARE(numbers(model), numbers(items));
        QCOMPARE(model.query(), QString());
        QVERIFY(!model.typeFilter() && !model.statusFilter());
    }

    void rowsCarryTheirDocument()
    {
        DocumentHistoryModel model(kEnglish);
        QList<DocumentHistoryItem> items = sampleItems();
        items[1].document.agreementStatus = QStringLiteral("approved");
        model.setItems(items);
        // Matches just one of the twelve numbers, so row 0 of the view is item 1 of the source
        // list. Code that looked up the unfiltered list by row would return N-1 here.
        model.setQuery(QStringLiteral("N-2"));
        QCOMPARE(model.rowCount(), 1);
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(DocumentHistoryModel::IdRole).toString(), QStringLiteral("N-2"));
        QCOMPARE(row.data(DocumentHistoryModel::SubtitleRole).toString(), historyRowSubtitle(kEnglish, items[1]));
        QCOMPARE(row.data(DocumentHistoryModel::TypeRole).toInt(), int(items[1].document.documentType));
        QCOMPARE(row.data(DocumentHistoryModel::StatusRole).toInt(), int(items[1].document.status));
        QCOMPARE(row.data(DocumentHistoryModel::AgreementStatusRole).toString(), QStringLiteral("approved"));
        // item() also counts visible rows, in step with index().
        QCOMPARE(model.item(0).document.id, QStringLiteral("N-2"));
    }

    void loadListsNewestChangeFirstWithNames()
    {
        // Gives successive writes different times, without which the order by last change could be
        // a tie.
        test::startSteppingClock();
        // Declared before the database, so the root still exists when the database is destroyed.
        test::TempDataRoot root;
        AppDatabase db;
        AppRepositories repositories(db);
        const QString client = test::await(repositories.directories().save(
            QStringLiteral("clients"), {{QStringLiteral("name"), QStringLiteral("Alfa Trade")}}));
        const QString older = test::await(repositories.documents().create(
            DocumentType::InspectionAct, std::nullopt, {{QStringLiteral("client_id"), client}}));
        const QString newer = test::await(repositories.documents().create(DocumentType::WorkOrder, std::nullopt, {}));
        // Editing the first document makes it the most recently changed, so sorting by creation
        // would give the opposite order to the one expected.
        test::await(repositories.documents().autosave(older, {{QStringLiteral("conclusion"), QStringLiteral("ok")}}));

        const QList<DocumentHistoryItem> items =
            test::await(loadDocumentHistory(repositories.documents(), repositories.displayNames()));
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0].document.id, older);
        QCOMPARE(items[1].document.id, newer);
        QCOMPARE(items[0].displayNames.clientName, std::optional<QString>(QStringLiteral("Alfa Trade")));
        // A document without a client has no name at all, not an empty one, which the subtitle
        // then shows as "Not selected".
        QCOMPARE(items[1].displayNames.clientName, std::nullopt);
    }
};

QTEST_MAIN(TestDocumentHistoryModel)
#include "test_document_history_model.moc"
