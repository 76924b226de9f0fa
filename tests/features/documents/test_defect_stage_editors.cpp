/*
 * Drives the editors for defects and inspection stages the way a user does, through routes,
 * fields, buttons and dialogs, and then reads the outcome back from the database with SQL. The
 * fixture opens an editor by its route and hands it over once loaded; a test fills fields, saves
 * or goes back, and waits for the editor to disappear before looking at rows. Loading, saving and
 * category reads finish through the event loop, so checks on their results have to follow a wait.
 * Most scenarios run for both kinds of record, with a `defect` flag choosing route, document type,
 * table and column names.
 */
#include "core/widgets/confirm_dialog.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "features/documents/data/inspection_stage_repository.h"
#include "features/documents/presentation/defect_edit_screen.h"
#include "features/documents/presentation/inspection_stage_edit_screen.h"
#include "features/documents/presentation/ordered_child_list_screen.h"
#include "features/documents/presentation/photo_group_section.h"
#include "features/documents/presentation/photo_tile.h"
#include "features/documents/presentation/widgets/defect_category_row.h"
#include "features/documents/presentation/widgets/required_text_field.h"
#include "features/documents/presentation/widgets/severity_picker.h"
#include "photo_screen_fixture.h"
#include "support/enabled_state.h"
#include "support/state_recorder.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

using namespace kelmor;

// QTest::addColumn and QFETCH need the metatype to carry a ConfirmAnswer in a data table. The
// macro belongs at global scope, hence the qualified name.
Q_DECLARE_METATYPE(kelmor::ConfirmAnswer)

namespace {

// Upper limit for the waits below, in milliseconds. They end as soon as their condition holds, so
// the full time is spent only when it does not come true.
constexpr int kWait = test::DocumentScreenFixture::kWaitMs;

// Types into a one- or three-line field as the user would (keyClicks knows no Cyrillic).
void typeInto(RequiredTextField *field, const QString &text)
{
    QWidget *input = field->field()->input();
    input->setFocus();
    // A one-line field has a QLineEdit; a null here means the text lives in a QPlainTextEdit. In
    // both branches selecting all first makes the insert replace the old text, so an empty string
    // clears the field.
    if (QLineEdit *line = field->field()->lineEdit()) {
        line->selectAll();
        line->insert(text);
    } else {
        QPlainTextEdit *edit = field->field()->plainTextEdit();
        edit->selectAll();
        edit->insertPlainText(text);
    }
}

// Polls the screen's descendants by object name, so the dialog must be parented somewhere below
// the screen. The lambda stores what it finds in `dialog`; a timeout gives nullptr, which callers
// have to check.
QDialog *waitForDialog(QWidget *screen, const QString &name)
{
    QDialog *dialog = nullptr;
    return QTest::qWaitFor([&] { return (dialog = screen->findChild<QDialog *>(name)); }, kWait) ? dialog : nullptr;
}

// A QVERIFY that fails here returns from this helper only: the calling test is marked failed but
// runs on.
void answer(QWidget *screen, ConfirmAnswer reply)
{
    QDialog *dialog = waitForDialog(screen, QStringLiteral("confirmDialog"));
    QVERIFY(dialog);
    // Dismissed goes through reject(), the path Esc takes in a QDialog, while Yes and No press the
    // real buttons. The two ways of declining are thus exercised separately.
    if (reply == ConfirmAnswer::Dismissed)
        dialog->reject();
    else
        dialog->findChild<QPushButton *>(reply == ConfirmAnswer::Yes ? QStringLiteral("confirmButton")
                                                                     : QStringLiteral("cancelButton"))
            ->click();
}

struct Fixture : test::PhotoScreenFixture {
    // Builds the route from its parts: document d1 with defect x7 gives
    // /documents/d1/defects/x7/edit, and a new stage reached from the preview gives
    // /documents/d1/stages/new?from=preview. An empty `id` means a new record. Returns nullptr if
    // no editor is shown or it does not finish loading in time.
    ChildRecordEditScreen *openEditor(const QString &doc, bool defect, const std::optional<QString> &id,
                                      bool fromPreview = false)
    {
        const QString segment = defect ? QStringLiteral("defects") : QStringLiteral("stages");
        // The several-argument form of arg() fills all places in one pass, so a percent sign
        // inside an id would not be taken for another placeholder.
        router->go(QStringLiteral("/documents/%1/%2/%3%4")
                       .arg(doc, segment, id ? *id + QStringLiteral("/edit") : QStringLiteral("new"),
                            fromPreview ? QStringLiteral("?from=preview") : QString()));
        auto *screen = shown<ChildRecordEditScreen>();
        if (!screen || !QTest::qWaitFor([screen] { return screen->isLoaded(); }, kWait))
            return nullptr;
        return screen;
    }

    // Anything that is not a DefectEditScreen is taken for the stage editor by an unchecked cast.
    // A third kind of editor would need its own branch here.
    static RequiredTextField *requiredField(ChildRecordEditScreen *screen)
    {
        if (auto *defect = qobject_cast<DefectEditScreen *>(screen))
            return defect->descriptionField();
        return static_cast<InspectionStageEditScreen *>(screen)->titleField();
    }

    // Presses "Choose files" in the editor's photo group and waits for the run to end.
    static void choosePhotos(ChildRecordEditScreen *screen)
    {
        PhotoGroupSection *section = screen->photoSection();
        section->openAddSheet();
        QMenu *sheet = section->addSheet();
        QVERIFY(sheet);
        sheet->findChild<QAction *>(QStringLiteral("chooseFiles"))->trigger();
        sheet->close();
        // Lets queued events run before the busy check, which would pass at once if the run had
        // not started yet.
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitFor([section] { return !section->isBusy(); }, kWait));
    }

    // Waits until Save has left the editor for another screen.
    bool waitForLeaving()
    {
        // Returns false only after the whole of kWait has passed with an editor still shown. It
        // does not say which screen came next, so callers compare the route themselves.
        return QTest::qWaitFor([this] { return !shown<ChildRecordEditScreen>(); }, kWait);
    }

    // Counts the document's rows not marked as deleted. The table name is put into the text
    // because SQL placeholders can stand for values only, while the document id is bound.
    int liveRows(bool defect, const QString &doc)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE document_id = ? AND deleted_at IS NULL")
                          .arg(defect ? "defects" : "inspection_stages"),
                      {doc})
            .toInt();
    }

    // Hands back the raw QVariant, so that a caller can tell NULL from empty text. Rows marked as
    // deleted are read too, as there is no deleted_at condition.
    QVariant column(bool defect, const QString &id, const QString &name)
    {
        return scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE id = ?").arg(name, defect ? "defects" : "inspection_stages"),
            {id});
    }

    // The directory holding only `name`, instead of the categories a new database starts with.
    QString onlyCategory(const QString &name)
    {
        // Removes the rows outright instead of marking them, so the item counts expected of the
        // category box depend only on what a test puts in.
        exec(QStringLiteral("DELETE FROM defect_categories"));
        return test::await(repositories.directories().save(QStringLiteral("defect_categories"), ColumnMap{{"name", name}}));
    }
};

} // namespace

// Qt Test pairs a slot with the `_data` slot of the same name and runs it once per row of that
// table; slots without one run once.
class TestDefectStageEditors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The expected titles and messages, such as "Add defect" and "Required field", are
        // English, so the locale must be set before the first screen is built.
        AppLocalizations::setCurrentLocale(QStringLiteral("en"));
        ThemeApplier::apply(AppTheme::light());
    }

    // A new record: its texts are stored trimmed, emptied ones as empty text, and Save
    // returns to the list with the way back it came by.
    void newRecordIsStoredAndSaveReturnsToTheList_data()
    {
        QTest::addColumn<bool>("defect");
        QTest::addColumn<bool>("fromPreview");
        QTest::newRow("defect") << true << false;
        QTest::newRow("defect from the preview") << true << true;
        QTest::newRow("stage") << false << false;
        QTest::newRow("stage from the preview") << false << true;
    }
    void newRecordIsStoredAndSaveReturnsToTheList()
    {
        QFETCH(bool, defect);
        QFETCH(bool, fromPreview);
        Fixture f;
        // Defects are tested in a defect report and stages in an inspection act; the `defect` flag
        // has to pick the document type together with the route and the table.
        const QString doc = f.create(defect ? DocumentType::DefectReport : DocumentType::InspectionAct);
        ChildRecordEditScreen *screen = f.openEditor(doc, defect, std::nullopt, fromPreview);
        QVERIFY(screen);
        QCOMPARE(screen->appBar()->title(), defect ? QStringLiteral("Add defect") : QStringLiteral("Add stage"));
        // isVisibleTo() asks whether the button would show if the screen did, so it does not
        // depend on the window being on display.
        QVERIFY(screen->saveButton()->isVisibleTo(screen));
        // Outer blanks and the line break must go while the inner space stays: the stored text
        // expected below is "Течь масла".
        typeInto(Fixture::requiredField(screen), QStringLiteral("  Течь масла \n"));
        screen->saveButton()->click();
        QVERIFY(f.waitForLeaving());

        const QString suffix = fromPreview ? QStringLiteral("?from=preview") : QString();
        QCOMPARE(f.router->currentLocation(),
                 QStringLiteral("/documents/%1/%2%3").arg(doc, defect ? "defects" : "stages", suffix));
        auto *list = f.shown<OrderedChildListScreen>();
        QVERIFY(list);
        // The query decides where the list's own back button leads: with from=preview it falls
        // back to the document's preview, without it to the document's edit screen.
        QCOMPARE(list->appBar()->fallbackRoute(),
                 QStringLiteral("/documents/%1/%2").arg(doc, fromPreview ? "preview" : "edit"));
        QCOMPARE(f.liveRows(defect, doc), 1);
        const QString id = f.scalar(QStringLiteral("SELECT id FROM %1 WHERE document_id = ?")
                                        .arg(defect ? "defects" : "inspection_stages"),
                                    {doc})
                               .toString();
        QCOMPARE(f.column(defect, id, defect ? "description" : "title").toString(), QStringLiteral("Течь масла"));
        // The first child of a document gets number 1, so numbering does not start from zero.
        QCOMPARE(f.column(defect, id, "number").toInt(), 1);
        // Fields left empty are stored as empty text, not as no value.
        const QVariant comment = f.column(defect, id, "comment");
        // The null check is needed next to the comparison, because toString() turns NULL into an
        // empty string as well.
        QVERIFY(!comment.isNull());
        QCOMPARE(comment.toString(), QString());
        if (defect) {
            // Neither value was entered, yet they are stored differently: severity gets a value
            // that is not NULL, while the object group stays NULL.
            QVERIFY(!f.column(defect, id, "severity").isNull());
            QVERIFY(f.column(defect, id, "object_group").isNull());
        }
    }

    // A blank required field stops Save and the first photo: nothing is written.
    void blankRequiredFieldStopsSaveAndPhotos_data()
    {
        QTest::addColumn<bool>("defect");
        QTest::newRow("defect description") << true;
        QTest::newRow("stage title") << false;
    }
    void blankRequiredFieldStopsSaveAndPhotos()
    {
        QFETCH(bool, defect);
        Fixture f;
        const QString doc = f.create(defect ? DocumentType::DefectReport : DocumentType::InspectionAct);
        ChildRecordEditScreen *screen = f.openEditor(doc, defect, std::nullopt);
        QVERIFY(screen);
        RequiredTextField *required = Fixture::requiredField(screen);
        // Three spaces count as blank, so the check has to look at the trimmed text and not at its
        // length.
        typeInto(required, QStringLiteral("   "));
        screen->saveButton()->click();
        QVERIFY(QTest::qWaitFor([required] { return required->hasError(); }, kWait));
        QCOMPARE(required->errorLabel()->text(), QStringLiteral("Required field"));

        // A file is lined up although none should be requested: if the picker were asked, a photo
        // would come back and the zero counts below would fail.
        f.picks->answer = {f.sourceJpeg("a.jpg")};
        Fixture::choosePhotos(screen);
        // Zero requests show that the required field is checked before the file picker opens, not
        // after the user has chosen.
        QCOMPARE(f.picks->asked, 0);
        QCOMPARE(f.shown<ChildRecordEditScreen>(), screen);
        QCOMPARE(f.liveRows(defect, doc), 0);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM document_photos")).toInt(), 0);
        // Still without an id, the editor goes on treating the record as new, so a later valid
        // save would insert it.
        QVERIFY(!screen->recordId());
    }

    // The first photograph of a new record saves it; later saves update that record, and
    // a Save pressed twice writes once.
    void firstPhotoSavesTheRecordOnce_data()
    {
        QTest::addColumn<bool>("defect");
        QTest::newRow("defect") << true;
        QTest::newRow("stage") << false;
    }
    void firstPhotoSavesTheRecordOnce()
    {
        QFETCH(bool, defect);
        Fixture f;
        const QString doc = f.create(defect ? DocumentType::DefectReport : DocumentType::InspectionAct);
        ChildRecordEditScreen *screen = f.openEditor(doc, defect, std::nullopt);
        QVERIFY(screen);
        typeInto(Fixture::requiredField(screen), QStringLiteral("Первый"));
        f.picks->answer = {f.sourceJpeg("a.jpg")};
        Fixture::choosePhotos(screen);
        QCOMPARE(f.liveRows(defect, doc), 1);
        QVERIFY(screen->recordId());
        // Kept to show that the second save changes this same row: after "Второй" is saved, the
        // live count must still be 1 and this id must hold the new text.
        const QString id = *screen->recordId();
        QCOMPARE(screen->appBar()->title(), defect ? QStringLiteral("Edit defect") : QStringLiteral("Edit stage"));
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM document_photos WHERE %1 = ?")
                              .arg(defect ? "defect_id" : "inspection_stage_id"),
                          {id})
                     .toInt(),
                 1);
        // Saved with the photo: nothing to ask about on leaving.
        QVERIFY(!screen->hasChanges());

        typeInto(Fixture::requiredField(screen), QStringLiteral("Второй"));
        QVERIFY(screen->hasChanges());
        // Takes a snapshot of both facts whenever savingChanged fires. The first must read
        // "saving, save off", meaning the button is already disabled when the signal goes out.
        test::StateRecorder<QString> states(screen, &ChildRecordEditScreen::savingChanged, [screen] {
            return QStringLiteral("%1, save %2")
                .arg(screen->isSaving() ? "saving" : "idle", test::enabledState({screen->saveButton()}));
        });
        // Called directly, because a disabled button would swallow a second click and the guard
        // inside save() would not be reached.
        screen->save();
        screen->save();
        QVERIFY(f.waitForLeaving());
        QCOMPARE(states.states().value(0), QStringLiteral("saving, save off"));
        QCOMPARE(f.liveRows(defect, doc), 1);
        QCOMPARE(f.column(defect, id, defect ? "description" : "title").toString(), QStringLiteral("Второй"));
    }

    // Save pressed twice, or a photo added while the first save of a new record runs,
    // inserts one record.
    void secondSaveWhileSavingWritesNothing()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        ChildRecordEditScreen *screen = f.openEditor(doc, true, std::nullopt);
        QVERIFY(screen);
        typeInto(Fixture::requiredField(screen), QStringLiteral("Течь"));
        // The database keeps the first save waiting until the test lets go.
        test::await(f.db.hold());
        // With the database on hold the first save cannot finish between the two clicks, so the
        // second surely arrives while it is running.
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        // What the photo group runs before its first photograph, while Save still writes.
        QVERIFY(screen->isSaving());
        // This await has to end while the hold is still on, so saveRecord() must answer without
        // waiting for the database. It gives no id, which keeps a photo from starting a second
        // insert.
        const std::optional<QString> answered = test::await(ChildRecordEditScreen::saveRecord(screen));
        QCOMPARE(answered, std::optional<QString>());
        // Only now can the first save write its row and the editor close.
        f.db.releaseHold();
        QVERIFY(f.waitForLeaving());
        QCOMPARE(f.liveRows(true, doc), 1);
    }

    // What the defect editor shows and writes back of values no picker offers.
    void storedValuesNoPickerOffersAreKept()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        f.onlyCategory(QStringLiteral("Гидравлика"));
        // Written through the repository, past the editor, since the form offers neither this
        // category nor this severity. The directory holds only "Гидравлика".
        DefectFields fields;
        fields.description = QStringLiteral("Течь");
        fields.category = QStringLiteral("Старая категория");
        fields.severity = QStringLiteral("Высокая");
        fields.objectGroup = QStringLiteral("  Узел 3 ");
        fields.comment = QStringLiteral("Был");
        const QString id = test::await(f.repositories.defects().save(doc, std::nullopt, fields));

        // qobject_cast of a null pointer is null, so the single check below covers both an editor
        // that did not open and one of the wrong type.
        auto *screen = qobject_cast<DefectEditScreen *>(f.openEditor(doc, true, id));
        QVERIFY(screen);
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Edit defect"));
        // Index -1 means no choice is shown for "Высокая". The save must still write it back, so
        // the stored value cannot be taken from the combo box alone.
        QCOMPARE(screen->severityPicker()->comboBox()->currentIndex(), -1);
        DefectCategoryRow *category = screen->categoryRow();
        // The directory is read after the editor has loaded, so the item counts mean something
        // only once a read has completed.
        QVERIFY(QTest::qWaitFor([category] { return category->readCount() > 0; }, kWait));
        QComboBox *combo = category->comboBox();
        // Two items: the stored category, put first, and the one directory entry.
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Старая категория"));
        QCOMPARE(combo->currentIndex(), 0);
        // The chosen category is not in the directory, so there is no entry the button could
        // delete.
        QVERIFY(!category->removeButton()->isEnabled());

        // Clearing the comment stores empty text.
        typeInto(screen->commentField(), QString());
        screen->save();
        QVERIFY(f.waitForLeaving());
        QCOMPARE(f.column(true, id, "severity").toString(), QStringLiteral("Высокая"));
        QCOMPARE(f.column(true, id, "category").toString(), QStringLiteral("Старая категория"));
        // No step in the editor touches the object group, yet it has to survive the save, without
        // the blanks it was given.
        QCOMPARE(f.column(true, id, "object_group").toString(), QStringLiteral("Узел 3"));
        QVERIFY(!f.column(true, id, "comment").isNull());
        QCOMPARE(f.column(true, id, "comment").toString(), QString());
    }

    // Adding a category through the dialog chooses it; deleting it after the question
    // empties the field, and the defect is then saved with an empty category.
    void categoriesAreAddedAndDeletedOnTheSpot()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        f.onlyCategory(QStringLiteral("Гидравлика"));
        auto *screen = qobject_cast<DefectEditScreen *>(f.openEditor(doc, true, std::nullopt));
        QVERIFY(screen);
        DefectCategoryRow *category = screen->categoryRow();
        QVERIFY(QTest::qWaitFor([category] { return category->readCount() > 0; }, kWait));
        // No empty choice, and nothing chosen yet.
        QCOMPARE(category->comboBox()->count(), 1);
        QCOMPARE(category->comboBox()->currentIndex(), -1);
        QVERIFY(!category->removeButton()->isEnabled());

        QTest::keyClick(category->addButton(), Qt::Key_Return);
        QDialog *dialog = waitForDialog(screen, QStringLiteral("addCategoryDialog"));
        QVERIFY(dialog);
        auto *input = dialog->findChild<QLineEdit *>();
        QVERIFY(input);
        // focusWidget() names the child that has or would get the focus in this window, so the
        // check works even when the dialog is not the active window.
        QCOMPARE(dialog->focusWidget(), input);
        input->insert(QStringLiteral("  Электрика "));
        dialog->accept();
        // Both conditions must hold before going on: the remove button is clicked below, and
        // click() on a disabled button does nothing.
        QVERIFY(QTest::qWaitFor(
            [category] {
                return category->comboBox()->currentText() == QStringLiteral("Электрика") &&
                       category->removeButton()->isEnabled();
            },
            kWait));
        QCOMPARE(category->text(), QStringLiteral("Электрика"));
        // "Гидравлика" and the new "Электрика", whose outer spaces are gone both in the box and in
        // the table.
        QCOMPARE(category->comboBox()->count(), 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM defect_categories WHERE name = 'Электрика' AND "
                                         "deleted_at IS NULL"))
                     .toInt(),
                 1);

        category->removeButton()->click();
        // The question is read before answer() looks the dialog up again and closes it by pressing
        // a button.
        auto *question = waitForDialog(screen, QStringLiteral("confirmDialog"));
        QVERIFY(question);
        QCOMPARE(question->findChild<QLabel *>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Удалить «Электрика» из списка категорий?"));
        answer(screen, ConfirmAnswer::Yes);
        QVERIFY(QTest::qWaitFor([category] { return category->text().isEmpty() && category->comboBox()->count() == 1; },
                                kWait));
        QCOMPARE(category->comboBox()->currentIndex(), -1);
        // Zero rows without a deletion mark: the check holds whether the category was marked as
        // deleted or removed altogether.
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM defect_categories WHERE name = 'Электрика' AND "
                                         "deleted_at IS NULL"))
                     .toInt(),
                 0);

        // The description is required, so without it the save would stop before the empty category
        // could be stored.
        typeInto(screen->descriptionField(), QStringLiteral("Течь"));
        screen->save();
        QVERIFY(f.waitForLeaving());
        const QVariant stored = f.scalar(QStringLiteral("SELECT category FROM defects WHERE document_id = ?"), {doc});
        QVERIFY(!stored.isNull());
        QCOMPARE(stored.toString(), QString());
    }

    // Leaving with unsaved edits asks first; without edits the editor leaves at once.
    void unsavedEditsAreNotDroppedWithoutAQuestion_data()
    {
        QTest::addColumn<bool>("defect");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<ConfirmAnswer>("reply");
        QTest::addColumn<bool>("leaves");
        // The reply in this row is not used, because the test answers a question only when there
        // was an edit. In the other rows Yes means discard, not save.
        QTest::newRow("defect, no edits") << true << false << ConfirmAnswer::Yes << true;
        QTest::newRow("defect, edits, discard") << true << true << ConfirmAnswer::Yes << true;
        QTest::newRow("defect, edits, cancel") << true << true << ConfirmAnswer::No << false;
        QTest::newRow("stage, edits, Esc") << false << true << ConfirmAnswer::Dismissed << false;
        QTest::newRow("stage, edits, discard") << false << true << ConfirmAnswer::Yes << true;
    }
    void unsavedEditsAreNotDroppedWithoutAQuestion()
    {
        QFETCH(bool, defect);
        QFETCH(bool, edit);
        QFETCH(ConfirmAnswer, reply);
        QFETCH(bool, leaves);
        Fixture f;
        const QString doc = f.create(defect ? DocumentType::DefectReport : DocumentType::InspectionAct);
        ChildRecordEditScreen *screen = f.openEditor(doc, defect, std::nullopt);
        QVERIFY(screen);
        if (edit)
            typeInto(Fixture::requiredField(screen), QStringLiteral("Черновик"));
        screen->appBar()->backButton()->click();
        // Without edits no dialog opens, and answer() would wait out its time and fail.
        if (edit)
            answer(screen, reply);
        // In the rows where the editor must stay, this runs for the whole of kWait, since only the
        // full wait shows that nothing left.
        QCOMPARE(f.waitForLeaving(), leaves);
        if (leaves)
            QCOMPARE(f.router->currentLocation(), QStringLiteral("/documents/%1/%2").arg(doc, defect ? "defects" : "stages"));
        // Nothing may be written in any row: discarding drops the draft, and staying leaves it in
        // the form only.
        QCOMPARE(f.liveRows(defect, doc), 0);
    }

    // A failed write is journalled and shown; the entries stay and Save works again.
    void failedSaveKeepsTheEntries_data()
    {
        QTest::addColumn<bool>("defect");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        // The wording of the database error chooses the message: the text about a full disk
        // becomes advice to free space, while another failure gives the general "Save error".
        QTest::newRow("defect, disk full") << true << "database or disk is full"
                                           << "Not enough device storage. Free space and try again.";
        QTest::newRow("stage, other") << false << "constraint failed" << "Save error";
    }
    void failedSaveKeepsTheEntries()
    {
        QFETCH(bool, defect);
        QFETCH(QString, failure);
        QFETCH(QString, message);
        Fixture f;
        const QString doc = f.create(defect ? DocumentType::DefectReport : DocumentType::InspectionAct);
        const QString table = defect ? QStringLiteral("defects") : QStringLiteral("inspection_stages");
        // RAISE(ABORT) makes each insert into the table fail with the given text as its error.
        // Only inserts are refused, so the test needs a new record; updates would pass.
        f.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); END")
                   .arg(table, failure));
        ChildRecordEditScreen *screen = f.openEditor(doc, defect, std::nullopt);
        QVERIFY(screen);
        typeInto(Fixture::requiredField(screen), QStringLiteral("Течь"));
        screen->save();
        QVERIFY(QTest::qWaitFor([&] { return f.shownMessage(screen) == message; }, kWait));
        // The saving state has to be cleared after a failure too, or the retry below would be
        // ignored as a second save.
        QVERIFY(!screen->isSaving());
        QVERIFY(screen->saveButton()->isEnabled());
        QCOMPARE(f.shown<ChildRecordEditScreen>(), screen);
        QCOMPARE(Fixture::requiredField(screen)->text(), QStringLiteral("Течь"));
        const auto entries = f.journalled(QStringLiteral("save"));
        // Also guards the next line, since first() must not be called on an empty list.
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries.first().screen, defect ? QStringLiteral("defect_edit") : QStringLiteral("stage_edit"));

        // With the trigger gone the same save goes through without retyping, which shows that the
        // form kept its text and still counts as a new record.
        f.exec(QStringLiteral("DROP TRIGGER refuse"));
        screen->save();
        QVERIFY(f.waitForLeaving());
        QCOMPARE(f.liveRows(defect, doc), 1);
    }

    // Tab walks the fields top to bottom, then the photographs, then Save.
    void tabWalksTheFormThenSave()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::DefectReport);
        const QString id = f.defect(doc);
        f.addPhoto(doc, id);
        // isVisible() in the loop below is true only if every parent up to the window is shown, so
        // the window itself must be on display.
        f.router->show();
        auto *screen = qobject_cast<DefectEditScreen *>(f.openEditor(doc, true, id));
        QVERIFY(screen);
        PhotoGroupSection *section = screen->photoSection();
        // The photo tile is part of the expected order, so the walk has to wait until it exists.
        QVERIFY(QTest::qWaitFor([section] { return section->tiles().size() == 1; }, kWait));
        QList<QWidget *> order;
        QWidget *widget = screen->categoryRow()->comboBox();
        order.append(widget);
        // The focus chain is a ring. The limit of 20, twice the ten stops expected, ends the walk
        // if Save is not met.
        while (widget != screen->saveButton() && order.size() < 20) {
            widget = widget->nextInFocusChain();
            // The chain also links containers, labels and hidden widgets, which Tab does not stop
            // at.
            while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisible())
                widget = widget->nextInFocusChain();
            order.append(widget);
        }
        // The list is wrapped in parentheses because the preprocessor would take the commas inside
        // the braces for separate macro arguments.
        QCOMPARE(order, (QList<QWidget *>{screen->categoryRow()->comboBox(), screen->categoryRow()->addButton(),
                                          screen->categoryRow()->removeButton(),
                                          screen->descriptionField()->field()->input(),
                                          screen->severityPicker()->comboBox(), screen->commentField()->field()->input(),
                                          screen->recommendationField()->field()->input(),
                                          section->addButton(), section->tiles().first(), screen->saveButton()}));
        // Save works from the keyboard too.
        typeInto(screen->descriptionField(), QStringLiteral("Трещина"));
        screen->saveButton()->setFocus();
        QTest::keyClick(screen->saveButton(), Qt::Key_Return);
        QVERIFY(f.waitForLeaving());
        QCOMPARE(f.column(true, id, "description").toString(), QStringLiteral("Трещина"));
    }

    // A record that cannot be read keeps the progress ring; Save never shows.
    void failedLoadShowsNoSave()
    {
        Fixture f;
        const QString doc = f.create(DocumentType::InspectionAct);
        InspectionStageFields fields;
        fields.title = QStringLiteral("Осмотр");
        const QString id = test::await(f.repositories.inspectionStages().save(doc, std::nullopt, fields));
        // Renaming the table makes the read fail but keeps the row, so its content can be checked
        // at the end.
        f.exec(QStringLiteral("ALTER TABLE inspection_stages RENAME TO stages_away"));
        // Goes to the route directly, since openEditor() waits for a finished load and would
        // return nullptr here.
        f.router->go(QStringLiteral("/documents/%1/stages/%2/edit").arg(doc, id));
        auto *screen = f.shown<InspectionStageEditScreen>();
        QVERIFY(screen);
        // The journal entry marks the end of the failed load. Without this wait the checks below
        // could pass merely because loading was still under way.
        QVERIFY(QTest::qWaitFor([&] { return !f.journalled(QStringLiteral("load_record")).isEmpty(); }, kWait));
        QVERIFY(!screen->isLoaded());
        QVERIFY(!screen->saveButton()->isVisibleTo(screen));
        // The button is hidden, but save() can still be called; with nothing loaded it must not
        // replace the stored title with the form's blank one.
        screen->save();
        // column() reads the table by its usual name, so that name has to be back first.
        f.exec(QStringLiteral("ALTER TABLE stages_away RENAME TO inspection_stages"));
        QCOMPARE(f.column(false, id, "title").toString(), QStringLiteral("Осмотр"));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestDefectStageEditors)
#include "test_defect_stage_editors.moc"
