#pragma once

namespace kelmor {

// The user's choice of theme. Only the two explicit modes are ever stored.
enum class ThemeMode { Light, Dark };

} // namespace kelmor
