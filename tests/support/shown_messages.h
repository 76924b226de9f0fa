#pragma once

#include "core/widgets/transient_message_bar.h"

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QStringList>

namespace kelmor::test {

// Keeps every message a transient message bar shows, in any window, while it lives. A bar
// goes away by itself after a few seconds, which a loaded machine may let pass before a
// test looks at the window; the record keeps what was shown.
class ShownMessages : public QObject {
public:
    ShownMessages()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            for (TransientMessageBar *bar : window->findChildren<TransientMessageBar *>())
                follow(bar);
        }
        qApp->installEventFilter(this);
    }
    ~ShownMessages() override { qApp->removeEventFilter(this); }

    const QStringList &messages() const { return m_messages; }

protected:
    // A new bar is shown before it announces its first message.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *bar = qobject_cast<TransientMessageBar *>(watched))
                follow(bar);
        }
        return false;
    }

private:
    void follow(TransientMessageBar *bar)
    {
        if (m_followed.contains(bar))
            return;
        m_followed.insert(bar);
        connect(bar, &TransientMessageBar::messageShown, this,
                [this](const QString &message) { m_messages.append(message); });
        connect(bar, &QObject::destroyed, this, [this, bar] { m_followed.remove(bar); });
    }

    QStringList m_messages;
    QSet<const QObject *> m_followed;
};

} // namespace kelmor::test
