#pragma once

#include <QObject>

namespace kelmor {

class ThemeController;
struct AppTheme;

// Shows the controller's theme: the Fusion style, the theme's palette and style sheet on
// the application, and its AppColors as the current set. A later change of mode
// cross-fades every shown window from its old look over 200 ms.
class ThemeApplier : public QObject {
    Q_OBJECT

public:
    // Applies the controller's current mode at once. Needs a QApplication.
    explicit ThemeApplier(ThemeController &controller, QObject *parent = nullptr);

    // Installs `theme` on the application without animation.
    static void apply(const AppTheme &theme);

    static constexpr int kTransitionMs = 200;

private:
    void onModeChanged();

    ThemeController &m_controller;
};

} // namespace kelmor
