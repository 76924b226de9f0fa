#pragma once

#include "core/routing/unsaved_work.h"
#include "features/documents/application/annotation_edit_session.h"
#include "features/documents/domain/photo_routes.h"

#include <QDialog>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace kelmor {

class LoadStatePages;
class AnnotationCanvas;
class KelmorAppBar;
class Navigator;
struct CoreProviders;
struct DocumentProviders;

// What the editor loads: the original file, the size of the decoded picture (its header,
// orientation applied; the stored size when the header does not read, 1 x 1 without
// either) and the stored marks.
struct AnnotationLoadState {
    QString originalPath;
    QSizeF pictureSize;
    QList<PhotoAnnotationElement> elements;
};

// The answer of the leave dialog.
enum class AnnotationExitAction { Save, Discard, Cancel };

// "/documents/:id/photos/:photoId/annotate": arrows and rectangles over the original
// picture, kept in fractions of it and burnt into the annotated copy on save. Leaving
// with changes (the back arrow, Esc, the system back) asks whether to save them; a save
// that succeeds goes to the viewer, one that fails keeps every edit.
class PhotoAnnotationScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    // The longest side the editor decodes the picture to for the screen.
    static constexpr int kDecodeSide = 4096;

    PhotoAnnotationScreen(PhotoGroupRef group, QString photoId, CoreProviders &core, DocumentProviders &documents,
                          Navigator &navigator, QWidget *parent = nullptr);
    ~PhotoAnnotationScreen() override;

    const PhotoGroupRef &group() const { return m_group; }
    const QString &photoId() const { return m_photoId; }
    QString viewerRoute() const { return m_group.viewerRoute(m_photoId); }

    bool isLoaded() const { return m_session != nullptr; }
    bool loadFailed() const { return m_loadFailed; }
    bool isSaving() const { return m_saving; }
    // The editing state; none before the load ended with a photograph.
    AnnotationEditSession *session() const { return m_session.get(); }
    bool hasUnsavedEdits() const override { return m_session && m_session->isDirty(); }
    AnnotationCanvas *canvas() const { return m_canvas; }
    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *deleteButton() const { return m_deleteButton; }
    QPushButton *colorButton() const { return m_colorButton; }
    // The open leave dialog, if any.
    QDialog *leaveDialog() const { return m_leaveDialog; }

    void addArrow();
    void addRectangle();
    void setColor(const QString &color);
    void deleteSelected();
    // Asks, then empties the list.
    void reset();
    void save();
    // Leaves at once when nothing changed, else asks whether to save.
    void handleBack();

    // Steps of the running work; not for other callers.
    void showLoaded(std::optional<AnnotationLoadState> state);
    void finishSave(const std::optional<QString> &errorKey);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildEditor(const AnnotationLoadState &state);
    QWidget *buildToolbar();
    void leave();
    void onEdited();
    void retranslate();

    PhotoGroupRef m_group;
    QString m_photoId;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    std::unique_ptr<AnnotationEditSession> m_session;
    bool m_loadFailed = false;
    bool m_saving = false;

    KelmorAppBar *m_appBar = nullptr;
    QPushButton *m_saveButton = nullptr;
    LoadStatePages *m_pages = nullptr;
    AnnotationCanvas *m_canvas = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_arrowButton = nullptr;
    QPushButton *m_rectangleButton = nullptr;
    QPushButton *m_colorButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QMenu *m_colorMenu = nullptr;
    QPointer<QDialog> m_leaveDialog;
};

} // namespace kelmor
