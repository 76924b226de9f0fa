/*
 * Builds a dialog with one comment field and passes the trimmed text to a callback when it is
 * accepted. The function returns as soon as the dialog is open, and the answer comes later through
 * the dialog's accepted signal. The button and the Return key both go through a click on the
 * confirm button, so its enabled state alone decides whether a comment is acceptable.
 */
#include "features/sync/presentation/review_comment_dialog.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// Return (without Shift) in the comment presses the dialog's confirm button.
class ReturnConfirms : public QObject {
public:
    ReturnConfirms(QPushButton *confirm, QObject *parent) : QObject(parent), m_confirm(confirm) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Key_Return is the main key and Key_Enter the one on the keypad.
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
                if (m_confirm->isEnabled())
                    m_confirm->click();
                // Consumed even when the button is disabled, so a refused Return doesn't put a
                // line break into the text. With Shift held the event goes on to the input, which
                // handles it itself.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton *m_confirm;
};

} // namespace

void askReviewComment(QWidget *parent, bool approve, std::function<void(QString)> done)
{
    const auto text = [](const char *key) { return AppLocalizations::text(QString::fromLatin1(key)); };
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("reviewCommentDialog"));
    // Nobody keeps a pointer to the dialog: it deletes itself on closing, and its child widgets go
    // with it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    const QString title = text(approve ? "reviewApprove" : "reviewReturn");
    dialog->setWindowTitle(title);

    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    auto *heading = new QLabel(title, dialog);
    heading->setWordWrap(true);
    setTextStyle(heading, TextStyle::TitleLarge);
    layout->addWidget(heading);
    auto *field = new LabeledTextField(text(approve ? "commentOptional" : "reviewReturnReason"), 3,
                                       KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, std::nullopt, true),
                                       dialog);
    field->setObjectName(QStringLiteral("reviewComment"));
    layout->addWidget(field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(text("cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, ButtonKind::Text);
    auto *confirm = new QPushButton(text("confirm"), dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    setButtonKind(confirm, ButtonKind::Filled);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    dialog->setMinimumWidth(320);

    // A return needs a reason, so the button starts disabled and follows the trimmed text: three
    // spaces leave it disabled, " no " enables it. An approval skips this and can deliver an empty
    // string.
    if (!approve) {
        confirm->setEnabled(false);
        QObject::connect(field, &LabeledTextField::textEdited, confirm,
                         [confirm](const QString &typed) { confirm->setEnabled(!typed.trimmed().isEmpty()); });
    }
    // The filter is a child of the field and so lives as long as the input it watches.
    field->input()->installEventFilter(new ReturnConfirms(confirm, field));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // The accepted signal comes before the deferred deletion, so the field can still be read here.
    // Rejecting or destroying the dialog doesn't emit it, and the callback is then dropped
    // uncalled.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [field, done = std::move(done)] { done(field->text().trimmed()); });
    dialog->open();
    field->input()->setFocus();
}

} // namespace kelmor
