#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kelmor {

// "Save error" with the technical text of a failure (selectable, scrolling when long), a
// button that copies that text to the clipboard and says so, and Close.
class ErrorDetailsDialog : public QDialog {
    Q_OBJECT
public:
    ErrorDetailsDialog(const QString &details, QWidget *parent = nullptr);

    QString details() const { return m_details; }
    QLabel *detailsLabel() const { return m_label; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *closeButton() const { return m_close; }

private:
    void copyDetails();

    QString m_details;
    QLabel *m_label = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace kelmor
