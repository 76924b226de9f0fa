/*
 * Builds a dialog for one text, opens it and returns at once; the answer comes later through the
 * callback. The cancel and confirm buttons drive the dialog's reject and accept, and only accept
 * leads to the callback. Return in a field of more lines goes through the confirming button too,
 * so a disabled button blocks that way as well.
 */
#include "core/widgets/text_prompt_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Return (without Shift) in a field of more lines presses the confirming button.
class ReturnConfirms : public QObject {
public:
    ReturnConfirms(QPushButton *confirm, QObject *parent) : QObject(parent), m_confirm(confirm) {}

protected:
    // Consumes a plain Return even while the button is disabled, so that it never adds a line
    // break. Shift+Return and all other events go on to the field.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
                if (m_confirm->isEnabled())
                    m_confirm->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *m_confirm;
};

} // namespace

void askForText(QWidget *parent, const TextPrompt &prompt, std::function<void(QString)> done)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(prompt.objectName);
    // The dialog frees itself with its field and filter once closed, so no caller has to keep or
    // delete it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(prompt.title);
    dialog->setWindowModality(Qt::WindowModal);
    auto *field = new LabeledTextField(prompt.label, prompt.lines, prompt.config, dialog);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *cancel =
        buttons->addButton(AppLocalizations::text(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    QPushButton *confirm = buttons->addButton(AppLocalizations::text(prompt.confirmKey), QDialogButtonBox::AcceptRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    confirm->setObjectName(QStringLiteral("confirmButton"));
    setButtonKind(cancel, ButtonKind::Text);
    setButtonKind(confirm, ButtonKind::Filled);
    // In a one-line field Return reaches the dialog, which presses its default button; no filter
    // is needed there.
    confirm->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The button starts disabled because the field starts without typed text. The test trims just
    // as the callback does, so a text of three spaces keeps it disabled and a required answer
    // never arrives empty.
    if (prompt.required) {
        confirm->setEnabled(false);
        QObject::connect(field, &LabeledTextField::textEdited, confirm,
                         [confirm](const QString &typed) { confirm->setEnabled(!typed.trimmed().isEmpty()); });
    }
    // The field owns the filter, so both go away together.
    if (prompt.lines > 1)
        field->input()->installEventFilter(new ReturnConfirms(confirm, field));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    if (prompt.showsHeading) {
        auto *heading = new QLabel(prompt.title, dialog);
        heading->setWordWrap(true);
        setTextStyle(heading, TextStyle::TitleLarge);
        layout->addWidget(heading);
    }
    layout->addWidget(field);
    layout->addWidget(buttons);
    dialog->setMinimumWidth(320);
    // The callback is moved into the connection and so outlives this function. Reading the field
    // here is possible because closing deletes the dialog later, from the event loop. With the
    // dialog as context, the connection ends with it.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [field, done = std::move(done)] { done(field->text().trimmed()); });
    dialog->open();
    field->setFocus();
}

} // namespace kelmor
