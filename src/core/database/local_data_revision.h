#pragma once

#include <QObject>

namespace kelmor {

// A counter of changes to the local data that arrived by another road than this device's
// own edits (rows a synchronisation brought from the server, rows another device sent
// over the local network, the demo set written or removed, a restored backup). Screens
// that show such data reload when it changes, and open forms take what changed in the
// fields their user left alone (`StoredRowNotice`). Starts at 0 and lives for the
// process.
class LocalDataRevision : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int value() const { return m_value; }
    // Adds 1, tells the listeners and answers the new value.
    int bump();

Q_SIGNALS:
    void changed(int value);

private:
    int m_value = 0;
};

} // namespace kelmor
