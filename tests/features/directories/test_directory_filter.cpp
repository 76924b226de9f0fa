// The directory list's search, sort, selection and card texts, on entities built in
// memory the way the repository builds them from stored rows.

#include "core/common/local_time.h"
#include "core/l10n/app_localizations.h"
#include "features/directories/application/directory_card_text.h"
#include "features/directories/application/directory_filter.h"
#include "features/directories/application/directory_list_model.h"
#include "features/directories/application/selection_model.h"

#include <QTest>

using namespace kelmor;

namespace {

// Builds directory rows as column maps, turns them into entities through DirectoryEntity::fromRow
// and compares what the filter, the selection value, the card texts and the list model return with
// literal expectations. A caller that gives no updated_at gets a fixed one, so no test depends on
// the clock. The table-driven tests take their rows from the slot of the same name ending in
// _data, which Qt Test runs first. The locale is set once for the whole run because the expected
// card texts are Russian. The last test carries one model through a chain of calls, so its steps
// depend on their order.
DirectoryEntity row(const QString &table, const ColumnMap &values)
{
    ColumnMap stored = values;
    if (!stored.contains(QStringLiteral("updated_at")))
        stored.set(QStringLiteral("updated_at"), QStringLiteral("2025-03-01T10:00:00.000"));
    return DirectoryEntity::fromRow(directoryDefinition(table), stored);
}

// Only the id, the name and the time stamp vary between these rows, so a difference in their order
// can come from nothing else.
DirectoryEntity client(const QString &id, const QString &name, const QString &updatedAt)
{
    return row(QStringLiteral("clients"), {{"id", id},
                                           {"client_type", "organization"},
                                           {"name", name},
                                           {"inn", "7701"},
                                           {"contact_person", QVariant()},
                                           {"rev", 3},
                                           {"updated_at", updatedAt}});
}

// Keeps the order of the rows, so comparing the result checks the order as well as which rows are
// there.
QStringList ids(const QList<DirectoryEntity> &rows)
{
    QStringList out;
    for (const DirectoryEntity &entity : rows)
        out.append(entity.id);
    return out;
}

} // namespace

class TestDirectoryFilter : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the first test. Without it the subtitles would follow whatever locale is
    // current by default.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("ru")); }

    void matches_data();
    void matches();
    void sorts_data();
    void sorts();
    void filteredOrderIsTheSortedSubset();
    void selection();
    void selectAllAndClearVisible();
    void clientSubtitle_data();
    void clientSubtitle();
    void otherTablesUseTheirSubtitle();
    void modelKeepsSelectionAndQueryAcrossReads();
};

void TestDirectoryFilter::matches_data()
{
    // The row under test has the name "ООО Ромашка", the contact person "Петров", tax number
    // 7701234567 and rev 17; each query here is judged against those values.
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("passes");
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blanks only") << "   " << true;
    QTest::newRow("name, other case") << "ромаШКА" << true;
    QTest::newRow("name with blanks around") << "  Ромашка " << true;
    QTest::newRow("subtitle (contact person)") << "петров" << true;
    QTest::newRow("a column that is neither title nor subtitle") << "7701" << true;
    QTest::newRow("year of the time stamp") << "2024" << true;
    QTest::newRow("part of the id") << "c-42" << true;
    // rev is stored as a number, so this row passes only if numbers are searched as text. No other
    // value of the entity contains "17".
    QTest::newRow("sync column value") << "17" << true;
    // Both words occur in the entity, one in the name and one in the contact person. Values are
    // searched one at a time, so the joined text is found in neither.
    QTest::newRow("not across two values") << "ромашка петров" << false;
    QTest::newRow("absent") << "лютик" << false;
    // The last letter is the Latin "a". Ignoring case does not make it equal to the Cyrillic
    // letter of the same shape.
    QTest::newRow("a Latin look-alike letter") << "ромашкa" << false;
}

void TestDirectoryFilter::matches()
{
    QFETCH(QString, query);
    QFETCH(bool, passes);
    const DirectoryEntity entity = row(QStringLiteral("clients"), {{"id", "c-42-x"},
                                                                  {"client_type", "organization"},
                                                                  {"name", "ООО Ромашка"},
                                                                  {"inn", "7701234567"},
                                                                  {"contact_person", "Петров"},
                                                                  {"email", QVariant()},
                                                                  {"rev", 17},
                                                                  {"updated_at", "2024-11-05T09:30:00.000"}});
    QCOMPARE(DirectoryFilter::matches(entity, query), passes);
    // Filtering a list must agree with the single-row check: the one entity survives exactly when
    // matches() passes it.
    const QList<DirectoryEntity> kept = DirectoryFilter::apply({entity}, false, query, DirectorySort::Title);
    QCOMPARE(kept.size(), passes ? 1 : 0);
}

void TestDirectoryFilter::sorts_data()
{
    // The sort travels through the table as an int and is cast back to DirectorySort in sorts().
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Read order (newest change first): b, a, c, d. "b" and "B" compare equal lower-cased.
    QTest::newRow("title ascending by character code") << int(DirectorySort::Title) << false
                                                       << QStringList{"b", "d", "a", "c"};
    // Not the plain reverse of the ascending order, which would be c, a, d, b. The titles of b and
    // d are equal when lower-cased, and equal rows keep their read order in both directions, so b
    // stays before d.
    QTest::newRow("title descending") << int(DirectorySort::Title) << true << QStringList{"c", "a", "b", "d"};
    QTest::newRow("recently updated starts oldest first")
        << int(DirectorySort::RecentlyUpdated) << false << QStringList{"d", "c", "a", "b"};
    // All four time stamps differ, so here descending is the exact reverse of ascending.
    QTest::newRow("recently updated, turned") << int(DirectorySort::RecentlyUpdated) << true
                                              << QStringList{"b", "a", "c", "d"};
}

void TestDirectoryFilter::sorts()
{
    QFETCH(int, sort);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    // Upper-case Latin sorts before lower-case Cyrillic by code; "Zeta" before "ёж".
    const QList<DirectoryEntity> rows{
        client("b", "Zeta", "2025-04-04T00:00:00.000"),
        client("a", "альфа", "2025-03-03T00:00:00.000"),
        client("c", "ёж", "2025-02-02T00:00:00.000"),
        client("d", "zeta", "2025-01-01T00:00:00.000"),
    };
    // The empty query lets every row through, which leaves the order as the only thing compared.
    QCOMPARE(ids(DirectoryFilter::apply(rows, descending, QString(), DirectorySort(sort))), expected);
}

// Two routes must give the same list: sorting indexes of all rows and then dropping those that do
// not match, or calling apply() on the entities. A caller can then keep one sorted order and
// filter it again for each new query.
void TestDirectoryFilter::filteredOrderIsTheSortedSubset()
{
    QList<DirectoryEntity> rows;
    // Seven names and five days over 40 rows give many ties. "name 3" fits rows 3, 10, 17, 24, 31
    // and 38; rows 3 and 38 also share 4 January, so both routes have to break that tie alike.
    for (int i = 0; i < 40; ++i)
        rows.append(client(QString::number(i), QStringLiteral("name %1").arg(i % 7),
                           QStringLiteral("2025-01-%1T00:00:00.000").arg(1 + i % 5, 2, 10, QLatin1Char('0'))));
    for (const DirectorySort sort : {DirectorySort::Title, DirectorySort::RecentlyUpdated}) {
        for (const bool descending : {false, true}) {
            QList<DirectorySearchRow> search;
            for (const DirectoryEntity &entity : rows)
                search.append(DirectorySearchRow::of(entity));
            const QList<int> order = DirectoryFilter::sortedOrder(search, descending, sort);
            QStringList fromOrder;
            // kept() yields indexes into rows and is given a query that is already normalized,
            // while apply() below gets the raw text with its blanks and capitals.
            for (int index : DirectoryFilter::kept(search, order, DirectoryFilter::normalizedQuery(" NAME 3 ")))
                fromOrder.append(rows[index].id);
            QCOMPARE(fromOrder, ids(DirectoryFilter::apply(rows, descending, " NAME 3 ", sort)));
            // Two empty lists would compare equal and prove nothing.
            QVERIFY(!fromOrder.isEmpty());
        }
    }
}

void TestDirectoryFilter::selection()
{
    // The shared empty value is held by reference, so the length check after the toggles also
    // shows that toggle() left it untouched.
    const SelectionModel &none = SelectionModel::empty();
    const SelectionModel one = none.toggle("a");
    const SelectionModel two = one.toggle("b");
    QCOMPARE(none.length(), 0);
    QVERIFY(!none.isNotEmpty());
    QCOMPARE(two.ids(), (QList<QString>{"a", "b"}));
    // Values: nothing changes the value it is called on.
    QCOMPARE(one.ids(), QList<QString>{"a"});
    QCOMPARE(two.toggle("a").ids(), QList<QString>{"b"});
    QCOMPARE(two.ids(), (QList<QString>{"a", "b"}));
    QVERIFY(two.contains("b"));
    QVERIFY(!two.toggle("b").contains("b"));
    // No ids at all counts as not all selected, although the condition holds trivially for an
    // empty list. A select-all control over an empty list therefore does not turn into
    // deselect-all.
    QVERIFY(!two.allSelected({}));
    // The order of the ids asked about does not matter, but one unselected id, such as c below, is
    // enough for false.
    QVERIFY(two.allSelected({"b", "a"}));
    QVERIFY(!two.allSelected({"a", "c"}));
}

void TestDirectoryFilter::selectAllAndClearVisible()
{
    // "hidden" plays a row that was selected and is then missing from the ids passed as visible.
    const SelectionModel picked = SelectionModel::empty().toggle("hidden").toggle("b");
    const SelectionModel all = picked.selectAll({"a", "b", "c"});
    // Ids already selected keep their place; new ones follow in the given order.
    QCOMPARE(all.ids(), (QList<QString>{"hidden", "b", "a", "c"}));
    // Removes just the ids it is given. From hidden, b, a, c only "hidden" is left, so rows out of
    // sight stay selected.
    const SelectionModel cleared = all.clearVisible({"a", "b", "c"});
    QCOMPARE(cleared.ids(), QList<QString>{"hidden"});
    QCOMPARE(SelectionModel::empty().selectAll({}).length(), 0);
}

void TestDirectoryFilter::clientSubtitle_data()
{
    // The optional columns are QVariant so that a row can hold a null as well as blank text.
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("inn");
    QTest::addColumn<QVariant>("contact");
    QTest::addColumn<QVariant>("phone");
    QTest::addColumn<QString>("expected");
    QTest::newRow("organisation, all parts") << "organization" << QVariant("7701") << QVariant("Петров")
                                             << QVariant("+7 900") << "Организация · ИНН 7701 · Петров";
    // A blank value is dropped together with its label and separator, so no empty "ИНН" part is
    // left in the middle.
    QTest::newRow("organisation, blank tax number") << "organization" << QVariant("  ") << QVariant("Петров")
                                                    << QVariant() << "Организация · Петров";
    // The phone is set but does not show: for an organisation the parts after the type are the tax
    // number and the contact person.
    QTest::newRow("organisation alone") << "organization" << QVariant() << QVariant() << QVariant("+7 900")
                                        << "Организация";
    // For a private person it is the other way round: the tax number is passed over and the phone
    // is shown.
    QTest::newRow("private person with phone") << "private_person" << QVariant("7701") << QVariant()
                                               << QVariant("+7 900") << "Клиент · +7 900";
    QTest::newRow("private person without phone") << "private_person" << QVariant() << QVariant()
                                                  << QVariant(" ") << "Клиент";
}

void TestDirectoryFilter::clientSubtitle()
{
    QFETCH(QString, type);
    QFETCH(QVariant, inn);
    QFETCH(QVariant, contact);
    QFETCH(QVariant, phone);
    QFETCH(QString, expected);
    const DirectoryEntity entity = row(QStringLiteral("clients"), {{"id", "c1"},
                                                                  {"client_type", type},
                                                                  {"name", "  Ромашка  "},
                                                                  {"inn", inn},
                                                                  {"contact_person", contact},
                                                                  {"phone", phone}});
    QCOMPARE(directoryItemSubtitle(QStringLiteral("clients"), entity), std::optional<QString>(expected));
    // The stored name has blanks on both sides; the card title comes back trimmed.
    QCOMPARE(directoryItemTitle(QStringLiteral("clients"), entity), QStringLiteral("Ромашка"));
}

void TestDirectoryFilter::otherTablesUseTheirSubtitle()
{
    // The model consists of blanks, so the title falls back to the untitled text, while the state
    // number still fills the subtitle.
    const DirectoryEntity equipment =
        row(QStringLiteral("equipment"), {{"id", "e1"}, {"model", "  "}, {"state_number", "А123ВС"}});
    QCOMPARE(directoryItemTitle(QStringLiteral("equipment"), equipment), untitledDirectoryRowTitle());
    QCOMPARE(directoryItemSubtitle(QStringLiteral("equipment"), equipment), std::optional<QString>("А123ВС"));
    // A client with a blank name gets the same fallback, so the title does not come out empty for
    // either table.
    const DirectoryEntity blankClient =
        row(QStringLiteral("clients"), {{"id", "c2"}, {"client_type", "organization"}, {"name", " "}});
    QCOMPARE(directoryItemTitle(QStringLiteral("clients"), blankClient), untitledDirectoryRowTitle());
}

void TestDirectoryFilter::modelKeepsSelectionAndQueryAcrossReads()
{
    DirectoryListModel model(QStringLiteral("clients"));
    // Before any setting is changed the order is by title ascending: Альфа, Бета, Гамма.
    model.setRows({client("1", "Бета", "2025-01-01T00:00:00.000"), client("2", "Альфа", "2025-01-02T00:00:00.000"),
                   client("3", "Гамма", "2025-01-03T00:00:00.000")});
    QCOMPARE(model.shownIds(), (QList<QString>{"2", "1", "3"}));
    // The first query fits all three names and the second leaves only Гамма, so the result must
    // follow the latest query.
    model.setQuery(QStringLiteral("а"));
    model.setQuery(QStringLiteral("гам"));
    QCOMPARE(model.shownIds(), QList<QString>{"3"});
    // Row 1 is hidden by the query. The single shown row is 3, and its SelectedRole must stay
    // false although the selection is not empty.
    model.setSelection(SelectionModel::empty().toggle("1"));
    QCOMPARE(model.data(model.index(0), DirectoryListModel::SelectedRole).toBool(), false);
    // A second read replaces the rows while the query "гам" stays in force. It fits both new
    // names, and the shorter "Гамма" sorts before "Гамма 2".
    model.setRows({client("3", "Гамма", "2025-01-03T00:00:00.000"), client("4", "Гамма 2", "2025-01-04T00:00:00.000")});
    QCOMPARE(model.shownIds(), (QList<QString>{"3", "4"}));
    QCOMPARE(model.totalCount(), 2);
    model.setDescending(true);
    QCOMPARE(model.shownIds(), (QList<QString>{"4", "3"}));
    // Changing the sort keeps the descending direction, so row 4, the newer one, stays first.
    model.setSort(DirectorySort::RecentlyUpdated);
    QCOMPARE(model.shownIds(), (QList<QString>{"4", "3"}));
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Гамма 2"));
}

// Runs on a QCoreApplication, so this test needs no window system.
QTEST_GUILESS_MAIN(TestDirectoryFilter)
#include "test_directory_filter.moc"
