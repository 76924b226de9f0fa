#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace kelmor {

class ClampedLabel;
class Navigator;

// The top bar of a screen: an optional back arrow, the title and the actions at the
// end, 56 logical pixels high. A title too long for its room takes a second line before it
// elides (ClampedLabel), and the bar grows to hold both. Back leads by goBackOrFallback to
// `fallbackRoute`. When
// the bar both shows the arrow and intercepts the system back, Esc, Alt+Left and the
// mouse's back button under the router follow the same rule (or the back handler).
class KelmorAppBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QString fallbackRoute;
        QList<QWidget *> actions; // the bar takes ownership
        bool showBack = true;
        bool interceptSystemBack = true;
        // Runs instead of goBackOrFallback for the arrow and the intercepted system back
        // (a screen that asks before it lets the user leave).
        std::function<void()> onBack;
        // Shown in place of the text title (a company logo); the bar takes ownership.
        QWidget *titleWidget = nullptr;
    };

    // The bar's height with a title of one line; one of two lines makes it taller.
    static constexpr int kHeight = 56;
    // The lines a title takes before it elides.
    static constexpr int kTitleLines = 2;

    KelmorAppBar(Navigator &navigator, Options options, QWidget *parent = nullptr);

    // The text title; a bar built with a title widget keeps it hidden.
    void setTitle(const QString &title);
    QString title() const;
    ClampedLabel *titleLabel() const { return m_title; }
    QString fallbackRoute() const { return m_fallbackRoute; }
    QToolButton *backButton() const { return m_back; }
    // Runs in place of the fallback for the arrow and the system back, for a screen that
    // asks before it lets the user leave.
    void setBackHandler(std::function<void()> onBack) { m_onBack = std::move(onBack); }

    // As high as the title's lines need at the bar's width once laid out, 56 at the least.
    QSize sizeHint() const override;

public Q_SLOTS:
    // The platform's back request, as the router hands it over.
    void handleSystemBack();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void updateIcon();
    int heightAt(int width) const;

    Navigator &m_navigator;
    QString m_fallbackRoute;
    std::function<void()> m_onBack;
    QToolButton *m_back = nullptr;
    ClampedLabel *m_title = nullptr;
};

} // namespace kelmor
