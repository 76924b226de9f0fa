#pragma once

#include "core/widgets/app_icon.h"

namespace kelmor {

// The glyphs of the defect, stage and signature lists and of the signature pad.
namespace ListCardIcons {
AppIcon moreVert(); // draw filled: three dots
AppIcon arrowUp();
AppIcon arrowDown();
AppIcon tag();
AppIcon camera();
AppIcon comment();
AppIcon pen(); // filled when signed, outlined when not
AppIcon refresh();
} // namespace ListCardIcons

} // namespace kelmor
