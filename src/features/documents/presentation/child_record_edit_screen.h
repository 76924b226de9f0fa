#pragma once

#include "core/routing/unsaved_work.h"
#include "features/documents/domain/photo_routes.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace kelmor {

class LoadStatePages;
class KelmorAppBar;
class Navigator;
class PhotoGroupSection;
struct CoreProviders;
struct DocumentProviders;

// What tells the defect editor from the stage editor.
struct ChildRecordEditKind {
    QString segment;         // "defects", "stages"
    PhotoOwnerType photoOwner;
    QString addTitleKey;     // the title while the record has no id
    QString editTitleKey;
    QString photosTitleKey;  // the embedded photo group's header
    QString screenName;      // how the error journal names the screen
};

// The editor of one defect or stage: its fields over the record's own photo group, and
// Save in a bar at the bottom. The first photograph of a new record saves it first (the
// title then turns to "Edit"), so later saves update that record. One save runs at a
// time: a second press of Save, or a photograph added while a save runs, writes nothing
// twice. Leaving with unsaved edits asks first.
class ChildRecordEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    // The record's id: the route's, or the one its first save gave; none before that.
    const std::optional<QString> &recordId() const { return m_recordId; }
    // Whether the fields differ from what was loaded or last saved.
    bool hasChanges() const;
    bool hasUnsavedEdits() const override { return hasChanges(); }

    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *saveButton() const { return m_save; }
    PhotoGroupSection *photoSection() const { return m_photos; }

    // Saves and, once saved, goes back to the list.
    void save();
    // Back to the list; with unsaved edits only after the question.
    void back();
    // Validates and writes the fields; answers the record's id, or none when a required
    // field is blank, another save is running or the write failed (then reported).
    static QCoro::Task<std::optional<QString>> saveRecord(QPointer<ChildRecordEditScreen> self);

Q_SIGNALS:
    // After each change of isSaving(), with the controls already set for it.
    void savingChanged(bool saving);

protected:
    ChildRecordEditScreen(ChildRecordEditKind kind, QString documentId, std::optional<QString> recordId,
                          bool fromPreview, CoreProviders &core, DocumentProviders &documents, Navigator &navigator,
                          QWidget *parent);

    // The column the editor's fields go into, 12 apart; the photographs follow them.
    QVBoxLayout *fieldColumn() const { return m_fieldColumn; }
    // Ends the form with the photo group and starts the load. Called last by the editor's
    // constructor.
    void startLoad();

    // Reads the record and fills the fields when it is found. The task must not touch the
    // screen after it suspends unless it holds it through a QPointer: the user may have
    // left meanwhile.
    virtual QCoro::Task<> loadFields(QString id) = 0;
    // False, with the messages shown, when a required field is blank.
    virtual bool validateFields() = 0;
    // Writes the fields' trimmed texts; answers the record's id. The texts are taken
    // before the task starts.
    virtual QCoro::Task<QString> writeFields(std::optional<QString> id) = 0;
    // The fields' texts, to tell unsaved edits.
    virtual QStringList fieldTexts() const = 0;
    // Where the focus goes once the form shows.
    virtual QWidget *firstField() const = 0;

    const QString &documentId() const { return m_documentId; }
    DocumentProviders &documents() const { return m_documents; }
    // A field's text as stored: trimmed, and an empty text rather than no value.
    static QString storedText(const QString &text);

    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> load(QPointer<ChildRecordEditScreen> self);
    void showForm();
    void setSaving(bool saving);
    void updateTitle();
    QString listRoute() const;

    ChildRecordEditKind m_kind;
    QString m_documentId;
    std::optional<QString> m_recordId;
    bool m_fromPreview;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_loaded = false;
    bool m_saving = false;
    QStringList m_savedTexts;

    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_form = nullptr;
    QVBoxLayout *m_fieldColumn = nullptr;
    QVBoxLayout *m_formColumn = nullptr;
    PhotoGroupSection *m_photos = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace kelmor
