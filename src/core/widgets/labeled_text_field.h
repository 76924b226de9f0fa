#pragma once

#include "core/widgets/text_input_profile.h"

#include <QWidget>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace kelmor {

class ElidedLabel;

// A text input with its label above it: one line (a QLineEdit) or exactly `lines`
// visible lines (a QPlainTextEdit, where Tab moves on instead of typing a tab). The
// configuration gives the input hints and formatters; its keyboard action "next" moves
// the focus on with Return in a one-line field. An optional widget (a button) stands at
// the end of the input.
class LabeledTextField : public QWidget {
    Q_OBJECT
public:
    LabeledTextField(const QString &label, int lines, const KelmorTextInputConfig &config,
                     QWidget *parent = nullptr);

    QString text() const;
    // Sets the text as the program; no textEdited.
    void setText(const QString &text);
    void setLabel(const QString &label);
    QString label() const;
    void setTrailingWidget(QWidget *widget);

    int lines() const { return m_lines; }
    // The input itself: a QLineEdit or a QPlainTextEdit.
    QWidget *input() const;
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *plainTextEdit() const { return m_multi; }

Q_SIGNALS:
    // The user changed the text (typing, pasting, deleting).
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitLines();

    int m_lines;
    ElidedLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QHBoxLayout *m_row = nullptr;
    bool m_settingText = false;
};

} // namespace kelmor
