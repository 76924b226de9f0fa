#pragma once

#include "features/documents/domain/document_status.h"
#include "features/documents/domain/document_type.h"

#include <QWidget>

#include <optional>

class QAction;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelmor {

// The search field and the two filters over the document history, with the reset
// button. From 520 wide the type and status dropdowns stand side by side with equal
// widths; narrower, they are stacked, type first. Every change is reported at once.
class HistoryFilters : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideMinWidth = 520;

    explicit HistoryFilters(QWidget *parent = nullptr);

    QString searchText() const;
    std::optional<DocumentType> typeFilter() const;
    std::optional<DocumentStatus> statusFilter() const;
    // Empties the field and sets both dropdowns to "all" without reporting each change.
    void clear();

    bool dropdownsSideBySide() const { return m_sideBySide; }
    QLineEdit *searchField() const { return m_search; }
    QAction *clearAction() const { return m_clear; }
    QComboBox *typeDropdown() const { return m_type; }
    QComboBox *statusDropdown() const { return m_status; }
    QPushButton *resetButton() const { return m_reset; }

Q_SIGNALS:
    void searchTextChanged(const QString &text);
    void typeChosen(std::optional<DocumentType> type);
    void statusChosen(std::optional<DocumentStatus> status);
    void resetRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void arrange(bool sideBySide);
    void retranslate();
    void updateClearAction();

    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QLabel *m_typeLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_typeBox = nullptr;
    QWidget *m_statusBox = nullptr;
    QGridLayout *m_dropdowns = nullptr;
    QPushButton *m_reset = nullptr;
    bool m_sideBySide = false;
    bool m_arranged = false;
};

} // namespace kelmor
