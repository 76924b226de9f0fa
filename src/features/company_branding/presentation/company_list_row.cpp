/*
 * Builds one row of the company list from a logo, two lines of text and a pop-up menu, and turns
 * mouse and keyboard input into the signals opened and actionChosen. The constructor creates the
 * widgets once; retranslate fills in whatever depends on language or theme, at the end of
 * construction and again on a language or palette change. The menu button, the menu keys and the
 * context menu event meet in openMenu, while the Delete key emits the same value as the menu's
 * delete entry. The row only reports a choice and changes no company itself.
 */
#include "features/company_branding/presentation/company_list_row.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/elided_label.h"
#include "features/company_branding/presentation/company_logo_preview.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

// The first match wins: an active company that also has a tax number shows only the active mark.
// An empty result makes retranslate hide the subtitle label.
QString companyListSubtitle(const CompanyProfile &profile)
{
    if (profile.isActive)
        return AppLocalizations::text(QStringLiteral("active_company"));
    if (profile.inn)
        return *profile.inn;
    if (profile.address)
        return *profile.address;
    return QString();
}

// The parameter is moved into m_profile, so the body must read m_profile and not the emptied
// parameter.
CompanyListRow::CompanyListRow(CompanyProfile profile, QWidget *parent)
    : TappableFrame([this] { Q_EMIT opened(); }, parent), m_profile(std::move(profile))
{
    setObjectName(QStringLiteral("companyRow"));
    // Rows share one object name; the id tells them apart.
    setProperty("companyId", m_profile.id);
    markCard(this);
    // The stretches that centre the texts would let a lone row grow with the list's free room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_logo = new CompanyLogoPreview(44, this);
    m_logo->setProfile(m_profile);
    m_title = new ElidedLabel(m_profile.name, this);
    m_title->setObjectName(QStringLiteral("companyRowTitle"));
    setTextStyle(m_title, TextStyle::TitleSmall);
    m_subtitle = new ElidedLabel(QString(), this);
    m_subtitle->setObjectName(QStringLiteral("companyRowSubtitle"));
    setTextStyle(m_subtitle, TextStyle::BodySmall);

    m_menuButton = new QToolButton(this);
    m_menuButton->setObjectName(QStringLiteral("companyRowMenu"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setIconSize(QSize(24, 24));
    m_menuButton->setFixedSize(40, 40);
    m_menuButton->setCursor(Qt::PointingHandCursor);
    m_menuButton->setFocusPolicy(Qt::StrongFocus);
    setButtonKind(m_menuButton, ButtonKind::Icon);
    activateOnReturn(m_menuButton);
    connect(m_menuButton, &QToolButton::clicked, this, &CompanyListRow::openMenu);
    // A child of the row, so it is deleted with it. It stays empty until retranslate adds the
    // entries.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("companyRowMenuEntries"));

    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    auto *layout = new QHBoxLayout(this);
    // The right margin is smaller because the button brings its own: a 24 px icon in a 40 px
    // button leaves 8 px at each side, and 8 + 8 matches the 16 px on the left.
    layout->setContentsMargins(16, 10, 8, 10);
    layout->setSpacing(16);
    layout->addWidget(m_logo, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    // Must come last: it writes to the subtitle, the button and the menu, which all have to exist
    // by now.
    retranslate();
}

void CompanyListRow::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    const QString subtitle = companyListSubtitle(m_profile);
    m_subtitle->setText(subtitle);
    // A hidden label takes no room in the layout, so the title alone is then centred beside the
    // logo.
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleName(m_profile.name);
    setAccessibleDescription(subtitle);
    m_menuButton->setToolTip(AppLocalizations::text(QStringLiteral("actions")));
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    m_menuButton->setIcon(ListCardIcons::moreVert().icon(24, scheme.onSurfaceVariant, true));

    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // calls leave neither duplicate entries nor duplicate signals.
    m_menu->clear();
    // The key names the text to look up, the value is what actionChosen carries; they differ for
    // "make_active", which is reported as "active".
    struct Entry {
        const char *key;
        const char *value;
        AppIcon icon;
    };
    const Entry entries[] = {{"edit", "edit", DocumentIcons::edit()},
                             {"make_active", "active", DocumentIcons::taskAlt()},
                             {"delete", "delete", DocumentIcons::deleteOutline()}};
    for (const Entry &entry : entries) {
        const QString value = QLatin1String(entry.value);
        const bool destructive = value == QLatin1String("delete");
        QAction *action = m_menu->addAction(entry.icon.icon(20, destructive ? scheme.error : scheme.onSurface),
                                            AppLocalizations::text(QLatin1String(entry.key)));
        action->setObjectName(QStringLiteral("menu_") + value);
        // Queued: the action may replace the screen that holds this row.
        connect(action, &QAction::triggered, this, [this, value] { Q_EMIT actionChosen(value); },
                Qt::QueuedConnection);
    }
}

// Relies on the menu having entries, since constFirst needs a non-empty list; retranslate adds
// three before the constructor returns. popup does not wait for a choice, which arrives later
// through the actions' signals.
void CompanyListRow::openMenu()
{
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
    // Highlights the first entry, so that Return or the arrow keys work at once after opening by
    // keyboard.
    m_menu->setActiveAction(m_menu->actions().constFirst());
}

void CompanyListRow::keyPressEvent(QKeyEvent *event)
{
    // Shift has to be the only modifier for F10: Ctrl+Shift+F10 goes on to the base class.
    const bool menuKey =
        event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        event->accept();
        openMenu();
        return;
    }
    // The keypad flag is masked out so that Delete on the numeric keypad counts too; with Shift,
    // Ctrl or Alt held the key is left to the base class.
    if (event->key() == Qt::Key_Delete && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        Q_EMIT actionChosen(QStringLiteral("delete"));
        return;
    }
    TappableFrame::keyPressEvent(event);
}

// The menu opens under its button, not at the pointer, so it appears in the same place however it
// is asked for.
void CompanyListRow::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    openMenu();
}

void CompanyListRow::changeEvent(QEvent *event)
{
    TappableFrame::changeEvent(event);
    // Change events can arrive while the constructor still runs. m_menu is the last member made of
    // those retranslate touches, so testing it covers the others. The palette matters because the
    // icons are drawn in the scheme's colours.
    if (m_menu && (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange))
        retranslate();
}

} // namespace kelmor
