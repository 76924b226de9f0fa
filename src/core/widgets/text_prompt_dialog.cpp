#include "core/widgets/text_prompt_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

void askForText(QWidget *parent, const TextPrompt &prompt, std::function<void(QString)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(prompt.objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(prompt.title);
    dialog->setWindowModality(Qt::WindowModal);
    auto *field = new LabeledTextField(prompt.label, 1, prompt.config, dialog);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel =
        buttons->addButton(AppLocalizations::text(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    QPushButton *save = buttons->addButton(AppLocalizations::text(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    setButtonKind(cancel, ButtonKind::Text);
    setButtonKind(save, ButtonKind::Filled);
    save->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(320);
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [field, done = std::move(done)] { done(field->text().trimmed()); });
    dialog->open();
    field->setFocus();
}

} // namespace kelmor
