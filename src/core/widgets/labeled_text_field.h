#pragma once

#include "core/widgets/text_input_profile.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;

namespace kelmor {

class ElidedLabel;

// A text input with its label above it: one line (a QLineEdit) or `lines` visible lines
// (a QPlainTextEdit, where Tab moves on instead of typing a tab). A many-line field is
// exactly that high unless it is let grow with its text (`setMaximumLines`). The
// configuration gives the input hints and formatters; its keyboard action "next" moves
// the focus on with Return in a one-line field. An optional widget (a button) stands at
// the end of the input.
class LabeledTextField : public QWidget {
    Q_OBJECT
public:
    LabeledTextField(const QString &label, int lines, const KelmorTextInputConfig &config,
                     QWidget *parent = nullptr);

    QString text() const;
    // Sets the text as the program; no textEdited. A field the user is not in shows the
    // text from its start until the user moves into it: a click, a key that moves the
    // cursor, Tab (which selects the text from its end to its start); a key typed first
    // goes after the text.
    void setText(const QString &text);
    void setLabel(const QString &label);
    QString label() const;
    void setTrailingWidget(QWidget *widget);

    int lines() const { return m_lines; }
    // A many-line field shows at least `lines()` lines and, as its text wraps onto more,
    // grows up to `maximum` lines (0: without limit, the page scrolls instead), scrolling
    // inside only beyond that. Without a call it keeps exactly `lines()`. A one-line field
    // stays one line.
    void setMaximumLines(int maximum);
    int maximumLines() const { return m_maxLines; }
    // The lines the input is high now.
    int shownLines() const { return m_shownLines; }
    // The configuration's keyboard action, if it has one.
    std::optional<TextInputAction> keyboardAction() const { return m_action; }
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
    // The lines the text takes at the editor's width, counted up to `limit` (0: all).
    int textLines(int limit) const;
    void keepCursorInPage();
    void keepStartShown(QEvent *event);

    int m_lines;
    std::optional<TextInputAction> m_action;
    int m_maxLines;
    int m_shownLines;
    ElidedLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QHBoxLayout *m_row = nullptr;
    bool m_settingText = false;
    // The line shows the start of a text the program set, the user not in it yet.
    bool m_showsStart = false;
    bool m_refitQueued = false;
};

} // namespace kelmor
