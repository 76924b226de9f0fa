#pragma once

class QAbstractButton;
class QFrame;
class QLabel;
class QListView;
class QWidget;

namespace kelmor {

// Dynamic properties that the app style sheet matches. Set them through these helpers,
// which also re-polish a widget that is already shown.
enum class ButtonKind {
    Filled,   // primary action: primary fill
    Tonal,    // secondary action: secondary-container fill
    Outlined, // the default for a plain QPushButton
    Text,     // low emphasis, primary text, no outline
    Fab,      // floating action button
    Chip,     // checkable filter chip
    Segment,  // one segment of a segmented button; see SegmentPosition
    CompactText, // text button without a minimum size, 8 by 4 insets
    Icon,        // round 40 px icon button (the app bar's back arrow)
    Danger,      // destructive action: error fill with its contrast text
};

enum class SegmentPosition { First, Middle, Last, Only };

enum class TextStyle {
    DisplaySmall, // the smallest display style (36 px)
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelLarge,
    LabelMedium,
    LabelSmall,
    SectionTitle,    // labelMedium in bold; SectionHeader adds the letter spacing
    BodyMediumMuted, // bodyMedium in the muted text colour
    BodyMediumError, // bodyMedium in the error colour
    BodySmallError,  // bodySmall in the error colour
    BrandTitle,      // the application's name (splash, welcome screen): 34 px, extra bold
};

enum class SurfaceRole {
    Page,           // page background
    AppBar,         // top bar in the page background
    NavigationRail, // side navigation; its checkable QToolButtons are the destinations
    BottomBar,      // bottom navigation bar, 64 high, same destinations, smaller labels
    SnackBar,       // transient message bar
    SubtlePanel,    // muted panel (the subtle surface)
    OutlinedPanel,  // muted panel with a 1 px border in the border colour (a status strip)
    IconCircle,     // 64 px circle in the raised surface colour (EmptyState)
};

void setButtonKind(QAbstractButton *button, ButtonKind kind);
void setSegmentPosition(QAbstractButton *button, SegmentPosition position);
void setTextStyle(QLabel *label, TextStyle style);
void setSurfaceRole(QWidget *widget, SurfaceRole role);
// A card: surface colour, 14 px corners, a border in the border colour.
void markCard(QFrame *frame);
// A row inside a card that acts as a button: no fill of its own, a hover layer, a 2 px
// ring while focused, greyed texts while disabled. A destructive row (sign out) has its
// texts in the error colour.
void markListRow(QFrame *frame, bool destructive = false);
// The container colour of a tinted card (12 px corners, no border); its labels take the
// container's content colour.
// PrimaryAction is the primary container on a card that acts as a button: a 2 px ring,
// transparent until the card has focus.
enum class CardTone { Primary, Secondary, Error, Highest, PrimaryAction };
void markToneCard(QFrame *frame, CardTone tone);
// A non-interactive chip (a label in a stadium).
void markChip(QLabel *label);
// A list whose delegate paints cards on the page: no frame and no fill of its own; with
// `roomBelow`, 72 px under the last card for a floating button.
void markCardList(QListView *list, bool roomBelow = false);
// Draws a text input's outline in the error colour.
void setFieldError(QWidget *field, bool error);

// Applies a changed dynamic property to a shown widget.
void repolish(QWidget *widget);

} // namespace kelmor
