#pragma once

#include "core/theme/app_colors.h"
#include "core/widgets/app_icon.h"

#include <QString>

namespace kelmor {

// A table's icon on the menu, the list's cards and its empty panel: people for clients,
// a lorry for equipment, a name badge for employees, a rule list for defect templates, a
// gear for parts, a building for companies, a folder for any other table.
AppIcon directoryTableIcon(const QString &table);

struct AppTheme;

// The accent of a directory row's card: primary; primary container as the soft shade
// (primary where the theme has none), on-primary-container as the strong one.
AppAccent directoryCardAccent(const AppTheme &theme);

// The glyphs of the directory list's toolbar and selection mode.
namespace DirectoryIcons {
using AppIcons::upload;
using AppIcons::download;
AppIcon sortByAlpha();
AppIcon clock();
AppIcon selectAll();
AppIcon deselect();
AppIcon checkBox(); // filled: a solid box with the tick cut out
AppIcon checkBoxBlank();
} // namespace DirectoryIcons

} // namespace kelmor
