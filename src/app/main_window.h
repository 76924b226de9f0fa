#pragma once

#include <QMainWindow>

class QLabel;

namespace kelmor {

class AppDatabase;

// The application's one window. For now it opens the database and tells the result.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppDatabase &database, QWidget *parent = nullptr);

    // Starts opening the database; the status line follows the result.
    void openDatabase();

private:
    AppDatabase &m_database;
    QLabel *m_status = nullptr;
};

} // namespace kelmor
