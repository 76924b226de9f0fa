// Renders ThemeSampleWidget in the light and the dark theme into
// <folder>/theme-sample-light.png and <folder>/theme-sample-dark.png.
// Run with QT_QPA_PLATFORM=offscreen; the composition of the page is the same as in the app.

#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_sample_widget.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QStyleFactory>
#include <QTextStream>

using namespace kelmor;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: theme_screenshots <output folder> [ru|en]\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (argc > 2)
        AppLocalizations::setCurrentLocale(QString::fromLocal8Bit(argv[2]));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));

    for (const bool dark : {false, true}) {
        ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
        ThemeSampleWidget sample;
        sample.resize(980, 620);
        sample.show();
        QApplication::processEvents();
        const QString path =
            folder.filePath(dark ? QStringLiteral("theme-sample-dark.png") : QStringLiteral("theme-sample-light.png"));
        if (!sample.grab().save(path)) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
