/*
 * Builds the cards for defects and inspection stages on a shared frame with a coloured bar, a
 * wrapping header, an actions menu, a title and a row of pills. DefectCard and StageCard translate
 * their record into a Content inside the base initialiser, and ChildListCard then takes the
 * widgets over and lays them out. The bar's colour is kept as a function and asked for on every
 * paint, so it follows the theme current at that moment.
 */
#include "features/documents/presentation/widgets/child_list_card.h"

#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/wrap_layout.h"
#include "features/documents/domain/defect_severity.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/documents/presentation/widgets/list_card_icons.h"
#include "features/documents/presentation/widgets/list_card_pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Shared by the left margin and the painting, so the texts keep clear of the bar if the width
// changes.
constexpr int kChildBarWidth = 4;

bool isFilled(const std::optional<QString> &text)
{
    // A missing value and one of nothing but whitespace both count as not filled.
    return text && !text->trimmed().isEmpty();
}

QLabel *numberLabel(const QString &key, int position)
{
    // Positions count from zero and the label from one: position 0 shows 1.
    auto *label = new QLabel(AppLocalizations::text(key).replace(QStringLiteral("{number}"),
                                                                 QString::number(position + 1)));
    label->setObjectName(QStringLiteral("cardNumber"));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QString orNotFilled(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text of nothing but whitespace gets the placeholder too, so a title is not left blank by the
    // record.
    return trimmed.isEmpty() ? AppLocalizations::text(QStringLiteral("not_filled")) : trimmed;
}

ListCardPill *photoPill(const QString &key, int count)
{
    // The pill is made for a count of zero as well, and the last argument marks that case.
    return new ListCardPill(AppLocalizations::text(key).replace(QStringLiteral("{count}"), QString::number(count)),
                            ListCardIcons::camera(), count == 0);
}

ListCardActionsMenu::Options menuOptions(const ChildCardActions &actions, int position, int count,
                                         const QString &photosKey)
{
    // The first two values tell whether a card stands before and after this one: of three cards,
    // position 0 gives false and true, position 2 gives true and false, and a single card gives
    // false twice. The list is positional, so its order must match the fields of Options.
    return {position > 0,      position < count - 1, AppLocalizations::text(photosKey),
            actions.edit,      actions.remove,       actions.photos,
            actions.moveUp,    actions.moveDown};
}

} // namespace

// The header and pill widgets arrive without a parent and are taken over below. barColor is moved
// out of content, while the pills are copied to m_pills and used from there.
ChildListCard::ChildListCard(Content content, ListCardActionsMenu::Options actions, std::function<void()> onTap,
                             QWidget *parent)
    : TappableFrame(std::move(onTap), parent), m_barColor(std::move(content.barColor)), m_pills(content.pills)
{
    setObjectName(QStringLiteral("ChildListCard"));
    markCard(this);
    setAccessibleName(content.title);

    auto *headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    auto *facts = new QWidget(this);
    auto *factsLayout = new WrapLayout(facts, 8);
    for (QWidget *widget : std::as_const(content.header)) {
        // Gives the widget an owner, so that it is destroyed together with the card.
        widget->setParent(facts);
        factsLayout->addWidget(widget);
    }
    headerRow->addWidget(facts, 1);
    m_menu = new ListCardActionsMenu(std::move(actions), this);
    // Keeps the menu level with the first row when the header facts wrap onto more rows.
    headerRow->addWidget(m_menu, 0, Qt::AlignTop);

    m_title = new ClampedLabel(3, this);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    m_title->setText(content.title);
    setTextStyle(m_title, TextStyle::TitleMedium);
    // Starts from the label's current font after the text style was applied, so that the heavier
    // weight is laid over it.
    QFont font = m_title->font();
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);

    auto *pills = new QWidget(this);
    auto *pillsLayout = new WrapLayout(pills, 8);
    for (ListCardPill *pill : std::as_const(m_pills)) {
        pill->setParent(pills);
        pillsLayout->addWidget(pill);
    }

    auto *layout = new QVBoxLayout(this);
    // The left margin is 4 + 14 = 18, which leaves the same 14 beside the bar as on the other
    // sides.
    layout->setContentsMargins(kChildBarWidth + 14, 14, 14, 14);
    layout->setSpacing(0);
    layout->addLayout(headerRow);
    layout->addSpacing(10);
    layout->addWidget(m_title);
    layout->addSpacing(12);
    layout->addWidget(pills);
}

QColor ChildListCard::barColor() const
{
    // Without a colour function the result is an invalid QColor.
    return m_barColor ? m_barColor(this) : QColor();
}

void ChildListCard::paintEvent(QPaintEvent *event)
{
    // The frame is painted first so that the bar lies on top of it.
    TappableFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Rounded on the left with the card's corners, square on the right.
    QPainterPath path;
    const QRectF r(0, 0, kChildBarWidth, height());
    // Half the height caps the radius: a card 100 high gets 12, one 16 high gets 8.
    const qreal radius = std::min<qreal>(12, height() / 2.0);
    // The shape is two radii wide, 24 for a radius of 12, so its left corners have room for their
    // full curve. The clip below then leaves just the first 4 of that width, which cuts the bar's
    // right edge straight.
    path.addRoundedRect(QRectF(0, 0, 2 * radius, height()), radius, radius);
    painter.setClipRect(r);
    painter.fillPath(path, barColor());
}

// ---------------------------------------------------------------------------------------

DefectCard::DefectCard(const Defect &defect, int position, int count, int photoCount, ChildCardActions actions,
                       QWidget *parent)
    : ChildListCard(
          [&] {
              // This lambda is called on the spot, as the base class needs the finished content
              // before the body of this constructor runs. That is why it may capture by reference.
              const QString severity = defect.severity.value_or(QString()).trimmed();
              const bool shown = isSeverityShown(severity);
              Content content;
              // Captures copies, unlike the lambda around it, because it is kept in the card and
              // called while painting, when the defect passed in may be gone. A severity that is
              // not shown gives the neutral outline colour.
              content.barColor = [severity, shown](const QWidget *widget) {
                  return shown ? severityColor(widget, severity) : shownTheme(widget).scheme.outlineVariant;
              };
              const QString category = defect.category.value_or(QString()).trimmed();
              content.header = {numberLabel(QStringLiteral("defect_number"), position),
                                new ListCardPill(category.isEmpty()
                                                     ? AppLocalizations::text(QStringLiteral("no_category"))
                                                     : category,
                                                 ListCardIcons::tag(), false)};
              // The severity pill follows the number and the category, and is left out under the
              // same condition that makes the bar neutral.
              if (shown)
                  content.header.append(new SeverityPill(severity));
              content.title = orNotFilled(defect.description);
              content.pills = {photoPill(QStringLiteral("defect_photos_count"), photoCount)};
              // The photo pill is there for every defect; the comment and recommendation pills
              // only tell that such a text exists and do not show it.
              if (isFilled(defect.comment))
                  content.pills.append(new ListCardPill(AppLocalizations::text(QStringLiteral("comment")),
                                                        ListCardIcons::comment(), false));
              if (isFilled(defect.recommendation))
                  content.pills.append(new ListCardPill(AppLocalizations::text(QStringLiteral("recommendation")),
                                                        DocumentIcons::check(), false));
              return content;
          }(),
          menuOptions(actions, position, count, QStringLiteral("defectPhotos")), actions.tap, parent),
      m_defectId(defect.id), m_showsSeverity(isSeverityShown(defect.severity.value_or(QString())))
{
    // Runs after the base constructor and so replaces the name "ChildListCard" set there.
    setObjectName(QStringLiteral("DefectCard"));
}

StageCard::StageCard(const InspectionStage &stage, int position, int count, int photoCount,
                     ChildCardActions actions, QWidget *parent)
    : ChildListCard(
          [&] {
              Content content;
              // Stages have no severity, so the colour depends on the theme alone and nothing
              // needs to be captured.
              content.barColor = [](const QWidget *widget) { return AppColors::of(widget).inspectionAct.main; };
              content.header = {numberLabel(QStringLiteral("stage_number"), position)};
              content.title = orNotFilled(stage.title);
              content.pills = {photoPill(QStringLiteral("photoCount"), photoCount)};
              if (isFilled(stage.comment))
                  content.pills.append(new ListCardPill(AppLocalizations::text(QStringLiteral("comment")),
                                                        ListCardIcons::comment(), false));
              // Follows the defect card's pattern: a pill marks that a conclusion was written, and
              // its text stays off the card.
              if (isFilled(stage.conclusion))
                  content.pills.append(new ListCardPill(AppLocalizations::text(QStringLiteral("stageConclusion")),
                                                        DocumentIcons::check(), false));
              return content;
          }(),
          menuOptions(actions, position, count, QStringLiteral("stagePhotos")), actions.tap, parent),
      m_stageId(stage.id)
{
    setObjectName(QStringLiteral("StageCard"));
}

} // namespace kelmor
