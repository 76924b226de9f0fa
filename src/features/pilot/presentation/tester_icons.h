/*
 * Declares the functions that each return one tester icon by value.
 */
#pragma once

#include "core/widgets/app_icon.h"

namespace kelmor::TesterIcons {

AppIcon star();
AppIcon privacy();
AppIcon info();
AppIcon warning();
AppIcon feedback();
AppIcon science();
AppIcon cloudOff();

} // namespace kelmor::TesterIcons
