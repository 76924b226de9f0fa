// Renders the home shell with its real tabs over the demo data, the "Page Not Found" page
// and the shared controls in the light and the dark theme into <folder>/<name>-light.png
// and <name>-dark.png.
// Run with QT_QPA_PLATFORM=offscreen.

#include "app/app_routes.h"
#include "core/l10n/app_localizations.h"
#include "core/navigation/home_shell.h"
#include "core/routing/router.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/brand_badge.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/section_header.h"
#include "features/data_maintenance/application/demo_data_service.h"
#include "support/app_composition.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QTextStream>
#include <QVBoxLayout>

using namespace kelmor;

namespace {

// The last step of every renderer here: the widget is shown, pending events run, and its pixels go
// to a PNG. With name "page-not-found" and dark true the file is "page-not-found-dark.png". A
// failed write returns false, which the callers hand on to main.
bool save(QWidget &widget, const QDir &folder, const QString &name, bool dark)
{
    widget.show();
    // Showing only queues part of the layout work; without this pass the grab could catch children
    // at stale positions.
    QApplication::processEvents();
    const QString path = folder.filePath(name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    // The format follows from the ".png" suffix. Nothing here creates the folder, so it must
    // already exist or the write fails.
    if (!widget.grab().save(path)) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    widget.hide();
    return true;
}

// The application's screen at `location`, once the reads it started have ended.
bool routed(test::AppComposition &app, const QDir &folder, const QString &name, const QString &location, QSize size,
            bool dark)
{
    // A new router for each picture, so no screen stack carries over from the one before. The
    // callback answers nullopt for any string it is given.
    Router router(appRouteTable(app.providers), [](const QString &) { return std::nullopt; });
    // The size is set before the location opens, so the screen is built at the width its picture
    // is meant to show.
    router.resize(size);
    router.show();
    router.go(location);
    // The reads end asynchronously; a grab before this could show a screen still waiting for its
    // rows. If they do not settle, no picture is written.
    if (!app.settle())
        return false;
    return save(router, folder, name, dark);
}

// The shared controls as a screen would put them together.
bool controls(const QDir &folder, bool dark)
{
    // The app bar needs a router, though nothing navigates, so an empty table is enough. Declared
    // before the page, it is destroyed after the page and the bar in it.
    Router router(RouteTable{}, {});
    QWidget page;
    setSurfaceRole(&page, SurfaceRole::Page);
    page.resize(560, 760);
    // Widgets added to this layout become children of the page and are deleted with it, so the
    // plain new calls below need no delete.
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 16);
    auto *add = new QPushButton(QStringLiteral("+"));
    setButtonKind(add, ButtonKind::Text);
    layout->addWidget(new KelmorAppBar(router, {l10n("navHistory"), QStringLiteral("/dashboard"), {add}, true, true}));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 0);
    body->setSpacing(8);
    auto *badge = new BrandBadge;
    body->addWidget(badge, 0, Qt::AlignHCenter);
    body->addWidget(new SectionHeader({QStringLiteral("Последние документы"), l10n("allHistory"), [] {}}));
    const AppColors colors = AppColors::of(&page);
    // A long subtitle in a card of at most 528 px (560 less the two 16 px margins); the next card
    // has no subtitle at all.
    body->addWidget(new AppListCard({colors.defectReport,
                                     AppIcons::document(),
                                     QStringLiteral("DV-2025-0007"),
                                     QStringLiteral("ООО «Ромашка» · экскаватор с очень длинным названием модели"),
                                     new QLabel(QStringLiteral("›")),
                                     [] {},
                                     {}}));
    body->addWidget(new AppListCard({colors.workOrder,
                                     AppIcons::document(),
                                     QStringLiteral("WO-2025-0012"),
                                     std::nullopt,
                                     new QLabel(QStringLiteral("›")),
                                     [] {},
                                     {}}));
    // The action has a label but an empty callback, unlike the header above, whose callback is set
    // and does nothing.
    body->addWidget(new SectionHeader({QStringLiteral("Empty"), QStringLiteral("Action"), {}}));
    body->addWidget(new EmptyState({AppIcons::inbox(), QStringLiteral("Нет документов"),
                                    QStringLiteral("Создать документ"), [] {}}),
                    1);
    // The body takes all the height the app bar leaves, and within it the empty state takes what
    // the cards and headers leave.
    layout->addLayout(body, 1);
    return save(page, folder, QStringLiteral("shared-controls"), dark);
}

// The narrowest window from the keyboard: the app bar's long title elided, the focus
// (reached with Tab) on the first list card, and the bottom bar below.
bool narrowKeyboard(const QDir &folder, bool dark)
{
    Router router(RouteTable{}, {});
    QWidget page;
    setSurfaceRole(&page, SurfaceRole::Page);
    page.resize(400, 520);
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new KelmorAppBar(
        router, {QStringLiteral("Акт выполненных работ № 2025-000123"), QStringLiteral("/dashboard"), {}, true, true}));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->setSpacing(8);
    const AppColors colors = AppColors::of(&page);
    auto *focused = new AppListCard({colors.workCompletionAct, AppIcons::document(),
                                     QStringLiteral("WCA-2025-0003"), QStringLiteral("ООО «Ромашка» · погрузчик"),
                                     new QLabel(QStringLiteral("›")), [] {}, {}});
    body->addWidget(focused);
    body->addWidget(new AppListCard({colors.inspectionAct, AppIcons::document(), QStringLiteral("IA-2025-0011"),
                                     std::nullopt, new QLabel(QStringLiteral("›")), [] {}, {}}));
    // Takes up the spare height, so the cards keep to the top instead of spreading out.
    body->addStretch();
    layout->addLayout(body, 1);
    // Only the bar matters here, so each tab gets a blank widget, and the fixed height below keeps
    // the shell to a 72 px strip.
    auto *shell = new HomeShell(NavTab::History, [](NavTab) { return new QWidget; });
    shell->setFixedHeight(72);
    layout->addWidget(shell);

    // The order matters: the page must be visible and active before the card can really hold the
    // focus, otherwise no focus mark would be drawn. The later show in save changes nothing on a
    // visible page.
    page.show();
    QApplication::setActiveWindow(&page);
    focused->setFocus(Qt::TabFocusReason);
    return save(page, folder, QStringLiteral("keyboard-focus-400"), dark);
}

} // namespace

int main(int argc, char *argv[])
{
    // Built before the argument count is checked, because it removes the options Qt itself
    // understands from argc and argv.
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: routes_screenshots <output folder> [ru|en]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // Set before any widget exists, so texts looked up through l10n come out in this language. The
    // literal texts in the samples stay as they are.
    if (argc > 2)
        AppLocalizations::setCurrentLocale(QString::fromLocal8Bit(argv[2]));
    // A fixed style and font keep the pictures from following the desktop's settings.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    // One composition serves both themes and is filled once, so the light and dark pictures show
    // the same rows.
    test::AppComposition composition;
    test::await(composition.providers.dataMaintenance.demoDataServiceProvider.read().createDemoData());
    // The theme is applied before the pass builds its widgets. Each pass writes six pictures,
    // twelve in all.
    for (const bool dark : {false, true}) {
        ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
        // The chain stops at the first failure and main returns 1; pictures written before it stay
        // in the folder.
        const bool ok = routed(composition, folder, QStringLiteral("home-shell-expanded"), QStringLiteral("/dashboard"),
                               {1280, 760}, dark) &&
                        routed(composition, folder, QStringLiteral("home-shell-medium"),
                               QStringLiteral("/dashboard?tab=company"), {900, 640}, dark) &&
                        routed(composition, folder, QStringLiteral("home-shell-compact"),
                               QStringLiteral("/dashboard?tab=history"), {400, 720}, dark) &&
                        routed(composition, folder, QStringLiteral("page-not-found"),
                               QStringLiteral("/documents/new/work-completion-act"), {800, 560}, dark) &&
                        controls(folder, dark) && narrowKeyboard(folder, dark);
        if (!ok)
            return 1;
    }
    return 0;
}
