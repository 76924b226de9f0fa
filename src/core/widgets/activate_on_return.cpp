#include "core/widgets/activate_on_return.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace kelmor {
namespace {

class ReturnClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Key presses only: the filter also sees the events of a button being destroyed,
        // which is no longer a button by then.
        if (event->type() != QEvent::KeyPress)
            return false;
        return clickOnReturnPress(static_cast<QAbstractButton *>(watched), event);
    }
};

} // namespace

bool clickOnReturnPress(QAbstractButton *button, const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter))
        return false;
    if (!button->isEnabled())
        return false;
    button->click();
    return true;
}

void activateOnReturn(QAbstractButton *button)
{
    button->installEventFilter(new ReturnClicks(button));
}

} // namespace kelmor
