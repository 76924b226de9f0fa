#pragma once

#include <QFrame>

class QLabel;
class QTimer;

namespace kelmor {

// The transient message bar: a short message at the bottom of a window that goes away by
// itself. A window shows one at a time; a new message replaces the one shown. Screen
// readers hear it as an alert. Its lines break between words and after the separators
// of a path.
class TransientMessageBar : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDefaultDurationMs = 4000;

    // Shows `message` at the bottom of `anchor`'s window.
    static TransientMessageBar *showMessage(QWidget *anchor, const QString &message,
                                            int durationMs = kDefaultDurationMs);
    // The bar shown in `anchor`'s window, if any.
    static TransientMessageBar *shownIn(QWidget *anchor);

    QString message() const;

Q_SIGNALS:
    // Each message as it is shown, also one that replaces the message of a bar still shown.
    void messageShown(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TransientMessageBar(QWidget *window);
    void setMessage(const QString &message, int durationMs);
    void place();

    QString m_message;
    QLabel *m_label = nullptr;
    QTimer *m_timer = nullptr;
};

} // namespace kelmor
