/*
 * Turns a theme's colours into the text of one Qt style sheet. The rules stand in a fixed template
 * with named places in braces; AppTheme::styleSheet computes a value for each name, most of them
 * colours written out by css(), and has the template filled. State colours come from two helpers:
 * over() mixes an opaque shade for controls that have a fill of their own, and withAlpha() makes a
 * translucent one for controls that let their background through. A new colour in the rules
 * therefore needs two edits, the name in the template and its entry in the table of values.
 */
#include "core/theme/app_theme.h"

#include "core/theme/style_sheet_template.h"

#include <QHash>

// The application style sheet. Material look in Qt terms: every size below is in logical
// pixels; a 1 px border is kept in every state (transparent where none shows) so that
// content never shifts when the state changes. Hover and pressed states lay the content
// colour over the container at 8 % and 12 %, as Material's state layers do.

namespace kelmor {

namespace {

// Writes a colour in a form the style sheet parser reads, keeping its alpha. Each colour of the
// table passes through here, so the template never has to know whether a name stands for an opaque
// or a translucent colour: both forms fit wherever a rule expects a colour, as in `background:
// {onSurfaceHover}` or `border: 1px solid {border}`.
QString css(const QColor &color)
{
    // The six-digit form has no place for alpha, so it is used only when there is none to lose.
    // Pure red, fully opaque, becomes #ff0000; the same red at half strength would turn into that
    // very text and paint solid, which is why it takes the branch below.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Alpha is written as a whole number from 0 to 255, the scale of the other three channels, and
    // not as the fraction from 0 to 1 that web style sheets use. White at 8 % comes out as
    // rgba(255, 255, 255, 20). Each arg() call fills the lowest place marker still left, so the
    // calls must stay in the order red, green, blue, alpha.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// The shade a filled control takes when a state layer lies on it, worked out in advance. A hover
// rule replaces the background of the base rule and is not painted over it, so a translucent
// colour there would let the page show through the button instead of tinting its fill. The mix of
// two opaque colours is opaque again, which keeps the fill solid.
QColor over(const QColor &container, const QColor &content, double amount)
{
    // The order of the arguments matters: the container is the starting point and `amount` the
    // share of the content colour. A black channel under white content goes from 0 to 20 at 0.08
    // and to 31 at 0.12; swapped, the button would take almost the whole colour of its own label.
    return lerpColor(container, content, amount);
}

// The counterpart of over() for controls with a transparent background, such as text buttons, icon
// buttons and list rows. They may lie on the page, on a card or on a tinted panel, so no single
// mixed shade would suit them all; a translucent one tints whatever is beneath. The colour is
// taken by value, so the scheme's own colour keeps its alpha.
QColor withAlpha(QColor color, double alpha)
{
    // Replaces the alpha and does not scale it: a colour that was already half transparent gets
    // exactly the strength asked for. `alpha` is a fraction from 0 to 1, which Qt keeps as an
    // integer, so 0.08 reads back as 20 of 255.
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}


// At equal specificity the later rule wins, so keep the order hover, pressed, focus: a pressed
// button is usually hovered too. Focus rules thicken a border and shrink the padding by the same
// amount: a line edit has 13 + 1 = 14 px above its text at rest and 12 + 2 = 14 px when focused. A
// chip is 24 + 2 = 26 px high, hence its radius of 13. Bracketed selectors read widget properties;
// Qt does not restyle a widget by itself when such a property changes later, so it must be
// polished again.
const char kTemplate[] = R"(
* { font-size: 14px; }
QWidget { color: {onSurface}; }
QMainWindow, QDialog, QMessageBox, QWidget[surface="page"] { background: {page}; }
QDialog, QMessageBox { background: {surface}; }
QLabel { background: transparent; }
QToolTip { background: {inverseSurface}; color: {onInverseSurface}; border: none; border-radius: 4px; padding: 4px 8px; }

/* Text styles */
QLabel[textStyle="displaySmall"] { font-size: 36px; font-weight: 400; color: {onSurface}; }
QLabel[textStyle="headlineSmall"] { font-size: 24px; font-weight: 400; color: {onSurface}; }
QLabel[textStyle="titleLarge"] { font-size: 22px; font-weight: 700; color: {onSurface}; }
QLabel[textStyle="titleMedium"] { font-size: 16px; font-weight: 700; color: {onSurface}; }
QLabel[textStyle="titleSmall"] { font-size: 14px; font-weight: 700; color: {onSurface}; }
QLabel[textStyle="bodyLarge"] { font-size: 16px; color: {onSurface}; }
QLabel[textStyle="bodyMedium"] { font-size: 14px; color: {onSurface}; }
QLabel[textStyle="bodySmall"] { font-size: 12px; color: {onSurfaceVariant}; }
QLabel[textStyle="bodyMediumError"] { font-size: 14px; color: {error}; }
QLabel[textStyle="bodySmallError"] { font-size: 12px; color: {error}; }
QLabel[textStyle="labelLarge"] { font-size: 14px; font-weight: 700; }
QLabel[textStyle="labelMedium"] { font-size: 12px; font-weight: 600; color: {onSurfaceVariant}; }
QLabel[textStyle="labelSmall"] { font-size: 11px; font-weight: 600; color: {onSurfaceVariant}; }
QLabel[textStyle="sectionTitle"] { font-size: 12px; font-weight: 700; color: {onSurfaceVariant}; }
QLabel[textStyle="bodyMediumMuted"] { font-size: 14px; color: {onSurfaceVariant}; }
QLabel[textStyle="brandTitle"] { font-size: 34px; font-weight: 800; }

/* Cards, panels, dividers */
QFrame[card="true"] { background: {surface}; border: 1px solid {border}; border-radius: 14px; }
QFrame[card="true"]:focus { border: 2px solid {primary}; }
QFrame[listRow] { background: transparent; border: 2px solid transparent; border-radius: 10px; }
QFrame[listRow]:hover { background: {onSurfaceHover}; }
QFrame[listRow]:disabled { background: transparent; }
QFrame[listRow]:focus { border-color: {primary}; }
QFrame[listRow="destructive"] QLabel { color: {error}; }
QFrame[listRow] QLabel:disabled { color: {disabledText}; }
QFrame[tone="primary"] { background: {primaryContainer}; border: none; border-radius: 12px; }
QFrame[tone="primary"] QLabel { color: {onPrimaryContainer}; }
QFrame[tone="secondary"] { background: {secondaryContainer}; border: none; border-radius: 12px; }
QFrame[tone="secondary"] QLabel { color: {onSecondaryContainer}; }
QFrame[tone="error"] { background: {errorContainer}; border: none; border-radius: 12px; }
QFrame[tone="error"] QLabel { color: {onErrorContainer}; }
QFrame[tone="highest"] { background: {surfaceContainerHighest}; border: none; border-radius: 12px; }
QFrame[tone="primaryAction"] { background: {primaryContainer}; border: 2px solid transparent; border-radius: 12px; }
QFrame[tone="primaryAction"]:focus { border-color: {primary}; }
QFrame[tone="primaryAction"] QLabel { color: {onPrimaryContainer}; }
QWidget[surface="subtlePanel"] { background: {subtleSurface}; border-radius: 12px; }
QWidget[surface="outlinedPanel"] { background: {subtleSurface}; border: 1px solid {border}; border-radius: 12px; }
QLabel[surface="iconCircle"] { background: {surfaceContainerHigh}; border-radius: 32px; }
QFrame[frameShape="4"], QFrame[frameShape="5"] { background: {border}; border: none; min-height: 1px; max-height: 1px; }
QFrame[frameShape="5"] { min-width: 1px; max-width: 1px; max-height: 16777215px; }

/* Buttons: outlined is the default */
QPushButton {
  min-height: 48px; min-width: 46px; padding: 0 24px; border-radius: 12px;
  font-size: 14px; font-weight: 700;
  background: transparent; color: {onSurface}; border: 1px solid {border};
}
QPushButton:hover { background: {onSurfaceHover}; }
QPushButton:pressed { background: {onSurfacePressed}; }
QPushButton:focus { border-color: {primary}; }
QPushButton:disabled { color: {disabledText}; border-color: {disabledFill}; }

QPushButton[kind="filled"] { background: {primary}; color: {onPrimary}; border-color: {primary}; }
QPushButton[kind="filled"]:hover { background: {primaryHover}; border-color: {primaryHover}; }
QPushButton[kind="filled"]:pressed { background: {primaryPressed}; border-color: {primaryPressed}; }
QPushButton[kind="filled"]:focus { border-color: {onPrimaryContainer}; }

QPushButton[kind="danger"] { background: {error}; color: {onError}; border-color: {error}; }
QPushButton[kind="danger"]:hover { background: {errorHover}; border-color: {errorHover}; }
QPushButton[kind="danger"]:pressed { background: {errorPressed}; border-color: {errorPressed}; }
QPushButton[kind="danger"]:focus { border-color: {onSurface}; }
QPushButton[kind="danger"]:disabled { background: {disabledFill}; color: {disabledText}; border-color: transparent; }

QPushButton[kind="tonal"] { background: {secondaryContainer}; color: {onSecondaryContainer}; border-color: {secondaryContainer}; }
QPushButton[kind="tonal"]:hover { background: {secondaryContainerHover}; border-color: {secondaryContainerHover}; }
QPushButton[kind="tonal"]:pressed { background: {secondaryContainerPressed}; border-color: {secondaryContainerPressed}; }
QPushButton[kind="tonal"]:focus { border-color: {primary}; }

QPushButton[kind="filled"]:disabled, QPushButton[kind="tonal"]:disabled, QPushButton[kind="fab"]:disabled {
  background: {disabledFill}; color: {disabledText}; border-color: transparent;
}

QPushButton[kind="text"] { min-height: 38px; padding: 0 12px; color: {primary}; border-color: transparent; }
QPushButton[kind="text"]:hover { background: {primaryHoverLayer}; }
QPushButton[kind="text"]:pressed { background: {primaryPressedLayer}; }
QPushButton[kind="text"]:focus { border-color: {primary}; }
QPushButton[kind="text"]:disabled { color: {disabledText}; background: transparent; }

QPushButton[kind="fab"] {
  min-height: 54px; min-width: 54px; padding: 0 16px; border-radius: 16px;
  background: {primary}; color: {onPrimary}; border-color: {primary};
}
QPushButton[kind="fab"]:hover { background: {primaryHover}; border-color: {primaryHover}; }
QPushButton[kind="fab"]:pressed { background: {primaryPressed}; border-color: {primaryPressed}; }
QPushButton[kind="fab"]:focus { border-color: {onPrimaryContainer}; }

QPushButton[kind="compactText"] {
  min-height: 0; min-width: 0; padding: 3px 7px; border: 2px solid transparent; border-radius: 8px; color: {primary};
}
QPushButton[kind="compactText"]:hover { background: {primaryHoverLayer}; }
QPushButton[kind="compactText"]:pressed { background: {primaryPressedLayer}; }
QPushButton[kind="compactText"]:focus { border-color: {primary}; }
QPushButton[kind="compactText"]:disabled { color: {disabledText}; background: transparent; }

/* Round icon buttons: a 2 px ring, transparent until focused */
QToolButton[kind="icon"] { padding: 0; border: 2px solid transparent; border-radius: 20px; background: transparent; }
QToolButton[kind="icon"]:hover { background: {onSurfaceHover}; }
QToolButton[kind="icon"]:pressed { background: {onSurfacePressed}; }
QToolButton[kind="icon"]:focus { border-color: {primary}; }

/* Chips: stadium shape, 10 / 4 insets */
QLabel[chip="true"], QPushButton[kind="chip"] {
  min-height: 24px; max-height: 24px; padding: 0 10px; border-radius: 13px;
  background: {surfaceContainerHigh}; color: {onSurfaceVariant}; border: 1px solid {border};
  font-size: 12px; font-weight: 600;
}
QPushButton[kind="chip"] { min-width: 0; }
QPushButton[kind="chip"]:hover { background: {chipHover}; }
QPushButton[kind="chip"]:checked { background: {secondaryContainer}; color: {onSecondaryContainer}; border-color: {secondaryContainer}; }
QPushButton[kind="chip"]:focus { border-color: {primary}; }

/* Segmented buttons: a row of them shares the width it has (a button's 46 px of least
   width would make five of them wider than a 400 px window); each label gives way. */
QPushButton[kind="segment"] {
  min-height: 38px; min-width: 0; padding: 0 10px; border-radius: 0; margin: 0;
  background: {surface}; color: {onSurfaceVariant}; border: 1px solid {border};
}
QPushButton[kind="segment"]:hover { background: {segmentHover}; }
QPushButton[kind="segment"]:checked { background: {primaryContainer}; color: {onPrimaryContainer}; }
QPushButton[kind="segment"]:focus { border-color: {primary}; }
QPushButton[kind="segment"][segment="first"] { border-top-left-radius: 12px; border-bottom-left-radius: 12px; border-right: none; }
QPushButton[kind="segment"][segment="middle"] { border-right: none; }
QPushButton[kind="segment"][segment="last"] { border-top-right-radius: 12px; border-bottom-right-radius: 12px; }
QPushButton[kind="segment"][segment="only"] { border-radius: 12px; }

/* Text inputs: filled with surface, 16 / 14 insets, 12 px outline; 2 px when focused */
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QDateTimeEdit, QComboBox {
  background: {surface}; color: {onSurface}; border: 1px solid {border}; border-radius: 12px;
  padding: 13px 15px; selection-background-color: {primary}; selection-color: {onPrimary};
}
QTextEdit, QPlainTextEdit { padding: 9px 11px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {
  border: 2px solid {primary}; padding: 12px 14px;
}
QTextEdit:focus, QPlainTextEdit:focus { padding: 8px 10px; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"], QComboBox[error="true"] { border-color: {error}; }
QLineEdit[error="true"]:focus, QTextEdit[error="true"]:focus, QPlainTextEdit[error="true"]:focus, QComboBox[error="true"]:focus { border: 2px solid {error}; }
QLineEdit { lineedit-password-character: 8226; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: {disabledText}; border-color: {disabledFill}; }
/* Spin box steps: two buttons at the end, inside the outline, each half its height. Left
   alone they would share the content rect within the 13 px padding and squeeze their
   arrows to lines. Only their place is set here, so the style still draws them; they
   keep clear of the outline's rounded corners. */
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: padding; width: 32px; height: 19px; }
QAbstractSpinBox::up-button { subcontrol-position: top right; top: 3px; right: 4px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; bottom: 3px; right: 4px; }
QComboBox::drop-down { border: none; width: 32px; }
/* A combo box opens a plain list under it, sized to its rows: up to ten, then a scroll
   bar. Fusion's menu-like popup would take its margins from the combo box's padding,
   which the focus rule changes, so its height would not follow its rows. */
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView { background: {surfaceContainer}; border: 1px solid {border}; selection-background-color: {onSurfaceHover}; selection-color: {onSurface}; outline: none; }
QLabel[fieldLabel="true"] { color: {onSurfaceVariant}; font-size: 12px; }
QLabel[fieldLabel="true"][focused="true"] { color: {primary}; }
QLabel[fieldError="true"] { color: {error}; font-size: 12px; }

/* App bar, navigation rail, bottom bar, snack bar */
QWidget[surface="appBar"] { background: {page}; border: none; }
QWidget[surface="appBar"] QLabel { font-size: 22px; font-weight: 700; color: {onSurface}; }
QWidget[surface="navigationRail"] { background: {surface}; border-right: 1px solid {border}; }
QWidget[surface="bottomBar"] { background: {surface}; border-top: 1px solid {border}; min-height: 64px; max-height: 64px; }
/* Destinations: labelSmall at 10.5 px, bold. A 2 px ring, transparent until focused; the
   bottom bar gives its five destinations the whole width. A 400 px window leaves each of
   them 80 px, too little for "Справочники" in bold, so the bar's labels are smaller: 10 px,
   medium weight. */
QWidget[surface="navigationRail"] QToolButton, QWidget[surface="bottomBar"] QToolButton {
  background: transparent; border: 2px solid transparent; border-radius: 16px; padding: 4px 2px; margin: 2px 6px;
  color: {onSurfaceVariant}; font-size: {navLabelSize}; font-weight: 700;
}
QWidget[surface="bottomBar"] QToolButton { padding: 4px 0; margin: 2px 0; font-size: {navBarLabelSize}; font-weight: {navBarLabelWeight}; }
QWidget[surface="navigationRail"] QToolButton:hover, QWidget[surface="bottomBar"] QToolButton:hover { background: {onSurfaceHover}; }
QWidget[surface="navigationRail"] QToolButton:checked, QWidget[surface="bottomBar"] QToolButton:checked {
  background: {primaryContainer}; color: {primary};
}
QWidget[surface="navigationRail"] QToolButton:focus, QWidget[surface="bottomBar"] QToolButton:focus { border-color: {primary}; }
QWidget[surface="snackBar"] { background: {snackBar}; border-radius: 12px; }
QWidget[surface="snackBar"] QLabel { color: #EEF2F7; font-size: 14px; }
QWidget[surface="snackBar"] QPushButton { color: {primary}; border-color: transparent; background: transparent; }

/* Tab bars: the chosen tab underlined in the primary colour */
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: {onSurfaceVariant}; border: none; border-bottom: 2px solid {border}; padding: 12px 16px; font-weight: 700; }
QTabBar::tab:hover { background: {onSurfaceHover}; }
QTabBar::tab:selected { color: {primary}; border-bottom: 2px solid {primary}; }
QTabBar:focus { outline: none; }
QTabBar::tab:focus { background: {primaryHoverLayer}; }

/* Lists, menus, scroll bars */
QListView, QTreeView, QTableView { background: {surface}; border: 1px solid {border}; border-radius: 12px; outline: none; }
QListView:focus, QTreeView:focus, QTableView:focus { border-color: {primary}; }
QListView::item { border-radius: 12px; padding: 8px 12px; }
QListView::item:hover { background: {onSurfaceHover}; }
QListView::item:selected { background: {secondaryContainer}; color: {onSecondaryContainer}; }
QListView[cardList="true"], QListView[cardList="roomBelow"] { border: none; background: transparent; }
QListView[cardList="roomBelow"] { padding-bottom: 72px; }
QMenu { background: {surfaceContainer}; border: 1px solid {border}; border-radius: 4px; padding: 8px 0; }
QMenu::item { padding: 8px 24px 8px 16px; }
QMenu::item:selected { background: {onSurfaceHover}; }
QMenu::separator { height: 1px; background: {border}; margin: 8px 0; }
/* A scroll area takes the focus so that the keyboard can scroll a page without controls;
   without a ring it would be a tab stop that shows nothing. */
QScrollArea { background: transparent; border: 2px solid transparent; }
QScrollArea:focus { border-color: {primary}; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: {scrollHandle}; border-radius: 5px; min-height: 32px; min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)";

} // namespace

// Builds the whole text anew on each call from the theme's present fields and stores nothing, so a
// theme whose colours are halfway through a blend gives a sheet in exactly those colours. The
// result holds finished values and no link back to the theme: after a colour changes, the sheet
// has to be built and set again before widgets show it. The snack bar's text is the one colour
// written straight into the template, so it stays the same whatever the theme.
QString AppTheme::styleSheet() const
{
    // A reference, so the scheme is not copied; it only shortens the entries below, and the names
    // in the template mostly repeat the scheme's own field names.
    const ColorScheme &s = scheme;
    // The keys must match the names in the template letter for letter; the compiler checks neither
    // side. The endings tell the kinds apart: `primaryHover` is an opaque mix for a filled button,
    // `primaryHoverLayer` a translucent primary for a text button, and exchanging them would make
    // one see-through and the other solid. `disabledFill` and `onSurfacePressed` have the same
    // value today but separate names, so either can change alone. The last three entries are sizes
    // and a weight and skip css(): 10.5 * 72 / 96 gives "7.875pt", which is 10.5 px at 96 dots per
    // inch.
    const QHash<QString, QString> values{
        {QStringLiteral("page"), css(pageBackground)},
        {QStringLiteral("snackBar"), css(snackBarBackground)},
        {QStringLiteral("border"), css(colors.border)},
        {QStringLiteral("subtleSurface"), css(colors.subtleSurface)},
        {QStringLiteral("primary"), css(s.primary)},
        {QStringLiteral("onPrimary"), css(s.onPrimary)},
        {QStringLiteral("primaryContainer"), css(s.primaryContainer)},
        {QStringLiteral("onPrimaryContainer"), css(s.onPrimaryContainer)},
        {QStringLiteral("secondaryContainer"), css(s.secondaryContainer)},
        {QStringLiteral("onSecondaryContainer"), css(s.onSecondaryContainer)},
        {QStringLiteral("surface"), css(s.surface)},
        {QStringLiteral("onSurface"), css(s.onSurface)},
        {QStringLiteral("onSurfaceVariant"), css(s.onSurfaceVariant)},
        {QStringLiteral("surfaceContainer"), css(s.surfaceContainer)},
        {QStringLiteral("surfaceContainerHigh"), css(s.surfaceContainerHigh)},
        {QStringLiteral("error"), css(s.error)},
        {QStringLiteral("onError"), css(s.onError)},
        {QStringLiteral("errorHover"), css(over(s.error, s.onError, 0.08))},
        {QStringLiteral("errorPressed"), css(over(s.error, s.onError, 0.12))},
        {QStringLiteral("errorContainer"), css(s.errorContainer)},
        {QStringLiteral("onErrorContainer"), css(s.onErrorContainer)},
        {QStringLiteral("surfaceContainerHighest"), css(s.surfaceContainerHighest)},
        {QStringLiteral("inverseSurface"), css(s.inverseSurface)},
        {QStringLiteral("onInverseSurface"), css(s.onInverseSurface)},
        {QStringLiteral("primaryHover"), css(over(s.primary, s.onPrimary, 0.08))},
        {QStringLiteral("primaryPressed"), css(over(s.primary, s.onPrimary, 0.12))},
        {QStringLiteral("primaryHoverLayer"), css(withAlpha(s.primary, 0.08))},
        {QStringLiteral("primaryPressedLayer"), css(withAlpha(s.primary, 0.12))},
        {QStringLiteral("secondaryContainerHover"), css(over(s.secondaryContainer, s.onSecondaryContainer, 0.08))},
        {QStringLiteral("secondaryContainerPressed"), css(over(s.secondaryContainer, s.onSecondaryContainer, 0.12))},
        {QStringLiteral("onSurfaceHover"), css(withAlpha(s.onSurface, 0.08))},
        {QStringLiteral("onSurfacePressed"), css(withAlpha(s.onSurface, 0.12))},
        {QStringLiteral("chipHover"), css(over(s.surfaceContainerHigh, s.onSurfaceVariant, 0.08))},
        {QStringLiteral("segmentHover"), css(over(s.surface, s.onSurface, 0.08))},
        {QStringLiteral("disabledText"), css(withAlpha(s.onSurface, 0.38))},
        {QStringLiteral("disabledFill"), css(withAlpha(s.onSurface, 0.12))},
        {QStringLiteral("scrollHandle"), css(withAlpha(s.onSurfaceVariant, 0.45))},
        // Style sheets read "px" sizes as whole numbers; 10.5 px is given in points.
        {QStringLiteral("navLabelSize"), QStringLiteral("%1pt").arg(10.5 * 72.0 / 96.0)},
        {QStringLiteral("navBarLabelSize"), QStringLiteral("10px")},
        {QStringLiteral("navBarLabelWeight"), QStringLiteral("500")},
    };
    // The template is decoded as UTF-8 because one of its comments holds Cyrillic letters, so this
    // source has to be saved and compiled in that encoding. Filling comes last, when each value is
    // already finished text: with an opaque black `onSurface`, the second rule reads `QWidget {
    // color: #000000; }`. The braces of the rules themselves must survive this step; they are
    // followed by a space or a line break, whereas a name touches its brace.
    return fillStyleSheetTemplate(QString::fromUtf8(kTemplate), values);
}

} // namespace kelmor
