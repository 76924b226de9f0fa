#pragma once

#include <QFrame>

class QLabel;

namespace kelmor {

class ElidedLabel;

// The readiness card: "Document readiness" with "completed / total · percent%" beside it,
// over a bar filled by completed / total (empty when there are no blocks). The bar is
// green once every block is completed, else in the primary colour.
class DocumentProgressBar : public QFrame {
    Q_OBJECT
public:
    DocumentProgressBar(int completed, int total, QWidget *parent = nullptr);

    // completed / total, 0 without blocks.
    double fraction() const;
    // The fraction in whole percent, halves rounded away from zero.
    int percent() const;
    QString progressText() const;
    QColor barColor() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    int m_completed;
    int m_total;
    ElidedLabel *m_title = nullptr;
    QLabel *m_progress = nullptr;
    QWidget *m_bar = nullptr;
};

} // namespace kelmor
