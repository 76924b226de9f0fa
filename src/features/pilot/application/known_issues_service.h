#pragma once

#include <QList>
#include <QString>

namespace kelmor {

// One known limitation the testers are told about: the text key of its description.
struct KnownIssue {
    QString textKey;
};

// The fixed list of known limitations, the same at every call.
class KnownIssuesService {
public:
    QList<KnownIssue> issues() const;
};

} // namespace kelmor
