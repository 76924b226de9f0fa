#pragma once

#include "core/common/latest_read.h"
#include "features/documents/domain/child_records.h"
#include "features/documents/domain/photo_routes.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace kelmor {

class KelmorAppBar;
class LoadStatePages;
class Navigator;
class PhotoZoomView;
struct CoreProviders;
struct DocumentProviders;

// "/documents/:id/photos/:photoId": one photograph of its group, large, with pan and
// zoom, and the actions annotate, replace and delete. It reads the group (not the row)
// each time it is shown and finds the photograph there: a photo of another group, or an
// unknown id, shows only a progress indicator with every action disabled. Replace and
// delete run one at a time: a second press while one runs does nothing.
class PhotoViewerScreen : public QWidget {
    Q_OBJECT
public:
    // The longest side the viewer decodes a photograph to.
    static constexpr int kDecodeSide = 4096;

    PhotoViewerScreen(PhotoGroupRef group, QString photoId, CoreProviders &core, DocumentProviders &documents,
                      Navigator &navigator, QWidget *parent = nullptr);

    const PhotoGroupRef &group() const { return m_group; }
    const QString &photoId() const { return m_photoId; }
    // The photograph once the group was read and holds it.
    const std::optional<DocumentPhoto> &photo() const { return m_photo; }
    bool isAnnotated() const { return m_annotated; }
    int readCount() const { return m_readCount; }
    bool isActionRunning() const { return m_actionRunning; }
    // True once the shown picture has been decoded (or found not to decode).
    bool isPictureLoaded() const { return m_pictureLoaded; }

    KelmorAppBar *appBar() const { return m_appBar; }
    QPushButton *annotateButton() const { return m_annotate; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *deleteButton() const { return m_delete; }
    QLabel *annotatedChip() const { return m_chip; }
    QLabel *commentLabel() const { return m_comment; }
    PhotoZoomView *zoomView() const { return m_view; }
    // The replace sheet while it is open.
    QMenu *replaceSheet() const { return m_sheet; }

    // Reads the group again.
    void reload();
    // The buttons' actions.
    void annotate();
    void askDelete();
    void openReplaceSheet();
    // Replaces the photograph with a file the user picks (`takePhoto` or from the gallery).
    void replaceFrom(bool takePhoto);

    // Steps of the running work; not for other callers.
    void setActionRunning(bool running);
    void deletePhoto();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void showGroup(QList<DocumentPhoto> photos);
    void retranslate();
    void updateActions();

    PhotoGroupRef m_group;
    QString m_photoId;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    std::optional<DocumentPhoto> m_photo;
    bool m_annotated = false;
    bool m_actionRunning = false;
    bool m_pictureLoaded = false;
    bool m_shownOnce = false;
    int m_readCount = 0;
    LatestRead m_read;

    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QLabel *m_chip = nullptr;
    PhotoZoomView *m_view = nullptr;
    QLabel *m_comment = nullptr;
    QPushButton *m_annotate = nullptr;
    QPushButton *m_replace = nullptr;
    QPushButton *m_delete = nullptr;
    QPointer<QMenu> m_sheet;
};

} // namespace kelmor
