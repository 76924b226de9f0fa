#pragma once

#include "core/routing/unsaved_work.h"
#include "core/theme/color_scheme.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

#include <QPointer>

class QVBoxLayout;

namespace kelmor {

class ElidedLabel;
class KelmorAppBar;
class LoadStatePages;
class Navigator;
struct CoreProviders;

// A push button of the tester screens: an icon in the primary colour and the text of a
// key, drawn anew when the theme or the language changes. Return clicks it; busy, it is
// disabled and shows a turning ring.
class TesterButton : public BusyButton {
    Q_OBJECT
public:
    TesterButton(AppIcon icon, QString textKey, const QString &objectName, QWidget *parent);

    // The screen's main action: filled in the primary colour, its icon in the colour on it.
    void makePrimary();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    AppIcon m_icon;
    QString m_textKey;
    bool m_primary = false;
};

// A label that shows the text of a key and follows the language.
class KeyedLabel : public QLabel {
    Q_OBJECT
public:
    KeyedLabel(QString textKey, QWidget *parent);

protected:
    void changeEvent(QEvent *event) override;

private:
    QString m_textKey;
};

// An icon that follows the theme: `color` picks its colour from the shown scheme.
class ThemedIcon : public QLabel {
    Q_OBJECT
public:
    ThemedIcon(AppIcon icon, int size, std::function<QColor(const ColorScheme &)> color, QWidget *parent);

    void setIcon(AppIcon icon);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    AppIcon m_icon;
    int m_size;
    std::function<QColor(const ColorScheme &)> m_color;
};

// A card with the text of a key at its start and a value at its end in the medium
// title style; the value keeps its width while there is room.
class TesterTile : public QFrame {
    Q_OBJECT
public:
    TesterTile(const QString &labelKey, const QString &value, const QString &objectName, QWidget *parent);

    void setValue(const QString &value);
    QString value() const;
    ElidedLabel *valueLabel() const { return m_value; }

private:
    ElidedLabel *m_value = nullptr;
};

// What the tester screens share: the app bar (the title of a key, back to "/dashboard"
// when nothing is under the screen) over a page that turns a progress ring until
// `showContent`, then shows the column centred and scrolling up and down. Every way back
// (the arrow, Esc, Alt+Left, the mouse's back button) asks first while the screen holds
// typed work that `hasUnsavedEdits` says would be lost.
class TesterScreen : public QWidget, public UnsavedWork {
    Q_OBJECT
public:
    KelmorAppBar *appBar() const { return m_appBar; }
    // The column is shown (the screen's data arrived).
    bool isContentShown() const;
    // Leaves for the screen below or "/dashboard", after the question when edits would go.
    void back();

protected:
    TesterScreen(const QString &objectName, QString titleKey, Navigator &navigator, QWidget *parent);

    // The column's layout: 16 px margins, 12 between items.
    QVBoxLayout *columnLayout() const { return m_columnLayout; }
    QWidget *column() const { return m_column; }
    void showContent();
    // Shows the text of `messageKey` with a retry in place of the column (a read that
    // failed); returns the message's label.
    QLabel *showReadFailure(const QString &messageKey, std::function<void()> retry);

    void changeEvent(QEvent *event) override;

private:
    Navigator &m_navigator;
    QString m_titleKey;
    KelmorAppBar *m_appBar = nullptr;
    LoadStatePages *m_pages = nullptr;
    QWidget *m_column = nullptr;
    QWidget *m_scroll = nullptr;
    QVBoxLayout *m_columnLayout = nullptr;
};

// A button that pushes a tester route on top of the current screen.
struct TesterLink {
    AppIcon icon;
    const char *textKey;
    const char *objectName;
    const char *route;
};

// Adds a TesterButton per link to `layout`, each pushing its route.
void addTesterLinks(QVBoxLayout *layout, QWidget *parent, Navigator &navigator, const QList<TesterLink> &links);

} // namespace kelmor
