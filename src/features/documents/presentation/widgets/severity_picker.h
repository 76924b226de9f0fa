#pragma once

#include <QWidget>

class QComboBox;

namespace kelmor {

class ElidedLabel;

// The full-width "Severity" drop-down over a severity text. Its choices are the five
// severity values shown by their labels, with no empty choice. A text that is not one of
// them (a stored "Высокая") shows no choice and stays as it is until the user picks one.
class SeverityPicker : public QWidget {
    Q_OBJECT
public:
    explicit SeverityPicker(QWidget *parent = nullptr);

    // The severity text as stored or chosen.
    QString text() const { return m_text; }
    // Sets the text as the program; no textChosen.
    void setText(const QString &text);

    QComboBox *comboBox() const { return m_combo; }

Q_SIGNALS:
    void textChosen(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_text;
    ElidedLabel *m_label = nullptr;
    QComboBox *m_combo = nullptr;
};

} // namespace kelmor
