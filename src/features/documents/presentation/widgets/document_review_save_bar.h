#pragma once

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace kelmor {

class BusyButton;
class DocumentRepository;
class Navigator;

// The bottom bar of a document's list screens: one full-width "Save" button, 52 high,
// that marks the document reviewed and opens its preview, replacing the navigation
// stack. The document is touched only when it changed since the bar was built (each
// edit touches it already), so saving an unchanged document leaves a current PDF
// current. A failure shows "Save error" and lets the user try again.
class DocumentReviewSaveBar : public QWidget {
    Q_OBJECT
public:
    DocumentReviewSaveBar(QString documentId, DocumentRepository &documents, Navigator &navigator,
                          QWidget *parent = nullptr);

    BusyButton *button() const { return m_button; }
    // Whether the bar has read the document it compares a save with.
    bool documentRead() const { return m_baselineRead; }

    // Called by the running read and save; not for other callers. Without a time (the
    // read failed) a save touches the document.
    void setBaseline(std::optional<QDateTime> updatedAt);
    void saveFailed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void save();
    void startSave();
    void refresh();

    QString m_documentId;
    DocumentRepository &m_documents;
    Navigator &m_navigator;
    bool m_baselineRead = false;
    bool m_saveWaiting = false; // pressed before the document was read
    std::optional<QDateTime> m_baseline;
    BusyButton *m_button = nullptr;
};

} // namespace kelmor
