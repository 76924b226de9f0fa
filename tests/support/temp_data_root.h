#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace kelmor {
class AppDatabase;
}

namespace kelmor::test {

// A fresh data root in a temporary folder, made the application's root for the test.
class TempDataRoot {
public:
    TempDataRoot();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    QString databasePath() const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

} // namespace kelmor::test
