#pragma once

#include "features/documents/domain/child_records.h"

#include <QList>
#include <QWidget>

namespace kelmor {

class AppListCard;
class DocumentChildList;
class DocumentReviewSaveBar;
class KelmorAppBar;
class Navigator;
struct DocumentProviders;

// The signature slots of a document, at "/documents/:id/signatures". Every load first
// completes the default pair (an executor and a customer slot, prefilled from the
// document's people), so deleting the last slot of a side brings a fresh one back.
// Cards lead to the slot's editor; the bottom bar saves and opens the preview.
class SignaturesListScreen : public QWidget {
    Q_OBJECT
public:
    SignaturesListScreen(QString documentId, bool fromPreview, DocumentProviders &documents, Navigator &navigator,
                         QWidget *parent = nullptr);

    bool isLoaded() const;
    QList<AppListCard *> cards() const;
    KelmorAppBar *appBar() const { return m_appBar; }
    DocumentChildList *list() const { return m_list; }
    DocumentReviewSaveBar *saveBar() const { return m_saveBar; }

    // Asks, then soft-deletes the slot and loads again.
    void deleteSignature(const QString &signatureId);

    // Completes the pair and reads the slots again; the cards shown stay until then.
    void reload();

    // Called by the running load; not for other callers.
    void showSignatures(const QList<Signature> &signatures);

private:

    QString m_documentId;
    bool m_fromPreview;
    DocumentProviders &m_documents;
    Navigator &m_navigator;
    KelmorAppBar *m_appBar = nullptr;
    DocumentChildList *m_list = nullptr;
    DocumentReviewSaveBar *m_saveBar = nullptr;
};

} // namespace kelmor
