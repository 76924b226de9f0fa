#pragma once

#include "core/common/latest_read.h"
#include "core/routing/unsaved_work.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/photo_routes.h"

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;

class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace kelmor {

class LabeledTextField;
class LoadStatePages;
class Navigator;
class PhotoTile;
class PhotoTileGrid;
struct CoreProviders;
struct DocumentProviders;

// Saves the owner (a defect or stage not stored yet) and answers its id, or none when it
// could not be saved (a required field is blank). Supplied by the embedding editor.
using SaveOwnerFirst = std::function<QCoro::Task<std::optional<QString>>()>;

struct PhotoGroupSectionOptions {
    QString documentId;
    // The owner's id when it has one; none for a defect or stage that is not saved yet.
    std::optional<QString> defectId;
    std::optional<QString> stageId;
    PhotoOwnerType ownerKind = PhotoOwnerType::General;
    // Run before the first add when the owner has no id yet; without it such an add shows
    // "Save error".
    SaveOwnerFirst saveOwnerFirst;
    bool fromPreview = false;
    // The row with the title and the photo count.
    bool showHeader = true;
    // The header's title; by default "defectPhotos", "stagePhotos" or "photos".
    std::optional<QString> titleKey;
    // Written into `photo_type` of added photographs; by default the repository's own.
    std::optional<QString> photoType;
    // The group comment field; by default shown for the general group only.
    std::optional<bool> showComment;
    // Puts the add button under the comment field instead of above the grid.
    bool addAtBottom = false;
};

// The photographs of one group (a document's general ones, one defect's or one stage's)
// as a grid of tiles, with an add button and, for the general group, the group comment.
// The defect and stage editors embed it under their fields; PhotoGroupScreen shows it on
// its own. A tile pushes the photo viewer.
//
// An editor whose owner is new hands a SaveOwnerFirst; after its save it calls
// setOwnerIds with the new id (the section also takes the id answered by the action).
//
// The group comment is saved like the block editor's texts: after the pause in typing
// that editor waits for, before photographs are added, by its Save button, when the
// router takes the screen away (before the next screen reads the document) and when the
// section goes (a closing window waits for it). A save writes the trimmed text only when
// it differs from what the row holds, so looking at the group never makes the document's
// PDF outdated; a failed one is told and tried again by the next. The field takes typing
// only once the stored text is read; after a failed read it stays read-only under the
// message, so nothing typed can replace a text that was never shown.
class PhotoGroupSection : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    PhotoGroupSection(PhotoGroupSectionOptions options, CoreProviders &core, DocumentProviders &documents,
                      Navigator &navigator, QWidget *parent = nullptr);
    ~PhotoGroupSection() override;

    // The embedding editor's current ids: a change of either reloads the list.
    void setOwnerIds(std::optional<QString> defectId, std::optional<QString> stageId);

    const PhotoGroupSectionOptions &options() const { return m_options; }
    const std::optional<QString> &defectId() const { return m_defectId; }
    const std::optional<QString> &stageId() const { return m_stageId; }
    PhotoGroupRef groupRef() const;
    bool showsComment() const;
    QString titleKey() const;

    // The list as last loaded; none before the first load has ended.
    const std::optional<QList<DocumentPhoto>> &photos() const { return m_photos; }
    bool isBusy() const { return m_busy; }
    // Loads finished so far (each load, also one that failed or read nothing).
    int loadCount() const { return m_loadCount; }

    QPushButton *addButton() const { return m_addButton; }
    LabeledTextField *commentField() const { return m_comment; }
    QPushButton *saveCommentButton() const { return m_saveComment; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyLabel() const { return m_empty; }
    const QList<PhotoTile *> &tiles() const;
    // The add sheet while it is open.
    QMenu *addSheet() const { return m_sheet; }

    // Opens the add sheet ("Choose files", "Cancel"), as the add button does.
    void openAddSheet();
    // What the sheet's "Choose files" runs: saves the owner first when needed, then lets
    // the user pick files and adds them in the order picked.
    void chooseFromGallery();
    // Reads the list again.
    void reload();
    // The Save button: stores the comment field's text, trimmed, then says "Saved" and
    // reads the list again.
    void saveComment();
    // The stored comment has been read into the field (typing starts only from then on).
    bool isCommentLoaded() const { return m_commentLoaded; }
    // The line under the comment field that says why the stored comment is not shown.
    QLabel *commentMessage() const { return m_commentMessage; }
    // True while a pause in typing is awaited before the comment is saved.
    bool isCommentSavePending() const;
    // Comment saves that have not answered yet.
    int commentSavesRunning() const { return m_commentSaves; }

    // The steps of the running work; not for other callers.
    void showNote(const QString &text);
    void showNoteUnread(const QString &messageKey);
    void setBusy(bool busy);
    void adoptOwnerId(const QString &id);
    void showMessageKey(const QString &key);
    // The trimmed comment when it differs from what the row will hold once the saves
    // under way are done (that save is then counted as under way); none otherwise.
    std::optional<QString> takeCommentChange();
    void commentSaveEnded(const QString &text, bool saved);

    // Writes the comment typed since the last save.
    QCoro::Task<> saveBeforeClose() override;

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    void changeEvent(QEvent *event) override;

private:
    void showList(std::optional<QList<DocumentPhoto>> photos);
    QWidget *addBlock();
    void rebuildList();
    void retranslate();
    void updateBusy();
    // Saves a changed comment without a word on success: the pause in typing and the
    // photographs' add.
    void saveCommentQuietly();
    // The save of a section that is going away; `report` false once the application's
    // services may be gone.
    void flushComment(bool report);

    PhotoGroupSectionOptions m_options;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    std::optional<QString> m_defectId;
    std::optional<QString> m_stageId;
    std::optional<QList<DocumentPhoto>> m_photos;
    LatestRead m_read;
    int m_loadCount = 0;
    bool m_busy = false;
    bool m_commentLoaded = false;
    // The trimmed comment the row holds as far as the section knows, and what it will
    // hold once the saves under way are done.
    QString m_storedComment;
    QString m_requestedComment;
    int m_commentSaves = 0;
    bool m_commentFlushed = false;
    QTimer *m_commentTimer = nullptr;

    LoadStatePages *m_pages = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_addButton = nullptr;
    QProgressBar *m_progress = nullptr;
    LabeledTextField *m_comment = nullptr;
    QLabel *m_commentMessage = nullptr;
    QString m_commentMessageKey;
    QPushButton *m_saveComment = nullptr;
    QLabel *m_empty = nullptr;
    PhotoTileGrid *m_grid = nullptr;
    QPointer<QMenu> m_sheet;
};

} // namespace kelmor
