#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace kelmor {

class AppIcon;

// The glyphs of the LAN exchange screen.
namespace LocalSyncIcons {
AppIcon tethering();
AppIcon stop();
AppIcon computer();
AppIcon pin();
AppIcon sync();
} // namespace LocalSyncIcons

// The card that tells what the direct exchange does, first on the LAN exchange screen.
class Explainer : public QFrame {
    Q_OBJECT
public:
    explicit Explainer(QWidget *parent = nullptr);
};

// A text the user may select and a button that copies it to the clipboard.
class CopyRow : public QWidget {
    Q_OBJECT
public:
    explicit CopyRow(const QString &text, QWidget *parent = nullptr);

    QString text() const;
    QToolButton *copyButton() const { return m_copy; }

private:
    QLabel *m_text = nullptr;
    QToolButton *m_copy = nullptr;
};

// A full-width box with a wrapped text: an error, or a result.
class Message : public QFrame {
    Q_OBJECT
public:
    Message(const QString &text, bool error, QWidget *parent = nullptr);

    QString text() const;
    bool isError() const { return m_error; }

private:
    QLabel *m_text = nullptr;
    bool m_error;
};

} // namespace kelmor
