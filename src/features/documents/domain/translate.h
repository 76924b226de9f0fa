#pragma once

#include <QString>

#include <functional>

namespace kelmor {

// Looks a localisation key up in the current language.
using Translate = std::function<QString(const QString &key)>;

} // namespace kelmor
