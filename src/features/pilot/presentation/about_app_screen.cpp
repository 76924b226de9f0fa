/*
 * Builds a page of cards and tiles once, with the values still empty, and fills them whenever the
 * screen is shown. Each show starts a read of the application information, whose result is kept
 * for the copy button and written into the tiles. The tiles are found again by object name, so the
 * constructor and the filling code must use the same label keys. The update line is independent of
 * that read and follows the update status by itself.
 */
#include "features/pilot/presentation/about_app_screen.h"

#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/release/app_info_service.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/brand_badge.h"
#include "core/widgets/transient_message_bar.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/presentation/about_update_tile.h"
#include "features/pilot/presentation/tester_icons.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The label keys of the information tiles, the update line standing after the first.
constexpr const char *kAboutTileKeys[] = {"app_version", "build_number", "platform", "build_mode"};

// The constructor names the tiles with this and `tile()` searches by it, so both sides have to go
// through this function.
QString aboutTileName(const QString &labelKey)
{
    return QStringLiteral("aboutTile_") + labelKey;
}

} // namespace

// Only lays out the page and reads no application information; that waits for `showEvent()`. The
// order of the calls on the layout is the order on the screen.
AboutAppScreen::AboutAppScreen(CoreProviders &core, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("AboutAppScreen"), QStringLiteral("about_app"), navigator, parent), m_core(core)
{
    QVBoxLayout *layout = columnLayout();
    auto *identity = new QFrame(column());
    identity->setObjectName(QStringLiteral("aboutIdentity"));
    markCard(identity);
    auto *identityLayout = new QVBoxLayout(identity);
    identityLayout->setContentsMargins(16, 20, 16, 20);
    identityLayout->setSpacing(10);
    identityLayout->addWidget(new BrandBadge(identity), 0, Qt::AlignHCenter);
    auto *name = new KeyedLabel(QStringLiteral("app_display_name"), identity);
    name->setAlignment(Qt::AlignCenter);
    setTextStyle(name, TextStyle::HeadlineSmall);
    identityLayout->addWidget(name);
    auto *purpose = new KeyedLabel(QStringLiteral("app_purpose"), identity);
    purpose->setAlignment(Qt::AlignCenter);
    setTextStyle(purpose, TextStyle::BodyMedium);
    identityLayout->addWidget(purpose);
    auto *chipRow = new QHBoxLayout;
    chipRow->setSpacing(6);
    chipRow->addStretch();
    chipRow->addWidget(new ThemedIcon(TesterIcons::science(), 18, [](const ColorScheme &s) { return s.primary; },
                                      identity));
    auto *chip = new KeyedLabel(QStringLiteral("test_build"), identity);
    // Kept on one line; the stretches on both sides centre the icon and the chip as a pair.
    chip->setWordWrap(false);
    markChip(chip);
    chipRow->addWidget(chip);
    chipRow->addStretch();
    identityLayout->addLayout(chipRow);
    auto *closed = new KeyedLabel(QStringLiteral("closed_testing"), identity);
    closed->setAlignment(Qt::AlignCenter);
    setTextStyle(closed, TextStyle::BodyMediumMuted);
    identityLayout->addWidget(closed);
    layout->addWidget(identity);

    for (const char *key : kAboutTileKeys) {
        const QString labelKey = QString::fromLatin1(key);
        // The value starts empty and is set by `showInfo()`.
        layout->addWidget(new TesterTile(labelKey, QString(), aboutTileName(labelKey), column()));
        if (labelKey == QLatin1String("app_version")) {
            // The base address is passed as a function, so it is asked for when the download page
            // is needed and not fixed now. The lambda refers to the providers themselves, which
            // therefore must outlive the tile.
            m_updateTile = new AboutUpdateTile(
                core.updateStatusProvider.read(), core.systemOpenerProvider.read(),
                [&core] { return core.serviceBaseUrl(); }, column());
            layout->addWidget(m_updateTile);
        }
    }

    m_copy = new TesterButton(DocumentIcons::contentCopy(), QStringLiteral("copy_technical_info"),
                              QStringLiteral("copyTechnicalInfo"), column());
    m_copy->makePrimary();
    layout->addWidget(m_copy);
    connect(m_copy, &QPushButton::clicked, this, &AboutAppScreen::copyTechnicalInfo);
    addTesterLinks(layout, column(), navigator,
                   {{DocumentIcons::factCheck(), "open_diagnostics", "openStatus", "/settings/status"},
                    {TesterIcons::info(), "tester_info", "openTesterInfo", "/settings/tester-info"},
                    {TesterIcons::feedback(), "send_feedback", "openFeedback", "/settings/feedback"},
                    {TesterIcons::warning(), "known_issues", "openKnownIssues", "/settings/known-issues"}});
    // Takes up the spare height, so that the content stays together at the top.
    layout->addStretch();
}

void AboutAppScreen::showEvent(QShowEvent *event)
{
    TesterScreen::showEvent(event);
    // A failed read leaves the ring turning and goes on to the journal of uncaught errors.
    m_read.start<AppInfo>(this, m_core.appInfoServiceProvider.read().load(),
                          [this](AppInfo info) { showInfo(info); });
}

// Null when no tile carries that key.
TesterTile *AboutAppScreen::tile(const QString &labelKey) const
{
    return findChild<TesterTile *>(aboutTileName(labelKey));
}

// Uses the tiles without a null check, which holds because the four keys are those of
// `kAboutTileKeys`. Removing a key there means removing its line here too. Runs again after each
// later read and overwrites the earlier values.
void AboutAppScreen::showInfo(const AppInfo &info)
{
    m_info = info;
    tile(QStringLiteral("app_version"))->setValue(info.appVersion);
    tile(QStringLiteral("build_number"))->setValue(info.buildNumber);
    tile(QStringLiteral("platform"))->setValue(info.platform);
    tile(QStringLiteral("build_mode"))->setValue(info.buildMode);
    showContent();
}

// Copies the information last shown. Before the first read has arrived there is none, and a click
// changes neither the clipboard nor shows a message.
void AboutAppScreen::copyTechnicalInfo()
{
    if (!m_info)
        return;
    QGuiApplication::clipboard()->setText(m_info->technicalInfo());
    TransientMessageBar::showMessage(this, AppLocalizations::text(QStringLiteral("technical_info_copied")));
}

} // namespace kelmor
