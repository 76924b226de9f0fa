#pragma once

#include <QObject>

namespace kelmor {

// Whether a newer release exists. Until the release feed is read this reports the
// status as unknown; `invalidate` asks for a new check at the next use.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A finished check that read the release feed.
    bool hasFeedResult() const { return m_feedRead; }
    int checksRequested() const { return m_checksRequested; }

    void invalidate()
    {
        ++m_checksRequested;
        Q_EMIT invalidated();
    }

Q_SIGNALS:
    void invalidated();

private:
    bool m_feedRead = false;
    int m_checksRequested = 0;
};

} // namespace kelmor
