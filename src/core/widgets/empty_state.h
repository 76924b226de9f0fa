#pragma once

#include "core/widgets/app_icon.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace kelmor {

// The centred placeholder of an empty list: an icon in a circle, a message and, only
// when both a label and an action are given, a button.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    struct Options {
        AppIcon icon;
        QString message;
        std::optional<QString> actionLabel;
        std::function<void()> onAction;
    };

    explicit EmptyState(Options options, QWidget *parent = nullptr);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *actionButton() const { return m_action; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    AppIcon m_icon;
    QLabel *m_circle = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace kelmor
