#include "core/widgets/confirm_dialog.h"

#include "core/theme/theme_roles.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {
namespace {

constexpr int kCancelled = 2; // beside QDialog::Accepted (1) and QDialog::Rejected (0)
constexpr int kMaximumWidth = 520;
// Room kept free around the dialog in its window.
constexpr int kWindowMargin = 16;

// A window does not follow its wrapped labels' height for its width by itself: it is
// sized from hints made for another width, and a narrow window cuts lines off. The width
// is chosen here, within the parent's window, and the height follows it.
void fitToWindow(QDialog *dialog, const QWidget *parent)
{
    dialog->ensurePolished();
    dialog->layout()->activate();
    int width = std::min(kMaximumWidth, std::max(dialog->sizeHint().width(), dialog->minimumSizeHint().width()));
    if (parent)
        width = std::min(width, parent->window()->width() - 2 * kWindowMargin);
    width = std::max(width, dialog->layout()->totalMinimumSize().width());
    const int height = std::max(dialog->heightForWidth(width), dialog->minimumSizeHint().height());
    dialog->setFixedSize(width, height);
}

} // namespace

void askConfirmation(QWidget *parent, const ConfirmRequest &request, std::function<void(ConfirmAnswer)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.title);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *title = new QLabel(request.title, dialog);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setWordWrap(true);
    setTextStyle(title, TextStyle::TitleLarge);
    layout->addWidget(title);
    auto *text = new QLabel(request.text, dialog);
    text->setObjectName(QStringLiteral("confirmText"));
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::BodyMedium);
    layout->addWidget(text);
    // A question without an explanation leaves no empty line above its buttons.
    text->setVisible(!request.text.isEmpty());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(request.cancelLabel, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, ButtonKind::Text);
    auto *confirm = new QPushButton(request.confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    setButtonKind(confirm, ButtonKind::Filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(kCancelled); });
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(dialog, &QDialog::finished, dialog, [done = std::move(done)](int result) {
        if (result == QDialog::Accepted)
            done(ConfirmAnswer::Yes);
        else if (result == kCancelled)
            done(ConfirmAnswer::No);
        else
            done(ConfirmAnswer::Dismissed);
    });
    cancel->setFocus();
    fitToWindow(dialog, parent);
    dialog->open();
}

} // namespace kelmor
