#pragma once

#include <QString>

namespace kelmor {

// The invitation code in what the user pasted: the value of the first "invite="
// parameter of a link (up to the next "&" or blank, as it stands, not decoded), else the
// whole text, trimmed.
QString extractInviteCode(const QString &pasted);

} // namespace kelmor
