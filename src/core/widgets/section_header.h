#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace kelmor {

// A title row above a section: the title in upper case, then a compact text button
// (disabled when there is no action).
class SectionHeader : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString actionLabel;
        std::function<void()> onAction;
    };

    explicit SectionHeader(Options options, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setActionLabel(const QString &label);
    QLabel *titleLabel() const { return m_title; }
    QPushButton *actionButton() const { return m_action; }

    // Letter spacing of the title, in logical pixels.
    static constexpr qreal kLetterSpacing = 1.2;

private:
    QLabel *m_title = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace kelmor
