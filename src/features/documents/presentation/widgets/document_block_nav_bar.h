#pragma once

#include "features/documents/domain/document_block.h"
#include "features/documents/domain/document_type.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace kelmor {

class Navigator;
class DocumentRepository;

// The Back / Next bar under a block editor. Back leads to the previous block of the
// type, Next to the following one; past either end, and for a block the type does not
// list, both lead to the document's overview (the preview when opened from there). Both
// are always enabled; a press hands the target location to `onNavigate`.
class DocumentBlockNavBar : public QWidget {
    Q_OBJECT
public:
    DocumentBlockNavBar(QString documentId, DocumentType type, DocumentBlock block, bool fromPreview,
                        std::function<void(const QString &route)> onNavigate, QWidget *parent = nullptr);

    QString backRoute() const { return m_backRoute; }
    QString nextRoute() const { return m_nextRoute; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_backRoute;
    QString m_nextRoute;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};

// Reads the document each time it is built and then shows its DocumentBlockNavBar, whose
// presses replace the navigation stack with the target. Nothing shows, and no space is
// taken, while the read runs or when it finds no document or fails.
class DocumentBlockNavBarLoader : public QWidget {
    Q_OBJECT
public:
    DocumentBlockNavBarLoader(QString documentId, DocumentBlock block, bool fromPreview, DocumentRepository &documents,
                              Navigator &navigator, QWidget *parent = nullptr);

    // The bar once the document is read; none before and when there is no document.
    DocumentBlockNavBar *bar() const { return m_bar; }

    // Called by the running read; not for other callers.
    void showFor(DocumentType type);

private:
    QString m_documentId;
    DocumentBlock m_block;
    bool m_fromPreview;
    Navigator &m_navigator;
    DocumentBlockNavBar *m_bar = nullptr;
};

} // namespace kelmor
