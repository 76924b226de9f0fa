#pragma once

#include "core/widgets/app_icon.h"
#include "features/documents/domain/document_type.h"

namespace kelmor {

// The outlined icon a document type wears everywhere: a description sheet for defect
// reports, a checked sheet for inspection acts, a clipboard for work orders and a
// ticked circle for work completion acts.
AppIcon documentTypeIcon(DocumentType type);

// The other glyphs of the document screens.
namespace DocumentIcons {
AppIcon factCheck();
AppIcon assignment();
AppIcon taskAlt();
AppIcon checkCircle(); // filled: a solid circle with the tick cut out
AppIcon emptyCircle(); // an unchecked radio button
using AppIcons::chevronRight;
AppIcon plus();
using AppIcons::check;
AppIcon arrowForward();
using AppIcons::errorOutline;
AppIcon cancelCircle(); // a cross in a circle
AppIcon photoLibrary();
AppIcon edit();
AppIcon deleteOutline();
AppIcon minus();
AppIcon personAdd();
AppIcon groupAdd();
AppIcon save();
AppIcon close();
AppIcon search();
AppIcon searchOff();
AppIcon filterOff();
AppIcon addPhoto();
AppIcon camera();
AppIcon brokenImage();
AppIcon swap();
AppIcon refresh();
AppIcon square();
AppIcon arrowOutward();
AppIcon pictureAsPdf();
AppIcon print();
AppIcon share();
AppIcon link();
AppIcon send();
AppIcon calendar();
AppIcon schedule(); // a clock face
AppIcon contentCopy();
} // namespace DocumentIcons

} // namespace kelmor
