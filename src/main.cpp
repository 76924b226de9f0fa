#include "app/main_window.h"
#include "core/database/app_database.h"
#include "core/storage/app_paths.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelmor"));
    QApplication::setApplicationVersion(QStringLiteral(KELMOR_VERSION));

    kelmor::initDesktopDatabase();
    kelmor::AppPaths::init();
    kelmor::AppDatabase database;

    kelmor::MainWindow window(database);
    window.show();
    window.openDatabase();
    return app.exec();
}
