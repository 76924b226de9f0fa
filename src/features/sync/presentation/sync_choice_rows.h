#pragma once

#include "core/widgets/app_icon.h"

#include <QFrame>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace kelmor {

// One choice of a settings card: a radio button with its title and, below, a muted
// subtitle that wraps. A click on the subtitle chooses like one on the button; the
// button holds the focus, Space chooses, the arrows move along the card's rows.
class ChoiceRadioRow : public QWidget {
    Q_OBJECT
public:
    ChoiceRadioRow(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    QRadioButton *radio() const { return m_radio; }
    QString subtitle() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRadioButton *m_radio = nullptr;
    QLabel *m_subtitle = nullptr;
};

// A card of the sync settings with 16 px inside; until its values are read it shows
// one row: the icon, the title and "Загрузка…".
class SettingsChoiceCard : public QFrame {
    Q_OBJECT
public:
    SettingsChoiceCard(const AppIcon &icon, const QString &title, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }

protected:
    // Replaces the loading row with the title; the caller adds its rows to the returned
    // column.
    QVBoxLayout *showLoaded();
    // An exclusive group whose buttons may all be unchecked at first (a stored value that
    // no row offers); checking one makes the rest exclusive again.
    QButtonGroup *choiceGroup();
    static void checkOnly(QButtonGroup *group, int id);

private:
    QString m_title;
    bool m_loaded = false;
    QWidget *m_loading = nullptr;
    QVBoxLayout *m_column = nullptr;
};

} // namespace kelmor
