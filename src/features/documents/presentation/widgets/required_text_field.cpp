/*
 * Wraps a labelled input and an error label, and keeps the message and the input's error mark in
 * step through showError. validate() turns them on or off, and the first edit after an error turns
 * them off.
 */
#include "features/documents/presentation/widgets/required_text_field.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

RequiredTextField::RequiredTextField(const QString &label, int lines, const KelmorTextInputConfig &config,
                                     bool required, QWidget *parent)
    : QWidget(parent), m_required(required)
{
    m_field = new LabeledTextField(label, lines, config, this);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setProperty("fieldError", true);
    m_error->setWordWrap(true);
    // Hidden explicitly, or it would appear together with its parent.
    m_error->hide();
    setFocusProxy(m_field->input());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_field);
    layout->addWidget(m_error);
    connect(m_field, &LabeledTextField::textEdited, this, [this](const QString &text) {
        // Cleared before the signal goes on, so listeners already see the field without its error.
        if (hasError())
            showError(false);
        Q_EMIT textEdited(text);
    });
}

QString RequiredTextField::text() const
{
    return m_field->text();
}

void RequiredTextField::setText(const QString &text)
{
    m_field->setText(text);
}

bool RequiredTextField::validate()
{
    // A required field holding only spaces fails; an optional one passes whatever it holds.
    const bool error = m_required && m_field->text().trimmed().isEmpty();
    showError(error);
    return !error;
}

bool RequiredTextField::hasError() const
{
    // isHidden() tells the label's own state, while isVisible() would be false whenever the parent
    // is not on screen.
    return !m_error->isHidden();
}

void RequiredTextField::showError(bool error)
{
    m_error->setText(AppLocalizations::text(QStringLiteral("requiredField")));
    m_error->setVisible(error);
    setFieldError(m_field->input(), error);
}

} // namespace kelmor
