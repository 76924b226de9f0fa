#pragma once

#include "core/routing/unsaved_work.h"

#include <QWidget>

class QPushButton;

namespace kelmor {

class BusyButton;
class KelmorAppBar;
class Navigator;
struct CoreProviders;
struct DocumentProviders;
class SignaturePad;

// Drawing a signature for one slot, at "/documents/:id/signatures/:signatureId/pad".
// The pad starts empty every time. Save stores the drawing as the slot's PNG (signed
// time and hash with it) and returns to the slot's editor. Clear empties the pad; the
// stored signature goes only when the cleared pad is saved, so leaving with "Discard
// changes" keeps it. Back with changes asks first.
class SignaturePadScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    SignaturePadScreen(QString documentId, QString signatureId, bool fromPreview, CoreProviders &core,
                       DocumentProviders &documents, Navigator &navigator, QWidget *parent = nullptr);

    bool isChanged() const { return m_changed; }
    bool hasUnsavedEdits() const override { return m_changed; }
    bool isSaving() const { return m_saving; }
    bool isCleared() const { return m_cleared; }
    KelmorAppBar *appBar() const { return m_appBar; }
    SignaturePad *pad() const { return m_pad; }
    QPushButton *barSaveButton() const { return m_barSave; }
    QPushButton *clearButton() const { return m_clear; }
    BusyButton *saveButton() const { return m_save; }

    void save();
    void clear();
    void back();

    // Called by the running save; not for other callers.
    void saveEnded(bool saved, const QString &messageKey);

Q_SIGNALS:
    // After each change of isSaving(), with the controls already set for it.
    void savingChanged(bool saving);

private:
    void setSaving(bool saving);
    QString editorRoute() const;

    QString m_documentId;
    QString m_signatureId;
    bool m_fromPreview;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_changed = false;
    bool m_saving = false;
    // Clear was pressed and nothing has been drawn since: a save removes the stored image.
    bool m_cleared = false;

    KelmorAppBar *m_appBar = nullptr;
    SignaturePad *m_pad = nullptr;
    QPushButton *m_barSave = nullptr;
    QPushButton *m_clear = nullptr;
    BusyButton *m_save = nullptr;
};

} // namespace kelmor
