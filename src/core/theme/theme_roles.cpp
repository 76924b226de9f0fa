/*
 * Marks widgets with dynamic properties so that style sheet selectors can pick their look. Each
 * public setter turns its argument into a fixed string, and the local setProperty() stores that
 * string and repolishes the widget so the change shows at once. The strings are a contract with
 * the style sheet: renaming one here without its selector leaves the widget without that look, and
 * no error is raised.
 */
#include "core/theme/theme_roles.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QStyle>

namespace kelmor {

namespace {

const char *buttonKindName(ButtonKind kind)
{
    switch (kind) {
    case ButtonKind::Filled:
        return "filled";
    case ButtonKind::Tonal:
        return "tonal";
    case ButtonKind::Outlined:
        return "outlined";
    case ButtonKind::Text:
        return "text";
    case ButtonKind::Fab:
        return "fab";
    case ButtonKind::Chip:
        return "chip";
    case ButtonKind::Segment:
        return "segment";
    case ButtonKind::CompactText:
        return "compactText";
    case ButtonKind::Icon:
        return "icon";
    case ButtonKind::Danger:
        return "danger";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new kind is missing from the switch.
    return "outlined";
}

const char *textStyleName(TextStyle style)
{
    switch (style) {
    case TextStyle::DisplaySmall:
        return "displaySmall";
    case TextStyle::HeadlineSmall:
        return "headlineSmall";
    case TextStyle::TitleLarge:
        return "titleLarge";
    case TextStyle::TitleMedium:
        return "titleMedium";
    case TextStyle::TitleSmall:
        return "titleSmall";
    case TextStyle::BodyLarge:
        return "bodyLarge";
    case TextStyle::BodyMedium:
        return "bodyMedium";
    case TextStyle::BodySmall:
        return "bodySmall";
    case TextStyle::LabelLarge:
        return "labelLarge";
    case TextStyle::LabelMedium:
        return "labelMedium";
    case TextStyle::LabelSmall:
        return "labelSmall";
    case TextStyle::SectionTitle:
        return "sectionTitle";
    case TextStyle::BodyMediumMuted:
        return "bodyMediumMuted";
    case TextStyle::BodyMediumError:
        return "bodyMediumError";
    case TextStyle::BodySmallError:
        return "bodySmallError";
    case TextStyle::BrandTitle:
        return "brandTitle";
    }
    // An unknown value falls back to plain body text.
    return "bodyMedium";
}

const char *surfaceRoleName(SurfaceRole role)
{
    switch (role) {
    case SurfaceRole::Page:
        return "page";
    case SurfaceRole::AppBar:
        return "appBar";
    case SurfaceRole::NavigationRail:
        return "navigationRail";
    case SurfaceRole::BottomBar:
        return "bottomBar";
    case SurfaceRole::SnackBar:
        return "snackBar";
    case SurfaceRole::SubtlePanel:
        return "subtlePanel";
    case SurfaceRole::OutlinedPanel:
        return "outlinedPanel";
    case SurfaceRole::IconCircle:
        return "iconCircle";
    }
    return "page";
}

const char *segmentName(SegmentPosition position)
{
    switch (position) {
    case SegmentPosition::First:
        return "first";
    case SegmentPosition::Middle:
        return "middle";
    case SegmentPosition::Last:
        return "last";
    case SegmentPosition::Only:
        return "only";
    }
    return "only";
}

// Stores the value as a QString, even for flags such as "true", and repolishes on every call,
// including when the value has not changed.
void setProperty(QWidget *widget, const char *name, const char *value)
{
    widget->setProperty(name, QString::fromLatin1(value));
    repolish(widget);
}

} // namespace

// Qt evaluates property selectors when a widget is polished, so a property changed later has no
// visible effect until the style is removed and applied again. Only this widget is repolished, not
// its children.
void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setButtonKind(QAbstractButton *button, ButtonKind kind)
{
    // Chips and segments hold an on/off state, so they must be checkable. Other kinds leave the
    // flag as it is, so a chip later changed to Filled stays checkable.
    if (kind == ButtonKind::Chip || kind == ButtonKind::Segment)
        button->setCheckable(true);
    setProperty(button, "kind", buttonKindName(kind));
}

void setSegmentPosition(QAbstractButton *button, SegmentPosition position)
{
    setProperty(button, "segment", segmentName(position));
}

void setTextStyle(QLabel *label, TextStyle style)
{
    setProperty(label, "textStyle", textStyleName(style));
}

void setSurfaceRole(QWidget *widget, SurfaceRole role)
{
    // Plain QWidgets draw a style-sheet background only with this attribute.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // Runs after the attribute is set, so the repolish already sees it.
    setProperty(widget, "surface", surfaceRoleName(role));
}

void markCard(QFrame *frame)
{
    setProperty(frame, "card", "true");
}

void markListRow(QFrame *frame, bool destructive)
{
    // Both kinds of row share one property, so a selector for "true" does not match a destructive
    // row.
    setProperty(frame, "listRow", destructive ? "destructive" : "true");
}

void markCardList(QListView *list, bool roomBelow)
{
    setProperty(list, "cardList", roomBelow ? "roomBelow" : "true");
}

// There is no fallback here: a value outside the enumerators leaves the former tone in place.
void markToneCard(QFrame *frame, CardTone tone)
{
    switch (tone) {
    case CardTone::Primary:
        setProperty(frame, "tone", "primary");
        return;
    case CardTone::Secondary:
        setProperty(frame, "tone", "secondary");
        return;
    case CardTone::Error:
        setProperty(frame, "tone", "error");
        return;
    case CardTone::Highest:
        setProperty(frame, "tone", "highest");
        return;
    case CardTone::PrimaryAction:
        setProperty(frame, "tone", "primaryAction");
        return;
    }
}

void markChip(QLabel *label)
{
    setProperty(label, "chip", "true");
}

void setFieldError(QWidget *field, bool error)
{
    // Clearing the error writes "false" and does not remove the property, so a selector has to
    // test the value, not just its presence.
    setProperty(field, "error", error ? "true" : "false");
}

} // namespace kelmor
