/*
 * Small building blocks of the LAN exchange screen: glyphs given as vector paths, and three
 * widgets that fill themselves once in their constructors. CopyRow and Message offer no setter for
 * their text, so a changed value means a new widget. Each of the two reads its text back from its
 * label, so no second copy can drift away from what is shown.
 */
#include "features/sync/presentation/local_sync_controls.h"

#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/icon_tool_button.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelmor {
namespace {

// Two overlapping sheets.
AppIcon copyIcon()
{
    // The first path is the front sheet, a square from 9,9 to 20,20. The second draws only the
    // edges of the back sheet that the front one leaves in view.
    return AppIcon(QStringLiteral("M9 9h11v11H9z"), QStringLiteral("M5 15H4V4h11v1"));
}

// Sets the wrapping for the longer texts, which would otherwise force their card to the width of
// the whole line.
QLabel *wrappedLabel(const QString &text, TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    setTextStyle(label, style);
    return label;
}

} // namespace

namespace LocalSyncIcons {

// A dot with two pairs of arcs spreading from it.
AppIcon tethering()
{
    // The dot and the arcs share the centre 12,12; the inner pair has the radius 5 and the outer
    // pair 9.
    return AppIcon(QStringLiteral("M11 12a1 1 0 1 0 2 0a1 1 0 1 0-2 0z"),
                   QStringLiteral("M8.5 15.5a5 5 0 0 1 0-7 M15.5 8.5a5 5 0 0 1 0 7 "
                                  "M5.6 18.4a9 9 0 0 1 0-12.8 M18.4 5.6a9 9 0 0 1 0 12.8"));
}

AppIcon stop()
{
    // A square from 6,6 to 18,18, with nothing in the second path.
    return AppIcon(QStringLiteral("M6 6h12v12H6z"), QString());
}

// A screen on a stand.
AppIcon computer()
{
    // The stand is a stem from the lower edge of the screen, 12,16, down to the foot at 12,20.
    return AppIcon(QStringLiteral("M3 5h18v11H3z"), QStringLiteral("M8 20h8 M12 16v4"));
}

// A box with two hidden digits.
AppIcon pin()
{
    // Each hidden digit is a star of three strokes that cross in one point, 8,12 for the left and
    // 16,12 for the right.
    return AppIcon(QStringLiteral("M3 7h18v10H3z"),
                   QStringLiteral("M8 10v4 M6.3 11l3.4 2 M6.3 13l3.4-2 M16 10v4 M14.3 11l3.4 2 M14.3 13l3.4-2"));
}

// Two arrows turning round each other.
AppIcon sync()
{
    // The arcs end at 20,8 and 4,16, and the arrowheads of the second path have their corners in
    // just these points; move one and the other has to follow.
    return AppIcon(QStringLiteral("M4 12a8 8 0 0 1 13.7-5.7L20 8 M20 12a8 8 0 0 1-13.7 5.7L4 16"),
                   QStringLiteral("M20 4v4h-4 M4 20v-4h4"));
}

} // namespace LocalSyncIcons

Explainer::Explainer(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("explainer"));
    markToneCard(this, CardTone::Highest);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(wrappedLabel(QStringLiteral("Работает без интернета"), TextStyle::TitleMedium, this));
    layout->addWidget(wrappedLabel(
        QStringLiteral("Устройства обмениваются документами и фотографиями напрямую — по общей сети, по кабелю с "
                       "раздачей интернета или через точку доступа телефона.\n\nНомера документов и согласование "
                       "остаются за сервером: то, что вы перенесёте здесь, уйдёт на сервер с того устройства, "
                       "которое первым выйдет в сеть."),
        TextStyle::BodyMedium, this));
}

// The label is selectable by hand as well, so a part of the text can be copied without the button,
// which takes the whole.
CopyRow::CopyRow(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("copyRowText"));
    setTextStyle(m_text, TextStyle::TitleMedium);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch leaves the button at its own width on the right.
    layout->addWidget(m_text, 1);
    m_copy = makeIconToolButton(copyIcon(), QStringLiteral("Скопировать"), QStringLiteral("copyButton"), this);
    m_copy->setIconSize(QSize(18, 18));
    // Reads the label at the moment of the click, so the clipboard gets exactly the text on
    // display.
    connect(m_copy, &QToolButton::clicked, this, [this] { QGuiApplication::clipboard()->setText(m_text->text()); });
    layout->addWidget(m_copy);
}

QString CopyRow::text() const { return m_text->text(); }

// `error` decides both the tone and the object name, so an error and a result can be told apart by
// style and by lookup as well as through isError().
Message::Message(const QString &text, bool error, QWidget *parent) : QFrame(parent), m_error(error)
{
    setObjectName(error ? QStringLiteral("errorMessage") : QStringLiteral("infoMessage"));
    markToneCard(this, error ? CardTone::Error : CardTone::Secondary);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_text = wrappedLabel(text, TextStyle::BodyMedium, this);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
}

QString Message::text() const { return m_text->text(); }

} // namespace kelmor
