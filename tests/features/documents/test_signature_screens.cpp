/*
 * Drives the list, the editor and the drawing pad for a document's signatures as a user would, by
 * routes, clicks, keys and mouse strokes, and compares what is shown with what is stored. A slot
 * is one row of the signatures table, naming a signer and a side; it counts as signed once an
 * image is saved for it. The Fixture prepares reports and slots through the repositories and opens
 * screens through the router. Saves run as detached tasks, so a test waits for the route to change
 * or, where nothing may happen, for the detached tasks to end before it looks at the database.
 */
#include "core/sync/content_hash.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/presentation/signature_edit_screen.h"
#include "features/documents/presentation/signature_pad_screen.h"
#include "features/documents/presentation/signatures_list_screen.h"
#include "features/documents/presentation/widgets/add_item_button.h"
#include "features/documents/presentation/widgets/document_child_list.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/documents/presentation/widgets/signature_pad.h"
#include "support/detached_work.h"
#include "support/enabled_state.h"
#include "support/state_recorder.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kelmor;

// Lets ConfirmAnswer be a column of a test table. The macro has to stand outside any namespace,
// hence the full name.
Q_DECLARE_METATYPE(kelmor::ConfirmAnswer)

namespace {

// The longest a wait may take, not a fixed delay: the waits below end as soon as their condition
// holds.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// Gives an empty text when no message is shown, so a comparison fails with both texts printed
// instead of following a null pointer.
QString shownMessage(QWidget *screen)
{
    TransientMessageBar *bar = TransientMessageBar::shownIn(screen);
    return bar ? bar->message() : QString();
}

// Answers the confirmation shown over `screen`: yes, cancel, or closed with Esc.
void answer(QWidget *screen, ConfirmAnswer reply)
{
    // Filled by the assignment inside the waiting condition, which looks for the dialog again
    // until it exists.
    QDialog *dialog = nullptr;
    QVERIFY(QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"))); },
                            kWait));
    // Closing the dialog with reject() is what Esc does. It is kept apart from a click on the
    // cancel button, so both ways of declining are covered.
    if (reply == ConfirmAnswer::Dismissed)
        dialog->reject();
    else
        dialog->findChild<QPushButton *>(reply == ConfirmAnswer::Yes ? QStringLiteral("confirmButton")
                                                                     : QStringLiteral("cancelButton"))
            ->click();
}

// Does not wait, so a title means the question was already open when the click returned. An empty
// text means that nothing was asked.
QString dialogTitle(QWidget *screen)
{
    auto *dialog = screen->findChild<QDialog *>(QStringLiteral("confirmDialog"));
    return dialog ? dialog->windowTitle() : QString();
}

void typeInto(RequiredTextField *field, const QString &text)
{
    // Typed as the user would, but keyClicks knows no Cyrillic keys.
    QLineEdit *edit = field->field()->lineEdit();
    edit->setFocus();
    // Selects the old text first, so that insert replaces it, as typing over a selection does.
    // Otherwise the new text would be added to the stored one.
    edit->selectAll();
    edit->insert(text);
}

// Adds to the shared screen fixture what signatures need: reports with names in them, slots,
// signed slots, and screens opened by route. The data goes in behind the screens, so a screen
// shows it when it is opened afterwards.
struct Fixture : test::DocumentScreenFixture {
    QString defectReport()
    {
        const QString id = test::await(repositories.documentCreation().create(DocumentType::DefectReport));
        // The list draws its default slots from these fields: name and position of the employee
        // for the company side, the responsible person for the customer side.
        exec(QStringLiteral("UPDATE documents SET employee_name = 'Иван Петров', employee_position = 'Механик', "
                            "responsible_person_name = 'Олег Смирнов' WHERE id = ?"),
             {id});
        return id;
    }

    // The request carries no id, so each call makes a new slot. The side goes in as given, which
    // lets tests use words the editor itself would not write.
    QString addSlot(const QString &doc, const QString &type, const QString &name)
    {
        SignatureSaveRequest request;
        request.documentId = doc;
        request.personName = name;
        request.signatureType = type;
        return test::await(repositories.signatures().save(request));
    }

    // Signs a slot without the pad. Any valid PNG will do; this one is a black 30 x 10 picture,
    // small and quick to make.
    void signSlot(const QString &id)
    {
        QImage image(30, 10, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A buffer has no file name from which the format could be told, so it has to be stated.
        image.save(&buffer, "PNG");
        test::await(repositories.signatures().saveImage(id, png));
    }

    // Reads the row anew on each call, so it can be compared before and after an action. It is
    // empty once the slot has been deleted.
    std::optional<Signature> slot(const QString &id) { return test::await(repositories.signatures().byId(id)); }

    // Returns null if the screen does not appear or does not finish loading in time, so callers
    // check the pointer before they use it.
    SignaturesListScreen *openList(const QString &doc, bool fromPreview = false)
    {
        router->go(QStringLiteral("/documents/%1/signatures%2").arg(doc, fromPreview ? "?from=preview" : ""));
        auto *screen = shown<SignaturesListScreen>();
        // The screen is there before its data is. Without waiting for isLoaded, a test could look
        // at a list that has no cards yet.
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    // Without an id the route for a new signer is opened, with one the route for editing that
    // slot.
    SignatureEditScreen *openEditor(const QString &doc, const std::optional<QString> &id)
    {
        router->go(id ? QStringLiteral("/documents/%1/signatures/%2/edit").arg(doc, *id)
                      : QStringLiteral("/documents/%1/signatures/new").arg(doc));
        auto *screen = shown<SignatureEditScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    // Waits for the screen alone, as there is no loaded state to ask for here. Callers still have
    // to check for null.
    SignaturePadScreen *openPad(const QString &doc, const QString &id)
    {
        router->go(QStringLiteral("/documents/%1/signatures/%2/pad").arg(doc, id));
        return shown<SignaturePadScreen>();
    }

    // Draws a stroke through `points` with the mouse.
    static void draw(SignaturePad *pad, const QList<QPoint> &points)
    {
        // The first point is the press itself, so the list must not be empty. A single point gives
        // a press and a release in one place, which makes a dot and not a line.
        QTest::mousePress(pad, Qt::LeftButton, {}, points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            QTest::mouseMove(pad, points.at(i));
        QTest::mouseRelease(pad, Qt::LeftButton, {}, points.last());
    }
};

// In the order of the cards on the screen, so a comparison checks the order as well as the texts.
QStringList titles(const SignaturesListScreen *screen)
{
    QStringList texts;
    for (AppListCard *card : screen->cards())
        texts.append(card->titleLabel()->text());
    return texts;
}

// The side of the slot, followed by the position where there is one, as in "Company · Механик".
QStringList subtitles(const SignaturesListScreen *screen)
{
    QStringList texts;
    for (AppListCard *card : screen->cards())
        texts.append(card->subtitleLabel()->text());
    return texts;
}

} // namespace

// Tests share the language and the theme set at the start and nothing else: each builds its own
// Fixture with its own report. Where a table has an answer column, it covers the confirmation
// dialogs the screens may open.
class TestSignatureScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The checks compare visible texts, so the language is fixed and does not follow the
        // machine. The Cyrillic names are data and stay as they are.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    void freshDefectReportShowsTheDefaultPair();
    void deletingTheOnlyCustomerSlotBringsANewOne_data();
    void deletingTheOnlyCustomerSlotBringsANewOne();
    void linksKeepTheWayBackToThePreview_data();
    void linksKeepTheWayBackToThePreview();

    void storedSidesAreShownAndWritten_data();
    void storedSidesAreShownAndWritten();
    void newSignerNeedsAName();
    void savingAPositionKeepsTheSignature();
    void anotherSignerOnASignedSlotRemovesTheImage_data();
    void anotherSignerOnASignedSlotRemovesTheImage();
    void unsavedEditsAreNotDroppedWithoutAQuestion_data();
    void unsavedEditsAreNotDroppedWithoutAQuestion();

    void signSavesTheTypedSignerFirst_data();
    void signSavesTheTypedSignerFirst();
    void padImageIsThreeTimesItsSize();
    void padRefusesADrawingWithoutALine_data();
    void padRefusesADrawingWithoutALine();
    void savingThePadSignsTheSlot();
    void clearTakesEffectOnlyWhenSaved_data();
    void clearTakesEffectOnlyWhenSaved();
    void padLeavesAtOnceWhenUntouched_data();
    void padLeavesAtOnceWhenUntouched();
    void failedPadSaveKeepsTheDrawing();
};

// The report has no slots when it is created; opening its list brings the company and customer
// pair, filled from the report and still unsigned.
void TestSignatureScreens::freshDefectReportShowsTheDefaultPair()
{
    Fixture f;
    const QString doc = f.defectReport();
    SignaturesListScreen *screen = f.openList(doc);
    QVERIFY(screen);
    QCOMPARE(titles(screen), (QStringList{"Иван Петров", "Олег Смирнов"}));
    // The company side has a position to show, the customer side has none and shows its side
    // alone.
    QCOMPARE(subtitles(screen), (QStringList{"Company · Механик", "Customer"}));
    for (AppListCard *card : screen->cards())
        QCOMPARE(card->property("signed").toBool(), false);

    // A slot without a name shows its side; a signed slot is marked so.
    const QString owner = f.addSlot(doc, QStringLiteral("owner"), QString());
    f.signSlot(owner);
    // Opened again because the slot was added and signed behind the screen that was showing. The
    // pointer to the old screen is not used any more.
    screen = f.openList(doc);
    QVERIFY(screen);
    QCOMPARE(titles(screen).constLast(), QStringLiteral("Owner signature"));
    QCOMPARE(screen->cards().constLast()->property("signed").toBool(), true);
}

// Declining with the button and closing the dialog are separate rows, since both must leave the
// slot alone.
void TestSignatureScreens::deletingTheOnlyCustomerSlotBringsANewOne_data()
{
    QTest::addColumn<ConfirmAnswer>("reply");
    QTest::newRow("delete") << ConfirmAnswer::Yes;
    QTest::newRow("cancel") << ConfirmAnswer::No;
    QTest::newRow("closed") << ConfirmAnswer::Dismissed;
}

void TestSignatureScreens::deletingTheOnlyCustomerSlotBringsANewOne()
{
    QFETCH(ConfirmAnswer, reply);
    Fixture f;
    const QString doc = f.defectReport();
    SignaturesListScreen *screen = f.openList(doc);
    QVERIFY(screen);
    // The second card is the customer's, as the default pair puts the company first. The card
    // carries the id of its slot as a property.
    const QString customer = screen->cards().at(1)->property("signatureId").toString();
    // Signed first, so that an unsigned card afterwards can be told from the deleted one.
    f.signSlot(customer);

    screen->cards().at(1)->findChild<QToolButton *>(QStringLiteral("deleteSignature"))->click();
    answer(screen, reply);
    if (reply != ConfirmAnswer::Yes) {
        // A delete that was started in spite of the answer would have finished by then, so the
        // slot still being there means something.
        QVERIFY(test::waitForDetachedTasks());
        QVERIFY(f.slot(customer).has_value());
        QCOMPARE(screen->cards().size(), 2);
        return;
    }
    // Back at once with a new, unsigned customer slot filled from the document.
    QTRY_VERIFY_WITH_TIMEOUT(screen->cards().size() == 2 &&
                                 screen->cards().at(1)->property("signatureId").toString() != customer,
                             kWait);
    // Looked up by its old id. The customer slot now on the screen is another row.
    QVERIFY(!f.slot(customer));
    QCOMPARE(titles(screen), (QStringList{"Иван Петров", "Олег Смирнов"}));
    QCOMPARE(screen->cards().at(1)->property("signed").toBool(), false);
    // Deleted slots are left out by the condition, so this counts the live ones: the company slot
    // and the new customer slot.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures WHERE document_id = ? AND deleted_at IS NULL"),
                      {doc})
                 .toInt(),
             2);
}

void TestSignatureScreens::linksKeepTheWayBackToThePreview_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("from the overview") << false;
    QTest::newRow("from the preview") << true;
}

// Whoever comes from the preview must get back to it. The list and the editor therefore pass
// "?from=preview" along in their links and use it for their own way back.
void TestSignatureScreens::linksKeepTheWayBackToThePreview()
{
    QFETCH(bool, fromPreview);
    Fixture f;
    const QString doc = f.defectReport();
    const QString suffix = fromPreview ? QStringLiteral("?from=preview") : QString();
    SignaturesListScreen *screen = f.openList(doc, fromPreview);
    QVERIFY(screen);
    // From the list, back leads out of the signatures: to the preview if that is where the user
    // came from, otherwise to the page for editing the document.
    QCOMPARE(screen->appBar()->fallbackRoute(),
             QStringLiteral("/documents/%1/%2").arg(doc, fromPreview ? "preview" : "edit"));
    const QString slot = screen->cards().first()->property("signatureId").toString();
    // Return on a focused card opens it, so the link is checked by keyboard here and by a click on
    // the add button below.
    QTest::keyClick(screen->cards().first(), Qt::Key_Return);
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures/%2/edit%3").arg(doc, slot, suffix));

    // The card has taken the router to the editor, so the list has to be opened again before its
    // other link can be tried.
    screen = f.openList(doc, fromPreview);
    QVERIFY(screen);
    screen->list()->addButton()->button()->click();
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures/new%2").arg(doc, suffix));
    auto *editor = f.shown<SignatureEditScreen>();
    QVERIFY(editor);
    // The suffix survives one more step: back from the editor goes to the list, which still knows
    // of the preview.
    QCOMPARE(editor->appBar()->fallbackRoute(), QStringLiteral("/documents/%1/signatures%2").arg(doc, suffix));
}

// Several stored words may mean one side. "contractor" is shown as Company and written back as
// "executor", "client" is shown as Customer and written as "customer".
void TestSignatureScreens::storedSidesAreShownAndWritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    QTest::newRow("contractor") << "contractor" << QStringList{"Company", "Customer"} << "Company" << "executor";
    QTest::newRow("client") << "client" << QStringList{"Company", "Customer"} << "Customer" << "customer";
    // Owner is offered as a third choice when the slot already has it. The two rows above show
    // that other slots get two choices.
    QTest::newRow("owner") << "owner" << QStringList{"Company", "Customer", "Owner signature"} << "Owner signature"
                           << "owner";
}

void TestSignatureScreens::storedSidesAreShownAndWritten()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, stored, QStringLiteral("Анна"));
    SignatureEditScreen *editor = f.openEditor(doc, id);
    QVERIFY(editor);
    QStringList texts;
    for (int i = 0; i < editor->sideBox()->count(); ++i)
        texts.append(editor->sideBox()->itemText(i));
    QCOMPARE(texts, items);
    QCOMPARE(editor->sideBox()->currentText(), shown);
    // The slot exists and has a name, so it can be signed right away; compare the new signer,
    // where the button is off.
    QVERIFY(editor->signButton()->isEnabled());

    // Nothing was edited, yet Save writes the slot, and this is where the stored word changes to
    // the current one.
    editor->saveButton()->click();
    // The route changes once the save is through, so the row may be read after this wait.
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc), kWait);
    QCOMPARE(f.slot(id)->signatureType, written);
}

// Goes from a refused blank name to a saved signer, and then to the pair that the list builds
// around that signer.
void TestSignatureScreens::newSignerNeedsAName()
{
    Fixture f;
    const QString doc = f.defectReport();
    SignatureEditScreen *editor = f.openEditor(doc, std::nullopt);
    QVERIFY(editor);
    QCOMPARE(editor->appBar()->title(), QStringLiteral("Add signer"));
    // There is no slot yet that a drawing could belong to.
    QVERIFY(!editor->signButton()->isEnabled());
    QCOMPARE(editor->sideBox()->currentText(), QStringLiteral("Customer"));

    // Blanks alone count as no name, so the field reports an error and no save is started.
    typeInto(editor->nameField(), QStringLiteral("   "));
    editor->saveButton()->click();
    QVERIFY(editor->nameField()->hasError());
    QCOMPARE(editor->nameField()->errorLabel()->text(), QStringLiteral("Required field"));
    QVERIFY(test::waitForDetachedTasks());
    // Not one row, not even the default pair: that is made when the list opens, and this test came
    // straight to the editor.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM signatures")).toInt(), 0);

    // Typing takes the error away at once. The blanks around the name are cut off when it is
    // saved, as the stored value shows.
    typeInto(editor->nameField(), QStringLiteral("  Мария Козлова "));
    QVERIFY(!editor->nameField()->hasError());
    // The position may be left out. Blanks typed there are stored as an empty text and raise no
    // error.
    typeInto(editor->positionField(), QStringLiteral("   "));
    // Return in the last field saves, like the button.
    QTest::keyClick(editor->positionField()->field()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc), kWait);
    // By the time this runs the list may have added a slot of its own. Ordering by creation time
    // and then by rowid keeps the typed signer first.
    const QString first = QStringLiteral("SELECT %1 FROM signatures ORDER BY created_at, rowid LIMIT 1");
    QCOMPARE(f.scalar(first.arg("person_name")).toString(), QStringLiteral("Мария Козлова"));
    QCOMPARE(f.scalar(first.arg("person_position")).toString(), QString(""));
    QCOMPARE(f.scalar(first.arg("signature_type")).toString(), QStringLiteral("customer"));

    // The list completes the pair around it: the new signer is the customer, so only an
    // executor slot joins, after it.
    auto *list = f.shown<SignaturesListScreen>();
    QVERIFY(list);
    QTRY_VERIFY_WITH_TIMEOUT(list->isLoaded(), kWait);
    QCOMPARE(titles(list), (QStringList{"Мария Козлова", "Иван Петров"}));
}

// A position does not say who signed, so changing it asks nothing and leaves the time, the hash
// and the path of the image as they were.
void TestSignatureScreens::savingAPositionKeepsTheSignature()
{
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("executor"), QStringLiteral("Иван"));
    f.signSlot(id);
    // A copy of the slot as signed, taken before the editor opens, to compare with the row after
    // the save.
    const Signature before = *f.slot(id);
    SignatureEditScreen *editor = f.openEditor(doc, id);
    QVERIFY(editor);
    typeInto(editor->positionField(), QStringLiteral("Инженер"));
    editor->saveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc), kWait);
    const Signature after = *f.slot(id);
    QCOMPARE(after.personPosition, std::optional<QString>(QStringLiteral("Инженер")));
    QCOMPARE(after.signedAt, before.signedAt);
    QCOMPARE(after.contentHash, before.contentHash);
    QCOMPARE(after.signatureImagePath, before.signatureImagePath);
}

// The image goes when the side changes or when a name that was not blank is changed, and the user
// is asked first. Naming a signer who had no name yet keeps the image.
void TestSignatureScreens::anotherSignerOnASignedSlotRemovesTheImage_data()
{
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("typedName"); // empty: the name is left as stored
    QTest::addColumn<bool>("changeSide");
    QTest::addColumn<int>("confirm"); // the answer to "Remove the signature?"; -1: not asked
    QTest::newRow("renamed, confirmed") << "Иван"
                                        << "Пётр" << false << int(ConfirmAnswer::Yes);
    QTest::newRow("renamed, cancelled") << "Иван"
                                        << "Пётр" << false << int(ConfirmAnswer::No);
    QTest::newRow("other side, confirmed") << "Иван"
                                           << "" << true << int(ConfirmAnswer::Yes);
    // Signed before the signer was named: there is no previous signer to lose.
    QTest::newRow("blank name, named") << ""
                                       << "Пётр" << false << -1;
    // Blanks count as no name here too, so there is still nobody whose signature could be lost.
    QTest::newRow("blanks for a name, named") << "  "
                                              << "Пётр" << false << -1;
    // The missing name alone would not lead to a question. The change of side does.
    QTest::newRow("blank name, named on the other side") << ""
                                                         << "Пётр" << true << int(ConfirmAnswer::Yes);
}

void TestSignatureScreens::anotherSignerOnASignedSlotRemovesTheImage()
{
    QFETCH(QString, storedName);
    QFETCH(QString, typedName);
    QFETCH(bool, changeSide);
    QFETCH(int, confirm);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("executor"), storedName);
    f.signSlot(id);
    const Signature signedSlot = *f.slot(id);
    // Kept now, because the path is empty in the row once the image has been removed.
    const QString imagePath = *signedSlot.signatureImagePath;
    QVERIFY(QFile::exists(imagePath));

    SignatureEditScreen *editor = f.openEditor(doc, id);
    QVERIFY(editor);
    if (changeSide) {
        // Entry 1 is Customer, while the slot starts as "executor", shown as Company at entry 0.
        editor->sideBox()->setCurrentIndex(1);
        // Setting the index in code does not emit activated(), which QComboBox reserves for a
        // choice by the user, so the signal is sent by hand.
        Q_EMIT editor->sideBox()->activated(1);
    }
    if (!typedName.isEmpty())
        typeInto(editor->nameField(), typedName);
    editor->saveButton()->click();
    if (confirm < 0) {
        // Looked at directly after the click: for this row the save must have gone ahead without a
        // question.
        QCOMPARE(dialogTitle(editor), QString());
    } else {
        QCOMPARE(dialogTitle(editor), QStringLiteral("Remove the signature?"));
        answer(editor, ConfirmAnswer(confirm));
    }
    // Cancelling drops the save as a whole, not just the removal. The editor stays open and the
    // row keeps its old name and its signature.
    if (confirm == int(ConfirmAnswer::No)) {
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(f.router->currentScreen(), editor);
        QCOMPARE(f.slot(id)->personName, storedName);
        QVERIFY(f.slot(id)->signedAt.has_value());
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc), kWait);
    const Signature after = *f.slot(id);
    // In the row that changes the side alone nothing was typed, so the stored name has to come
    // through unchanged.
    QCOMPARE(after.personName, typedName.isEmpty() ? storedName : typedName);
    QCOMPARE(after.signatureType, changeSide ? QStringLiteral("customer") : QStringLiteral("executor"));
    if (confirm < 0) {
        // The drawing stays with the slot, as it was stored.
        QCOMPARE(after.signedAt, signedSlot.signedAt);
        QCOMPARE(after.contentHash, signedSlot.contentHash);
        QCOMPARE(after.signatureImagePath, signedSlot.signatureImagePath);
        QVERIFY(QFile::exists(imagePath));
        return;
    }
    // Time, path, hash and file go together. A slot that kept one of them would look half signed.
    QVERIFY(!after.signedAt);
    QVERIFY(!after.signatureImagePath);
    QVERIFY(!after.contentHash);
    QVERIFY(!QFile::exists(imagePath));
}

void TestSignatureScreens::unsavedEditsAreNotDroppedWithoutAQuestion_data()
{
    QTest::addColumn<bool>("discard");
    QTest::newRow("discard") << true;
    QTest::newRow("cancel") << false;
}

void TestSignatureScreens::unsavedEditsAreNotDroppedWithoutAQuestion()
{
    QFETCH(bool, discard);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));

    // Untouched: back leaves at once (Esc is the system back).
    SignatureEditScreen *editor = f.openEditor(doc, id);
    QVERIFY(editor);
    QTest::keyClick(editor->nameField()->field()->lineEdit(), Qt::Key_Escape);
    // Compared without waiting, since leaving an unchanged editor has nothing to ask and nothing
    // to save.
    QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc));

    editor = f.openEditor(doc, id);
    QVERIFY(editor);
    typeInto(editor->positionField(), QStringLiteral("Директор"));
    // This time the way out is the button in the app bar, so both ways back are covered: Esc above
    // and the button here.
    editor->appBar()->backButton()->click();
    QCOMPARE(dialogTitle(editor), QStringLiteral("Leave without saving changes?"));
    answer(editor, discard ? ConfirmAnswer::Yes : ConfirmAnswer::No);
    if (discard) {
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(), QStringLiteral("/documents/%1/signatures").arg(doc),
                                  kWait);
    } else {
        QVERIFY(test::waitForDetachedTasks());
        // After "cancel" the same editor is still showing and still holds the typed text.
        QCOMPARE(f.router->currentScreen(), editor);
        QCOMPARE(editor->positionField()->text(), QStringLiteral("Директор"));
    }
    // Holds for both answers: leaving drops the text and staying has not saved it, so the row has
    // no position either way.
    QVERIFY(!f.slot(id)->personPosition.has_value());
}

// The pad opens if the name is valid and, where a signature would be lost, the user has agreed to
// that. The blank name fails before any question is asked.
void TestSignatureScreens::signSavesTheTypedSignerFirst_data()
{
    QTest::addColumn<bool>("signedBefore");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("confirm"); // the answer to "Remove the signature?"; -1: not asked
    QTest::addColumn<bool>("padOpens");
    QTest::newRow("new signer on an empty slot") << false << "Пётр Сидоров" << -1 << true;
    QTest::newRow("blank name") << false << "  " << -1 << false;
    QTest::newRow("other signer on a signed slot, confirmed") << true << "Пётр Сидоров" << int(ConfirmAnswer::Yes)
                                                              << true;
    QTest::newRow("other signer on a signed slot, cancelled") << true << "Пётр Сидоров" << int(ConfirmAnswer::No)
                                                              << false;
}

// "Sign" keeps what was typed: valid fields are saved, then the pad opens for that signer.
void TestSignatureScreens::signSavesTheTypedSignerFirst()
{
    QFETCH(bool, signedBefore);
    QFETCH(QString, name);
    QFETCH(int, confirm);
    QFETCH(bool, padOpens);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    if (signedBefore)
        f.signSlot(id);

    SignatureEditScreen *editor = f.openEditor(doc, id);
    QVERIFY(editor);
    typeInto(editor->nameField(), name);
    typeInto(editor->positionField(), QStringLiteral("Директор"));
    // Space on the focused button presses it from the keyboard. The focus has then left the
    // position field, and the text typed there must still be saved.
    editor->signButton()->setFocus();
    QTest::keyClick(editor->signButton(), Qt::Key_Space);
    if (confirm >= 0) {
        QCOMPARE(dialogTitle(editor), QStringLiteral("Remove the signature?"));
        answer(editor, ConfirmAnswer(confirm));
    } else {
        QCOMPARE(dialogTitle(editor), QString());
    }
    if (padOpens) {
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                                  QStringLiteral("/documents/%1/signatures/%2/pad").arg(doc, id), kWait);
        QVERIFY(f.shown<SignaturePadScreen>());
        // Read while the pad is opening, before anything is drawn, so name and position can only
        // have come from the save that "Sign" made first.
        const Signature saved = *f.slot(id);
        QCOMPARE(saved.personName, name);
        QCOMPARE(saved.personPosition.value_or(QString()), QStringLiteral("Директор"));
        // The confirmed row was signed before. The old image is gone, so the pad opens for the new
        // signer on an unsigned slot.
        QVERIFY(!saved.signedAt);
        return;
    }
    // Refused or cancelled before any save started: nothing runs that could still land.
    QVERIFY(!editor->isSaving());
    QCOMPARE(f.router->currentScreen(), editor);
    QCOMPARE(editor->nameField()->text(), name);
    // Neither name nor position was written, although both had been typed and remain in the
    // fields.
    QCOMPARE(f.slot(id)->personName, QStringLiteral("Олег"));
    QVERIFY(!f.slot(id)->personPosition.has_value());
    // Cancelling leaves a signed slot signed, and the refused blank name leaves an unsigned one
    // unsigned.
    QCOMPARE(f.slot(id)->signedAt.has_value(), signedBefore);
}

void TestSignatureScreens::padImageIsThreeTimesItsSize()
{
    SignaturePad pad;
    pad.resize(600, 300);
    Fixture::draw(&pad, {{100, 150}, {300, 160}, {500, 140}});
    QImage image;
    QVERIFY(image.loadFromData(pad.toPng(), "PNG"));
    QCOMPARE(image.size(), QSize(1800, 900));
    // Outside the rounded corner it is transparent, inside white, the stroke black and
    // the guide line (24 above the bottom edge) grey.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    // Pixel (60, 60) is point (20, 20) of the pad: inside the rounded corner and far from both the
    // stroke and the guide line.
    QCOMPARE(QColor(image.pixel(60, 60)), QColor(Qt::white));
    // Pixel (900, 480) is three times (300, 160), the middle point of the stroke. The limit on
    // lightness leaves room for smoothed edges.
    QCOMPARE(QColor(image.pixel(900, 480)).lightness() < 60, true);
    // The guide lies 24 units, thus 72 pixels, above the bottom. Two pixels further up, at row
    // 826, the sample falls into the line and not on its edge.
    const QColor guide(image.pixel(900, 900 - 3 * 24 - 2));
    // Lighter than the stroke and darker than the white ground, without tying the test to one
    // exact grey.
    QVERIFY2(guide.lightness() < 230 && guide.lightness() > 120, qPrintable(guide.name()));
    // A fractional size rounds up.
    QCOMPARE(renderSignature({}, QSizeF(100.5, 50.2), Qt::gray).size(), QSize(302, 151));
}

void TestSignatureScreens::padRefusesADrawingWithoutALine_data()
{
    QTest::addColumn<QList<QPoint>>("points"); // none: untouched
    QTest::newRow("untouched") << QList<QPoint>{};
    // A press and a release in one place leave a single point, which is not enough for a
    // signature.
    QTest::newRow("a dot") << QList<QPoint>{{50, 50}};
}

void TestSignatureScreens::padRefusesADrawingWithoutALine()
{
    QFETCH(QList<QPoint>, points);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    SignaturePadScreen *pad = f.openPad(doc, id);
    QVERIFY(pad);
    // draw() takes the first point of the list and so must not be called with an empty one.
    if (!points.isEmpty())
        Fixture::draw(pad->pad(), points);
    pad->saveButton()->click();
    // The save button can be clicked even now; it answers with a hint and does not start a save.
    QCOMPARE(shownMessage(pad), QStringLiteral("Sign in the area before saving"));
    QVERIFY(!pad->isSaving());
    QVERIFY(test::waitForDetachedTasks());
    QCOMPARE(f.router->currentScreen(), pad);
    QVERIFY(!f.slot(id)->signedAt);
}

// Follows a drawing from the strokes to the image file, its hash and size, and the mark on the
// card in the list.
void TestSignatureScreens::savingThePadSignsTheSlot()
{
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    SignaturePadScreen *pad = f.openPad(doc, id);
    QVERIFY(pad);
    Fixture::draw(pad->pad(), {{40, 40}, {80, 60}}); // two points are enough
    // Remembered now because saving leaves this screen, and the size is needed for the check of
    // the image at the end.
    const QSize padSize = pad->pad()->size();
    QVERIFY(pad->isChanged());
    // Writes down the state at each savingChanged signal. It is attached before the click, so the
    // short moment of saving is not missed.
    test::StateRecorder<QString> states(pad, &SignaturePadScreen::savingChanged, [pad] {
        return QStringLiteral("%1, clear %2")
            .arg(pad->isSaving() ? "saving" : "idle", test::enabledState({pad->clearButton()}));
    });
    // The save button in the app bar. Other tests use the one on the pad screen itself, so both
    // are covered.
    pad->barSaveButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/signatures/%2/edit").arg(doc, id), kWait);
    // The first state recorded: Clear is already off when saving begins, so the drawing cannot be
    // emptied under a running save.
    QCOMPARE(states.states().value(0), QStringLiteral("saving, clear off"));
    // The message appears on the screen the user has arrived at, since the pad has been left by
    // then.
    QCOMPARE(shownMessage(f.router->currentScreen()), QStringLiteral("Signature saved"));

    const Signature slot = *f.slot(id);
    QVERIFY(slot.signedAt.has_value());
    QVERIFY(slot.signatureImagePath.has_value());
    QFile file(*slot.signatureImagePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The hash is that of the file as it lies on disk, the same bytes that are decoded next.
    QCOMPARE(slot.contentHash, std::optional<QString>(sha256OfBytes(bytes)));
    QImage image;
    QVERIFY(image.loadFromData(bytes, "PNG"));
    QCOMPARE(image.size(), padSize * 3);

    SignaturesListScreen *list = f.openList(doc);
    QVERIFY(list);
    bool signedShown = false;
    // Looks for the slot by id and not by position, because the list may have added the missing
    // side of the pair.
    for (AppListCard *card : list->cards())
        signedShown |= card->property("signatureId").toString() == id && card->property("signed").toBool();
    QVERIFY(signedShown);
}

void TestSignatureScreens::clearTakesEffectOnlyWhenSaved_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("clear, back, discard") << false;
    QTest::newRow("clear, save") << true;
}

void TestSignatureScreens::clearTakesEffectOnlyWhenSaved()
{
    QFETCH(bool, save);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    f.signSlot(id);
    // Read while the slot is still signed; after the save the row no longer has a path.
    const QString imagePath = *f.slot(id)->signatureImagePath;
    SignaturePadScreen *pad = f.openPad(doc, id);
    QVERIFY(pad);
    pad->clearButton()->click();
    // Nothing was drawn, yet emptying the pad of a signed slot counts as a change, so leaving will
    // ask first.
    QVERIFY(pad->isChanged());
    QVERIFY(test::waitForDetachedTasks());
    // Clear works on the pad alone. After the detached tasks have ended, the row is still signed.
    QVERIFY(f.slot(id)->signedAt.has_value());

    if (save) {
        // Saving an empty pad is refused for an unsigned slot, but here the signature was cleared
        // on purpose, so the save removes it from the row and from the disk.
        pad->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                                  QStringLiteral("/documents/%1/signatures/%2/edit").arg(doc, id), kWait);
        QVERIFY(!f.slot(id)->signedAt);
        QVERIFY(!QFile::exists(imagePath));
        return;
    }
    QTest::keyClick(pad->clearButton(), Qt::Key_Escape);
    QCOMPARE(dialogTitle(pad), QStringLiteral("Leave without saving signature?"));
    answer(pad, ConfirmAnswer::Yes);
    QTRY_COMPARE_WITH_TIMEOUT(f.router->currentLocation(),
                              QStringLiteral("/documents/%1/signatures/%2/edit").arg(doc, id), kWait);
    // Discarding forgets the clearing: both the signed row and its image file are still there.
    QVERIFY(f.slot(id)->signedAt.has_value());
    QVERIFY(QFile::exists(imagePath));
}

void TestSignatureScreens::padLeavesAtOnceWhenUntouched_data()
{
    QTest::addColumn<bool>("fromPreview");
    QTest::newRow("from the overview") << false;
    QTest::newRow("from the preview") << true;
}

void TestSignatureScreens::padLeavesAtOnceWhenUntouched()
{
    QFETCH(bool, fromPreview);
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    // The route is written out because openPad has no way to add where the user came from.
    f.router->go(QStringLiteral("/documents/%1/signatures/%2/pad%3").arg(doc, id, fromPreview ? "?from=preview" : ""));
    auto *pad = f.shown<SignaturePadScreen>();
    QVERIFY(pad);
    pad->appBar()->backButton()->click();
    // With nothing drawn and nothing cleared there is nothing to lose, so no question may appear
    // and the route changes at once.
    QVERIFY(!pad->findChild<QDialog *>(QStringLiteral("confirmDialog")));
    QCOMPARE(f.router->currentLocation(),
             QStringLiteral("/documents/%1/signatures/%2/edit%3").arg(doc, id, fromPreview ? "?from=preview" : ""));
}

void TestSignatureScreens::failedPadSaveKeepsTheDrawing()
{
    Fixture f;
    const QString doc = f.defectReport();
    const QString id = f.addSlot(doc, QStringLiteral("customer"), QStringLiteral("Олег"));
    // Makes every update of a slot fail with the words of a full disk, without having to fill one.
    // Saving an image updates the row, so the pad's save runs into it.
    f.exec(QStringLiteral("CREATE TRIGGER fail_signatures BEFORE UPDATE ON signatures BEGIN "
                          "SELECT RAISE(ABORT, 'database or disk is full'); END"));
    SignaturePadScreen *pad = f.openPad(doc, id);
    QVERIFY(pad);
    Fixture::draw(pad->pad(), {{40, 40}, {80, 60}, {120, 50}});
    pad->saveButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!pad->isSaving(), kWait);
    // The database error reaches the user as advice about storage space and not in its own words.
    QCOMPARE(shownMessage(pad), QStringLiteral("Not enough device storage. Free space and try again."));
    QCOMPARE(f.router->currentScreen(), pad);
    // Three points in one movement make one stroke. It must survive the failure so that the user
    // can try again without signing anew.
    QCOMPARE(pad->pad()->strokes().size(), 1);
    QVERIFY(pad->isChanged());
    // Clear is off during a save and has to come back after a failed one too.
    QVERIFY(pad->clearButton()->isEnabled());
    QVERIFY(!f.slot(id)->signedAt);
    // Besides the message to the user, the failed save leaves an entry in the journal.
    QVERIFY(!f.journalled(QStringLiteral("save")).isEmpty());
}

// The screens are widgets, which need an application object before the first of them is built.
// This macro creates it and then runs the class above.
QTEST_MAIN(TestSignatureScreens)
#include "test_signature_screens.moc"
