/*
 * Builds a fixed sample page in the constructor and keeps pointers to the widgets whose text or
 * colour can change later. Construction leaves nearly all texts empty; retranslate() then fills
 * them and paintAccents() gives the accent bar and two chips the colours of the current theme.
 * changeEvent() runs the same two methods again, the first on a language change, the second on a
 * style or palette change. Such events can arrive before the constructor has finished, so the
 * members start as null and both paths test one of them before going on.
 */
#include "core/theme/theme_sample_widget.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_roles.h"

#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The property is set right after creation, before the label is first shown and polished, so no
// repolish() is needed.
QLabel *fieldLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setProperty("fieldLabel", true);
    return label;
}

// Returns the button without a text: retranslate() supplies it, so a new button needs a line there
// as well.
QPushButton *button(QWidget *parent, ButtonKind kind)
{
    auto *result = new QPushButton(parent);
    setButtonKind(result, kind);
    return result;
}

} // namespace

ThemeSampleWidget::ThemeSampleWidget(QWidget *parent) : QWidget(parent)
{
    setSurfaceRole(this, SurfaceRole::Page);
    auto *root = new QHBoxLayout(this);
    // No outer margin or spacing, so the rail and the app bar reach the edges of the widget and
    // touch each other.
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Navigation rail.
    auto *rail = new QWidget(this);
    setSurfaceRole(rail, SurfaceRole::NavigationRail);
    rail->setFixedWidth(112);
    auto *railLayout = new QVBoxLayout(rail);
    railLayout->setContentsMargins(0, 16, 0, 16);
    railLayout->setSpacing(4);
    // A QButtonGroup is exclusive by default: checking one destination unchecks the others, and a
    // click can't uncheck the current one.
    auto *destinations = new QButtonGroup(this);
    // The number of buttons has to match the key table in retranslate(), which is indexed by
    // position.
    for (int i = 0; i < 4; ++i) {
        auto *destination = new QToolButton(rail);
        destination->setCheckable(true);
        destination->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Takes the full 112 px of the rail, where a tool button would otherwise stay as narrow as
        // its text.
        destination->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        destination->setMinimumHeight(40);
        destinations->addButton(destination);
        railLayout->addWidget(destination);
        m_destinations.append(destination);
    }
    m_destinations.first()->setChecked(true);
    railLayout->addStretch();
    root->addWidget(rail);

    auto *page = new QWidget(this);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // The rail has a fixed width, so the page takes all the remaining room.
    root->addWidget(page, 1);

    // App bar.
    auto *appBar = new QWidget(page);
    setSurfaceRole(appBar, SurfaceRole::AppBar);
    appBar->setFixedHeight(64);
    auto *appBarLayout = new QHBoxLayout(appBar);
    appBarLayout->setContentsMargins(24, 0, 24, 0);
    m_title = new QLabel(appBar);
    appBarLayout->addWidget(m_title);
    appBarLayout->addStretch();
    pageLayout->addWidget(appBar);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(24, 8, 24, 24);
    content->setSpacing(16);
    pageLayout->addLayout(content, 1);

    // Card with an accent bar, a title, a subtitle and chips.
    auto *card = new QFrame(page);
    markCard(card);
    auto *cardLayout = new QHBoxLayout(card);
    // No margin on the left, top or bottom, so the accent bar runs along the card's whole left
    // edge; the texts get their 14 px insets from cardText instead.
    cardLayout->setContentsMargins(0, 0, 16, 0);
    cardLayout->setSpacing(14);
    m_accentBar = new QLabel(card);
    m_accentBar->setFixedWidth(5);
    cardLayout->addWidget(m_accentBar);
    auto *cardText = new QVBoxLayout;
    cardText->setContentsMargins(0, 14, 0, 14);
    cardText->setSpacing(6);
    m_cardTitle = new QLabel(card);
    setTextStyle(m_cardTitle, TextStyle::TitleMedium);
    m_cardSubtitle = new QLabel(card);
    setTextStyle(m_cardSubtitle, TextStyle::BodySmall);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_typeChip = new QLabel(card);
    m_statusChip = new QLabel(card);
    m_photoChip = new QLabel(card);
    for (QLabel *chip : {m_typeChip, m_statusChip, m_photoChip}) {
        markChip(chip);
        chips->addWidget(chip);
    }
    chips->addStretch();
    cardText->addWidget(m_cardTitle);
    cardText->addWidget(m_cardSubtitle);
    // Adds to the layout's spacing of 6, which makes the gap above the chips 10 px.
    cardText->addSpacing(4);
    cardText->addLayout(chips);
    cardLayout->addLayout(cardText, 1);
    content->addWidget(card);

    // Text fields: one normal, one in error.
    auto *fields = new QHBoxLayout;
    fields->setSpacing(16);
    auto *nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    m_nameLabel = fieldLabel(page);
    m_name = new QLineEdit(page);
    nameColumn->addWidget(m_nameLabel);
    nameColumn->addWidget(m_name);
    // This column has no error line and is shorter than the phone column. The stretch takes up the
    // difference at the bottom, so the two inputs stay level.
    nameColumn->addStretch();
    auto *phoneColumn = new QVBoxLayout;
    phoneColumn->setSpacing(4);
    m_phoneLabel = fieldLabel(page);
    m_phone = new QLineEdit(page);
    // Changes the input only; the message under it is a separate label.
    setFieldError(m_phone, true);
    m_phoneError = new QLabel(page);
    m_phoneError->setProperty("fieldError", true);
    phoneColumn->addWidget(m_phoneLabel);
    phoneColumn->addWidget(m_phone);
    phoneColumn->addWidget(m_phoneError);
    phoneColumn->addStretch();
    fields->addLayout(nameColumn, 1);
    fields->addLayout(phoneColumn, 1);
    content->addLayout(fields);

    // Every button kind.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    m_filled = button(page, ButtonKind::Filled);
    m_tonal = button(page, ButtonKind::Tonal);
    m_outlined = button(page, ButtonKind::Outlined);
    m_text = button(page, ButtonKind::Text);
    m_fab = button(page, ButtonKind::Fab);
    // The same in each language, so it is set once here and not in retranslate().
    m_fab->setText(QStringLiteral("+"));
    // A widget's own sheet is merged with the application's and wins only where they conflict, so
    // the rest of the Fab look stays.
    m_fab->setStyleSheet(QStringLiteral("font-size: 24px;"));
    for (QPushButton *b : {m_filled, m_tonal, m_outlined, m_text})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(m_fab);
    content->addLayout(buttons);

    // Segmented theme choice and a filter chip.
    auto *choices = new QHBoxLayout;
    // With no spacing the two segments join into one control; the gaps of 16 and 24 px around them
    // are added by hand.
    choices->setSpacing(0);
    m_themeLabel = new QLabel(page);
    setTextStyle(m_themeLabel, TextStyle::TitleSmall);
    choices->addWidget(m_themeLabel);
    choices->addSpacing(16);
    m_light = button(page, ButtonKind::Segment);
    setSegmentPosition(m_light, SegmentPosition::First);
    m_dark = button(page, ButtonKind::Segment);
    setSegmentPosition(m_dark, SegmentPosition::Last);
    auto *segments = new QButtonGroup(this);
    segments->addButton(m_light);
    segments->addButton(m_dark);
    // setChecked() has no effect on a button that isn't checkable, and nothing here calls
    // setCheckable(), so this depends on setButtonKind() for the Segment kind. The filter chip
    // below depends on it in the same way.
    m_light->setChecked(true);
    choices->addWidget(m_light);
    choices->addWidget(m_dark);
    choices->addSpacing(24);
    m_filterChip = button(page, ButtonKind::Chip);
    m_filterChip->setChecked(true);
    choices->addWidget(m_filterChip);
    choices->addStretch();
    content->addLayout(choices);
    // Pushes the snack bar to the bottom of the page.
    content->addStretch();

    // Snack bar.
    auto *snack = new QWidget(page);
    setSurfaceRole(snack, SurfaceRole::SnackBar);
    auto *snackLayout = new QHBoxLayout(snack);
    snackLayout->setContentsMargins(16, 4, 8, 4);
    m_snackText = new QLabel(snack);
    m_snackAction = button(snack, ButtonKind::Text);
    snackLayout->addWidget(m_snackText, 1);
    snackLayout->addWidget(m_snackAction);
    content->addWidget(snack);

    // Comes last because retranslate() uses the widget pointers without testing them.
    retranslate();
    paintAccents();
}

void ThemeSampleWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // m_snackAction is the last widget pointer the constructor sets, so once it isn't null the
    // others retranslate() needs are set too. A language change before that can be dropped, since
    // the constructor ends with the same call.
    if (event->type() == QEvent::LanguageChange && m_snackAction)
        retranslate();
    else if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange)
        paintAccents();
}

// Replaces the contents of the two inputs as well, so anything typed into them goes back to the
// sample values on a language change.
void ThemeSampleWidget::retranslate()
{
    // One key for each rail button, in the order they were added. The loop runs to
    // m_destinations.size(), so a fifth button without a fifth key would read past the end of this
    // array.
    const char *destinationKeys[] = {"navHome", "navHistory", "directories", "settings"};
    for (int i = 0; i < m_destinations.size(); ++i)
        m_destinations[i]->setText(l10n(destinationKeys[i]));
    m_title->setText(l10n("dashboardTitle"));
    m_cardTitle->setText(l10n("newDefectReport") + QStringLiteral(" №12"));
    m_cardSubtitle->setText(l10n("hydraulic_cylinder") + QStringLiteral(" · ") + l10n("timeYesterday"));
    m_typeChip->setText(l10n("newDefectReport"));
    m_statusChip->setText(l10n("statusReady"));
    // A text such as "{count} photos" would become "4 photos"; one without the placeholder is
    // shown as it is.
    m_photoChip->setText(l10n("photoCount").replace(QStringLiteral("{count}"), QStringLiteral("4")));
    m_nameLabel->setText(l10n("clientName"));
    m_name->setText(QStringLiteral("ООО «Стройтех»"));
    m_phoneLabel->setText(l10n("phone"));
    m_phone->setText(QStringLiteral("+7 900"));
    m_phoneError->setText(l10n("requiredField"));
    m_filled->setText(l10n("generatePdf"));
    m_tonal->setText(l10n("reviewDocument"));
    m_outlined->setText(l10n("edit"));
    m_text->setText(l10n("cancel"));
    m_themeLabel->setText(l10n("theme"));
    m_light->setText(l10n("themeLight"));
    m_dark->setText(l10n("themeDark"));
    m_filterChip->setText(l10n("statusDraft"));
    m_snackText->setText(l10n("saved"));
    m_snackAction->setText(l10n("close"));
}

void ThemeSampleWidget::paintAccents()
{
    if (!m_accentBar) // style changes arrive while the constructor builds the page
        return;
    const AppColors colors = AppColors::of(this);
    // The soft colour serves as both fill and border, so the border disappears into the chip; the
    // strong one is for the text. The photo chip isn't passed through here and keeps the look
    // markChip() gave it.
    auto chip = [](QLabel *label, const AppAccent &accent) {
        label->setStyleSheet(QStringLiteral("background: %1; color: %2; border-color: %1;")
                                 .arg(accent.soft.name(), accent.strong.name()));
    };
    chip(m_typeChip, colors.defectReport);
    chip(m_statusChip, colors.success);
    // 13 px is one less than the card's 14 px corner, so the bar follows the curve on the inner
    // side of a 1 px border.
    m_accentBar->setStyleSheet(QStringLiteral("background: %1; border: none; border-top-left-radius: 13px; "
                                              "border-bottom-left-radius: 13px;")
                                   .arg(colors.defectReport.main.name()));
}

} // namespace kelmor
