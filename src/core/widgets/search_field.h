#pragma once

#include <QLineEdit>

namespace kelmor {

// The search field of a list: a one-line field with the search input profile. Esc in a
// field with text clears the search and stays on the screen; in an empty field Esc is
// the screen's back as everywhere. Alt+Left and the mouse's back button always go back.
class SearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace kelmor
