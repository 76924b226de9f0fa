/*
 * Shows a short-lived bar as a direct child of the anchor's window, laid over its content. The bar
 * watches the window through an event filter to stay at the bottom centre. Its object name is how
 * the next call finds and removes it, so a window has one such bar at a time.
 */
#include "core/widgets/transient_message.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/elided_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace kelmor {
namespace {

constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
const auto kObjectName = "transientMessage";

// The bar floats over the window's content and follows its size.
class TransientMessageBar : public QWidget {
public:
    TransientMessageBar(QWidget *window, const QString &text) : QWidget(window)
    {
        setObjectName(QLatin1String(kObjectName));
        setSurfaceRole(this, SurfaceRole::SnackBar);
        setAttribute(Qt::WA_StyledBackground);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        auto *label = new ElidedLabel(text, this);
        label->setObjectName(QStringLiteral("transientMessageText"));
        layout->addWidget(label);
        window->installEventFilter(this);
        // Comes last because the height is taken from the size hint, which needs the layout and
        // label in place.
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        // The resize is only observed; the window still handles it itself.
        return QWidget::eventFilter(watched, event);
    }

private:
    void place()
    {
        const QWidget *window = parentWidget();
        // A window 800 wide gives a bar of 560 at x = 120; one 400 wide gives 368 at x = 16.
        const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
        const int height = sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - height - kMargin, width, height);
    }
};

} // namespace

void showTransientMessage(QWidget *anchor, const QString &text, int durationMs)
{
    QWidget *window = anchor->window();
    // Deleted at once, not later, so the old bar is gone before the new one appears. Deleting null
    // is harmless when none is shown.
    delete window->findChild<QWidget *>(QLatin1String(kObjectName), Qt::FindDirectChildrenOnly);
    auto *bar = new TransientMessageBar(window, text);
    bar->show();
    bar->raise();
    // The bar is the timer's context: if it is replaced or its window goes first, the call is
    // dropped and never touches a dead bar.
    QTimer::singleShot(durationMs, bar, [bar] { bar->deleteLater(); });
}

} // namespace kelmor
