/*
 * Supplies the glyphs of the document screens as pairs of path strings in SVG path syntax, with y
 * growing downwards. In most pairs the first string is the body of the glyph and the second the
 * lines drawn with it, and a glyph may use just one of the two. documentTypeIcon() picks a glyph
 * by document type, and the functions in DocumentIcons each build one on request. Nothing here
 * holds a colour or a pixel size; callers choose those when they render the icon.
 */
#include "features/documents/presentation/widgets/document_icons.h"

namespace kelmor {

namespace {

// Two half arcs of radius 9, from (3, 12) to (21, 12) and back. One arc cannot do it: SVG draws
// nothing when an arc ends where it starts.
const QString kCircle = QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z");
// Left open, without Z, so that no line joins the two ends of the tick.
const QString kTick = QStringLiteral("M7.5 12.5 L10.5 15.5 L16.5 9");

} // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new type that
// lacks an icon.
AppIcon documentTypeIcon(DocumentType type)
{
    switch (type) {
    case DocumentType::DefectReport:
        // Leaves the switch for the shared return below, which also serves a value outside the
        // enum.
        break;
    case DocumentType::InspectionAct:
        return DocumentIcons::factCheck();
    case DocumentType::WorkOrder:
        return DocumentIcons::assignment();
    case DocumentType::WorkCompletionAct:
        return DocumentIcons::taskAlt();
    }
    return AppIcons::document();
}

namespace DocumentIcons {

AppIcon factCheck()
{
    return {QStringLiteral("M3 5 A1 1 0 0 1 4 4 H20 A1 1 0 0 1 21 5 V19 A1 1 0 0 1 20 20 H4 A1 1 0 0 1 3 19 Z"),
            QStringLiteral("M6 9 H11 M6 13 H11 M6 16.5 H9 M13.5 13 L15.5 15 L19 10.5")};
}

// The half ellipse from x 9 to 15 raises the top edge by 2.5 units, to y 1.5, as the clip of the
// board.
AppIcon assignment()
{
    return {QStringLiteral("M5 5 A1 1 0 0 1 6 4 H9 A3 2.5 0 0 1 15 4 H18 A1 1 0 0 1 19 5 V20 A1 1 0 0 1 18 21 H6 "
                           "A1 1 0 0 1 5 20 Z"),
            QStringLiteral("M9 4.5 H15 M8.5 10 H15.5 M8.5 13.5 H15.5 M8.5 17 H12.5")};
}

// The circle stays open at the upper right, between (16.5, 4.2) and (20.5, 9.5), so the long arm
// of the tick can pass through.
AppIcon taskAlt()
{
    return {QStringLiteral("M20.5 9.5 A9 9 0 1 1 16.5 4.2"), QStringLiteral("M7.5 11.5 L11 15 L20.5 5.5")};
}

AppIcon checkCircle()
{
    return {kCircle, kTick};
}

// Uses the circle of checkCircle(), so swapping one for the other does not move the outline.
AppIcon emptyCircle()
{
    return {kCircle, QString()};
}


AppIcon plus()
{
    return {QString(), QStringLiteral("M12 5 V19 M5 12 H19")};
}


AppIcon arrowForward()
{
    return {QString(), QStringLiteral("M4 12 H19 M13 6 L19 12 L13 18")};
}


AppIcon cancelCircle()
{
    return {kCircle, QStringLiteral("M9 9 L15 15 M15 9 L9 15")};
}

// The second string starts with the left and bottom edges of a sheet behind the front one.
AppIcon photoLibrary()
{
    return {QStringLiteral("M7 3 H20 A1 1 0 0 1 21 4 V17 A1 1 0 0 1 20 18 H7 A1 1 0 0 1 6 17 V4 A1 1 0 0 1 7 3 Z"),
            QStringLiteral("M3 7 V20 A1 1 0 0 0 4 21 H17 M8.5 15 L11.5 11 L13.5 13.5 L15.5 11 L18.5 15 Z")};
}

AppIcon edit()
{
    return {QStringLiteral("M4 20 V16.5 L15.5 5 A1.4 1.4 0 0 1 17.5 5 L19 6.5 A1.4 1.4 0 0 1 19 8.5 L7.5 20 Z"),
            QStringLiteral("M13.5 7 L17 10.5")};
}

// The lid line runs from 4.5 to 19.5 and so overhangs the can, 6.5 to 17.5, by 2 units on each
// side.
AppIcon deleteOutline()
{
    return {QStringLiteral("M6.5 7 H17.5 L16.6 19.2 A1 1 0 0 1 15.6 20 H8.4 A1 1 0 0 1 7.4 19.2 Z"),
            QStringLiteral("M4.5 7 H19.5 M9.5 7 V4.5 H14.5 V7 M10.5 10.5 V16.5 M13.5 10.5 V16.5")};
}

// The horizontal stroke of plus(), so the two line up side by side.
AppIcon minus()
{
    return {QString(), QStringLiteral("M5 12 H19")};
}

AppIcon personAdd()
{
    return {QStringLiteral("M6 8 A3.5 3.5 0 1 0 13 8 A3.5 3.5 0 1 0 6 8 Z"),
            QStringLiteral("M3 20 C3 15.5 16 15.5 16 20 M19 8 V14 M16 11 H22")};
}

// The second person is just an open arc and a shoulder line, as if half hidden by the first.
AppIcon groupAdd()
{
    return {QStringLiteral("M4 8 A3 3 0 1 0 10 8 A3 3 0 1 0 4 8 Z"),
            QStringLiteral("M1.5 19 C1.5 15 12.5 15 12.5 19 M12 5.5 A3 3 0 0 1 12 10.5 M14 15 C15.5 15.5 16 17 16 19 "
                           "M19.5 8 V14 M16.5 11 H22.5")};
}

AppIcon save()
{
    return {QStringLiteral("M4 4 H16.5 L20 7.5 V20 H4 Z"), QStringLiteral("M7.5 4 V9 H15 V4 M9 14 A3 3 0 1 0 15 14 "
                                                                      "A3 3 0 1 0 9 14")};
}

AppIcon search()
{
    return {QString(), QStringLiteral("M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 M15.2 15.2 L20 20")};
}

// Repeats the lens and handle of search() and adds a cross centred in the lens at (10.5, 10.5). A
// change to search() has to be repeated here.
AppIcon searchOff()
{
    return {QString(), QStringLiteral("M10.5 4 A6.5 6.5 0 1 0 10.5 17 A6.5 6.5 0 1 0 10.5 4 M15.2 15.2 L20 20 "
                                      "M8 8 L13 13 M13 8 L8 13")};
}

AppIcon close()
{
    return {QString(), QStringLiteral("M6 6 L18 18 M18 6 L6 18")};
}

AppIcon filterOff()
{
    return {QString(), QStringLiteral("M4 5 H20 L14 12 V19 L10 17 V12 Z M3 3 L21 21")};
}

// The body steps in at (13, 9) to leave the upper right corner free for the plus around (19, 5).
AppIcon addPhoto()
{
    return {QStringLiteral("M3 8 A1 1 0 0 1 4 7 H7 L8.5 5 H13 V9 H17 V20 H4 A1 1 0 0 1 3 19 Z"),
            QStringLiteral("M7 13.5 A3 3 0 1 0 13 13.5 A3 3 0 1 0 7 13.5 M19 2 V8 M16 5 H22")};
}

AppIcon camera()
{
    return {QStringLiteral("M3 8 A1 1 0 0 1 4 7 H7.5 L9 5 H15 L16.5 7 H20 A1 1 0 0 1 21 8 V19 A1 1 0 0 1 20 20 H4 "
                           "A1 1 0 0 1 3 19 Z"),
            QStringLiteral("M8.5 13.5 A3.5 3.5 0 1 0 15.5 13.5 A3.5 3.5 0 1 0 8.5 13.5")};
}

// The lower piece has the zigzag of the upper one moved down by 3 units, which keeps the crack
// equally high along its length.
AppIcon brokenImage()
{
    return {QString(), QStringLiteral("M4 4 H20 V11 L17 14 L14 11 L10 15 L7 12 L4 15 Z M4 18 L7 15 L10 18 L14 14 "
                                      "L17 17 L20 14 V20 H4 Z")};
}

AppIcon swap()
{
    return {QString(), QStringLiteral("M4 8 H18 M14 4 L18 8 L14 12 M20 16 H6 M10 12 L6 16 L10 20")};
}

AppIcon refresh()
{
    return {QString(), QStringLiteral("M19 12 A7 7 0 1 1 16.9 7 M17.5 3 V7.5 H13")};
}

AppIcon square()
{
    return {QStringLiteral("M5 5 H19 V19 H5 Z"), QString()};
}

AppIcon arrowOutward()
{
    return {QString(), QStringLiteral("M6 18 L18 6 M9 6 H18 V15")};
}

// The letters are drawn as strokes, so the glyph needs no font.
AppIcon pictureAsPdf()
{
    return {QStringLiteral("M6 3 H14.5 L19 7.5 V21 H6 Z"),
            QStringLiteral("M14.5 3 V7.5 H19 M8.5 17 V12 H10 A1.3 1.3 0 0 1 10 14.6 H8.5 M12 17 V12 H13 A2.5 2.5 0 0 1 "
                           "13 17 Z M16.5 17 V12 H18 M16.5 14.5 H17.7")};
}

AppIcon print()
{
    return {QStringLiteral("M3 9 H21 V17 H18 V14 H6 V17 H3 Z"),
            QStringLiteral("M7 9 V4 H17 V9 M6 14 H18 V20 H6 Z M16.5 11.5 H17.5")};
}

// The joining lines begin and end at the rims of the three circles, so they do not run into them.
AppIcon share()
{
    return {QString(), QStringLiteral("M18 3 A2.5 2.5 0 1 0 18 8 A2.5 2.5 0 1 0 18 3 M6 9.5 A2.5 2.5 0 1 0 6 14.5 "
                                      "A2.5 2.5 0 1 0 6 9.5 M18 16 A2.5 2.5 0 1 0 18 21 A2.5 2.5 0 1 0 18 16 "
                                      "M8.2 10.8 L15.8 6.7 M8.2 13.2 L15.8 17.3")};
}

AppIcon link()
{
    return {QString(), QStringLiteral("M10 8 H7 A4 4 0 0 0 7 16 H10 M14 8 H17 A4 4 0 0 1 17 16 H14 M8 12 H16")};
}

AppIcon send()
{
    return {QStringLiteral("M3 20 L21 12 L3 4 L5.5 12 Z"), QStringLiteral("M5.5 12 H12")};
}

AppIcon calendar()
{
    return {QStringLiteral("M4 6 A1 1 0 0 1 5 5 H19 A1 1 0 0 1 20 6 V20 A1 1 0 0 1 19 21 H5 A1 1 0 0 1 4 20 Z"),
            QStringLiteral("M4 10 H20 M8 3 V7 M16 3 V7 M8 14 H10 M14 14 H16 M8 17.5 H10")};
}

// Spells out the same circle as kCircle; a change to that constant does not reach this glyph.
AppIcon schedule()
{
    return {QStringLiteral("M3 12 A9 9 0 1 0 21 12 A9 9 0 1 0 3 12 Z"), QStringLiteral("M12 7 V12 L15.5 14.5")};
}

AppIcon contentCopy()
{
    return {QStringLiteral("M8 7 A1 1 0 0 1 9 6 H19 A1 1 0 0 1 20 7 V20 A1 1 0 0 1 19 21 H9 A1 1 0 0 1 8 20 Z"),
            QStringLiteral("M16 3 H5 A1 1 0 0 0 4 4 V17")};
}

} // namespace DocumentIcons

} // namespace kelmor
