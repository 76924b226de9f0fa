/*
 * Shows a direct exchange from both sides: the host panel opens access and displays this device's
 * code and addresses, the connect panel takes those of another device and runs the exchange. A
 * click calls a controller, the controller emits `changed`, and showHostState() or showLinkState()
 * redraws its panel from state(), so the screen keeps no copy of either state. The icons are
 * painted apart in paintIcons(), because they depend on the theme as well as on the host. The
 * controllers are held by reference and must outlive the screen.
 */
#include "features/sync/presentation/local_sync_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_icon.h"
#include "core/widgets/busy_button.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/letter_spacing.h"
#include "core/widgets/work_focus.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/peer/peer_messages.h"
#include "features/sync/presentation/account_screen_parts.h"
#include "features/sync/presentation/local_sync_controls.h"

#include <QAction>
#include <QEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace kelmor {
namespace {

constexpr qreal kPairingCodeLetterSpacing = 8;

// A card with 16 px inside that starts with its title; `layout` receives its column.
QFrame *panel(const QString &name, const QString &title, QWidget *parent, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    markCard(frame);
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(16, 16, 16, 16);
    (*layout)->setSpacing(8);
    (*layout)->addWidget(accountText(title, TextStyle::TitleMedium, frame));
    return frame;
}

// The address of the last exchange that reached the other device, put into the field
// unless the user has typed there meanwhile.
QCoro::Task<> offerLastAddress(QPointer<QLineEdit> field, PeerLinkController *link)
{
    // Stays empty when the read fails, and nothing is offered then.
    std::optional<QString> address;
    try {
        auto reading = link->lastAddress();
        address = co_await std::move(reading);
    } catch (...) {
        // The field stays empty for the user to fill, as before any exchange.
    }
    // The field is gone if the screen was closed during the read. An empty text alone does not
    // prove the field untouched: the user may have typed and erased something, which isModified()
    // still reports.
    if (field && address && field->text().isEmpty() && !field->isModified())
        field->setText(*address);
}

// Empties a layout that is about to be refilled. The widgets belong to the panel and not to the
// layout, so removing the items would leave them on the screen. They are hidden at once, because
// deleteLater() destroys them only when control is back in the event loop. takeAt() hands the item
// over to the caller, hence the delete.
void clearLayout(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

// Creates the parts that last as long as the screen; what varies is filled in by the two show
// methods. They are called once at the end, after all the widgets they touch exist.
LocalSyncScreen::LocalSyncScreen(PeerHostController &host, PeerLinkController &link, Navigator &navigator,
                                 QWidget *parent)
    : QWidget(parent), m_host(host), m_link(link)
{
    setObjectName(QStringLiteral("LocalSyncScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    KelmorAppBar::Options bar;
    bar.title = QStringLiteral("Локальная синхронизация");
    bar.fallbackRoute = QStringLiteral("/dashboard");
    outer->addWidget(new KelmorAppBar(navigator, bar, this));

    QWidget *column = accountPageColumn(this, outer, 720);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    layout->addWidget(new Explainer(column));

    // Host panel: the title and hint stay, the rest follows the host's state.
    QVBoxLayout *hostLayout = nullptr;
    QFrame *hostFrame = panel(QStringLiteral("hostPanel"), QStringLiteral("Принять подключение"), column, &hostLayout);
    m_hostPanel = hostFrame;
    hostLayout->addWidget(accountText(
        QStringLiteral("Откройте доступ здесь, затем введите адрес и код на втором устройстве."),
        TextStyle::BodyMediumMuted, hostFrame));
    // A layout of its own between the hint and the button, so showHostState() can empty and refill
    // it without disturbing either.
    m_hostContent = new QVBoxLayout();
    m_hostContent->setSpacing(8);
    hostLayout->addLayout(m_hostContent);
    m_hostButton = new QPushButton(hostFrame);
    m_hostButton->setObjectName(QStringLiteral("hostButton"));
    hostLayout->addWidget(m_hostButton);
    // One button for both directions. The state is read at the click and not captured, and nothing
    // is redrawn here: the controller's `changed` does that.
    connect(m_hostButton, &QPushButton::clicked, this, [this] {
        if (m_host.state().running)
            m_host.stop();
        else
            m_host.start();
    });
    layout->addWidget(hostFrame);

    // Connect panel.
    QVBoxLayout *linkLayout = nullptr;
    QFrame *linkFrame =
        panel(QStringLiteral("connectPanel"), QStringLiteral("Подключиться к устройству"), column, &linkLayout);
    m_connectPanel = linkFrame;
    LabeledTextField *address = accountTextField(QStringLiteral("Адрес"), false, linkFrame);
    m_address = address->lineEdit();
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(QStringLiteral("192.168.1.20"));
    // Created without an image; paintIcons() supplies it in the colour of the current theme.
    m_addressIcon = m_address->addAction(QIcon(), QLineEdit::LeadingPosition);
    linkLayout->addWidget(address);
    LabeledTextField *code = accountTextField(QStringLiteral("Код подключения"), false, linkFrame);
    m_code = code->lineEdit();
    m_code->setObjectName(QStringLiteral("codeField"));
    m_code->setMaxLength(6);
    m_codeIcon = m_code->addAction(QIcon(), QLineEdit::LeadingPosition);
    // Shorter input, even none, is acceptable to this pattern, so Return in the field still emits
    // returnPressed and reaches startSync().
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_code));
    linkLayout->addWidget(code);
    m_sync = new BusyButton(linkFrame);
    m_sync->setObjectName(QStringLiteral("syncButton"));
    setButtonKind(m_sync, ButtonKind::Filled);
    linkLayout->addWidget(m_sync);
    m_progress = new QProgressBar(linkFrame);
    m_progress->setTextVisible(false);
    linkLayout->addWidget(m_progress);
    m_stage = accountText(QString(), TextStyle::BodyMedium, linkFrame);
    m_stage->setObjectName(QStringLiteral("stageLabel"));
    linkLayout->addWidget(m_stage);
    layout->addWidget(linkFrame);
    // The spare height goes below the panels, so they do not spread when a message comes or goes.
    layout->addStretch();

    connect(m_sync, &QPushButton::clicked, this, &LocalSyncScreen::startSync);
    // Return in the address moves on to the code, and Return in the code starts the exchange, so
    // both values can be entered without leaving the keyboard.
    connect(m_address, &QLineEdit::returnPressed, m_code, [this] { m_code->setFocus(Qt::TabFocusReason); });
    connect(m_code, &QLineEdit::returnPressed, this, &LocalSyncScreen::startSync);

    connect(&m_host, &PeerHostController::changed, this, &LocalSyncScreen::showHostState);
    connect(&m_link, &PeerLinkController::changed, this, &LocalSyncScreen::showLinkState);
    // The controllers may already be running or hold a result when the screen opens, and no signal
    // would announce that, so the present state is drawn by hand.
    showHostState();
    showLinkState();
    // Started last and not waited for: the screen is usable at once, and the address appears when
    // the read ends.
    runDetached(offerLastAddress(m_address, &m_link));
}

Message *LocalSyncScreen::linkMessage() const { return m_linkMessage; }

// The texts go to the controller as typed, and progress, error and summary come back through its
// `changed` signal. The busy test asks the controller, so an exchange started before this screen
// was opened counts as well.
void LocalSyncScreen::startSync()
{
    if (m_link.state().busy)
        return;
    runDetached(m_link.connectAndSync(m_address->text(), m_code->text()));
}

// Rebuilds the variable part of the host panel from nothing on every change. An error goes before
// everything else, then comes running access with its code and addresses; with neither, the part
// stays empty and only the button is left to open access.
void LocalSyncScreen::showHostState()
{
    clearLayout(m_hostContent);
    const PeerHostState &state = m_host.state();
    QWidget *parent = m_hostPanel;
    if (state.error) {
        m_hostContent->addWidget(new Message(*state.error, true, parent));
    } else if (state.running) {
        m_hostContent->addWidget(accountText(QStringLiteral("Код подключения"), TextStyle::LabelLarge, parent));
        // Without a pairing code the label is still made, but empty.
        auto *code = new QLabel(state.pairingCode.value_or(QString()), parent);
        code->setObjectName(QStringLiteral("pairingCode"));
        // The style sheet gives the size; every digit of a fixed-pitch face is as wide as
        // the others (tabular figures), and the spacing is kept over the style's polish.
        code->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        setTextStyle(code, TextStyle::DisplaySmall);
        keepLetterSpacing(code, kPairingCodeLetterSpacing);
        code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_hostContent->addWidget(code);
        m_hostContent->addWidget(accountText(QStringLiteral("Адрес этого устройства"), TextStyle::LabelLarge, parent));
        if (state.addresses.isEmpty()) {
            m_hostContent->addWidget(
                accountText(QStringLiteral("Сеть не найдена — подключите Wi-Fi или кабель."), TextStyle::BodyMedium, parent));
        }
        for (const PeerHostAddress &address : state.addresses)
            m_hostContent->addWidget(new CopyRow(QStringLiteral("%1:%2").arg(address.address).arg(address.port), parent));
        // Shown only once something has arrived; a zero count would read like a result.
        if (state.receivedRows > 0) {
            m_hostContent->addWidget(new Message(
                QStringLiteral("Принято записей: %1. Документы уже здесь — откройте журнал.").arg(state.receivedRows),
                false, parent));
        }
    }
    // Tab walks the panel top to bottom: the code, the copy buttons, the button, then the
    // connect panel.
    QWidget *previous = nullptr;
    // Qt puts new widgets at the end of the window's focus chain, so after each rebuild the fresh
    // ones would come behind the connect panel if they were not linked again here.
    for (int i = 0; i < m_hostContent->count(); ++i) {
        QWidget *item = m_hostContent->itemAt(i)->widget();
        if (!item)
            continue;
        // The item itself comes first and its children after it. For a CopyRow that means the row,
        // which takes no focus and is skipped, then the text and then the button, in the order of
        // their creation.
        QList<QWidget *> focusable{item};
        focusable.append(item->findChildren<QWidget *>());
        for (QWidget *widget : focusable) {
            if (widget->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous)
                setTabOrder(previous, widget);
            previous = widget;
        }
    }
    // `previous` is null when the part above holds nothing that takes focus; the chain then begins
    // at the button.
    if (previous)
        setTabOrder(previous, m_hostButton);
    setTabOrder(m_hostButton, m_address);
    setTabOrder(m_address, m_code);
    setTabOrder(m_code, m_sync);
    // After a failed opening the panel shows the message and nothing more: the error
    // stays for the run, as only closing access (not offered then) would reset it.
    m_hostButton->setVisible(!state.error);
    // Text, kind and icon of the button all follow `running`, so they change together;
    // paintIcons() does the icon.
    m_hostButton->setText(state.running ? QStringLiteral("Закрыть доступ") : QStringLiteral("Открыть доступ"));
    setButtonKind(m_hostButton, state.running ? ButtonKind::Outlined : ButtonKind::Filled);
    paintIcons();
}

// Called for two reasons, a change of the host's state and a change of the palette, and reads both
// anew each time.
void LocalSyncScreen::paintIcons()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    const bool running = m_host.state().running;
    // The colour has to match the kind set in showHostState(): the outlined button has no fill and
    // takes the primary colour, the filled one needs the colour meant to stand on primary.
    m_hostButton->setIcon(running ? LocalSyncIcons::stop().icon(20, scheme.primary)
                                  : LocalSyncIcons::tethering().icon(20, scheme.onPrimary));
    m_sync->setIdleContent(QStringLiteral("Синхронизировать"), LocalSyncIcons::sync().icon(20, scheme.onPrimary));
    m_addressIcon->setIcon(LocalSyncIcons::computer().icon(20, scheme.onSurfaceVariant));
    m_codeIcon->setIcon(LocalSyncIcons::pin().icon(20, scheme.onSurfaceVariant));
}

// The icons are images in a fixed colour and do not follow the palette by themselves, so a theme
// switch has to paint them again.
void LocalSyncScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The theme's palette arrives while the constructor is still polishing, before the
    // buttons exist; the constructor paints them once they do.
    if (event->type() == QEvent::PaletteChange && m_codeIcon)
        paintIcons();
}

// Brings the connect panel in line with the link's state: the fields rest during work, the
// progress bar and the stage text are visible only then, and the message below is replaced on
// every change.
void LocalSyncScreen::showLinkState()
{
    const PeerLinkState &state = m_link.state();
    setEnabledDuringWork(m_address, !state.busy);
    setEnabledDuringWork(m_code, !state.busy);
    m_sync->setBusy(state.busy);
    m_progress->setVisible(state.busy);
    m_stage->setVisible(state.busy);
    if (state.busy) {
        // A range from 0 to 0 makes QProgressBar show an endless animation, for the time when the
        // total is not known yet.
        if (state.total < 1) {
            m_progress->setRange(0, 0);
        } else {
            // The range goes first, because QProgressBar ignores a value outside its range. With a
            // total of 40 and 10 done, the bar then stands at a quarter.
            m_progress->setRange(0, state.total);
            m_progress->setValue(state.done);
        }
        m_stage->setText(peerStageLabel(state.stage, state.busy, state.done, state.total));
    }
    // The old message is hidden at once, as it would otherwise stand beside the new one until the
    // event loop deletes it.
    if (m_linkMessage) {
        m_linkMessage->hide();
        m_linkMessage->deleteLater();
    }
    // Cleared before the choice below, so linkMessage() returns null when there is neither an
    // error nor a summary.
    m_linkMessage = nullptr;
    // panel() gave the frame a QVBoxLayout, so the cast succeeds; the message is added at its end,
    // under the stage text.
    auto *layout = qobject_cast<QVBoxLayout *>(m_connectPanel->layout());
    if (state.error)
        m_linkMessage = new Message(*state.error, true, m_connectPanel);
    else if (state.summary)
        m_linkMessage = new Message(peerSummaryLine(*state.summary), false, m_connectPanel);
    if (m_linkMessage)
        layout->addWidget(m_linkMessage);
}

} // namespace kelmor
