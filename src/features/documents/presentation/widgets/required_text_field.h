#pragma once

#include "core/widgets/text_input_profile.h"

#include <QWidget>

class QLabel;

namespace kelmor {

class LabeledTextField;

// A labelled text input of the document editors, with the "Required field" message
// under it when it is required and its trimmed text is empty at validate(). The message
// goes once the user types again.
class RequiredTextField : public QWidget {
    Q_OBJECT
public:
    RequiredTextField(const QString &label, int lines, const KelmorTextInputConfig &config, bool required,
                      QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    // False, with the message shown, when the field is required and blank.
    bool validate();
    bool hasError() const;

    LabeledTextField *field() const { return m_field; }
    QLabel *errorLabel() const { return m_error; }

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    void showError(bool error);

    bool m_required;
    LabeledTextField *m_field = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace kelmor
