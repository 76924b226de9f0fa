#pragma once

#include "core/routing/unsaved_work.h"
#include "features/documents/domain/child_records.h"

#include <QWidget>

#include <optional>

class QComboBox;
class QPushButton;

namespace kelmor {

class LoadStatePages;
class KelmorAppBar;
class Navigator;
struct CoreProviders;
struct DocumentProviders;
class RequiredTextField;

// One signature slot's side, signer name and position, at
// "/documents/:id/signatures/new" and "/documents/:id/signatures/:signatureId/edit".
// "Sign" opens the pad of a saved slot. Leaving (back or "Sign") with unsaved edits asks
// first. Saving a signed slot under another signer or side removes the drawn image
// after a question: a signature never stays under another person's name. A slot signed
// while its name was blank takes its first name without that question.
class SignatureEditScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    SignatureEditScreen(QString documentId, std::optional<QString> signatureId, bool fromPreview, CoreProviders &core,
                        DocumentProviders &documents, Navigator &navigator, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    bool isSaving() const { return m_saving; }
    // Whether the form differs from what was loaded.
    bool hasChanges() const;
    bool hasUnsavedEdits() const override { return hasChanges(); }
    QString side() const { return m_side; }

    KelmorAppBar *appBar() const { return m_appBar; }
    QComboBox *sideBox() const { return m_sideBox; }
    RequiredTextField *nameField() const { return m_name; }
    RequiredTextField *positionField() const { return m_position; }
    QPushButton *signButton() const { return m_sign; }
    QPushButton *saveButton() const { return m_save; }

    void save();
    void back();
    void sign();

    // Called by the running load and save; not for other callers.
    void showLoaded(const std::optional<Signature> &slot);
    void saveEnded(bool saved, const std::optional<QString> &messageKey);

private:
    void fillSides();
    void saveThen(bool openPad);
    void startSave(bool clearImage, bool openPad);
    QString padRoute() const;
    QString listRoute() const;

    QString m_documentId;
    std::optional<QString> m_signatureId;
    bool m_fromPreview;
    CoreProviders &m_core;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    bool m_loaded = false;
    bool m_saving = false;
    bool m_openPadAfterSave = false;
    QString m_side = QStringLiteral("customer");
    // What the form held after the load, to tell edits and a change of signer.
    QString m_loadedSide = QStringLiteral("customer");
    QString m_loadedName;
    QString m_loadedPosition;
    bool m_loadedSigned = false;

    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QComboBox *m_sideBox = nullptr;
    RequiredTextField *m_name = nullptr;
    RequiredTextField *m_position = nullptr;
    QPushButton *m_sign = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace kelmor
