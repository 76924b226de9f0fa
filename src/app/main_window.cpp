#include "app/main_window.h"

#include "core/database/app_database.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace kelmor {
namespace {

QCoro::Task<> openAndReport(QPointer<MainWindow> window, QPointer<QLabel> status, AppDatabase *database)
{
    QString text;
    try {
        co_await database->instance();
        text = QObject::tr("Database ready: %1").arg(database->databasePath());
    } catch (const std::exception &error) {
        text = QObject::tr("Database could not be opened: %1").arg(QString::fromUtf8(error.what()));
    }
    if (window && status)
        status->setText(text);
}

} // namespace

MainWindow::MainWindow(AppDatabase &database, QWidget *parent) : QMainWindow(parent), m_database(database)
{
    setWindowTitle(QStringLiteral("Kelmor"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_status = new QLabel(tr("Opening the database…"), central);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    layout->addStretch();
    setCentralWidget(central);
    resize(960, 640);
}

void MainWindow::openDatabase()
{
    openAndReport(this, m_status, &m_database);
}

} // namespace kelmor
