#pragma once

#include "core/widgets/app_icon.h"
#include "core/widgets/tappable_frame.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QLabel;
class QAbstractButton;
class QVBoxLayout;

namespace kelmor {

class ClampedLabel;
class ElidedButton;
class ElidedLabel;

// A card of the settings screen: an optional title above its rows.
class SettingsSection : public QFrame {
    Q_OBJECT
public:
    explicit SettingsSection(QWidget *parent = nullptr);

    // The title; an empty one hides it.
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_title; }
    void addRow(QWidget *row);

private:
    QLabel *m_title = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// One row of a settings card: a leading icon, the title, a subtitle when one is given and
// a chevron. Title and subtitle each take a second line when the row is too narrow for
// them, and only then elide. Without an action it is plain text: no chevron, no focus, no
// taps. A destructive row draws its text and icon in the error colour.
class SettingsActionTile : public TappableFrame {
    Q_OBJECT
public:
    struct Options {
        AppIcon icon;
        QString title;
        QString subtitle;
        std::function<void()> onTap; // none: the row only shows its text
        bool destructive = false;
    };

    explicit SettingsActionTile(Options options, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    ClampedLabel *titleLabel() const { return m_title; }
    ClampedLabel *subtitleLabel() const { return m_subtitle; }
    bool hasAction() const { return m_hasAction; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcons();

    AppIcon m_icon;
    bool m_hasAction = false;
    bool m_destructive = false;
    QLabel *m_leading = nullptr;
    QLabel *m_chevron = nullptr;
    ClampedLabel *m_title = nullptr;
    ClampedLabel *m_subtitle = nullptr;
};

// A full-width selector of segments, one chosen. It is one Tab stop (the chosen segment);
// Left and Right choose the neighbour, a click or Space chooses the segment. Choosing the
// shown value again does nothing.
class SettingsSegments : public QWidget {
    Q_OBJECT
public:
    // `values` in their order; `checkMark` marks the chosen segment with a tick.
    SettingsSegments(const QStringList &values, bool checkMark, QWidget *parent = nullptr);

    void setLabels(const QStringList &labels);
    // Shows `value` as chosen without telling anyone.
    void setSelected(const QString &value);
    QString selected() const { return m_selected; }
    QAbstractButton *segment(const QString &value) const;
    QList<QAbstractButton *> segments() const;

Q_SIGNALS:
    // The user chose another value.
    void chosen(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(int index);
    void refresh();

    QStringList m_values;
    bool m_checkMark = false;
    QString m_selected;
    QList<ElidedButton *> m_buttons;
};

} // namespace kelmor
