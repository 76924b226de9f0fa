// The directory form through the application's router on a real database: the fields a
// table and a client type show, values saved trimmed with the hidden ones kept, the way
// back into a document block, the employee's primary flag, delete and its question, the
// question before edits are dropped, and failures.

#include "core/navigation/home_shell.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "directory_screen_fixture.h"
#include "features/directories/presentation/directory_edit_screen.h"
#include "features/directories/presentation/directory_form_controls.h"
#include "features/directories/presentation/directory_list_screen.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/document_block_edit_screen.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/documents/presentation/widgets/severity_picker.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/empty_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>

using namespace kelmor;
using Fixture = test::DirectoryScreenFixture;

namespace {

constexpr int kWait = Fixture::kWait;

// Opens `location` over the dashboard, so that a form left by going back lands on /dashboard.
// Answers null when no form is shown or it is still loading after kWait; each caller checks that
// before using it.
DirectoryEditScreen *openForm(Fixture &f, const QString &location)
{
    f.router->go(QStringLiteral("/dashboard"));
    f.router->push(location);
    auto *screen = f.shown<DirectoryEditScreen>();
    // Waits only for Loading to end, so a form in the Error state is returned as well. The tests
    // of failed loads and unsupported tables depend on that; a test that needs fields has to find
    // the form in the Form state.
    if (!screen || !QTest::qWaitFor([screen] { return screen->state() != DirectoryEditScreen::State::Loading; },
                                    kWait))
        return nullptr;
    return screen;
}

// Types as the user would: the field reports the edit (keyClicks knows no Cyrillic).
void type(DirectoryEditScreen *screen, const QString &column, const QString &text)
{
    RequiredTextField *field = screen->textField(column);
    // A failed check returns from this helper only: the test is marked failed, but its next line
    // still runs.
    QVERIFY2(field, qPrintable(column));
    if (QLineEdit *line = field->field()->lineEdit()) {
        // setText() raises textChanged but not textEdited, which Qt keeps for changes made by the
        // user. The signal is therefore sent by hand, or code listening for edits would not hear
        // of this one.
        line->setText(text);
        Q_EMIT line->textEdited(text);
    } else {
        // QPlainTextEdit has no separate signal for user edits; setPlainText() raises textChanged
        // itself, so nothing more is sent here.
        field->field()->plainTextEdit()->setPlainText(text);
    }
}

// Waits until the router shows another screen. The pointer is only compared, not followed, so it
// does not matter whether the form has been destroyed by then.
void waitForLeaving(Fixture &f, DirectoryEditScreen *screen)
{
    QVERIFY(QTest::qWaitFor([&] { return f.router->currentScreen() != screen; }, kWait));
}

// The picker of `block` in the shown block editor, once the editor has loaded.
DirectoryRecordPicker *shownPicker(Fixture &f, const QString &block)
{
    DirectoryRecordPicker *found = nullptr;
    // A picker not found in time answers null, which the caller's check reports.
    (void)QTest::qWaitFor(
        [&] {
            // The editor and its pickers are looked up anew on each poll, so the search can start
            // before the editor is there and holds on to no widget from an earlier try.
            auto *editor = f.shown<DocumentBlockEditScreen>();
            if (!editor || !editor->isLoaded() || !editor->body())
                return false;
            for (DirectoryRecordPicker *picker : editor->body()->findChildren<DirectoryRecordPicker *>())
                if (documentBlockStorage(picker->block()) == block)
                    found = picker;
            return found != nullptr;
        },
        kWait);
    return found;
}

// The block of the picker whose drop-down has the focus in the shown block editor; empty
// when none has it.
QString focusedPickerBlock(Fixture &f)
{
    // Answers for this moment without waiting, so a caller expecting the focus to arrive has to
    // poll. Qt reports a focus widget only while a window of the application is active, which is
    // why the test using this calls showWindow() first.
    auto *editor = f.shown<DocumentBlockEditScreen>();
    QWidget *focused = QApplication::focusWidget();
    if (!editor || !editor->body() || !focused)
        return QString();
    for (DirectoryRecordPicker *picker : editor->body()->findChildren<DirectoryRecordPicker *>())
        if (picker->comboBox() == focused)
            return documentBlockStorage(picker->block());
    return QString();
}

} // namespace

// Qt Test runs the private slots in the order declared, and a slot with a `_data` twin once for
// each row added there. The tests build their own Fixture, drive a form opened by its route, and
// then read the tables by SQL, so they check what was stored and not just what the form shows.
class TestDirectoryEditScreen : public QObject {
    Q_OBJECT

private slots:
    void fieldsFollowTheTable_data();
    void fieldsFollowTheTable();
    void clientTypeSwitchesFieldsAtOnce();
    void privateClientKeepsHiddenValues();
    void blankClientTypeOpensAsOrganisation();
    void requiredBlankStopsTheSaveAndValuesAreTrimmed();
    void savedFromDocumentBlock_data();
    void savedFromDocumentBlock();
    void focusReturnsToThePickerThatOpenedTheForm_data();
    void focusReturnsToThePickerThatOpenedTheForm();
    void newEquipmentStartsWithTheDocumentsClient();
    void unknownClientShowsNoClientButIsKept();
    void severityAndPrimarySwitch();
    void primaryEmployeeDemotesTheOthers();
    void deleteAsksFirst_data();
    void deleteAsksFirst();
    void leavingLandsOverTheDirectoriesTab_data();
    void leavingLandsOverTheDirectoriesTab();
    void leavingWithEditsAsksFirst_data();
    void leavingWithEditsAsksFirst();
    void savedEditsLeaveWithoutAQuestion();
    void failedSaveIsJournalledAndTheFormStays();
    void failedLoadShowsRetry();
    void unsupportedTableShowsError();
    void unknownIdOpensAnEmptyForm();
    void phoneButtonSaysContactsAreUnavailable();
};

// The lists are in screen order. The test compares whole lists, so a field that moved fails it
// just as a missing or extra one does. The clients row is the set for an organisation, the type a
// new client starts with.
void TestDirectoryEditScreen::fieldsFollowTheTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("clients") << "clients"
                             << QStringList{"client_type", "name", "inn", "phone", "email", "contact_person", "comment"};
    QTest::newRow("employees") << "employees"
                               << QStringList{"company_id", "full_name", "position", "phone", "email", "comment",
                                              "is_primary", "registration_code"};
    QTest::newRow("parts") << "parts"
                           << QStringList{"article_number", "name", "unit", "unit_price", "stock_quantity", "supplier",
                                          "comment"};
}

void TestDirectoryEditScreen::fieldsFollowTheTable()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    Fixture f;
    auto *screen = openForm(f, QStringLiteral("/directory/%1/new").arg(table));
    QVERIFY(screen);
    QCOMPARE(screen->state(), DirectoryEditScreen::State::Form);
    QCOMPARE(screen->shownColumns(), columns);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Добавить"));
    // A new row has nothing to delete, so the form has no delete button at all and the accessor
    // answers null; on the edit route the button exists.
    QVERIFY(!screen->deleteButton());
}

void TestDirectoryEditScreen::clientTypeSwitchesFieldsAtOnce()
{
    Fixture f;
    auto *screen = openForm(f, QStringLiteral("/directory/clients/new"));
    QVERIFY(screen);
    // No type has been chosen yet: a new client starts as an organisation.
    QVERIFY(screen->clientTypeSwitch()->organizationSegment()->isChecked());
    QCOMPARE(screen->textField("name")->field()->label(), QStringLiteral("Наименование организации"));
    QCOMPARE(screen->textField("inn")->field()->label(), QStringLiteral("ИНН"));
    screen->clientTypeSwitch()->privateSegment()->click();
    // Switching to a private person drops `inn` and `contact_person` from the seven columns and
    // leaves five. The change is polled for, as the fields need not be replaced within the click.
    QTRY_COMPARE_WITH_TIMEOUT(screen->shownColumns(),
                              (QStringList{"client_type", "name", "phone", "email", "comment"}), kWait);
    // The field is first waited for as a pointer, because the next line follows it and would crash
    // on null.
    QTRY_VERIFY_WITH_TIMEOUT(screen->textField("name"), kWait);
    QCOMPARE(screen->textField("name")->field()->label(), QStringLiteral("ФИО"));
    QVERIFY(screen->clientTypeSwitch()->privateSegment()->isChecked());
    QCOMPARE(screen->value("client_type"), QStringLiteral("private_person"));
    // The relabelled name stays required.
    screen->save();
    // Checked straight after save() with no wait, so the required fields have to be checked before
    // save() returns.
    QVERIFY(screen->textField("name")->hasError());
}

// Two kinds of hidden value are covered. `inn` and `contact_person` are shown for an organisation
// and vanish with the switch; `address` and `contact_position` are not among the form's client
// fields for either type. A save that wrote only the shown fields and blanked the rest would lose
// all four.
void TestDirectoryEditScreen::privateClientKeepsHiddenValues()
{
    Fixture f;
    const QString id = f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"},
                                                             {"name", "Ромашка"},
                                                             {"inn", "7701234567"},
                                                             {"address", "Москва"},
                                                             {"contact_person", "Петров"},
                                                             {"contact_position", "Директор"}});
    auto *screen = openForm(f, QStringLiteral("/directory/clients/%1/edit").arg(id));
    QVERIFY(screen);
    QCOMPARE(screen->appBar()->title(), QStringLiteral("Редактировать"));
    QCOMPARE(screen->textField("inn")->text(), QStringLiteral("7701234567"));
    screen->clientTypeSwitch()->privateSegment()->click();
    // Typing waits until the switch has taken effect, so the new name goes into the private
    // person's field and not into the organisation's.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->shownColumns().contains("inn"), kWait);
    type(screen, QStringLiteral("name"), QStringLiteral("  Иван Петров "));
    screen->save();
    waitForLeaving(f, screen);
    // The route named no document and no return route, so the form goes to the list of its own
    // table.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/clients"));
    QCOMPARE(f.column("clients", id, "client_type").toString(), QStringLiteral("private_person"));
    QCOMPARE(f.column("clients", id, "name").toString(), QStringLiteral("Иван Петров"));
    QCOMPARE(f.column("clients", id, "inn").toString(), QStringLiteral("7701234567"));
    QCOMPARE(f.column("clients", id, "contact_person").toString(), QStringLiteral("Петров"));
    QCOMPARE(f.column("clients", id, "address").toString(), QStringLiteral("Москва"));
    QCOMPARE(f.column("clients", id, "contact_position").toString(), QStringLiteral("Директор"));
}

void TestDirectoryEditScreen::blankClientTypeOpensAsOrganisation()
{
    Fixture f;
    const QString id = f.saveRow(QStringLiteral("clients"), {{"name", "Ромашка"}, {"inn", "7701"}});
    // Two spaces are put in by plain SQL, so the column holds exactly this text and does not
    // depend on what the repository's save makes of it. The form has to read such a blank as an
    // organisation.
    f.exec(QStringLiteral("UPDATE clients SET client_type = '  ' WHERE id = ?"), {id});
    auto *screen = openForm(f, QStringLiteral("/directory/clients/%1/edit").arg(id));
    QVERIFY(screen);
    QVERIFY(screen->clientTypeSwitch()->organizationSegment()->isChecked());
    QVERIFY(screen->shownColumns().contains("inn"));
}

void TestDirectoryEditScreen::requiredBlankStopsTheSaveAndValuesAreTrimmed()
{
    Fixture f;
    auto *screen = openForm(f, QStringLiteral("/directory/parts/new"));
    QVERIFY(screen);
    // Three spaces are not empty text, but they trim to nothing, so the required check has to look
    // at the trimmed value.
    type(screen, QStringLiteral("article_number"), QStringLiteral("   "));
    type(screen, QStringLiteral("name"), QStringLiteral("  Filter  "));
    screen->save();
    QVERIFY(screen->textField("article_number")->hasError());
    QVERIFY(!screen->textField("name")->hasError());
    QCOMPARE(f.router->currentScreen(), screen);
    // One bad field stops the whole save: the valid name is not written on its own.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM parts")).toInt(), 0);

    type(screen, QStringLiteral("article_number"), QStringLiteral(" F-1 "));
    // Trimming takes spaces and line breaks from both ends but leaves the inside alone: "\n  two
    // lines\nkept  \n" becomes "two lines\nkept".
    type(screen, QStringLiteral("comment"), QStringLiteral("\n  two lines\nkept  \n"));
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/parts"));
    // The refused save added nothing, so the table has just this one row and the query needs no
    // condition.
    const QString id = f.scalar(QStringLiteral("SELECT id FROM parts")).toString();
    QCOMPARE(f.column("parts", id, "article_number").toString(), QStringLiteral("F-1"));
    QCOMPARE(f.column("parts", id, "name").toString(), QStringLiteral("Filter"));
    QCOMPARE(f.column("parts", id, "comment").toString(), QStringLiteral("two lines\nkept"));
    // An untouched field is stored as empty text, not as NULL.
    const QVariant supplier = f.column("parts", id, "supplier");
    QVERIFY(!supplier.isNull());
    QCOMPARE(supplier.toString(), QString());
    // The list it goes to reads the new row.
    auto *list = f.shown<DirectoryListScreen>();
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(list->body(), DirectoryListScreen::Body::List, kWait);
}

// `block` is what the form is told in returnBlock, and `idColumns` are the document columns that
// must then hold the new row's id. `route` is the way back, with %1 for the document's id. An
// empty `idColumns` means that the document must not be linked to the row.
void TestDirectoryEditScreen::savedFromDocumentBlock_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<QStringList>("idColumns");
    QTest::addColumn<QString>("route");
    QTest::newRow("client picker") << "clients" << "client" << false << QStringList{"client_id"}
                                   << "/documents/%1/block/client";
    QTest::newRow("client picker from the preview") << "clients" << "client" << true << QStringList{"client_id"}
                                                    << "/documents/%1/block/client?from=preview";
    // The customer goes into two columns, since the document's own client follows the work order's
    // customer. The way back names workOrderMainInfo and not the picker's block, because the
    // customer and owner pickers both stand in that editor.
    QTest::newRow("work-order customer") << "clients" << "workOrderCustomer" << false
                                         << QStringList{"work_order_customer_id", "client_id"}
                                         << "/documents/%1/work-order/block/workOrderMainInfo";
    // The owner fills only its own column. With fromPreview the route back has to carry
    // from=preview again, or the editor would forget where it was opened from.
    QTest::newRow("work-order owner from the preview")
        << "clients" << "workOrderOwner" << true << QStringList{"work_order_owner_id"}
        << "/documents/%1/work-order/block/workOrderMainInfo?from=preview";
    QTest::newRow("work-order executor") << "employees" << "workOrderExecutor" << false
                                         << QStringList{"work_order_service_mechanic_id"}
                                         << "/documents/%1/work-order/block/workOrderExecutor";
    QTest::newRow("work-order machine") << "equipment" << "workOrderMachine" << false
                                        << QStringList{"equipment_id"}
                                        << "/documents/%1/work-order/block/workOrderMachine";
    // The executor block takes employees, so a client saved for it is kept in the directory but
    // not linked. The form still returns to the executor block.
    QTest::newRow("executor block with another table writes nothing")
        << "clients" << "workOrderExecutor" << false << QStringList{}
        << "/documents/%1/work-order/block/workOrderExecutor";
}

void TestDirectoryEditScreen::savedFromDocumentBlock()
{
    QFETCH(QString, table);
    QFETCH(QString, block);
    QFETCH(bool, fromPreview);
    QFETCH(QStringList, idColumns);
    QFETCH(QString, route);
    Fixture f;
    const QString documentId = test::await(f.repositories.documentCreation().create(DocumentType::WorkOrder));
    // Read before the form opens, as a new work order may already name a mechanic. The rows that
    // must not touch the mechanic compare with this value instead of with empty text.
    const QString mechanicBefore = f.documentColumn(documentId, "work_order_service_mechanic_name").toString();
    auto *screen = openForm(f, QStringLiteral("/directory/%1/new?returnDocumentId=%2&returnBlock=%3%4")
                                   .arg(table, documentId, block, fromPreview ? "&from=preview" : ""));
    QVERIFY(screen);
    // The column that names the record differs by table: `full_name` for employees, `model` for
    // equipment and `name` for clients.
    const QString name = table == "employees" ? "full_name" : table == "equipment" ? "model" : "name";
    type(screen, name, QStringLiteral("Новая запись"));
    // Position and phone are filled in because the document takes copies of them, which are
    // compared further down.
    if (table == "employees") {
        type(screen, QStringLiteral("position"), QStringLiteral("Механик"));
        type(screen, QStringLiteral("phone"), QStringLiteral("+7 900 000-00-00"));
    }
    if (table == "equipment") {
        type(screen, QStringLiteral("brand"), QStringLiteral("Volvo"));
        type(screen, QStringLiteral("serial_number"), QStringLiteral("SN-1"));
        type(screen, QStringLiteral("operating_hours"), QStringLiteral("1200"));
    }
    // The back arrow leads to the same block.
    QCOMPARE(screen->appBar()->fallbackRoute(), route.arg(documentId));
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.router->currentLocation(), route.arg(documentId));
    // The newest row that is not deleted is taken to be the one the form has just added.
    const QString savedId = f.scalar(QStringLiteral("SELECT id FROM %1 WHERE deleted_at IS NULL ORDER BY created_at "
                                                    "DESC LIMIT 1")
                                         .arg(table))
                                .toString();
    // For the customer this runs twice, and work_order_customer_id and client_id must both hold
    // the same id.
    for (const QString &column : idColumns)
        QCOMPARE(f.documentColumn(documentId, column).toString(), savedId);
    if (idColumns.isEmpty()) {
        // A client offered to the executor block must not end up as the document's client either.
        QVERIFY(f.documentColumn(documentId, "client_id").isNull());
    }
    // An employee is stored in the document both by id and as copied text: name, position and
    // phone. The table is checked too, because the mismatched row has the same block but a client.
    if (block == "workOrderExecutor" && table == "employees") {
        QCOMPARE(f.documentColumn(documentId, "work_order_service_mechanic_name").toString(), QStringLiteral("Новая запись"));
        QCOMPARE(f.documentColumn(documentId, "work_order_service_mechanic_position").toString(), QStringLiteral("Механик"));
        QCOMPARE(f.documentColumn(documentId, "work_order_service_mechanic_phone").toString(),
                 QStringLiteral("+7 900 000-00-00"));
    } else {
        // Each other row, the mismatched one included, must leave the mechanic's name as it was.
        QCOMPARE(f.documentColumn(documentId, "work_order_service_mechanic_name").toString(), mechanicBefore);
    }
    // A machine is copied as text too, under other names: `model` lands in
    // work_order_machine_type_model_article and `serial_number` in
    // work_order_chassis_or_serial_number.
    if (block == "workOrderMachine") {
        QCOMPARE(f.documentColumn(documentId, "work_order_brand").toString(), QStringLiteral("Volvo"));
        QCOMPARE(f.documentColumn(documentId, "work_order_machine_type_model_article").toString(),
                 QStringLiteral("Новая запись"));
        QCOMPARE(f.documentColumn(documentId, "work_order_chassis_or_serial_number").toString(), QStringLiteral("SN-1"));
        QCOMPARE(f.documentColumn(documentId, "work_order_operating_hours").toString(), QStringLiteral("1200"));
    }
}

// `editor` is the route of the block editor, with %1 for the document's id, and `block` is the
// picker in it that opens the form. For the customer and the owner the two differ, as one editor
// holds both pickers, so returning to the right editor is not enough to pass. `save` chooses
// between saving the form and leaving it with Esc.
void TestDirectoryEditScreen::focusReturnsToThePickerThatOpenedTheForm_data()
{
    QTest::addColumn<DocumentType>("kind");
    QTest::addColumn<QString>("editor");
    QTest::addColumn<QString>("block");
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("save");
    const QString act = QStringLiteral("/documents/%1/block/");
    const QString order = QStringLiteral("/documents/%1/work-order/block/");
    QTest::newRow("company") << DocumentType::DefectReport << act + "company" << "company" << "companies" << true;
    QTest::newRow("client") << DocumentType::DefectReport << act + "client" << "client" << "clients" << true;
    QTest::newRow("equipment") << DocumentType::InspectionAct << act + "equipment" << "equipment" << "equipment"
                               << true;
    QTest::newRow("client, back without saving")
        << DocumentType::DefectReport << act + "client" << "client" << "clients" << false;
    QTest::newRow("work-order customer") << DocumentType::WorkOrder << order + "workOrderMainInfo"
                                         << "workOrderCustomer" << "clients" << true;
    QTest::newRow("work-order owner") << DocumentType::WorkOrder << order + "workOrderMainInfo" << "workOrderOwner"
                                      << "clients" << true;
    QTest::newRow("work-order owner, back without saving")
        << DocumentType::WorkOrder << order + "workOrderMainInfo" << "workOrderOwner" << "clients" << false;
    QTest::newRow("work-order machine") << DocumentType::WorkOrder << order + "workOrderMachine"
                                        << "workOrderMachine" << "equipment" << true;
}

// "Create in directory", then the form saved (or left by Esc): back in the block editor,
// the drop-down of the picker that opened the form has the focus, in view, and keeps it
// once the editor's reads have ended.
void TestDirectoryEditScreen::focusReturnsToThePickerThatOpenedTheForm()
{
    QFETCH(DocumentType, kind);
    QFETCH(QString, editor);
    QFETCH(QString, block);
    QFETCH(QString, table);
    QFETCH(bool, save);
    Fixture f;
    // The window has to be active for any widget to have the focus. It is smaller than the default
    // 900 by 720, which leaves the editor less room and gives the last check, that the drop-down
    // is in view, more to prove.
    f.showWindow(700, 560);
    const QString documentId = test::await(f.repositories.documentCreation().create(kind));
    if (kind == DocumentType::WorkOrder) {
        // A customer with a responsible person: the editor redraws once their list is read.
        const QString customer = f.saveRow(QStringLiteral("clients"), {{"name", "Заказчик"}});
        f.saveRow(QStringLiteral("responsibles"), {{"client_id", customer}, {"full_name", "Анна Ли"}});
        f.exec(QStringLiteral("UPDATE documents SET work_order_customer_id = ?, client_id = ? WHERE id = ?"),
               {customer, customer, documentId});
    }
    f.router->go(editor.arg(documentId));
    DirectoryRecordPicker *picker = shownPicker(f, block);
    QVERIFY(picker);
    // The focus starts on the create button and the key is sent there, so finding the drop-down
    // focused at the end shows that the focus was moved to it on return.
    picker->createButton()->setFocus();
    QTest::keyClick(picker->createButton(), Qt::Key_Return);
    DirectoryEditScreen *form = nullptr;
    // Two waits: first for the form to be on the screen, then for it to have loaded, since its
    // fields can be typed into only after that.
    QVERIFY(QTest::qWaitFor([&] { return (form = f.shown<DirectoryEditScreen>()) != nullptr; }, kWait));
    QVERIFY(QTest::qWaitFor([form] { return form->state() == DirectoryEditScreen::State::Form; }, kWait));
    if (save) {
        type(form, table == QLatin1String("equipment") ? QStringLiteral("model") : QStringLiteral("name"),
             QStringLiteral("Новая запись"));
        form->save();
    } else {
        // Nothing was typed, so Esc leaves at once and no question has to be answered.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    waitForLeaving(f, form);
    QCOMPARE(f.router->currentLocation(), editor.arg(documentId));

    // The first comparison waits for the focus to arrive. The one after the background tasks does
    // not wait, so a late redraw that took the focus away would fail there.
    QTRY_COMPARE_WITH_TIMEOUT(focusedPickerBlock(f), block, kWait);
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(focusedPickerBlock(f), block);
    // Looked up again, since the pointer from before the form was opened may belong to an editor
    // that is gone.
    picker = shownPicker(f, block);
    QVERIFY(picker);
    if (save) {
        // Newest first, because a work order's test already has a client, the customer saved at
        // the start. The drop-down must have chosen the new row, not that one.
        const QString savedId = f.scalar(QStringLiteral("SELECT id FROM %1 ORDER BY created_at DESC LIMIT 1").arg(table))
                                    .toString();
        QCOMPARE(picker->comboBox()->currentData().toString(), savedId);
    }
    auto *scroll = f.shown<DocumentBlockEditScreen>()->findChild<QScrollArea *>(QStringLiteral("blockEditScroll"));
    QVERIFY(scroll);
    // The drop-down's corner is mapped into the viewport and its full size added, so a drop-down
    // that is only partly scrolled into view does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->viewport()->rect().contains(QRect(
                                 picker->comboBox()->mapTo(scroll->viewport(), QPoint()), picker->comboBox()->size())),
                             kWait);
}

void TestDirectoryEditScreen::newEquipmentStartsWithTheDocumentsClient()
{
    Fixture f;
    const QString other = f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Лютик"}});
    const QString client = f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Ромашка"}});
    // No document d1 was created, and none is needed: the preselected client comes from the
    // clientId parameter, and this form is not saved.
    auto *screen = openForm(f, QStringLiteral("/directory/equipment/new?returnDocumentId=d1&returnBlock=equipment"
                                              "&clientId=%1")
                                   .arg(client));
    QVERIFY(screen);
    QComboBox *combo = screen->rowDropdown()->comboBox();
    // The empty item first, then the live clients; the document's client is chosen.
    QTRY_COMPARE_WITH_TIMEOUT(combo->count(), 3, kWait);
    QCOMPARE(combo->itemText(0), QStringLiteral("Без привязки к клиенту"));
    QCOMPARE(combo->currentData().toString(), client);
    combo->setCurrentIndex(combo->findData(other));
    // setCurrentIndex() does not raise activated, which Qt keeps for a choice made by the user, so
    // it is sent by hand. Without it the form would not learn of the new client and value() would
    // keep the old one.
    Q_EMIT combo->activated(combo->currentIndex());
    QCOMPARE(screen->value("client_id"), other);
}

void TestDirectoryEditScreen::unknownClientShowsNoClientButIsKept()
{
    Fixture f;
    // The id belongs to no client, as if that row had disappeared after the equipment was linked
    // to it.
    const QString id = f.saveRow(QStringLiteral("equipment"), {{"model", "Погрузчик"}, {"client_id", "gone-client"}});
    auto *screen = openForm(f, QStringLiteral("/directory/equipment/%1/edit").arg(id));
    QVERIFY(screen);
    QComboBox *combo = screen->rowDropdown()->comboBox();
    // Index 0 is the item for no client, whose data is empty. The drop-down thus shows something
    // other than what is stored.
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 0, kWait);
    QCOMPARE(combo->currentData().toString(), QString());
    // Saved with nothing touched. If the form took the client from the drop-down, the empty item
    // would wipe the stored id.
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.column("equipment", id, "client_id").toString(), QStringLiteral("gone-client"));
}

void TestDirectoryEditScreen::severityAndPrimarySwitch()
{
    Fixture f;
    const QString id = f.saveRow(QStringLiteral("defect_templates"), {{"defect_name", "Течь"}, {"severity", "Высокая"}});
    auto *screen = openForm(f, QStringLiteral("/directory/defect_templates/%1/edit").arg(id));
    QVERIFY(screen);
    // A stored text that is none of the five values shows no choice and is kept.
    QCOMPARE(screen->severityPicker()->comboBox()->currentIndex(), -1);
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.column("defect_templates", id, "severity").toString(), QStringLiteral("Высокая"));

    // Only a stored 1 turns the switch on. The text "true" is read as off, just like 0.
    for (const auto &[stored, on] : {std::pair{"1", true}, std::pair{"0", false}, std::pair{"true", false}}) {
        const QString employee = f.saveRow(QStringLiteral("employees"), {{"full_name", "Иванов"}});
        // Written by SQL so that the column gets just this value, including the text "true",
        // without passing through the repository.
        f.exec(QStringLiteral("UPDATE employees SET is_primary = ? WHERE id = ?"), {QString::fromLatin1(stored), employee});
        auto *form = openForm(f, QStringLiteral("/directory/employees/%1/edit").arg(employee));
        QVERIFY(form);
        QCOMPARE(form->primarySwitch()->isChecked(), on);
        // The registration code is shown for an employee but cannot be edited, whatever the
        // primary flag says.
        QVERIFY(!form->registrationCodeField()->isEnabled());
    }
}

// Two employees of one company: the first is primary, then the second is saved as primary. The
// flag has to move, so the rows end as first 0 and second 1, with the first changed by a save of
// the other's form.
void TestDirectoryEditScreen::primaryEmployeeDemotesTheOthers()
{
    Fixture f;
    const QString company = f.saveRow(QStringLiteral("companies"), {{"name", "Сервис"}});
    const QString first =
        f.saveRow(QStringLiteral("employees"), {{"company_id", company}, {"full_name", "Первый"}, {"is_primary", true}});
    // Opened from the company form: back to its route, the company preselected.
    auto *screen = openForm(f, QStringLiteral("/directory/employees/new?clientId=%1&returnRoute=%2")
                                   .arg(company, QString::fromLatin1(QUrl::toPercentEncoding(
                                                     QStringLiteral("/settings/companies/") + company + "/edit"))));
    QVERIFY(screen);
    // The save waits until the company is chosen in the drop-down, so the row cannot be stored
    // before the preselection has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(screen->rowDropdown()->comboBox()->currentData().toString(), company, kWait);
    type(screen, QStringLiteral("full_name"), QStringLiteral("Второй"));
    screen->primarySwitch()->click();
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/settings/companies/%1/edit").arg(company));
    const QString second = f.scalar(QStringLiteral("SELECT id FROM employees WHERE full_name = 'Второй'")).toString();
    QCOMPARE(f.column("employees", second, "is_primary").toInt(), 1);
    QCOMPARE(f.column("employees", second, "company_id").toString(), company);
    QCOMPARE(f.column("employees", first, "is_primary").toInt(), 0);
}

// Closing the dialog with Esc is an answer of its own here and has to count as Cancel.
void TestDirectoryEditScreen::deleteAsksFirst_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("dialog closed") << "close";
    QTest::newRow("Delete") << "delete";
}

void TestDirectoryEditScreen::deleteAsksFirst()
{
    QFETCH(QString, answer);
    Fixture f;
    const QString client = f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Ромашка"}});
    const QString documentId = test::await(f.repositories.documentCreation().create(DocumentType::DefectReport));
    // Links the document to the client, so that the end of the test can show what a delete does to
    // documents naming the row.
    f.exec(QStringLiteral("UPDATE documents SET client_id = ? WHERE id = ?"), {client, documentId});
    // Not an administrator: the form offers its delete anyway.
    auto *screen = openForm(f, QStringLiteral("/directory/clients/%1/edit?returnDocumentId=%2&returnBlock=client")
                                   .arg(client, documentId));
    QVERIFY(screen);
    // The click only opens the question. The row is checked again while the dialog stands, to show
    // that nothing is deleted before the answer.
    screen->deleteButton()->click();
    QDialog *dialog = Fixture::waitForConfirmation(screen);
    QVERIFY(dialog);
    // The question the other single records ask.
    QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("confirmTitle"))->text(), QStringLiteral("Удалить запись?"));
    QVERIFY(!f.isDeleted(QStringLiteral("clients"), client));
    if (answer == QLatin1String("close"))
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        Fixture::answerConfirmation(screen, answer == QLatin1String("delete"));

    if (answer != QLatin1String("delete")) {
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        // With the dialog gone, the background tasks are waited for too; a delete started in spite
        // of the answer would otherwise finish after the check and go unnoticed.
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.router->currentScreen(), screen);
        QVERIFY(!f.isDeleted(QStringLiteral("clients"), client));
        // The button must be usable again, so that the user can change their mind after
        // cancelling.
        QVERIFY(screen->deleteButton()->isEnabled());
        return;
    }
    waitForLeaving(f, screen);
    // A delete marks the row by setting `deleted_at` and leaves it in the table, which is how the
    // document can go on naming it.
    QVERIFY(f.isDeleted(QStringLiteral("clients"), client));
    // The form was opened with a document to return to, but a delete goes to the list: there is no
    // longer a row to bring back to the block.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/directory/clients"));
    // The document keeps naming the row.
    QCOMPARE(f.documentColumn(documentId, "client_id").toString(), client);
}

// The list is opened from two different pages, and the stack left behind must be the same for
// both: the shell on the directories tab, then the list.
void TestDirectoryEditScreen::leavingLandsOverTheDirectoriesTab_data()
{
    QTest::addColumn<QString>("start"); // the page the list was opened from
    QTest::addColumn<bool>("deleting");
    QTest::newRow("saved, list from the directories tab") << "/dashboard?tab=directories" << false;
    QTest::newRow("saved, list from the directory menu") << "/settings/directories" << false;
    QTest::newRow("deleted, list from the directories tab") << "/dashboard?tab=directories" << true;
}

// A save or a delete replaces the stack: the list it shows stands over the home shell on
// the directories tab, so back from the list leads to the shell with its navigation, as
// from a list opened on that tab.
void TestDirectoryEditScreen::leavingLandsOverTheDirectoriesTab()
{
    QFETCH(QString, start);
    QFETCH(bool, deleting);
    Fixture f;
    f.showWindow();
    const QString client = f.saveRow(QStringLiteral("clients"), {{"client_type", "organization"}, {"name", "Ромашка"}});
    // openForm() is not used here, because it starts from /dashboard and the page under the list
    // is what this test varies.
    f.router->go(start);
    f.router->push(QStringLiteral("/directory/clients"));
    f.router->push(QStringLiteral("/directory/clients/%1/edit").arg(client));
    auto *screen = f.shown<DirectoryEditScreen>();
    QVERIFY(screen);
    // The form is pushed without openForm(), so its load has to be waited for here before its
    // fields or its delete button are used.
    QTRY_COMPARE_WITH_TIMEOUT(screen->state(), DirectoryEditScreen::State::Form, kWait);
    if (deleting) {
        screen->deleteButton()->click();
        Fixture::answerConfirmation(screen, true);
    } else {
        type(screen, QStringLiteral("name"), QStringLiteral("Лютик"));
        screen->save();
    }
    waitForLeaving(f, screen);

    auto *list = f.shown<DirectoryListScreen>();
    QVERIFY(list);
    QCOMPARE(list->table(), QStringLiteral("clients"));
    // Exactly two screens: the home shell at the bottom and the list above it. A form or an older
    // list left in the stack would make it deeper, and back would lead there first.
    QCOMPARE(f.router->depth(), 2);
    auto *shell = qobject_cast<HomeShell *>(f.router->screens().constFirst());
    QVERIFY(shell);
    QCOMPARE(shell->selectedTab(), NavTab::Directories);

    Fixture::requestBack(list, QStringLiteral("arrow"));
    QCOMPARE(f.router->currentScreen(), shell);
    QVERIFY(shell->tabScreen(NavTab::Directories)->isVisible());
    // Either kind of navigation will do; having neither would leave the user on a tab with no way
    // to the others.
    QVERIFY(shell->showsRail() || shell->showsBottomBar());
}

void TestDirectoryEditScreen::leavingWithEditsAsksFirst_data()
{
    // The rows are shared through the fixture and have to fill the three columns fetched by the
    // test: `way`, `edited` and `answer`.
    Fixture::leaveQuestionRows();
}

void TestDirectoryEditScreen::leavingWithEditsAsksFirst()
{
    QFETCH(QString, way);
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    Fixture f;
    f.showWindow();
    const QString part = f.saveRow(QStringLiteral("parts"), {{"article_number", "A-1"}, {"name", "Фильтр"}});
    auto *screen = openForm(f, QStringLiteral("/directory/parts/%1/edit").arg(part));
    QVERIFY(screen);
    if (edited)
        type(screen, QStringLiteral("name"), QStringLiteral("Фильтр масляный"));
    QVERIFY(Fixture::leaveAnswering(screen, way, answer));
    // An unedited form leaves whatever the answer column says, as no question is asked. An edited
    // one leaves only on "discard"; with any other answer it stays.
    const bool leaves = !edited || answer == QLatin1String("discard");
    if (leaves) {
        // openForm() pushed the form over the dashboard, so each way of leaving uncovers it.
        QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
        QCOMPARE(f.router->currentScreen(), screen);
        // Staying is reached only with an edited form, so the typed text has to be there still,
        // neither dropped nor reset to the stored name.
        QCOMPARE(screen->textField(QStringLiteral("name"))->text(), QStringLiteral("Фильтр масляный"));
    }
    QVERIFY(test::waitForDetachedTasks());
    // Holds for each row, whether the form was left or not: leaving does not save, and neither
    // does answering the question.
    QCOMPARE(f.column(QStringLiteral("parts"), part, QStringLiteral("name")).toString(), QStringLiteral("Фильтр"));
}

// Edits that reached the row are no longer at stake: after a save whose document write
// failed, back asks nothing.
void TestDirectoryEditScreen::savedEditsLeaveWithoutAQuestion()
{
    Fixture f;
    const QString documentId = test::await(f.repositories.documentCreation().create(DocumentType::DefectReport));
    // The trigger is made after the document, and refuses only updates of `documents`. Saving the
    // client therefore succeeds, and the step that links it to the document fails, which leaves
    // the save half done.
    f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN "
                          "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    auto *screen =
        openForm(f, QStringLiteral("/directory/clients/new?returnDocumentId=%1&returnBlock=client").arg(documentId));
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Ромашка"));
    // Shows that the typed name did count as an edit before the save, so the missing question at
    // the end comes from the save and not from an edit that was never noticed.
    QVERIFY(screen->hasUnsavedEdits());
    screen->save();
    QVERIFY(!f.awaitMessage(screen).isEmpty());
    // The message may appear before the save has wound down, so the form is left only once it is
    // no longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), kWait);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 1);
    // The empty answer stands for no question being expected on the way out.
    QVERIFY(Fixture::leaveAnswering(screen, QStringLiteral("arrow"), QString()));
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/dashboard"));
}

// Three failures in turn: the document's update after a new client was stored, then a part's own
// update, then a part's delete. Each must show a message, leave the form open and usable, and put
// an entry in the journal.
void TestDirectoryEditScreen::failedSaveIsJournalledAndTheFormStays()
{
    Fixture f;
    const QString documentId = test::await(f.repositories.documentCreation().create(DocumentType::DefectReport));
    f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON documents BEGIN "
                          "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    auto *screen = openForm(f, QStringLiteral("/directory/clients/new?returnDocumentId=%1&returnBlock=client")
                                   .arg(documentId));
    QVERIFY(screen);
    type(screen, QStringLiteral("name"), QStringLiteral("Ромашка"));
    screen->save();
    QVERIFY(!f.awaitMessage(screen).isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isBusy(), kWait);
    QCOMPARE(f.router->currentScreen(), screen);
    QCOMPARE(screen->textField("name")->text(), QStringLiteral("Ромашка"));
    // The failed document write is journalled under "autosave", while the row's own write and
    // delete further down use "save" and "delete".
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("autosave")).isEmpty(), kWait);
    // The row was saved; a second save after the failure updates it instead of adding one.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 1);
    // With the trigger gone the same form can finish its work. It has to remember the id from the
    // first save, or this one would add a second client.
    f.exec(QStringLiteral("DROP TRIGGER refuse"));
    screen->save();
    waitForLeaving(f, screen);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM clients")).toInt(), 1);
    // The retry must also complete the step that failed: the document now names the one client
    // there is.
    QCOMPARE(f.documentColumn(documentId, "client_id").toString(),
             f.scalar(QStringLiteral("SELECT id FROM clients")).toString());

    // A refused row write and a refused delete stay on the form too.
    const QString part = f.saveRow(QStringLiteral("parts"), {{"article_number", "A"}, {"name", "Фильтр"}});
    // Refusing updates stops the delete as well as the save, since a delete is an update that sets
    // `deleted_at`.
    f.exec(QStringLiteral("CREATE TRIGGER refuse_parts BEFORE UPDATE ON parts BEGIN "
                          "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    for (const bool deleting : {false, true}) {
        auto *form = openForm(f, QStringLiteral("/directory/parts/%1/edit").arg(part));
        QVERIFY(form);
        if (deleting) {
            // Called directly instead of through the button; the question is asked all the same
            // and has to be answered for the delete to be tried.
            form->deleteRow();
            Fixture::answerConfirmation(form, true);
        } else {
            // An edit: a form saved unchanged writes nothing.
            type(form, QStringLiteral("name"), QStringLiteral("Фильтр масляный"));
            form->save();
        }
        QVERIFY(!f.awaitMessage(form).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!form->isBusy(), kWait);
        QCOMPARE(f.router->currentScreen(), form);
        // Each pass looks for its own kind of entry, so the one left by the failed save cannot
        // pass for the delete's.
        QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(deleting ? QStringLiteral("delete") : QStringLiteral("save")).isEmpty(),
                                 kWait);
    }
    QVERIFY(!f.isDeleted(QStringLiteral("parts"), part));
}

void TestDirectoryEditScreen::failedLoadShowsRetry()
{
    Fixture f;
    const QString id = f.saveRow(QStringLiteral("parts"), {{"article_number", "A-7"}, {"name", "Фильтр"}});
    // Renaming the table makes the read of the row fail while keeping the row itself, so that the
    // retry has something to find once the name is put back.
    f.exec(QStringLiteral("ALTER TABLE parts RENAME TO parts_away"));
    auto *screen = openForm(f, QStringLiteral("/directory/parts/%1/edit").arg(id));
    QVERIFY(screen);
    QCOMPARE(screen->state(), DirectoryEditScreen::State::Error);
    // On the edit route the button is there from the start, but it stays disabled until the row
    // has been read.
    QVERIFY(!screen->deleteButton()->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!f.journalled(QStringLiteral("load")).isEmpty(), kWait);
    f.exec(QStringLiteral("ALTER TABLE parts_away RENAME TO parts"));
    // The error view's button loads the row again in the same form; the state then goes from Error
    // to Form and the stored article number appears.
    screen->errorView()->actionButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(screen->state(), DirectoryEditScreen::State::Form, kWait);
    QCOMPARE(screen->textField("article_number")->text(), QStringLiteral("A-7"));
    QVERIFY(screen->deleteButton()->isEnabled());
}

void TestDirectoryEditScreen::unsupportedTableShowsError()
{
    Fixture f;
    // The form has no fields for a table called cars, so it shows the error state instead of an
    // empty form that could be saved.
    auto *screen = openForm(f, QStringLiteral("/directory/cars/new"));
    QVERIFY(screen);
    QCOMPARE(screen->state(), DirectoryEditScreen::State::Error);
    screen->save(); // nothing to save
    QCOMPARE(f.router->currentScreen(), screen);
}

void TestDirectoryEditScreen::unknownIdOpensAnEmptyForm()
{
    Fixture f;
    // An id that matches no row is not an error, unlike a read that fails: the form opens in the
    // Form state with an empty name and the default client type.
    auto *screen = openForm(f, QStringLiteral("/directory/clients/no-such-row/edit"));
    QVERIFY(screen);
    QCOMPARE(screen->state(), DirectoryEditScreen::State::Form);
    QVERIFY(screen->clientTypeSwitch()->organizationSegment()->isChecked());
    QCOMPARE(screen->textField("name")->text(), QString());
}

void TestDirectoryEditScreen::phoneButtonSaysContactsAreUnavailable()
{
    Fixture f;
    auto *screen = openForm(f, QStringLiteral("/directory/responsibles/new"));
    QVERIFY(screen);
    // The button is found by its object name inside the phone field, so renaming it breaks this
    // lookup and not the form.
    auto *pick = screen->textField("phone")->findChild<QToolButton *>(QStringLiteral("pickFromContacts"));
    QVERIFY(pick);
    pick->click();
    // The button is there even where contacts cannot be read, so a click has to answer with a
    // message and not do nothing.
    QCOMPARE(f.awaitMessage(screen), QStringLiteral("Контакты недоступны"));
}

// The tests show widgets and need a QApplication, which QTEST_MAIN creates; the guiless variant
// would not do.
QTEST_MAIN(TestDirectoryEditScreen)
#include "test_directory_edit_screen.moc"
