/*
 * Provides the building blocks of the settings screen: a titled card, a row with icon and texts,
 * and a selector of which one segment is chosen. Rows and selectors draw their icons in colours of
 * the shown theme, so both draw them again when the palette changes. In the selector, clicks and
 * arrow keys meet in choose, which stores the value, has refresh bring every button in line with
 * it and only then tells listeners; setSelected takes the same path without the signal.
 */
#include "features/settings/presentation/settings_rows.h"

#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace kelmor {

namespace {

constexpr int kSettingsRowIconSize = 24;
constexpr int kSettingsChevronSize = 22;
constexpr int kSettingsSegmentIconSize = 18;

} // namespace

SettingsSection::SettingsSection(QWidget *parent) : QFrame(parent)
{
    markCard(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 12, 8, 8);
    layout->setSpacing(4);
    m_title = new ElidedLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("settingsSectionTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setContentsMargins(10, 0, 10, 4);
    setTextStyle(m_title, TextStyle::TitleMedium);
    // Hidden until setTitle gets a text, so an untitled card leaves no gap above its rows.
    m_title->hide();
    layout->addWidget(m_title);
    // The rows have a layout of their own, so rows added later stay below the title and keep their
    // tighter spacing.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(2);
    layout->addLayout(m_rows);
}

void SettingsSection::setTitle(const QString &title)
{
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
}

void SettingsSection::addRow(QWidget *row)
{
    m_rows->addWidget(row);
}

// The action is handed to the base without std::move because m_hasAction still tests it
// afterwards: the base is built first, then the members in the order of their declaration.
SettingsActionTile::SettingsActionTile(Options options, QWidget *parent)
    : TappableFrame(options.onTap, parent), m_icon(std::move(options.icon)), m_hasAction(bool(options.onTap)),
      m_destructive(options.destructive)
{
    markListRow(this, m_destructive);
    // Undoes the focus and the cursor of a tappable frame, so that a row without an action neither
    // takes a Tab stop nor looks clickable.
    if (!m_hasAction) {
        setFocusPolicy(Qt::NoFocus);
        unsetCursor();
    }

    m_leading = new QLabel(this);
    m_leading->setFixedSize(kSettingsRowIconSize, kSettingsRowIconSize);
    m_title = new ClampedLabel(2, this);
    m_title->setObjectName(QStringLiteral("settingsRowTitle"));
    setTextStyle(m_title, TextStyle::BodyLarge);
    m_subtitle = new ClampedLabel(2, this);
    m_subtitle->setObjectName(QStringLiteral("settingsRowSubtitle"));
    setTextStyle(m_subtitle, TextStyle::BodySmall);
    m_chevron = new QLabel(this);
    m_chevron->setVisible(m_hasAction);

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 10, 8, 10);
    layout->setSpacing(16);
    layout->addWidget(m_leading, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_chevron, 0, Qt::AlignVCenter);

    setTitle(options.title);
    setSubtitle(options.subtitle);
    updateIcons();
}

void SettingsActionTile::setTitle(const QString &title)
{
    // The accessible name follows the title, so a screen reader hears the new text after a
    // language change as well.
    m_title->setText(title);
    setAccessibleName(title);
}

void SettingsActionTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    // An empty subtitle is hidden rather than left blank, which lets the title stand alone in the
    // middle of the row.
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

void SettingsActionTile::changeEvent(QEvent *event)
{
    TappableFrame::changeEvent(event);
    // Change events can arrive while the constructor is still running. The chevron is made after
    // the leading label, so once it is set both labels exist.
    if (m_chevron && event->type() == QEvent::PaletteChange)
        updateIcons();
}

void SettingsActionTile::updateIcons()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    // The colour is fixed in the pixmap when it is drawn, which is why a new palette needs new
    // pixmaps.
    m_leading->setPixmap(m_icon.pixmap(kSettingsRowIconSize, m_destructive ? scheme.error : scheme.primary));
    m_chevron->setPixmap(AppIcons::chevronRight().pixmap(kSettingsChevronSize, scheme.onSurfaceVariant));
}

SettingsSegments::SettingsSegments(const QStringList &values, bool checkMark, QWidget *parent)
    : QWidget(parent), m_values(values), m_checkMark(checkMark)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto *segment = new ElidedButton(values.at(i), this);
        segment->setObjectName(QStringLiteral("segment_") + values.at(i));
        segment->setCheckable(true);
        // The button group's own arrow keys would skip the segments that are no Tab stop.
        segment->setAutoExclusive(false);
        setButtonKind(segment, ButtonKind::Segment);
        setSegmentPosition(segment, values.size() == 1 ? SegmentPosition::Only
                                    : i == 0           ? SegmentPosition::First
                                    : i + 1 == values.size() ? SegmentPosition::Last
                                                             : SegmentPosition::Middle);
        // The ignored width hint and the equal stretch give the segments the same width however
        // long their labels are.
        segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The selector sees the arrow keys before the button does, see eventFilter.
        segment->installEventFilter(this);
        // The index is captured by value and counts for m_values and m_buttons alike; the two
        // lists must keep the same order and length.
        connect(segment, &QPushButton::clicked, this, [this, i] { choose(int(i)); });
        row->addWidget(segment, 1);
        m_buttons.append(segment);
    }
    refresh();
}

void SettingsSegments::setLabels(const QStringList &labels)
{
    // Labels go by position, not by value. With fewer labels than segments the remaining segments
    // keep their text, and surplus labels are ignored.
    for (qsizetype i = 0; i < m_buttons.size() && i < labels.size(); ++i) {
        m_buttons.at(i)->setLabel(labels.at(i));
        m_buttons.at(i)->setAccessibleName(labels.at(i));
    }
}

void SettingsSegments::setSelected(const QString &value)
{
    // A value that is not in the list is accepted: no segment is checked then, and the first one
    // becomes the Tab stop.
    m_selected = value;
    refresh();
}

QAbstractButton *SettingsSegments::segment(const QString &value) const
{
    const qsizetype index = m_values.indexOf(value);
    return index < 0 ? nullptr : m_buttons.at(index);
}

QList<QAbstractButton *> SettingsSegments::segments() const
{
    QList<QAbstractButton *> buttons;
    for (ElidedButton *button : m_buttons)
        buttons.append(button);
    return buttons;
}

void SettingsSegments::choose(int index)
{
    const QString value = m_values.value(index);
    const bool changed = value != m_selected;
    m_selected = value;
    // A click on the chosen segment would uncheck it: show the choice again in any case.
    refresh();
    // Sent after the refresh, so a listener already finds the new choice in selected() and on the
    // buttons.
    if (changed)
        Q_EMIT chosen(value);
}

bool SettingsSegments::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // An object that is no segment gives a null cast and index -1, and its event goes on to
        // the base class.
        const qsizetype index = m_buttons.indexOf(qobject_cast<ElidedButton *>(watched));
        const auto *key = static_cast<QKeyEvent *>(event);
        // Arrow keys may carry the keypad modifier, so it does not count; with Ctrl, Shift or Alt
        // held the key is left alone.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const int step = key->key() == Qt::Key_Left ? -1 : key->key() == Qt::Key_Right ? 1 : 0;
        if (index >= 0 && step != 0 && plain) {
            // A right-to-left layout puts the next index on the left, so the step is turned round:
            // Left at index 0 then goes to 1.
            const qsizetype next = index + (layoutDirection() == Qt::RightToLeft ? -step : step);
            if (next >= 0 && next < m_buttons.size() && m_buttons.at(next)->isEnabled()) {
                // Choosing first makes the neighbour the Tab stop; the focus follows it there.
                choose(int(next));
                m_buttons.at(next)->setFocus(Qt::TabFocusReason);
            }
            // The key is used up even at an end or before a disabled neighbour. With two segments,
            // Right on index 1 gives 2 and nothing moves, and the button's own arrow handling does
            // not get the key.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsSegments::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_buttons.isEmpty())
        refresh();
}

void SettingsSegments::refresh()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    const qsizetype chosenIndex = m_values.indexOf(m_selected);
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        ElidedButton *button = m_buttons.at(i);
        const bool isChosen = i == chosenIndex;
        // setChecked does not emit clicked, so bringing the buttons in line never leads back into
        // choose.
        button->setChecked(isChosen);
        // One Tab stop: the chosen segment, or the first while none is chosen.
        const bool tabStop = isChosen || (chosenIndex < 0 && i == 0);
        button->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
        button->setIcon(m_checkMark && isChosen
                            ? AppIcons::check().icon(kSettingsSegmentIconSize, scheme.onPrimaryContainer)
                            : QIcon());
    }
}

} // namespace kelmor
