/*
 * Collects a screen's UnsavedWork parts by casting each widget, because the interface is no
 * QObject that findChildren could look for; the default save ends at once.
 */
#include "core/routing/unsaved_work.h"

#include <QWidget>

namespace kelmor {

QCoro::Task<> UnsavedWork::saveBeforeClose()
{
    co_return;
}

QList<UnsavedWork *> unsavedWorkIn(QWidget *screen)
{
    QList<UnsavedWork *> found;
    if (!screen)
        return found;
    if (auto *own = dynamic_cast<UnsavedWork *>(screen))
        found.append(own);
    for (QWidget *part : screen->findChildren<QWidget *>())
        if (auto *work = dynamic_cast<UnsavedWork *>(part))
            found.append(work);
    return found;
}

} // namespace kelmor
