/*
 * Tests the lists of a work order's operations, cost lines, materials and periods, the editor for
 * a single line, and the form that adds several operations at once. A test creates a document,
 * often stores lines through the repository, opens a route, acts on the widgets, and then reads
 * the result back from the next screen, the repository or plain SQL. Saves and deletes finish
 * later, so the tests wait for the route, the screen or the card count to change before they look
 * at stored data. Every navigation may replace the screen, which is why pointers are fetched again
 * after each one. The interface runs in Russian, and the fixture with its document is new for each
 * test and each data row.
 */
#include "core/widgets/app_list_card.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/widgets/add_item_button.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "features/documents/presentation/widgets/document_child_list.h"
#include "features/work_order/presentation/work_order_item_edit_screen.h"
#include "features/work_order/presentation/work_order_items_screen.h"
#include "features/work_order/presentation/work_order_line_texts.h"
#include "features/work_order/presentation/work_order_operation_group_form.h"
#include "features/work_order/presentation/work_order_part_picker.h"
#include "features/work_order/presentation/work_order_times.h"
#include "work_order_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>

using namespace kelmor;
using test::kWait;
using Fixture = test::WorkOrderFixture;

namespace {

// Returns null when the list does not appear or does not finish loading within kWait, so callers
// check the pointer first. Success means the cards can be read at once.
WorkOrderItemsScreen *openItems(Fixture &f, const QString &id, const QString &kind, bool fromPreview = false)
{
    // Leaving for the dashboard first makes the next step a real change of route. Tests open the
    // same list more than once and expect its data to be read anew each time.
    f.router->go(QStringLiteral("/dashboard"));
    f.router->go(QStringLiteral("/documents/%1/work-order/items/%2%3")
                     .arg(id, kind, fromPreview ? QStringLiteral("?from=preview") : QString()));
    auto *screen = f.shown<WorkOrderItemsScreen>();
    if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
        return nullptr;
    return screen;
}

// Opens "/documents/<id>/work-order/items/<tail>" and waits for the editor's load.
WorkOrderItemEditScreen *openEditor(Fixture &f, const QString &id, const QString &tail)
{
    // As in openItems, the detour ensures that an editor already open on the same route is left
    // before it is asked for again.
    f.router->go(QStringLiteral("/dashboard"));
    f.router->go(QStringLiteral("/documents/%1/work-order/items/%2").arg(id, tail));
    auto *screen = f.shown<WorkOrderItemEditScreen>();
    if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
        return nullptr;
    return screen;
}

// Joins title and subtitle as "title | subtitle", so one string comparison covers both. A card
// without a subtitle label still gets the separator, which explains expected texts such as "Вторая
// | ".
QStringList shownCardTexts(WorkOrderItemsScreen *screen)
{
    QStringList texts;
    for (AppListCard *card : screen->cards())
        texts.append(card->titleLabel()->text() + QStringLiteral(" | ") +
                     (card->subtitleLabel() ? card->subtitleLabel()->text() : QString()));
    return texts;
}

// Types the text key by key, Cyrillic letters too.
void typeText(LabeledTextField *field, const QString &text)
{
    // QTest::keyClicks reduces each character to Latin-1, which loses Cyrillic. Here the character
    // travels as the event's text and the key code stays unknown. Real key events also make the
    // field treat the input as typed, unlike setText.
    QWidget *input = field->input();
    input->setFocus();
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QStringList comboTexts(QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

int rowCount(Fixture &f, const QString &sql, const SqlParams &params = {})
{
    return f.scalar(sql, params).toInt();
}

// Looks the dialog up again on every poll, since it may not exist yet when the key press returns.
// A dialog that exists but has not become visible within kWait also yields null.
QDialog *timeDialog(QWidget *screen)
{
    QDialog *dialog = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            dialog = screen->findChild<QDialog *>(QStringLiteral("timePickerDialog"));
            return dialog && dialog->isVisible();
        },
        kWait);
    return shown ? dialog : nullptr;
}

} // namespace

class TestWorkOrderLineItems : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Titles, hints and messages are compared with Russian texts below, so the language has to
        // be set before any screen is built.
        AppLocalizations::setCurrentLocale(QStringLiteral("ru"));
        ThemeApplier::apply(AppTheme::light());
    }

    void cardTexts_data();
    void cardTexts();
    void timesReadOnlyTheirForm_data();
    void timesReadOnlyTheirForm();
    void unitsOfferAStoredUnitFirst_data();
    void unitsOfferAStoredUnitFirst();

    void newDocumentLists_data();
    void newDocumentLists();
    void unknownKindShowsOperations();
    void fromPreviewKeepsTheWayBack();
    void deleteRemovesAtOnceAndOutdatesThePdf();
    void listWorksFromTheKeyboard();

    void totalIsQuantityTimesPrice_data();
    void totalIsQuantityTimesPrice();
    void blankQuantityReplacesAStoredTotal();
    void unknownStoredUnitIsKept();
    void partFillsTheMaterial();
    void timeDialogStartsAtTheStoredTime();
    void periodKeepsItsComment();
    void namesAreSentences();
    void editedOperationKeepsItsPlace();

    void groupFormAddsOperationsInRowOrder();
    void groupFormWithoutNamesStoresNothing();
    void groupFormRows();
    void groupFormNamesAndReasonGrowToThreeLines();
    void leavingWithEditsAsksFirst_data();
    void leavingWithEditsAsksFirst();
    void groupFormAsksOnlyAfterTyping_data();
    void groupFormAsksOnlyAfterTyping();
    void repeatedSavesWriteOnce();
    void deletedLineIsNotRevived();
};

// ---------------------------------------------------------------------------------------
// Texts and helpers

void TestWorkOrderLineItems::cardTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    const auto kind = [](WorkOrderLineKind k) { return int(k); };
    // The subtitle joins quantity, unit and total with a middle dot. A part that is missing or
    // empty takes its separator with it, so without a quantity the next row reads "км · 500,00"
    // with nothing in front.
    QTest::newRow("cost line") << kind(WorkOrderLineKind::CostLine)
                               << QVariantMap{{"name", "Диагностика"},
                                              {"quantity", "2"},
                                              {"unit", "шт"},
                                              {"total_price", "3 001,00"}}
                               << "Диагностика"
                               << "2 · шт · 3 001,00";
    QTest::newRow("cost line without quantity")
        << kind(WorkOrderLineKind::CostLine)
        << QVariantMap{{"name", "Выезд"}, {"unit", "км"}, {"total_price", "500,00"}} << "Выезд"
        << "км · 500,00";
    // Only an empty value is left out; a blank one is kept as it is. The quantity " " therefore
    // gives "  · шт", its own space followed by the separator, while the empty total disappears.
    QTest::newRow("values as stored, blanks included")
        << kind(WorkOrderLineKind::Material)
        << QVariantMap{{"article_or_name", " Фильтр "}, {"quantity", " "}, {"unit", "шт"}, {"total_price", ""}}
        << " Фильтр "
        << "  · шт";
    QTest::newRow("operation") << kind(WorkOrderLineKind::Operation)
                               << QVariantMap{{"operation_name", "Замена"},
                                              {"defect_reason", "Течь"},
                                              {"labor_hours", "1,5"}}
                               << "Замена"
                               << "Течь · 1,5";
    QTest::newRow("operation without reason")
        << kind(WorkOrderLineKind::Operation) << QVariantMap{{"operation_name", "Замена"}, {"labor_hours", "2"}}
        << "Замена"
        << "2";
    // A period has no name, so date, start and end form the title and the comment alone is the
    // subtitle. Absent times leave no separator behind.
    QTest::newRow("period with date and start")
        << kind(WorkOrderLineKind::Period) << QVariantMap{{"work_date", "05.03.2026"}, {"start_time", "08:00"}}
        << "05.03.2026 · 08:00"
        << "";
    QTest::newRow("period with everything") << kind(WorkOrderLineKind::Period)
                                            << QVariantMap{{"work_date", "05.03.2026"},
                                                           {"start_time", "08:00"},
                                                           {"end_time", "17:30"},
                                                           {"comment", "Обед 1 ч"}}
                                            << "05.03.2026 · 08:00 · 17:30"
                                            << "Обед 1 ч";
    QTest::newRow("empty period") << kind(WorkOrderLineKind::Period) << QVariantMap{} << ""
                                  << "";
}

void TestWorkOrderLineItems::cardTexts()
{
    QFETCH(int, kind);
    QFETCH(QVariantMap, values);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    // The common columns are the same for every row, and the row's values are set on top. A column
    // not mentioned stays out of the map, which is how the "without" rows express a value that is
    // not there.
    ColumnMap row{{"id", "L1"},
                  {"document_id", "D1"},
                  {"created_at", "2026-03-05T08:00:00.000"},
                  {"updated_at", "2026-03-05T08:00:00.000"}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.set(it.key(), it.value());
    const WorkOrderLineRecord line = workOrderLineFromMap(WorkOrderLineKind(kind), row);
    QCOMPARE(workOrderItemTitle(line), title);
    QCOMPARE(workOrderItemSubtitle(line), subtitle);
}

void TestWorkOrderLineItems::timesReadOnlyTheirForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("parsed");
    // What the picker opens at, formatted with two digits. For texts that are not accepted it is
    // the given current time, 13:47.
    QTest::addColumn<QString>("start");
    QTest::newRow("single-digit hour") << "7:05" << QTime(7, 5) << "07:05";
    QTest::newRow("single-digit minute, blanks around") << " 9:5 " << QTime(9, 5) << "09:05";
    QTest::newRow("last minute of the day") << "23:59" << QTime(23, 59) << "23:59";
    // The rejected forms mark the limits: hours end at 23 and minutes at 59, both parts are
    // required, and seconds, signs and letters are not read even when the rest would make a time.
    QTest::newRow("24:00") << "24:00" << QTime() << "13:47";
    QTest::newRow("hour only") << "12" << QTime() << "13:47";
    QTest::newRow("empty") << "" << QTime() << "13:47";
    QTest::newRow("minute 60") << "7:60" << QTime() << "13:47";
    QTest::newRow("seconds") << "07:05:00" << QTime() << "13:47";
    QTest::newRow("sign") << "-1:05" << QTime() << "13:47";
    QTest::newRow("letters") << "7:0a" << QTime() << "13:47";
}

void TestWorkOrderLineItems::timesReadOnlyTheirForm()
{
    QFETCH(QString, text);
    QFETCH(QTime, parsed);
    QFETCH(QString, start);
    // As with the dates, an invalid QTime stands for a text that is not accepted, so both kinds of
    // row use the same comparison.
    QCOMPARE(tryParseWorkOrderTime(text).value_or(QTime()), parsed);
    // Now to the minute: the seconds of the clock play no part.
    QCOMPARE(formatWorkOrderTime(workOrderTimePickerStart(text, QTime(13, 47, 31))), start);
}

void TestWorkOrderLineItems::unitsOfferAStoredUnitFirst_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("choices");
    const QStringList cost{"н/ч", "ч", "чел/ч", "км", "шт"};
    // The materials list has the same first units as the cost list but in another order, and adds
    // weight and volume. The order is compared, so the two lists cannot be merged without changing
    // the offer.
    const QStringList material{"ч", "н/ч", "чел/ч", "км", "шт", "кг", "дм.куб.", "л"};
    QTest::newRow("cost, listed unit") << int(WorkOrderLineKind::CostLine) << "шт" << cost;
    QTest::newRow("cost, none") << int(WorkOrderLineKind::CostLine) << "" << cost;
    // A unit outside the list is trimmed and placed in front, so the offer grows from eight to
    // nine entries and the stored value can still be selected.
    QTest::newRow("material, metres") << int(WorkOrderLineKind::Material) << " м " << QStringList{"м"} + material;
    // "л" is already in the materials list, so nothing is added and it is not moved to the front.
    QTest::newRow("material, a cost unit") << int(WorkOrderLineKind::Material) << "л" << material;
}

void TestWorkOrderLineItems::unitsOfferAStoredUnitFirst()
{
    QFETCH(int, kind);
    QFETCH(QString, current);
    QFETCH(QStringList, choices);
    QCOMPARE(workOrderUnitChoices(WorkOrderLineKind(kind), current), choices);
}

// ---------------------------------------------------------------------------------------
// The list

void TestWorkOrderLineItems::newDocumentLists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    // A new document comes with four cost lines and no other lines, so the cost list is the one
    // that is not empty.
    QTest::addColumn<int>("cards");
    QTest::newRow("operations") << "operations"
                                << "Операции" << 0;
    QTest::newRow("cost") << "cost"
                          << "Стоимость работ" << 4;
    QTest::newRow("materials") << "materials"
                               << "Материалы" << 0;
    QTest::newRow("periods") << "periods"
                             << "Периоды работ" << 0;
}

void TestWorkOrderLineItems::newDocumentLists()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(int, cards);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderItemsScreen *screen = openItems(f, id, kind);
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), title);
    QCOMPARE(screen->list()->addButton()->button()->text(), QStringLiteral("Добавить"));
    QCOMPARE(screen->cards().size(), cards);
    // isVisibleTo tells whether the label would show if the screen did, so the answer does not
    // depend on the window being on display. The label has to appear exactly when there are no
    // cards.
    QCOMPARE(screen->list()->emptyLabel()->isVisibleTo(screen), cards == 0);
    QCOMPARE(screen->list()->emptyLabel()->text(), QStringLiteral("Пока нет записей"));
    if (cards > 0) {
        // The standard lines, in their order, with their units.
        QStringList names;
        // Built from the same source that supplies the standard lines, so a change to them needs
        // no edit here. The subtitle is the unit alone because these lines start without a
        // quantity and a total.
        for (const StandardCostLine &line : standardCostLines())
            names.append(line.name + QStringLiteral(" | ") + line.unit);
        QCOMPARE(shownCardTexts(screen), names);
    }
}

void TestWorkOrderLineItems::unknownKindShowsOperations()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The arguments are reason, hours, name, while the card shows the name first: "Замена
    // уплотнений | Течь · 2". Storing an operation lets the test see that the fallback also reads
    // the operations and does not just borrow their title.
    test::await(f.repositories.workOrders().saveOperation(id, QStringLiteral("Течь"), QStringLiteral("2"),
                                                          QStringLiteral("Замена уплотнений")));
    WorkOrderItemsScreen *screen = openItems(f, id, QStringLiteral("nails"));
    QVERIFY(screen);
    QCOMPARE(screen->kind(), WorkOrderLineKind::Operation);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Операции"));
    QCOMPARE(shownCardTexts(screen), QStringList{QStringLiteral("Замена уплотнений | Течь · 2")});
    // The block bar belongs to the operations block.
    QTRY_VERIFY_WITH_TIMEOUT(screen->navBar()->bar(), kWait);
    // The next block after the operations is the cost, so this route shows that the bar, too,
    // treats the unknown kind as operations.
    QCOMPARE(screen->navBar()->bar()->nextRoute(), QStringLiteral("/documents/%1/work-order/items/cost").arg(id));
}

void TestWorkOrderLineItems::fromPreviewKeepsTheWayBack()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderItemsScreen *screen = openItems(f, id, QStringLiteral("cost"), true);
    QVERIFY(screen);
    // Read before the key press, because opening the editor replaces the list and its cards.
    const QString lineId = screen->cards().first()->property("itemId").toString();
    screen->cards().first()->setFocus();
    QTest::keyClick(screen->cards().first(), Qt::Key_Return);
    // The query must survive each step, from list to editor and back. If one link dropped it, the
    // user would end up on the overview route instead of returning to the preview.
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/documents/%1/work-order/items/cost/%2/edit?from=preview").arg(id, lineId));
    auto *editor = f.shown<WorkOrderItemEditScreen>();
    QVERIFY(editor);
    QTRY_VERIFY_WITH_TIMEOUT(editor->isLoaded(), kWait);
    // The editor's way back is the list opened from the preview.
    QCOMPARE(editor->appBar()->fallbackRoute(),
             QStringLiteral("/documents/%1/work-order/items/cost?from=preview").arg(id));

    // The list is opened again because the previous pointer belonged to a screen that has since
    // been left.
    screen = openItems(f, id, QStringLiteral("cost"), true);
    QVERIFY(screen);
    screen->list()->addButton()->button()->click();
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/documents/%1/work-order/items/cost/new?from=preview").arg(id));

    // Nothing to pop: back leads to the preview.
    screen = openItems(f, id, QStringLiteral("cost"), true);
    QVERIFY(screen);
    // The list was reached with go() and not pushed, so the router has no entry to return to. This
    // ensures that the click below uses the fallback route and not a pop.
    QVERIFY(!f.router->canPop());
    screen->appBar()->backButton()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/preview").arg(id));
}

void TestWorkOrderLineItems::deleteRemovesAtOnceAndOutdatesThePdf()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The document has to start with a current PDF. Without one, the outdated flag and the changed
    // status at the end would prove nothing about the delete.
    f.giveCurrentPdf(id);
    WorkOrderItemsScreen *screen = openItems(f, id, QStringLiteral("cost"));
    QVERIFY(screen);
    QCOMPARE(screen->cards().size(), 4);
    AppListCard *second = screen->cards().at(1);
    // The id is taken before the click, since the list is rebuilt afterwards and this card may no
    // longer exist.
    const QString lineId = second->property("itemId").toString();
    auto *remove = second->findChild<QToolButton *>(QStringLiteral("deleteItem"));
    QVERIFY(remove);
    QCOMPARE(remove->accessibleName(), QStringLiteral("Удалить"));
    remove->click();
    // No question: the row goes and the list is read again.
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE_WITH_TIMEOUT(screen->cards().size(), 3, kWait);
    for (AppListCard *card : screen->cards())
        QVERIFY(card->property("itemId").toString() != lineId);
    // The line stays in the table with deleted_at set; only the list leaves it out. The query
    // therefore still finds the row by its id.
    QVERIFY(f.scalar(QStringLiteral("SELECT deleted_at FROM work_order_cost_lines WHERE id = ?"), {lineId}).isValid());
    QCOMPARE(f.documentColumn(id, QStringLiteral("is_pdf_outdated")).toInt(), 1);
    QCOMPARE(f.documentColumn(id, QStringLiteral("status")).toString(), QStringLiteral("changed_after_pdf_generation"));
}

void TestWorkOrderLineItems::listWorksFromTheKeyboard()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    f.showWindow();
    WorkOrderItemsScreen *screen = openItems(f, id, QStringLiteral("cost"));
    QVERIFY(screen);
    // Tab goes from the add button to each card and its delete button in turn.
    QWidget *add = screen->list()->addButton()->button();
    add->setFocus();
    // The focus takes effect only in an active window, so the test waits for it before it sends
    // the first Tab.
    QTRY_VERIFY_WITH_TIMEOUT(add->hasFocus(), kWait);
    for (AppListCard *card : screen->cards()) {
        // Two presses for each card: the first moves to the card, the second to its delete button.
        // The next pass then starts from that button, so a skipped or extra stop fails at the card
        // where it occurs.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), card);
        QTest::keyClick(card, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("deleteItem"));
    }
    // Space on a card opens its editor.
    AppListCard *first = screen->cards().first();
    const QString lineId = first->property("itemId").toString();
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/documents/%1/work-order/items/cost/%2/edit").arg(id, lineId));
}

// ---------------------------------------------------------------------------------------
// The single-item editor

void TestWorkOrderLineItems::totalIsQuantityTimesPrice_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    // The price accepts plain digits while the total is formatted with grouping and two decimals:
    // 1,5 × 10 gives "15,00" and 2 × 1500 gives "3 000,00". If either factor is missing the total
    // is empty, not zero.
    QTest::addColumn<QString>("total");
    QTest::newRow("decimal comma") << "1,5"
                                   << "10"
                                   << "15,00";
    QTest::newRow("grouped thousands") << "2"
                                       << "1500"
                                       << "3 000,00";
    QTest::newRow("no quantity") << ""
                                 << "1500"
                                 << "";
    QTest::newRow("no price") << "3"
                              << ""
                              << "";
}

void TestWorkOrderLineItems::totalIsQuantityTimesPrice()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, total);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("cost/new"));
    QVERIFY(screen);
    LabeledTextField *totalField = screen->textField(QStringLiteral("total_price"));
    // The user cannot type into the total; it follows the other two fields. The pointer is tested
    // first, so a missing field fails here before it is used.
    QVERIFY(totalField && totalField->lineEdit()->isReadOnly());
    QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("totalHint"))->text(),
             QStringLiteral("Считается автоматически"));
    // The outer spaces are typed on purpose, to see them trimmed in the stored name.
    typeText(screen->textField(QStringLiteral("name")), QStringLiteral("  Ремонт  "));
    typeText(screen->textField(QStringLiteral("quantity")), quantity);
    typeText(screen->textField(QStringLiteral("unit_price")), price);
    // Compared before saving, so the total has to follow the typing itself and not be worked out
    // only on save.
    QCOMPARE(totalField->text(), total);

    screen->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/work-order/items/cost").arg(id), kWait);
    const QList<WorkOrderCostLine> lines = test::await(f.repositories.workOrders().costLines(id));
    // Four standard lines plus the new one. A new line goes to the end, which is why the last
    // entry is the one examined.
    QCOMPARE(lines.size(), 5);
    const WorkOrderCostLine &saved = lines.last();
    // Trimmed, and empty texts stored as empty text rather than none.
    QCOMPARE(saved.name, QStringLiteral("Ремонт"));
    QCOMPARE(saved.quantity, std::optional<QString>(quantity));
    QCOMPARE(saved.unitPrice, std::optional<QString>(price));
    QCOMPARE(saved.totalPrice, std::optional<QString>(total));
    QCOMPARE(saved.unit, std::optional<QString>(QString()));
}

void TestWorkOrderLineItems::blankQuantityReplacesAStoredTotal()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The stored values contradict each other: a blank quantity beside a total of 500,00. Opening
    // the editor works the total out again, and with no quantity it becomes empty.
    const QString lineId = test::await(
        f.repositories.workOrders().saveCostLine(id, QStringLiteral("Выезд"), QStringLiteral("км"), std::nullopt,
                                                 QStringLiteral(" "), QStringLiteral("50"), QStringLiteral("500,00")));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("cost/%1/edit").arg(lineId));
    QVERIFY(screen);
    QCOMPARE(screen->textField(QStringLiteral("unit_price"))->text(), QStringLiteral("50"));
    QCOMPARE(screen->textField(QStringLiteral("total_price"))->text(), QString());
    QCOMPARE(screen->unitBox()->currentText(), QStringLiteral("км"));
    // Saved without any change by the user, so the empty total replaces "500,00" in the table. The
    // blank quantity is stored as empty text in the same step.
    screen->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    const auto saved = test::await(f.repositories.workOrders().byId(WorkOrderLineKind::CostLine, lineId));
    QVERIFY(saved);
    QCOMPARE(std::get<WorkOrderCostLine>(*saved).totalPrice, std::optional<QString>(QString()));
    QCOMPARE(std::get<WorkOrderCostLine>(*saved).quantity, std::optional<QString>(QString()));
}

void TestWorkOrderLineItems::unknownStoredUnitIsKept()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // Metres are not among the units for materials, and the total is stored empty. The editor must
    // keep the unit and fill in the total from 3 × 120, which gives "360,00".
    const QString lineId = test::await(
        f.repositories.workOrders().saveMaterial(id, QStringLiteral("Шланг"), QStringLiteral("м"), QStringLiteral("3"),
                                                 QStringLiteral("120"), QString(), std::nullopt));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("materials/%1/edit").arg(lineId));
    QVERIFY(screen);
    QCOMPARE(comboTexts(screen->unitBox()).first(), QStringLiteral("м"));
    QCOMPARE(screen->unitBox()->currentText(), QStringLiteral("м"));
    QCOMPARE(screen->textField(QStringLiteral("total_price"))->text(), QStringLiteral("360,00"));
    screen->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    const auto saved = test::await(f.repositories.workOrders().byId(WorkOrderLineKind::Material, lineId));
    QCOMPARE(std::get<WorkOrderMaterial>(*saved).unit, std::optional<QString>(QStringLiteral("м")));
    QCOMPARE(std::get<WorkOrderMaterial>(*saved).totalPrice, std::optional<QString>(QStringLiteral("360,00")));

    // Choosing a listed unit drops the stored one from the offer.
    screen = openEditor(f, id, QStringLiteral("materials/%1/edit").arg(lineId));
    QVERIFY(screen);
    const int kg = screen->unitBox()->findText(QStringLiteral("кг"));
    // QComboBox does not emit activated when its index is set from code, only when the user
    // chooses. The signal is therefore emitted by hand to stand for that choice.
    screen->unitBox()->setCurrentIndex(kg);
    Q_EMIT screen->unitBox()->activated(kg);
    QCOMPARE(screen->fields().text(QStringLiteral("unit")), QStringLiteral("кг"));
    // Now the offer equals the plain list of units, so "м" has gone. It was there only for as long
    // as it was the line's unit.
    QCOMPARE(comboTexts(screen->unitBox()), workOrderUnits(WorkOrderLineKind::Material));
    QCOMPARE(screen->unitBox()->currentText(), QStringLiteral("кг"));
}

void TestWorkOrderLineItems::partFillsTheMaterial()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The part is stored before the editor opens, because the picker reads its entries after that;
    // isRead() below tells when they are in.
    const QString partId = f.saveRow(
        QStringLiteral("parts"),
        ColumnMap{{"name", "Фильтр масляный"}, {"article_number", "F-100"}, {"unit", "шт"}, {"unit_price", "250"}});
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("materials/new"));
    QVERIFY(screen);
    WorkOrderPartPicker *picker = screen->partPicker();
    QVERIFY(picker);
    QTRY_VERIFY_WITH_TIMEOUT(picker->isRead(), kWait);
    // Entry 0 is "not selected" and the parts follow, shown as name and article number. Index 1 is
    // therefore the one part stored above.
    QCOMPARE(comboTexts(picker->comboBox()),
             (QStringList{QStringLiteral("Не выбрано"), QStringLiteral("Фильтр масляный · F-100")}));
    // Typed before the part is chosen, to show that the choice fills name, unit and price but
    // leaves the quantity. The total then follows from 2 × 250 as "500,00".
    typeText(screen->textField(QStringLiteral("quantity")), QStringLiteral("2"));

    picker->comboBox()->setCurrentIndex(1);
    Q_EMIT picker->comboBox()->activated(1);
    QCOMPARE(screen->chosenPartId(), std::optional<QString>(partId));
    QCOMPARE(screen->textField(QStringLiteral("article_or_name"))->text(), QStringLiteral("Фильтр масляный"));
    QCOMPARE(screen->unitBox()->currentText(), QStringLiteral("шт"));
    QCOMPARE(screen->textField(QStringLiteral("unit_price"))->text(), QStringLiteral("250"));
    QCOMPARE(screen->textField(QStringLiteral("quantity"))->text(), QStringLiteral("2"));
    QCOMPARE(screen->textField(QStringLiteral("total_price"))->text(), QStringLiteral("500,00"));

    // "Not selected" forgets the part and keeps the texts.
    picker->comboBox()->setCurrentIndex(0);
    Q_EMIT picker->comboBox()->activated(0);
    QCOMPARE(screen->chosenPartId(), std::nullopt);
    QCOMPARE(screen->textField(QStringLiteral("article_or_name"))->text(), QStringLiteral("Фильтр масляный"));
    QCOMPARE(screen->textField(QStringLiteral("total_price"))->text(), QStringLiteral("500,00"));

    // Chosen once more before saving, since the part was just cleared and the stored line is
    // expected to carry its id.
    picker->comboBox()->setCurrentIndex(1);
    Q_EMIT picker->comboBox()->activated(1);
    screen->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    const QList<WorkOrderMaterial> saved = test::await(f.repositories.workOrders().materials(id));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().partId, std::optional<QString>(partId));
    QCOMPARE(saved.first().totalPrice, std::optional<QString>(QStringLiteral("500,00")));

    // Reopened, the picker shows the stored part.
    screen = openEditor(f, id, QStringLiteral("materials/%1/edit").arg(saved.first().id));
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->partPicker()->isRead(), kWait);
    // The picker finds the entry by the stored id, so the user sees which part the texts came
    // from.
    QCOMPARE(screen->partPicker()->comboBox()->currentIndex(), 1);
}

void TestWorkOrderLineItems::timeDialogStartsAtTheStoredTime()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The start time is stored with a single-digit hour. The editor has to read it for the dialog
    // but must not rewrite it unless a time is actually taken.
    const QString lineId = test::await(f.repositories.workOrders().savePeriod(
        id, QStringLiteral("05.03.2026"), QStringLiteral("7:05"), std::nullopt, std::nullopt));
    f.showWindow();
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("periods/%1/edit").arg(lineId));
    QVERIFY(screen);
    // The input is found by the object name made of "field_" and the column name. It is read-only,
    // so Return and Space open the dialog and are not typed into it.
    QLineEdit *startEdit = screen->findChild<LabeledTextField *>(QStringLiteral("field_start_time"))->lineEdit();
    QVERIFY(startEdit->isReadOnly());
    startEdit->setFocus();
    QTest::keyClick(startEdit, Qt::Key_Return);
    QDialog *dialog = timeDialog(screen);
    QVERIFY(dialog);
    auto *edit = dialog->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"));
    QCOMPARE(edit->time(), QTime(7, 5));
    // Esc closes the dialog and leaves the text.
    QTest::keyClick(edit, Qt::Key_Escape);
    // The dialog is waited out before the text is read and the next one is opened; otherwise the
    // search by name could return the old dialog again.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("timePickerDialog")), kWait);
    QCOMPARE(screen->fields().text(QStringLiteral("start_time")), QStringLiteral("7:05"));

    // Return in the time field takes the time, in two-digit form.
    QTest::keyClick(startEdit, Qt::Key_Space);
    dialog = timeDialog(screen);
    QVERIFY(dialog);
    edit = dialog->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"));
    // Set to a time that needs padding in both parts, so "09:05" shows that taking a time writes
    // the two-digit form, unlike the untouched "7:05".
    edit->setTime(QTime(9, 5));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(screen->fields().text(QStringLiteral("start_time")), QStringLiteral("09:05"), kWait);

    // An empty end time starts at the current time.
    QLineEdit *endEdit = screen->findChild<LabeledTextField *>(QStringLiteral("field_end_time"))->lineEdit();
    QTest::keyClick(endEdit, Qt::Key_Return);
    dialog = timeDialog(screen);
    QVERIFY(dialog);
    const QTime shown = dialog->findChild<QTimeEdit *>(QStringLiteral("timePickerEdit"))->time();
    // The picker shows whole minutes, so it may lag the clock by almost a minute, and two are
    // allowed. Across midnight the distance jumps to nearly a day: from 23:59:00 to 00:00:10 it is
    // 86,330 seconds in size, which the second condition accepts.
    QVERIFY(qAbs(shown.secsTo(QTime::currentTime())) < 120 || qAbs(shown.secsTo(QTime::currentTime())) > 86'000);
    dialog->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("timePickerDialog")), kWait);
    // Opening the dialog with a proposed time must not store that time. After Cancel the end is
    // still empty.
    QCOMPARE(screen->fields().text(QStringLiteral("end_time")), QString());
}

void TestWorkOrderLineItems::periodKeepsItsComment()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The comment is given a value here and is never touched afterwards, so its return on the card
    // shows that a save carries over what the user did not change.
    const QString lineId = test::await(
        f.repositories.workOrders().savePeriod(id, QStringLiteral("05.03.2026"), QStringLiteral("08:00"),
                                               QStringLiteral("12:00"), QStringLiteral("Ожидание запчастей")));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("periods/%1/edit").arg(lineId));
    QVERIFY(screen);
    screen->fields().setText(QStringLiteral("end_time"), QStringLiteral("13:00"));
    screen->saveButton()->click();
    WorkOrderItemsScreen *list = nullptr;
    // The assignment sits inside the condition because the macro evaluates it again on each try.
    // The pointer is null until the list replaces the editor, and isLoaded() is asked only once
    // there is one.
    QTRY_VERIFY_WITH_TIMEOUT((list = f.shown<WorkOrderItemsScreen>()) && list->isLoaded(), kWait);
    QCOMPARE(shownCardTexts(list), QStringList{QStringLiteral("05.03.2026 · 08:00 · 13:00 | Ожидание запчастей")});
}

void TestWorkOrderLineItems::namesAreSentences()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // Stored with an empty name so that the typed text starts at the beginning of the field, where
    // a capital may be applied.
    const QString lineId =
        test::await(f.repositories.workOrders().saveOperation(id, std::nullopt, std::nullopt, QString()));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/%1/edit").arg(lineId));
    QVERIFY(screen);
    // Editing an existing operation uses the ordinary fields; the group form is for new operations
    // only.
    QVERIFY(!screen->groupForm());
    LabeledTextField *name = screen->textField(QStringLiteral("operation_name"));
    QCOMPARE(name->lines(), 2);
    typeText(name, QStringLiteral("замена масла в мосту"));
    // Only a sentence's first word may start with a capital.
    QVERIFY2(name->text().mid(1) == QStringLiteral("амена масла в мосту"), qPrintable(name->text()));

    screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen && screen->groupForm());
    LabeledTextField *rowName = screen->groupForm()->rows().first().name;
    typeText(rowName, QStringLiteral("снятие колеса"));
    // mid(1) drops the first letter, so "Снятие колеса" and "снятие колеса" both pass, while
    // "Снятие Колеса" does not.
    QVERIFY2(rowName->text().mid(1) == QStringLiteral("нятие колеса"), qPrintable(rowName->text()));
}

void TestWorkOrderLineItems::editedOperationKeepsItsPlace()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    auto &lines = f.repositories.workOrders();
    const QString first =
        test::await(lines.saveOperation(id, QStringLiteral("Течь"), QStringLiteral("1"), QStringLiteral("Первая")));
    // A second operation is needed to notice a change of position. If the edited line were written
    // as a new one, it would appear after this one.
    test::await(lines.saveOperation(id, std::nullopt, std::nullopt, QStringLiteral("Вторая")));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/%1/edit").arg(first));
    QVERIFY(screen);
    QCOMPARE(screen->textField(QStringLiteral("defect_reason"))->text(), QStringLiteral("Течь"));
    // One field is changed with blanks around it and another is cleared, so a single save covers
    // both the trimming to "2,5" and the loss of the reason.
    screen->fields().setText(QStringLiteral("labor_hours"), QStringLiteral(" 2,5 "));
    screen->fields().setText(QStringLiteral("defect_reason"), QString());
    screen->saveButton()->click();
    WorkOrderItemsScreen *list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = f.shown<WorkOrderItemsScreen>()) && list->isLoaded(), kWait);
    QCOMPARE(shownCardTexts(list), (QStringList{QStringLiteral("Первая | 2,5"), QStringLiteral("Вторая | ")}));
    const auto saved = test::await(lines.byId(WorkOrderLineKind::Operation, first));
    // The editor stores a cleared reason as empty text. The group form stores none in the same
    // case, so code that looks for lines without a reason has to accept both.
    QCOMPARE(std::get<WorkOrderOperation>(*saved).defectReason, std::optional<QString>(QString()));
}

// ---------------------------------------------------------------------------------------
// The group form

void TestWorkOrderLineItems::groupFormAddsOperationsInRowOrder()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // An operation that exists beforehand shows that the new ones go behind it and do not replace
    // it or start the order again.
    test::await(f.repositories.workOrders().saveOperation(id, std::nullopt, std::nullopt, QStringLiteral("Осмотр")));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen);
    WorkOrderOperationGroupForm *form = screen->groupForm();
    QVERIFY(form);
    typeText(form->reasonField(), QStringLiteral(" Течь масла "));
    // The second row has hours but no name and is dropped on save; the third has a name but no
    // hours and is kept. Of the four rows, three become operations.
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("Снятие"), QStringLiteral("1")},
                                                  {QString(), QStringLiteral("5")},
                                                  {QStringLiteral("Замена уплотнений"), QString()},
                                                  {QStringLiteral("Установка"), QStringLiteral("0,5")}};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The form opens with one row, so the button is pressed only from the second pass on.
        // rows() is asked again after each press to include the row just added.
        if (i > 0)
            form->addButton()->click();
        typeText(form->rows().at(i).name, rows.at(i).first);
        typeText(form->rows().at(i).hours, rows.at(i).second);
    }
    screen->saveButton()->click();
    WorkOrderItemsScreen *list = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((list = f.shown<WorkOrderItemsScreen>()) && list->isLoaded(), kWait);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/items/operations").arg(id));
    // The one reason is trimmed and given to every new operation. The order is that of the rows,
    // with no gap where the nameless one stood.
    QCOMPARE(shownCardTexts(list), (QStringList{QStringLiteral("Осмотр | "), QStringLiteral("Снятие | Течь масла · 1"),
                                                QStringLiteral("Замена уплотнений | Течь масла"),
                                                QStringLiteral("Установка | Течь масла · 0,5")}));
    // Empty hours are stored as none.
    QCOMPARE(rowCount(f,
                      QStringLiteral("SELECT COUNT(*) FROM work_order_operations WHERE document_id = ? AND "
                                     "labor_hours IS NULL AND operation_name = 'Замена уплотнений'"),
                      {id}),
             1);

    // An empty reason is stored as none.
    screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen);
    typeText(screen->groupForm()->rows().first().name, QStringLiteral("Мойка"));
    screen->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    QCOMPARE(rowCount(f,
                      QStringLiteral("SELECT COUNT(*) FROM work_order_operations WHERE document_id = ? AND "
                                     "defect_reason IS NULL AND labor_hours IS NULL AND operation_name = 'Мойка'"),
                      {id}),
             1);
}

void TestWorkOrderLineItems::groupFormWithoutNamesStoresNothing()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The query is part of the route so that the test also sees it kept when saving leads back to
    // the list.
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/new?from=preview"));
    QVERIFY(screen);
    typeText(screen->groupForm()->reasonField(), QStringLiteral("Течь"));
    // A name made of blanks counts as no name, even though reason and hours are filled in. Saving
    // then stores nothing but still returns to the list, without holding the user on the form.
    typeText(screen->groupForm()->rows().first().name, QStringLiteral("   "));
    typeText(screen->groupForm()->rows().first().hours, QStringLiteral("2"));
    screen->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/work-order/items/operations?from=preview").arg(id), kWait);
    QCOMPARE(rowCount(f, QStringLiteral("SELECT COUNT(*) FROM work_order_operations")), 0);
}

void TestWorkOrderLineItems::groupFormRows()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    f.showWindow();
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen);
    WorkOrderOperationGroupForm *form = screen->groupForm();
    // Lists the row headings and adds " x" to those whose delete button is visible. One comparison
    // thus checks the number of rows, their numbering and whether they can be removed.
    const auto headers = [form] {
        QStringList texts;
        for (const auto &row : form->rows())
            texts.append(row.header->text() + (row.remove->isVisibleTo(form) ? QStringLiteral(" x") : QString()));
        return texts;
    };
    // A single row cannot be removed.
    QCOMPARE(headers(), QStringList{QStringLiteral("Наименование операции 1")});
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Операции"));

    // The add button from the keyboard; the new operation's name takes the focus, so
    // typing goes on there.
    form->addButton()->setFocus();
    QTest::keyClick(form->addButton(), Qt::Key_Return);
    // A row added from the keyboard has to receive the focus in its name field. Return and Space
    // are each tried once, which brings the form to three rows.
    QCOMPARE(QApplication::focusWidget(), form->rows().at(1).name->input());
    form->addButton()->setFocus();
    QTest::keyClick(form->addButton(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), form->rows().at(2).name->input());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
    QCOMPARE(form->rows().at(2).name->text(), QStringLiteral("x"));
    // Cleared again, so the name typed into this row further down stands alone and can be compared
    // exactly after the removals.
    form->rows().at(2).name->setText(QString());
    QCOMPARE(headers(),
             (QStringList{QStringLiteral("Наименование операции 1 x"), QStringLiteral("Наименование операции 2 x"),
                          QStringLiteral("Наименование операции 3 x")}));
    typeText(form->rows().at(1).name, QStringLiteral("Вторая"));
    typeText(form->rows().at(2).name, QStringLiteral("Третья"));

    // Tab runs through the reason, each row's delete button, name and hours, add and save.
    const QList<QWidget *> chain = form->focusChain();
    // One reason field, three stops for each of the three rows and the add button make 11. The
    // save button is outside the form and so not in the chain; it is checked after the loop.
    QCOMPARE(chain.size(), 1 + 3 * 3 + 1);
    form->reasonField()->input()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(form->reasonField()->input()->hasFocus(), kWait);
    // Starts at 1 because the reason field, the first in the chain, already has the focus.
    for (qsizetype i = 1; i < chain.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), chain.at(i));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), screen->saveButton());

    // Removing the first row from the keyboard renumbers the others.
    form->rows().first().remove->setFocus();
    // rows() is read again for every step, since each removal shifts the rest forward. "Вторая"
    // moves to the first place, and after the next removal "Третья" is the last row left and loses
    // its delete button.
    QTest::keyClick(form->rows().first().remove, Qt::Key_Return);
    QCOMPARE(headers(),
             (QStringList{QStringLiteral("Наименование операции 1 x"), QStringLiteral("Наименование операции 2 x")}));
    QCOMPARE(form->rows().first().name->text(), QStringLiteral("Вторая"));
    QTest::keyClick(form->rows().first().remove, Qt::Key_Space);
    QCOMPARE(headers(), QStringList{QStringLiteral("Наименование операции 1")});
    QCOMPARE(form->rows().first().name->text(), QStringLiteral("Третья"));

    // Esc asks before the typed rows go; they are not saved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    Fixture::answerConfirmation(screen, true);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/items/operations").arg(id));
    // New documents have no operations, so counting the whole table is enough to show that
    // discarding stored nothing.
    QCOMPARE(rowCount(f, QStringLiteral("SELECT COUNT(*) FROM work_order_operations")), 0);
}

void TestWorkOrderLineItems::leavingWithEditsAsksFirst_data()
{
    // The rows come from the fixture and supply the columns way, edited and answer. The conditions
    // in the test function depend on those names and on the value "discard".
    Fixture::leaveQuestionRows();
}

// An edited line is not dropped without a question, whichever way back is asked for.
void TestWorkOrderLineItems::leavingWithEditsAsksFirst()
{
    QFETCH(QString, way);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    // The first standard cost line is used because it starts without a quantity, so any quantity
    // found afterwards could only have come from this test's typing.
    const QString lineId = f.scalar(QStringLiteral("SELECT id FROM work_order_cost_lines WHERE document_id = ? "
                                                   "ORDER BY sort_order LIMIT 1"),
                                    {id})
                               .toString();
    const QString name =
        f.scalar(QStringLiteral("SELECT name FROM work_order_cost_lines WHERE id = ?"), {lineId}).toString();
    f.showWindow();
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("cost/%1/edit").arg(lineId));
    QVERIFY(screen);
    if (edited)
        typeText(screen->textField(QStringLiteral("quantity")), QStringLiteral("3"));
    QVERIFY(Fixture::leaveAnswering(screen, way, answer));
    // The screen may close in two cases: nothing was edited, so no question is needed, or the user
    // chose to discard. With any other answer it has to stay.
    const bool leaves = !edited || answer == QLatin1String("discard");
    if (leaves) {
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/items/cost").arg(id));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        // Comparing the pointer shows that the same editor is still there with the typed text, and
        // not a newly opened one on the same route.
        QCOMPARE(f.router->currentScreen(), screen);
        QCOMPARE(screen->fields().text(QStringLiteral("quantity")), QStringLiteral("3"));
    }
    // A save started on the way out would run in the background. Waiting for such tasks first
    // means the queries below would see its result.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.scalar(QStringLiteral("SELECT name FROM work_order_cost_lines WHERE id = ?"), {lineId}).toString(),
             name);
    // Empty in every row of the test: the standard line has no quantity, and the typed "3" must
    // not be written by leaving, nor while the user is still on the screen.
    QVERIFY(f.scalar(QStringLiteral("SELECT quantity FROM work_order_cost_lines WHERE id = ?"), {lineId})
                .toString()
                .isEmpty());
}

// The group form asks once something was typed; an added row alone is no edit.
void TestWorkOrderLineItems::groupFormAsksOnlyAfterTyping_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("asks");
    QTest::newRow("untouched") << "" << false;
    QTest::newRow("an empty row added") << "row" << false;
    QTest::newRow("a reason") << "reason" << true;
    // Hours without a name would be dropped on save, yet they are typed input and so must raise
    // the question. The second row is used to show that rows added later are watched too.
    QTest::newRow("hours of a second row") << "hours" << true;
}

void TestWorkOrderLineItems::groupFormAsksOnlyAfterTyping()
{
    QFETCH(QString, edit);
    QFETCH(bool, asks);
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    f.showWindow();
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen && screen->groupForm());
    WorkOrderOperationGroupForm *form = screen->groupForm();
    if (edit == QLatin1String("reason"))
        typeText(form->reasonField(), QStringLiteral("Течь"));
    // Both cases need a second row. For "row" it stays empty and must not count as an edit; for
    // "hours" the next step types into it.
    if (edit == QLatin1String("row") || edit == QLatin1String("hours"))
        form->addRow();
    if (edit == QLatin1String("hours"))
        typeText(form->rows().at(1).hours, QStringLiteral("2"));
    // An empty answer means that no question is expected. Either way the user ends on the list of
    // operations.
    QVERIFY(Fixture::leaveAnswering(screen, QStringLiteral("esc"), asks ? QStringLiteral("discard") : QString()));
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/work-order/items/operations").arg(id));
    QCOMPARE(rowCount(f, QStringLiteral("SELECT COUNT(*) FROM work_order_operations")), 0);
}

// The reason and each operation's name show two lines and grow with their text to three;
// beyond that they scroll inside. The hours stay one line.
void TestWorkOrderLineItems::groupFormNamesAndReasonGrowToThreeLines()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    f.showWindow();
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen && screen->groupForm());
    WorkOrderOperationGroupForm *form = screen->groupForm();
    // A line edit behind the hours field is what keeps it at one line; the other two fields are
    // backed by a plain text edit.
    QVERIFY(form->rows().first().hours->lineEdit());
    for (LabeledTextField *field : {form->reasonField(), form->rows().first().name}) {
        QTRY_VERIFY_WITH_TIMEOUT(field->isVisible(), kWait);
        QCOMPARE(field->shownLines(), 2);
        // Measured while the field is at its starting size, so it serves as the base for the
        // expected height, including frame and margins, whatever the font.
        const int twoLines = field->plainTextEdit()->height();
        // Each line is the font's line spacing rounded up to whole pixels.
        const int threeLines = twoLines + int(std::ceil(QFontMetricsF(field->plainTextEdit()->font()).lineSpacing()));
        // Return starts a new line inside the field. Two lines fit the starting size and must not
        // change it; the third has to enlarge it by exactly one line.
        typeText(field, QStringLiteral("первая"));
        QTest::keyClick(field->input(), Qt::Key_Return);
        typeText(field, QStringLiteral("вторая"));
        QCOMPARE(field->shownLines(), 2);
        QTest::keyClick(field->input(), Qt::Key_Return);
        typeText(field, QStringLiteral("третья"));
        QTRY_COMPARE_WITH_TIMEOUT(field->shownLines(), 3, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(field->plainTextEdit()->height(), threeLines, kWait);
        for (const QString &line : {QStringLiteral("четвёртая"), QStringLiteral("пятая")}) {
            QTest::keyClick(field->input(), Qt::Key_Return);
            typeText(field, line);
        }
        // Three lines at most: the rest scrolls inside the field.
        QCOMPARE(field->shownLines(), 3);
        // A scroll range above zero shows that lines four and five are out of view but still
        // reachable, while the height stays at three lines.
        QTRY_VERIFY_WITH_TIMEOUT(field->plainTextEdit()->verticalScrollBar()->maximum() > 0, kWait);
        QCOMPARE(field->plainTextEdit()->height(), threeLines);
    }
}

void TestWorkOrderLineItems::repeatedSavesWriteOnce()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("cost/new"));
    QVERIFY(screen);
    typeText(screen->textField(QStringLiteral("name")), QStringLiteral("Ремонт"));
    // The two calls follow each other without a return to the event loop, as with a quick double
    // press. The second must find the first still under way and do nothing.
    screen->save();
    screen->save();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    QCOMPARE(rowCount(f,
                      QStringLiteral("SELECT COUNT(*) FROM work_order_cost_lines WHERE document_id = ? AND name = ?"),
                      {id, QStringLiteral("Ремонт")}),
             1);

    screen = openEditor(f, id, QStringLiteral("operations/new"));
    QVERIFY(screen);
    typeText(screen->groupForm()->rows().first().name, QStringLiteral("Первая"));
    screen->groupForm()->addRow();
    typeText(screen->groupForm()->rows().last().name, QStringLiteral("Вторая"));
    screen->save();
    screen->save();
    QTRY_VERIFY_WITH_TIMEOUT(!f.shown<WorkOrderItemEditScreen>(), kWait);
    // Two rows saved once make 2. A second pass of the group save would have made 4.
    QCOMPARE(rowCount(f, QStringLiteral("SELECT COUNT(*) FROM work_order_operations WHERE document_id = ?"), {id}), 2);
}

void TestWorkOrderLineItems::deletedLineIsNotRevived()
{
    Fixture f;
    const QString id = f.create(DocumentType::WorkOrder);
    const QString lineId = test::await(
        f.repositories.workOrders().saveMaterial(id, QStringLiteral("Шланг"), QStringLiteral("шт"), QStringLiteral("1"),
                                                 QStringLiteral("100"), QStringLiteral("100,00"), std::nullopt));
    WorkOrderItemEditScreen *screen = openEditor(f, id, QStringLiteral("materials/%1/edit").arg(lineId));
    QVERIFY(screen);
    // Deleted through the repository while the editor is open, so the editor still holds a line
    // that is gone. The order matters: opened after the deletion, it would not have loaded the
    // line as an existing one.
    test::await(f.repositories.workOrders().deleteLine(WorkOrderLineKind::Material, id, lineId));
    screen->fields().setText(QStringLiteral("quantity"), QStringLiteral("2"));
    screen->saveButton()->click();
    QVERIFY(test::waitForMessage(screen, QStringLiteral("Эта запись была удалена. Изменения не сохранены.")));
    // The editor stays open with the typed text and an enabled save button, so the user can still
    // copy the values after reading the message.
    QCOMPARE(f.shown<WorkOrderItemEditScreen>(), screen);
    QVERIFY(screen->saveButton()->isEnabled());
    QCOMPARE(screen->textField(QStringLiteral("quantity"))->text(), QStringLiteral("2"));
    // The refused save must not have cleared the deletion mark or added a new line with the same
    // content.
    QVERIFY(test::await(f.repositories.workOrders().materials(id)).isEmpty());
}

QTEST_MAIN(TestWorkOrderLineItems)
#include "test_work_order_line_items.moc"
