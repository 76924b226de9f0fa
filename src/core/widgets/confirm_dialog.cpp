#include "core/widgets/confirm_dialog.h"

#include "core/theme/theme_roles.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

constexpr int kCancelled = 2; // beside QDialog::Accepted (1) and QDialog::Rejected (0)

} // namespace

void askConfirmation(QWidget *parent, const ConfirmRequest &request, std::function<void(ConfirmAnswer)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(request.title);
    dialog->setMaximumWidth(520);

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
    dialog->open();
}

} // namespace kelmor
