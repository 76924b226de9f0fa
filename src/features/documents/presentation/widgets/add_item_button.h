#pragma once

#include <QWidget>

#include <functional>

class QPushButton;

namespace kelmor {

// The full-width tonal "add" button at the head of a document's list screens, 48 high,
// with a plus icon and the label, and a small space under it.
class AddItemButton : public QWidget {
    Q_OBJECT
public:
    AddItemButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    QPushButton *m_button = nullptr;
};

} // namespace kelmor
