#pragma once

#include "core/l10n/app_localizations.h"

#include <QString>

#include <functional>

namespace kelmor {

// Looks a localisation key up in the current language.
using Translate = std::function<QString(const QString &key)>;

// The lookup of AppLocalizations in the language current at each call.
inline Translate appTranslate()
{
    return [](const QString &key) { return AppLocalizations::text(key); };
}

} // namespace kelmor
