/*
 * Exercises the sections of the document block editor for clients, responsibles, employees, repair
 * objects and the agreement through their real widgets. A typical test seeds rows through the
 * directory repository or plain SQL, opens one block in a fixture, acts on a combo box, button or
 * field, and then compares the stored columns. Saves and directory reads end later and may draw
 * the body anew, so the tests poll for results and tend to look a section up again instead of
 * holding its pointer. The document's revision number is the witness for writes: one higher means
 * a single save, unchanged means none.
 */
#include "block_editor_fixture.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/domain/document_workflow_helpers.h"
#include "features/documents/presentation/agreement_fields.h"
#include "features/documents/presentation/block_field_set.h"
#include "features/documents/presentation/directory_record_picker.h"
#include "features/documents/presentation/party_sections.h"
#include "features/documents/presentation/repair_object_fields.h"
#include "features/documents/presentation/widgets/document_block_nav_bar.h"
#include "support/detached_work.h"
#include "support/scoped_language.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QToolButton>

using namespace kelmor;
using test::fieldOf;
using test::kWait;
using Fixture = test::BlockEditorFixture;

namespace {

// Waits for the asynchronous save to end and returns its result, which the tests use as the new
// row's id when they link other rows or the document to it.
QString saveRow(Fixture &f, const QString &table, const ColumnMap &values)
{
    return test::await(f.repositories.directories().save(table, values));
}

// Finds the section in the body as it is drawn now; null when there is no body or the block has no
// such section. The pointer may be stale after the next redraw, which is why callers ask again
// after a wait.
template <typename Section>
Section *sectionOf(DocumentBlockEditScreen *screen)
{
    return screen->body() ? screen->body()->findChild<Section *>() : nullptr;
}

// The picker once the editor's lists and the picker's own read have arrived (each
// arrival draws the body anew); none when they never arrive.
DirectoryRecordPicker *readPicker(DocumentBlockEditScreen *screen)
{
    // Set anew on every poll, so the picker returned is the one that passed the check and not one
    // from a body drawn earlier.
    DirectoryRecordPicker *picker = nullptr;
    const bool read = QTest::qWaitFor(
        [&] {
            // Only a list that was asked for is waited for. A block that requests no responsibles
            // would otherwise run into the timeout here.
            if (screen->responsibles().requested && !screen->responsibles().answered)
                return false;
            picker = sectionOf<DirectoryRecordPicker>(screen);
            return picker && picker->hasRead();
        },
        kWait);
    // After a timeout the variable may still point at a picker without its rows; null makes the
    // caller's QVERIFY fail instead of letting it work with a half-read list.
    return read ? picker : nullptr;
}

int indexOfData(QComboBox *combo, const QString &data)
{
    // Gives -1 for a value that is not listed, which activate() turns into a failure.
    return combo->findData(data);
}

// Chooses the entry as the user does: the combo box reports it activated.
void activate(QComboBox *combo, int index)
{
    // QVERIFY leaves only this helper, not the test that called it. A missing entry is reported
    // here first, and the caller's later waits may then fail as well.
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    // setCurrentIndex() does not emit activated(), which Qt reserves for the user's own choice, so
    // it is emitted by hand. It also goes out when the index was current already, which the test
    // with the same client needs.
    Q_EMIT combo->activated(index);
}

QString shownMessage(QWidget *screen)
{
    // No bar reads as an empty message, so a test can poll this from before the message appears.
    TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
    return bar ? bar->message() : QString();
}

void answerConfirmation(QWidget *screen, bool yes)
{
    QDialog *dialog = nullptr;
    // Polls because the dialog may not exist yet right after the click that asks for it. The
    // lambda stores what it finds, and on a timeout QVERIFY returns before the null pointer is
    // used.
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    dialog->findChild<QPushButton *>(yes ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"))->click();
}

// The label as a button means it: an eliding button's whole label, else its text.
QString wholeLabel(const QPushButton *button)
{
    // An eliding button's text() may be shortened or hold line breaks, so it cannot stand for the
    // label.
    const auto *elided = qobject_cast<const ElidedButton *>(button);
    return elided ? elided->label() : button->text();
}

// The first shown button of the editor's body whose text is cut: neither whole (on one
// line or broken onto more) nor ended by an ellipsis, a line wider than its room beside
// the icon, or reaching past the body's right edge; or, with `whole`, any label not shown
// whole. Empty when none is.
QString cutButtonIn(DocumentBlockEditScreen *screen, bool whole)
{
    QWidget *body = screen->body();
    if (!body)
        return QStringLiteral("no body");
    // The right edge is taken from the body's parent where there is one: a body laid out wider
    // than its parent would still contain its buttons and so hide that they run past the edge.
    QWidget *view = body->parentWidget() ? body->parentWidget() : body;
    for (QPushButton *button : body->findChildren<QPushButton *>()) {
        // Hidden buttons are passed over. isVisibleTo() judges by the widgets between the button
        // and the screen, so it does not depend on the window being shown.
        if (!button->isVisibleTo(screen))
            continue;
        const QString label = wholeLabel(button);
        const QString shown = button->text();
        const auto *elided = qobject_cast<const ElidedButton *>(button);
        // An eliding button is asked directly, since a label broken onto two lines differs from
        // its text yet is whole. A plain button is whole by construction, wholeLabel() having
        // returned its own text, so only the width and edge checks can fail it.
        const bool shownWhole = elided ? elided->showsWholeLabel() : shown == label;
        // With `whole` false a label that ends in an ellipsis is accepted, as "Add to…" would be,
        // but a lone "…" is not: its size is 1 and it tells the user nothing.
        if (!shownWhole && (whole || !shown.endsWith(QChar(0x2026)) || shown.size() <= 1))
            return QStringLiteral("%1 shown as %2").arg(label, shown);
        // The style needs the button's state, text and icon to work out the contents box, which
        // differs between styles; the button's full width would count its frame and padding as
        // room for text.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = shown;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        int room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
        // Without an icon the text has the whole contents box. With one, a box of 120 px and an
        // icon of 16 px leave 120 - 16 - 4 = 100 px.
        if (!button->icon().isNull())
            room -= button->iconSize().width() + 4;
        // Lines are measured one by one, because a label broken onto two lines needs only the
        // width of the longer line.
        for (const QString &line : shown.split(QLatin1Char('\n')))
            if (button->fontMetrics().horizontalAdvance(line) > room)
                return QStringLiteral("%1 does not fit in %2 px").arg(line).arg(room);
        // The button's right edge in the parent's coordinates. Ending exactly at the parent's
        // width still passes.
        const int right = button->mapTo(view, QPoint(button->width(), 0)).x();
        if (right > view->width())
            return QStringLiteral("%1 ends at %2 of %3 px").arg(shown).arg(right).arg(view->width());
    }
    // The empty result is the pass value. Callers compare against QString(), so a failing run
    // prints which button did not fit and by what measure.
    return {};
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared; a
// slot ending in _data fills the table of the test it is named after. Tests that open a screen
// build their own Fixture, so what they share is the locale and theme set once in initTestCase().
class TestBlockEditorSections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The messages compared below, such as "Enter a full name first", are the English ones.
        // Tests that need another language switch it for their own scope.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void formRoutesCarryTheReturn_data();
    void formRoutesCarryTheReturn();
    void pickerButtonsOpenTheDirectoryForm();
    void choosingAnotherClientClearsTheResponsibleInOneSave();
    void choosingTheSameClientKeepsTheResponsible();

    void responsiblesNeedAClient();
    void choosingAClientMovesNothingBelowThePicker_data();
    void choosingAClientMovesNothingBelowThePicker();
    void addingAResponsibleLinksTheDocument();
    void choosingAResponsibleCopiesItsValues();
    void deletingTheResponsibleEmptiesTheDocument();
    void employeeSectionNeedsACompany();
    void addingAnEmployeeLinksTheDocument();
    void externalEmployeeIsShownOnlyWithText();
    void contactsAreUnavailableOnTheDesktop();

    void repairKindValues_data();
    void repairKindValues();
    void repairKindNoLongerListedIsShownFirst();
    void addingARepairKindChoosesIt();
    void deletingTheChosenRepairKindEmptiesTheDocument();

    void agreementChoiceAndComment();
    void agreementLabelsGiveWayNotCut_data();
    void agreementLabelsGiveWayNotCut();
    void partyButtonsGiveWayNotCut_data();
    void partyButtonsGiveWayNotCut();
    void agreementAnswerKeepsAnApprovalStatus_data();
    void agreementAnswerKeepsAnApprovalStatus();
};

// A null QString in clientId or recordId means the value is absent, and the test turns it into
// nullopt. Routes are compared as whole strings, so the order of the query parameters is part of
// what is checked.
void TestBlockEditorSections::formRoutesCarryTheReturn_data()
{
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<QString>("clientId");
    QTest::addColumn<QString>("recordId");
    QTest::addColumn<QString>("route");
    // The blank in "c 1" checks the encoding: it must arrive as %20, or the id would break the
    // route.
    QTest::newRow("equipment of a document with a client")
        << "equipment" << false << "c 1" << QString()
        << "/directory/equipment/new?returnDocumentId=d1&returnBlock=equipment&clientId=c%201";
    QTest::newRow("equipment without a client") << "equipment" << false << QString() << QString()
                                                << "/directory/equipment/new?returnDocumentId=d1&returnBlock=equipment";
    // A record id turns ".../new" into ".../e1/edit", and from=preview stands ahead of clientId.
    QTest::newRow("from the preview, before the client")
        << "equipment" << true << "c1" << "e1"
        << "/directory/equipment/e1/edit?returnDocumentId=d1&returnBlock=equipment&from=preview&clientId=c1";
    // A client id is given here but must not show up in the route, since the form opened is for
    // the client itself.
    QTest::newRow("a client block passes no client") << "client" << false << "c1" << "c1"
                                                     << "/directory/clients/c1/edit?returnDocumentId=d1&returnBlock=client";
    QTest::newRow("company") << "company" << false << QString() << QString()
                             << "/directory/companies/new?returnDocumentId=d1&returnBlock=company";
    QTest::newRow("a work order's customer") << "workOrderCustomer" << true << QString() << QString()
                                             << "/directory/clients/new?returnDocumentId=d1&returnBlock="
                                                "workOrderCustomer&from=preview";
    // The owner is a row of the clients table too, so this block opens the clients form, again
    // without the client id it was given.
    QTest::newRow("a work order's owner") << "workOrderOwner" << false << "c1" << "o1"
                                          << "/directory/clients/o1/edit?returnDocumentId=d1&returnBlock="
                                             "workOrderOwner";
    // For a work order's machine the record id decides about the client: a new machine gets
    // clientId=c1, while the next row, which edits e1, leaves it out. The plain equipment block
    // above differs, as it passes the client when editing too.
    QTest::newRow("a new machine of a work order belongs to its client")
        << "workOrderMachine" << false << "c1" << QString()
        << "/directory/equipment/new?returnDocumentId=d1&returnBlock=workOrderMachine&clientId=c1";
    QTest::newRow("an existing machine keeps its own client")
        << "workOrderMachine" << true << "c1" << "e1"
        << "/directory/equipment/e1/edit?returnDocumentId=d1&returnBlock=workOrderMachine&from=preview";
}

void TestBlockEditorSections::formRoutesCarryTheReturn()
{
    QFETCH(QString, block);
    QFETCH(bool, fromPreview);
    QFETCH(QString, clientId);
    QFETCH(QString, recordId);
    QFETCH(QString, route);
    const DocumentBlock b = documentBlockFromStorage(block);
    // The dereference requires a block that has a picker table, so a row added to the data must
    // name such a block.
    QCOMPARE(directoryFormRoute(*pickerTable(b), QStringLiteral("d1"), b, fromPreview,
                                clientId.isNull() ? std::nullopt : std::optional<QString>(clientId),
                                recordId.isNull() ? std::nullopt : std::optional<QString>(recordId)),
             route);
}

void TestBlockEditorSections::pickerButtonsOpenTheDirectoryForm()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    const QString equipment = saveRow(f, QStringLiteral("equipment"), {{"model", "EX-200"}});
    const QString gone = saveRow(f, QStringLiteral("equipment"), {{"model", "Old loader"}});
    // The row is deleted first and then linked by SQL, which gives the state of a document whose
    // equipment was deleted after it had been chosen.
    test::await(f.repositories.directories().deleteRow(QStringLiteral("equipment"), gone));
    f.exec(QStringLiteral("UPDATE documents SET client_id = ?, equipment_id = ? WHERE id = ?"), {client, gone, id});

    auto *screen = f.open(id, QStringLiteral("equipment"));
    QVERIFY(screen);
    auto *picker = readPicker(screen);
    QVERIFY(picker);
    // The deleted row is not offered and not shown as the value, but can still be edited.
    QCOMPARE(picker->comboBox()->count(), 1);
    QCOMPARE(picker->comboBox()->itemData(0).toString(), equipment);
    // Index 0 would show EX-200 as the document's equipment although the document points at
    // another row.
    QCOMPARE(picker->comboBox()->currentIndex(), -1);
    QVERIFY(picker->editButton());

    // The new equipment's route carries the client stored in the document, though this block shows
    // no client picker.
    picker->createButton()->click();
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/directory/equipment/new?returnDocumentId=%1&returnBlock=equipment&clientId=%2")
                 .arg(id, client));

    // The click has moved the router to the directory form, so the editor is opened again for the
    // second button.
    screen = f.open(id, QStringLiteral("equipment"));
    QVERIFY(screen);
    // Editing goes by the id stored in the document, not by the combo box, which has no current
    // entry here.
    readPicker(screen)->editButton()->click();
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/directory/equipment/%1/edit?returnDocumentId=%2&returnBlock=equipment&clientId=%3")
                 .arg(gone, id, client));

    // A block without a selected row offers no editing.
    screen = f.open(id, QStringLiteral("company"));
    QVERIFY(screen);
    QVERIFY(!readPicker(screen)->editButton());
}

void TestBlockEditorSections::choosingAnotherClientClearsTheResponsibleInOneSave()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString first = saveRow(f, QStringLiteral("clients"), {{"name", "First"}});
    const QString second = saveRow(f, QStringLiteral("clients"), {{"name", "Second"}});
    const QString responsible =
        saveRow(f, QStringLiteral("responsibles"), {{"client_id", first}, {"full_name", "Anna Lee"}});
    // Gives the second client a responsible of its own, so that the last wait can tell the two
    // lists apart by name.
    saveRow(f, QStringLiteral("responsibles"), {{"client_id", second}, {"full_name", "Boris Orlov"}});
    f.exec(QStringLiteral("UPDATE documents SET client_id = ?, responsible_id = ?, responsible_person_name = 'Anna "
                          "Lee', responsible_person_phone = '+7 900' WHERE id = ?"),
           {first, responsible, id});

    auto *screen = f.open(id, QStringLiteral("client"));
    QVERIFY(screen);
    auto *picker = readPicker(screen);
    QVERIFY(picker);
    QCOMPARE(picker->comboBox()->currentData().toString(), first);
    // Taken once the picker has read and right before the choice, so the difference counts what
    // the choice writes.
    const qint64 rev = f.rev(id);

    activate(picker->comboBox(), indexOfData(picker->comboBox(), second));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("client_id")).toString(), second, kWait);
    // The new client and the emptied responsible must go in one save. Two saves would give rev +
    // 2, and between them the document would pair the new client with a person of the old one.
    QCOMPARE(f.rev(id), rev + 1);
    // The link becomes NULL, while the copied text columns in the loop below become empty strings.
    QVERIFY(f.documentColumn(id, QStringLiteral("responsible_id")).isNull());
    for (const QString &column : responsiblePersonColumns())
        QCOMPARE(f.documentColumn(id, column), QVariant(QStringLiteral("")));

    // The section then lists the new client's responsibles. The old client's list also
    // holds one row, so wait for the new client's row itself, not only for the count.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen) && sectionOf<PartySection>(screen)->directoryCombo() &&
                                 sectionOf<PartySection>(screen)->directoryCombo()->count() == 1 &&
                                 sectionOf<PartySection>(screen)->directoryCombo()->itemText(0) ==
                                     QStringLiteral("Boris Orlov"),
                             kWait);
    QCOMPARE(sectionOf<PartySection>(screen)->directoryCombo()->itemText(0), QStringLiteral("Boris Orlov"));
}

void TestBlockEditorSections::choosingTheSameClientKeepsTheResponsible()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "First"}});
    const QString responsible =
        saveRow(f, QStringLiteral("responsibles"), {{"client_id", client}, {"full_name", "Anna Lee"}});
    f.exec(QStringLiteral("UPDATE documents SET client_id = ?, responsible_id = ?, responsible_person_name = 'Anna "
                          "Lee' WHERE id = ?"),
           {client, responsible, id});
    auto *screen = f.open(id, QStringLiteral("client"));
    QVERIFY(screen);
    auto *picker = readPicker(screen);
    QVERIFY(picker);
    // The revision is the real check of this test: a save that wrote the same values again would
    // leave the columns equal but raise it.
    const qint64 rev = f.rev(id);
    activate(picker->comboBox(), indexOfData(picker->comboBox(), client));
    // Whatever the choice set going (a save, a read of the responsibles) has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSaving() && !screen->isSavePending(), kWait);
    // The two flags above cover the editor's own saves, this covers work started beside it. A
    // check that nothing changed means little while something may still be running.
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_id")).toString(), responsible);
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(), QStringLiteral("Anna Lee"));
    // Nothing differed: nothing was written.
    QCOMPARE(f.rev(id), rev);
}

void TestBlockEditorSections::responsiblesNeedAClient()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("responsiblePerson"));
    QVERIFY(screen);
    auto *section = sectionOf<PartySection>(screen);
    QVERIFY(section);
    // Without a client there is no list to choose from: the hint takes the combo box's place, and
    // with no linked row there is nothing to update or delete.
    QVERIFY(!section->directoryCombo());
    QVERIFY(screen->body()->findChild<QLabel *>(QStringLiteral("selectClientHint")));
    QVERIFY(!section->updateButton());
    QVERIFY(!section->deleteButton());
    // A name is filled in so that the missing client, not a missing name, is the reason for the
    // refusal.
    screen->fields().setText(QStringLiteral("responsible_person_name"), QStringLiteral("Anna"));
    // The button stays enabled without a client and answers with a message, unlike the employee
    // section, where it is disabled without a company.
    section->addButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Select a client first to keep a responsibles list"),
                              kWait);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM responsibles")).toInt(), 0);
}

void TestBlockEditorSections::choosingAClientMovesNothingBelowThePicker_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("withResponsible");
    // Two widths with two kinds of client give four rows. A client without responsibles matters
    // because its list arrives empty, which must not move the fields either.
    for (const int width : {400, 1000}) {
        QTest::addRow("%d px, client with a responsible", width) << width << true;
        QTest::addRow("%d px, client without responsibles", width) << width << false;
    }
}

// Choosing a client brings its list of responsibles and the picker's edit button; the
// fields below stay where they were, so the next click lands on the field aimed at.
void TestBlockEditorSections::choosingAClientMovesNothingBelowThePicker()
{
    QFETCH(int, width);
    QFETCH(bool, withResponsible);
    Fixture f;
    f.router->resize(width, 1400);
    // Positions are compared, so the window has to be shown for the layouts to place the widgets.
    f.showWindow();
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    if (withResponsible)
        saveRow(f, QStringLiteral("responsibles"), {{"client_id", client}, {"full_name", "Anna Lee"}});
    auto *screen = f.open(id, QStringLiteral("client"));
    QVERIFY(screen);
    auto *picker = readPicker(screen);
    QVERIFY(picker);
    // Finds the input anew on each call, because the body may have been redrawn since the last
    // one. A missing input gives -1, so waiting for a value above 0 covers both a field not built
    // yet and one not placed yet.
    const auto topOf = [screen](const QString &column) {
        QWidget *input = test::inputOf(screen, column);
        return input ? input->mapTo(screen, QPoint(0, 0)).y() : -1;
    };
    QTRY_VERIFY_WITH_TIMEOUT(topOf(QStringLiteral("responsible_person_name")) > 0, kWait);
    // Both heights are read before the choice. Read after it they would already include any shift.
    const int nameTop = topOf(QStringLiteral("responsible_person_name"));
    const int phoneTop = topOf(QStringLiteral("responsible_person_phone"));

    activate(picker->comboBox(), indexOfData(picker->comboBox(), client));
    // The client is saved and its list has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<DirectoryRecordPicker>(screen) &&
                                 sectionOf<DirectoryRecordPicker>(screen)->editButton() &&
                                 sectionOf<PartySection>(screen) && sectionOf<PartySection>(screen)->directoryCombo() &&
                                 screen->responsibles().answered,
                             kWait);
    // An empty list still brings a combo box, with no entries.
    QCOMPARE(sectionOf<PartySection>(screen)->directoryCombo()->count(), withResponsible ? 1 : 0);
    // Polled because the redrawn body may need a moment to be laid out. Once the name field is
    // back in place, the phone field is compared without a further wait.
    QTRY_COMPARE_WITH_TIMEOUT(topOf(QStringLiteral("responsible_person_name")), nameTop, kWait);
    QCOMPARE(topOf(QStringLiteral("responsible_person_phone")), phoneTop);
}

void TestBlockEditorSections::addingAResponsibleLinksTheDocument()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    f.exec(QStringLiteral("UPDATE documents SET client_id = ? WHERE id = ?"), {client, id});
    auto *screen = f.open(id, QStringLiteral("responsiblePerson"));
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen->responsibles().answered, kWait);
    // A list that arrived empty has a hint of its own, other than the one shown while no client is
    // chosen.
    QVERIFY(screen->body()->findChild<QLabel *>(QStringLiteral("emptyDirectoryHint")));

    // A name of blanks only is refused before anything is written.
    screen->fields().setText(QStringLiteral("responsible_person_name"), QStringLiteral("   "));
    sectionOf<PartySection>(screen)->addButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Enter a full name first"), kWait);
    // Read after the refusal's message, so a row written along with it would be counted.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM responsibles")).toInt(), 0);

    // The blanks around both values are there to be trimmed: " Anna Lee " must reach the new row
    // and the document as "Anna Lee".
    screen->fields().setText(QStringLiteral("responsible_person_name"), QStringLiteral(" Anna Lee "));
    screen->fields().setText(QStringLiteral("responsible_person_email"), QStringLiteral("anna@example.com "));
    sectionOf<PartySection>(screen)->addButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Added to responsibles list"), kWait);
    // The refused attempt left no row, so this query, and the one below without a WHERE, can only
    // meet the row just added.
    const QString rowId = f.scalar(QStringLiteral("SELECT id FROM responsibles WHERE deleted_at IS NULL")).toString();
    // Joining the columns checks three at once, and a NULL in any of them makes the whole result
    // NULL and so unequal.
    QCOMPARE(f.scalar(QStringLiteral("SELECT full_name || '|' || email || '|' || client_id FROM responsibles")),
             QVariant(QStringLiteral("Anna Lee|anna@example.com|") + client));
    // Compared without polling: these checks count on the message being shown only after both the
    // row and the document's link are written.
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_id")).toString(), rowId);
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(), QStringLiteral("Anna Lee"));
    // The new row is listed and chosen.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen)->directoryCombo()->count() == 1, kWait);
    QCOMPARE(sectionOf<PartySection>(screen)->directoryCombo()->currentData().toString(), rowId);
    // Updating is offered once a row is linked; with no client and no link the same button is
    // missing, as responsiblesNeedAClient() checks.
    QVERIFY(sectionOf<PartySection>(screen)->updateButton());
}

void TestBlockEditorSections::choosingAResponsibleCopiesItsValues()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    const QString row = saveRow(f, QStringLiteral("responsibles"),
                                {{"client_id", client}, {"full_name", "Boris"}, {"position", "Chief"},
                                 {"phone", "+7 911"}, {"email", "b@x.ru"}, {"comment", "Mornings"}});
    f.exec(QStringLiteral("UPDATE documents SET client_id = ? WHERE id = ?"), {client, id});
    auto *screen = f.open(id, QStringLiteral("client"));
    QVERIFY(screen);
    // Neither the section nor its combo box is tested for null, so both have to exist as soon as
    // the block is open; only the rows are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen)->directoryCombo()->count() == 1, kWait);
    activate(sectionOf<PartySection>(screen)->directoryCombo(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("responsible_id")).toString(), row, kWait);
    // The order must match responsiblePersonColumns(), since the loop pairs them by index: "Boris"
    // with the first column, "Chief" with the second, down to the comment.
    const QStringList expected{"Boris", "Chief", "+7 911", "b@x.ru", "Mornings"};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(f.documentColumn(id, responsiblePersonColumns().at(i)).toString(), expected.at(i));
        // The field is compared as well as the column, because a value stored but not shown could
        // be overwritten by the user's next edit.
        QCOMPARE(fieldOf(screen, responsiblePersonColumns().at(i))->text(), expected.at(i));
    }
}

void TestBlockEditorSections::deletingTheResponsibleEmptiesTheDocument()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    const QString row =
        saveRow(f, QStringLiteral("responsibles"), {{"client_id", client}, {"full_name", "Boris"}});
    f.exec(QStringLiteral("UPDATE documents SET client_id = ?, responsible_id = ?, responsible_person_name = 'Boris' "
                          "WHERE id = ?"),
           {client, row, id});
    auto *screen = f.open(id, QStringLiteral("responsiblePerson"));
    QVERIFY(screen);

    // Cancel changes nothing.
    sectionOf<PartySection>(screen)->deleteButton()->click();
    answerConfirmation(screen, false);
    // Lets anything the click may have started come to its end before the row is found untouched.
    QVERIFY(test::waitForDetachedTasks());
    QVERIFY(f.scalar(QStringLiteral("SELECT deleted_at FROM responsibles WHERE id = ?"), {row}).isNull());
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_id")).toString(), row);

    // The cancelled dialog must be gone first. answerConfirmation() finds a dialog by its object
    // name and could otherwise press the button of the old one.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->findChild<QDialog *>(QStringLiteral("confirmDialog")), kWait);
    sectionOf<PartySection>(screen)->deleteButton()->click();
    answerConfirmation(screen, true);
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Responsible deleted"), kWait);
    // Deleting marks the row and keeps it, so the check is for a set deleted_at and not for a
    // missing row.
    QVERIFY(!f.scalar(QStringLiteral("SELECT deleted_at FROM responsibles WHERE id = ?"), {row}).isNull());
    QVERIFY(f.documentColumn(id, QStringLiteral("responsible_id")).isNull());
    // Only the link becomes NULL; the copied name becomes an empty string, as it does when another
    // client is chosen.
    QCOMPARE(f.documentColumn(id, QStringLiteral("responsible_person_name")).toString(), QString(""));
    QVERIFY(!sectionOf<PartySection>(screen)->deleteButton());
}

void TestBlockEditorSections::employeeSectionNeedsACompany()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // Cleared by hand, so the test does not depend on whether a new document starts with a
    // company.
    f.exec(QStringLiteral("UPDATE documents SET company_id = NULL WHERE id = ?"), {id});
    auto *screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    auto *section = sectionOf<PartySection>(screen);
    QVERIFY(section);
    QVERIFY(!section->directoryCombo());
    // Without a company the button cannot be pressed at all, so there is no message to wait for.
    QVERIFY(!section->addButton()->isEnabled());
}

void TestBlockEditorSections::addingAnEmployeeLinksTheDocument()
{
    Fixture f;
    const QString company = f.activeCompanyWithEmployee();
    const QString id = f.create(DocumentType::DefectReport);
    // The employee link is emptied, so the one found later can only come from the addition.
    f.exec(QStringLiteral("UPDATE documents SET company_id = ?, employee_id = NULL WHERE id = ?"), {company, id});
    auto *screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    // The company's existing employee must be listed first; otherwise the count of 2 at the end
    // would not show that the list grew.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen)->directoryCombo()->count() == 1, kWait);
    screen->fields().setText(QStringLiteral("employee_name"), QStringLiteral("Pavel Sidorov "));
    sectionOf<PartySection>(screen)->addButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Added to employees directory"), kWait);
    // The row is looked up through the document's own link, which proves that the link points at
    // the new employee and not at the one the company had before.
    const QString rowId = f.documentColumn(id, QStringLiteral("employee_id")).toString();
    QCOMPARE(f.scalar(QStringLiteral("SELECT full_name || '|' || company_id FROM employees WHERE id = ?"), {rowId}),
             QVariant(QStringLiteral("Pavel Sidorov|") + company));
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen)->directoryCombo()->count() == 2, kWait);
}

void TestBlockEditorSections::externalEmployeeIsShownOnlyWithText()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    QVERIFY(!fieldOf(screen, QStringLiteral("external_employee_name")));
    // Showing the extra fields must not count as an edit, so the revision is kept for the check
    // after the button was pressed.
    const qint64 rev = f.rev(id);

    sectionOf<PartySection>(screen)->addExternalButton()->click();
    QVERIFY(fieldOf(screen, QStringLiteral("external_employee_name")));
    // The button brings the name field but not yet the one for the email.
    QVERIFY(!fieldOf(screen, QStringLiteral("external_employee_email")));
    // No save is due or running any more.
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isSavePending() && !screen->isSaving(), kWait);
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.rev(id), rev);

    screen->fields().setText(QStringLiteral("external_employee_name"), QStringLiteral("Oleg"));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("external_employee_name")).toString(),
                              QStringLiteral("Oleg"), kWait);
    // Opened again so that the section is built from the stored values: the name is now shown
    // without pressing the button, because it has text.
    screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    QCOMPARE(fieldOf(screen, QStringLiteral("external_employee_name"))->text(), QStringLiteral("Oleg"));

    sectionOf<PartySection>(screen)->removeExternalButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("external_employee_name")), QVariant(QString("")),
                              kWait);
    QVERIFY(!fieldOf(screen, QStringLiteral("external_employee_name")));
    // A fresh screen shows that the field stays away because its text is gone from the document,
    // not just because the old screen had hidden it.
    screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    QVERIFY(!fieldOf(screen, QStringLiteral("external_employee_name")));
}

void TestBlockEditorSections::contactsAreUnavailableOnTheDesktop()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("employee"));
    QVERIFY(screen);
    // The object name ends in employee_phone, the column the button stands beside. The button is
    // present and can be pressed on the desktop too; the press is answered with a message.
    auto *button = screen->body()->findChild<QToolButton *>(QStringLiteral("pickContact_employee_phone"));
    QVERIFY(button);
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(shownMessage(screen), QStringLiteral("Contacts are unavailable"), kWait);
}

void TestBlockEditorSections::repairKindValues_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("customName");
    QTest::addColumn<QString>("value"); // null: none
    // The key is trimmed, " gearbox " giving "gearbox", and the custom name plays no part unless
    // the kind is "custom". The next row then joins the two: "custom" and " Winch " give
    // "custom:Winch".
    QTest::newRow("built-in") << " gearbox " << "ignored" << "gearbox";
    QTest::newRow("custom with a name") << "custom" << " Winch " << "custom:Winch";
    // From here on there is no value at all: a custom kind needs a name that is not blank, and a
    // key that is not known is dropped instead of being passed on.
    QTest::newRow("custom without a name") << "custom" << "  " << QString();
    QTest::newRow("unknown key") << "crane" << "" << QString();
    QTest::newRow("nothing") << "" << "" << QString();
}

void TestBlockEditorSections::repairKindValues()
{
    QFETCH(QString, kind);
    QFETCH(QString, customName);
    QFETCH(QString, value);
    const auto current = RepairKindChoice::currentValue(kind, customName);
    // Compared with isNull() and not isEmpty(), so an empty but present value would not pass for
    // "none".
    QCOMPARE(current.has_value(), !value.isNull());
    if (current)
        QCOMPARE(*current, value);
}

void TestBlockEditorSections::repairKindNoLongerListedIsShownFirst()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    // Two rows with the same name, which must not trouble the lookup by value further down.
    saveRow(f, QStringLiteral("repair_object_types"), {{"name", "Winch"}});
    saveRow(f, QStringLiteral("repair_object_types"), {{"name", "Winch"}});
    // Marks the built-in kind deleted as the app's lists see it. updated_at only serves as a
    // timestamp at hand, since what counts is that deleted_at is not NULL.
    f.exec(QStringLiteral("UPDATE repair_object_types SET deleted_at = updated_at WHERE builtin_key = "
                          "'gearbox'"));
    f.exec(QStringLiteral("UPDATE documents SET repair_object_type = 'custom', repair_object_custom_type = 'Crane' "
                          "WHERE id = ?"),
           {id});
    auto *screen = f.open(id, QStringLiteral("repairObject"));
    QVERIFY(screen);
    auto *fields = sectionOf<RepairObjectFields>(screen);
    QVERIFY(fields);
    QTRY_VERIFY_WITH_TIMEOUT(fields->hasRead(), kWait);
    // No row is named "Crane", so the document's own value is put ahead of the listed kinds.
    // Without that entry the combo box would show nothing or another kind.
    QCOMPARE(fields->kindCombo()->itemText(0), QStringLiteral("Crane"));
    QCOMPARE(fields->kindCombo()->currentIndex(), 0);
    // "Crane" comes from the document and not from the list, so there is no row that the button
    // could delete.
    QVERIFY(!fields->removeButton()->isEnabled());
    // Two rows of one name carry one value; the deleted built-in kind is not offered.
    QCOMPARE(fields->kindCombo()->findData(QStringLiteral("custom:Winch")) >= 0, true);
    QCOMPARE(fields->kindCombo()->findData(QStringLiteral("gearbox")), -1);

    // Choosing a built-in kind stores its key and no custom name.
    activate(fields->kindCombo(), fields->kindCombo()->findData(QStringLiteral("hydraulic_pump")));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("repair_object_type")).toString(),
                              QStringLiteral("hydraulic_pump"), kWait);
    QCOMPARE(f.documentColumn(id, QStringLiteral("repair_object_custom_type")), QVariant(QString("")));
    // The chosen kind is now one of the listed rows, so it can be deleted.
    QVERIFY(fields->removeButton()->isEnabled());

    // A document whose built-in kind was deleted still shows its label.
    f.exec(QStringLiteral("UPDATE documents SET repair_object_type = 'gearbox' WHERE id = ?"), {id});
    screen = f.open(id, QStringLiteral("repairObject"));
    QVERIFY(screen);
    fields = sectionOf<RepairObjectFields>(screen);
    QTRY_VERIFY_WITH_TIMEOUT(fields->hasRead(), kWait);
    // The label is shown and not the bare key "gearbox", though the kind's row is deleted.
    QCOMPARE(fields->kindCombo()->currentText(), QStringLiteral("Gearbox"));
    QCOMPARE(fields->kindCombo()->currentIndex(), 0);
}

void TestBlockEditorSections::addingARepairKindChoosesIt()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("repairObject"));
    QVERIFY(screen);
    auto *fields = sectionOf<RepairObjectFields>(screen);
    QTRY_VERIFY_WITH_TIMEOUT(fields->hasRead(), kWait);

    // Through the dialog, as the user does.
    fields->addButton()->click();
    // Looked up without a wait, so the dialog must exist when click() returns. It must not block
    // either: a dialog run with exec() would keep click() from returning.
    auto *dialog = screen->findChild<QDialog *>(QStringLiteral("addRepairKindDialog"));
    QVERIFY(dialog);
    auto *input = dialog->findChild<QLineEdit *>();
    QVERIFY(input);
    input->setText(QStringLiteral(" Foo "));
    // Accepting stands for the confirming button, and the blanks around " Foo " must be trimmed
    // before the name is stored.
    dialog->accept();
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("repair_object_custom_type")).toString(),
                              QStringLiteral("Foo"), kWait);
    QCOMPARE(f.documentColumn(id, QStringLiteral("repair_object_type")).toString(), QStringLiteral("custom"));
    // A kind added by the user has no builtin_key. The document holds it as two columns, "custom"
    // and "Foo", which the combo box joins into "custom:Foo".
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM repair_object_types WHERE name = 'Foo' AND "
                                     "builtin_key IS NULL AND deleted_at IS NULL"))
                 .toInt(),
             1);
    QTRY_COMPARE_WITH_TIMEOUT(fields->kindCombo()->currentData().toString(), QStringLiteral("custom:Foo"), kWait);
    QVERIFY(fields->removeButton()->isEnabled());

    // A blank answer adds nothing.
    test::await(RepairObjectFields::addKind(fields, QStringLiteral("   ")));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM repair_object_types WHERE builtin_key IS NULL"))
                 .toInt(),
             1);
}

void TestBlockEditorSections::deletingTheChosenRepairKindEmptiesTheDocument()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    f.exec(QStringLiteral("UPDATE documents SET repair_object_type = 'gearbox' WHERE id = ?"), {id});
    auto *screen = f.open(id, QStringLiteral("repairObject"));
    QVERIFY(screen);
    auto *fields = sectionOf<RepairObjectFields>(screen);
    // Both conditions are needed: the button stays disabled until the document's kind is found
    // among the rows read.
    QTRY_VERIFY_WITH_TIMEOUT(fields->hasRead() && fields->removeButton()->isEnabled(), kWait);
    fields->removeButton()->click();
    auto *question = screen->findChild<QLabel *>(QStringLiteral("confirmText"));
    QVERIFY(question);
    QCOMPARE(question->text(), QStringLiteral("Удалить «Gearbox» из списка типов объектов?"));
    answerConfirmation(screen, true);
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("repair_object_type")), QVariant(QString("")),
                              kWait);
    // A built-in kind is marked as deleted as well, not removed from the table.
    QVERIFY(!f.scalar(QStringLiteral("SELECT deleted_at FROM repair_object_types WHERE builtin_key = "
                                     "'gearbox'"))
                 .isNull());
    QTRY_COMPARE_WITH_TIMEOUT(fields->kindCombo()->findData(QStringLiteral("gearbox")), -1, kWait);
}

void TestBlockEditorSections::agreementLabelsGiveWayNotCut_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("allWhole");
    // At 400 px it depends on font and language which labels fit, so those rows only require a
    // proper shortening. At 1400 px every label must be whole.
    QTest::newRow("ru 400") << QStringLiteral("ru") << 400 << false;
    QTest::newRow("en 400") << QStringLiteral("en") << 400 << false;
    QTest::newRow("ru 1400") << QStringLiteral("ru") << 1400 << true;
    QTest::newRow("en 1400") << QStringLiteral("en") << 1400 << true;
}

void TestBlockEditorSections::agreementLabelsGiveWayNotCut()
{
    QFETCH(QString, locale);
    QFETCH(int, width);
    QFETCH(bool, allWhole);
    // Declared ahead of the fixture so that the widgets are built in this row's language. Locals
    // are destroyed in reverse order, so it also outlives them.
    const test::ScopedLanguage language(locale);
    Fixture f;
    f.router->resize(width, 800);
    f.showWindow();
    const QString id = f.create(DocumentType::DefectReport);
    auto *screen = f.open(id, QStringLiteral("agreement"));
    QVERIFY(screen);
    auto *agreement = sectionOf<AgreementFields>(screen);
    QVERIFY(agreement);
    // Lets pending resize and layout events run, since the widths below are read straight away
    // without polling.
    QCoreApplication::processEvents();

    for (QAbstractButton *segment : agreement->segments()) {
        auto *button = qobject_cast<ElidedButton *>(segment);
        QVERIFY(button);
        // Room for the label: the contents box the style draws in, less the icon beside it.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        // The icon's width is taken off whether or not the segment has an icon, so the limit is at
        // worst stricter than needed. A box of 130 px with icons of 16 px leaves 110 px.
        const int room = contents.width() - button->iconSize().width() - 4;
        for (const QString &line : button->text().split(QLatin1Char('\n')))
            QVERIFY2(button->fontMetrics().horizontalAdvance(line) <= room,
                     qPrintable(QStringLiteral("%1 does not fit in %2 px").arg(line).arg(room)));
        // The tooltip goes with the shortening: empty while the label is whole, the full label
        // once it is elided, so the text can still be read.
        if (button->showsWholeLabel()) {
            QVERIFY(button->toolTip().isEmpty());
        } else {
            QVERIFY(button->text().endsWith(QChar(0x2026)));
            // The ellipsis is one character, so at least three of the label must stay before it:
            // "Pri…" has size 4 and passes, "Pr…" has 3 and fails.
            QVERIFY2(button->text().size() > 3, qPrintable(button->text())); // more than the ellipsis
            QCOMPARE(button->toolTip(), button->label());
        }
        // Stricter than showsWholeLabel(): comparing the text also rules out a label broken onto
        // two lines when there is ample room.
        if (allWhole)
            QCOMPARE(button->text(), button->label());
    }
}

void TestBlockEditorSections::partyButtonsGiveWayNotCut_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("block");
    QTest::addColumn<bool>("wide");
    // Two languages, two blocks and two widths give eight rows. The narrow width is not a number
    // here, because the test derives it from the labels it measures.
    for (const QString &locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        for (const QString &block : {QStringLiteral("client"), QStringLiteral("employee")}) {
            QTest::addRow("%s %s, narrower than its longest label", qPrintable(locale), qPrintable(block))
                << locale << block << false;
            QTest::addRow("%s %s, 1400 px", qPrintable(locale), qPrintable(block)) << locale << block << true;
        }
    }
}

// The buttons under the directory pickers and the party's fields (add, save, delete,
// create, edit, external employee) give way to a narrow window on a second line or with
// an ellipsis, never by being cut at the window's edge.
void TestBlockEditorSections::partyButtonsGiveWayNotCut()
{
    QFETCH(QString, locale);
    QFETCH(QString, block);
    QFETCH(bool, wide);
    const test::ScopedLanguage language(locale);
    Fixture f;
    // Narrow rows start wide too: the labels have to be laid out and measured before the narrow
    // width is known.
    f.router->resize(1400, 1000);
    f.showWindow();
    const QString company = f.activeCompanyWithEmployee();
    const QString id = f.create(DocumentType::DefectReport);
    const QString client = saveRow(f, QStringLiteral("clients"), {{"name", "Stroy"}});
    const QString responsible =
        saveRow(f, QStringLiteral("responsibles"), {{"client_id", client}, {"full_name", "Boris"}});
    // A chosen client and responsible bring every button of the client block.
    f.exec(QStringLiteral("UPDATE documents SET company_id = ?, client_id = ?, responsible_id = ? WHERE id = ?"),
           {company, client, responsible, id});
    auto *screen = f.open(id, block);
    QVERIFY(screen);
    // One entry is right for both blocks: the client's one responsible or the company's one
    // employee.
    QTRY_VERIFY_WITH_TIMEOUT(sectionOf<PartySection>(screen) && sectionOf<PartySection>(screen)->directoryCombo() &&
                                 sectionOf<PartySection>(screen)->directoryCombo()->count() == 1,
                             kWait);
    // Passing `true` also forbids an ellipsis. It sets the starting point: at 1400 px nothing
    // gives way, so what is seen later comes from the narrowing.
    QTRY_COMPARE_WITH_TIMEOUT(cutButtonIn(screen, true), QString(), kWait);

    if (!wide) {
        // As wide as the longest label alone: with the icon, the button's padding and the
        // page's margins it cannot be shown whole, whatever the font.
        int longest = 0;
        for (QPushButton *button : screen->body()->findChildren<QPushButton *>())
            if (button->isVisibleTo(screen))
                longest = qMax(longest, button->fontMetrics().horizontalAdvance(wholeLabel(button)));
        // A width of 0 would mean that no button is shown, and the checks below would then pass
        // without having looked at anything.
        QVERIFY(longest > 0);
        // If the longest label measures 300 px, the window becomes 340 px wide.
        f.router->resize(longest + 40, 1000);
        // With `false` an ellipsis is accepted, but a line wider than its room or a button past
        // the edge still fails.
        QTRY_COMPARE_WITH_TIMEOUT(cutButtonIn(screen, false), QString(), kWait);
        // The narrow width was narrow enough to make the longest label give way: onto a
        // second line or elided.
        bool gaveWay = false;
        for (QPushButton *button : screen->body()->findChildren<QPushButton *>())
            gaveWay = gaveWay || (button->isVisibleTo(screen) && button->text() != wholeLabel(button));
        QVERIFY(gaveWay);
        // Room again: every label whole once more.
        f.router->resize(1400, 1000);
        // The labels must be worked out anew from the full text, so a button that kept its
        // shortened text after the window grew would fail here.
        QTRY_COMPARE_WITH_TIMEOUT(cutButtonIn(screen, true), QString(), kWait);
    }
}

void TestBlockEditorSections::agreementChoiceAndComment()
{
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    f.exec(QStringLiteral("UPDATE documents SET agreement_status = 'maybe' WHERE id = ?"), {id});
    auto *screen = f.open(id, QStringLiteral("agreement"));
    QVERIFY(screen);
    auto *agreement = sectionOf<AgreementFields>(screen);
    QVERIFY(agreement);
    // A stored value that is no answer checks no segment.
    QVERIFY(!agreement->checkedSegment());
    // The comment belongs to a refusal, so it stays hidden until the second segment is chosen.
    QVERIFY(!agreement->commentField()->isVisibleTo(agreement));

    // The segments are addressed by position: 0 stores "agreed", 1 "disagreed" and 2 the empty
    // answer. Reordering them would change what these clicks mean.
    agreement->segments().at(1)->click();
    QCOMPARE(agreement->checkedSegment(), agreement->segments().at(1));
    QVERIFY(agreement->commentField()->isVisibleTo(agreement));
    agreement->commentField()->setText(QString());
    screen->fields().setText(QStringLiteral("agreement_comment"), QStringLiteral("Price too high"));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("agreement_comment")).toString(),
                              QStringLiteral("Price too high"), kWait);
    // Not polled: by the time the comment is stored, the answer chosen before it has to be stored
    // too.
    QCOMPARE(f.documentColumn(id, QStringLiteral("agreement_status")).toString(), QStringLiteral("disagreed"));

    agreement->segments().at(0)->click();
    QVERIFY(!agreement->commentField()->isVisibleTo(agreement));
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("agreement_status")).toString(),
                              QStringLiteral("agreed"), kWait);
    // Agreeing empties the comment instead of merely hiding it. Compared right after the status,
    // so both have to be written together.
    QCOMPARE(f.documentColumn(id, QStringLiteral("agreement_comment")), QVariant(QString("")));

    // "Not selected" is stored as "" when the user leaves at once.
    agreement->segments().at(2)->click();
    // Pressed with no wait after the choice, so the answer gets stored only if leaving the screen
    // carries out the save that is still due.
    screen->navBar()->backButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.documentColumn(id, QStringLiteral("agreement_status")), QVariant(QString("")), kWait);
}

void TestBlockEditorSections::agreementAnswerKeepsAnApprovalStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("comment");
    // A null comment is written as NULL, so these rows start without a comment and the field must
    // stay hidden.
    QTest::newRow("pending") << "pending" << QString();
    QTest::newRow("approved") << "approved" << QString();
    QTest::newRow("approved, with a comment") << "approved" << "Client disagrees with the price";
    QTest::newRow("rejected") << "rejected" << QString();
    QTest::newRow("rejected with a reason") << "rejected" << "Replace the seal";
}

// The approval owns the state; the comment beside it (a reviewer's reason for a return)
// is shown to be read while it has text.
void TestBlockEditorSections::agreementAnswerKeepsAnApprovalStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, comment);
    Fixture f;
    const QString id = f.create(DocumentType::DefectReport);
    f.exec(QStringLiteral("UPDATE documents SET agreement_status = ?, agreement_comment = ? WHERE id = ?"),
           {status, comment.isNull() ? QVariant() : QVariant(comment), id});
    // Read before the screen is opened, so a write caused by merely showing the block would be
    // noticed as well.
    const qint64 rev = f.rev(id);
    auto *screen = f.open(id, QStringLiteral("agreement"));
    QVERIFY(screen);
    auto *agreement = sectionOf<AgreementFields>(screen);
    QVERIFY(agreement->lockedNote()->isVisibleTo(agreement));
    // The label is dereferenced, so each status in the data must have one.
    QVERIFY(agreement->lockedNote()->text().contains(
        *agreementStatusLabel(appTranslate(), status)));
    for (QAbstractButton *segment : agreement->segments())
        QVERIFY(!segment->isEnabled());
    LabeledTextField *commentField = agreement->commentField();
    QCOMPARE(commentField->isVisibleTo(agreement), !comment.isEmpty());
    if (!comment.isEmpty()) {
        QCOMPARE(commentField->text(), comment);
        // Types through real key events, because a field closed to the user may still take
        // setText(). The text must stay as it was.
        commentField->plainTextEdit()->setFocus();
        QTest::keyClicks(commentField->plainTextEdit(), QStringLiteral("typed"));
        QCOMPARE(commentField->text(), comment);
    }

    // Called directly because the segments are disabled and a click would do nothing. The choice
    // itself must be refused while the approval holds the status.
    agreement->choose(QStringLiteral("agreed"));
    QCOMPARE(commentField->isVisibleTo(agreement), !comment.isEmpty());
    // Moving on would carry out any save still due, so after it the unchanged revision shows that
    // the refused choice left nothing waiting.
    screen->navBar()->nextButton()->click();
    // The old screen may be gone by now; its pointer is only compared here and not followed.
    QTRY_VERIFY_WITH_TIMEOUT(f.router->currentScreen() != screen, kWait);
    QCOMPARE(f.documentColumn(id, QStringLiteral("agreement_status")).toString(), status);
    // For the rows without a comment this compares NULL read as text with a null QString, which
    // are both empty and so equal.
    QCOMPARE(f.documentColumn(id, QStringLiteral("agreement_comment")).toString(), comment);
    QCOMPARE(f.rev(id), rev);
}

// Provides main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBlockEditorSections)
#include "test_block_editor_sections.moc"
