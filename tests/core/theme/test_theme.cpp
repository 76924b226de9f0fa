/*
 * Checks the light and dark themes at three levels. Fixed colours are compared with hex values,
 * generated and blended colours with computed ones, and real widgets are shown, measured and
 * grabbed to look at their geometry and pixels. ThemeApplier::apply works on the whole application
 * and lasts beyond the test that calls it. The palette fallback can therefore only be tested
 * first, and each widget test installs the theme it needs before it creates its widgets.
 */
#include "core/theme/app_colors.h"
#include "core/theme/style_sheet_template.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_scheme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_roles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QTest>

using namespace kelmor;

namespace {

// Turns "#RRGGBB" into a colour, for checks that compare QColor with QColor.
QColor hex(const char *value)
{
    return QColor(QLatin1String(value));
}

} // namespace

// QTest runs the slots in the order of their declaration, so the first one must stay first.
class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before any theme is installed.
    void ofFallsBackToThePaletteBrightness();
    void accentSets_data();
    void accentSets();
    void sharedColoursAreSeparateFields();
    void schemeRoles_data();
    void schemeRoles();
    void generatedRolesFollowTheSeed();
    void lerp();
    void textFieldOutlines_data();
    void textFieldOutlines();
    void spinBoxStepsAreWhole_data();
    void spinBoxStepsAreWhole();
    void comboBoxPopupShowsEveryRow_data();
    void comboBoxPopupShowsEveryRow();
    void styleSheetTemplateFillsEveryPlaceholder();
};

// Without an installed theme, the widget's own palette decides which set it gets, so changing the
// palette changes the answer.
void TestTheme::ofFallsBackToThePaletteBrightness()
{
    QWidget widget;
    widget.setPalette(AppTheme::dark().palette());
    QCOMPARE(AppColors::of(&widget), AppColors::dark());
    widget.setPalette(AppTheme::light().palette());
    QCOMPARE(AppColors::of(&widget), AppColors::light());

    // The widget still has the light palette from above, so getting the dark set afterwards shows
    // that the installed theme takes precedence.
    ThemeApplier::apply(AppTheme::dark());
    // Once a theme is installed, it answers for every widget.
    QCOMPARE(AppColors::of(&widget), AppColors::dark());
    // Installing a theme also replaces the application palette; its Window colour is the dark page
    // background.
    QCOMPARE(QApplication::palette().color(QPalette::Window), hex("#0E1116"));
    ThemeApplier::apply(AppTheme::light());
    QCOMPARE(AppColors::of(), AppColors::light());
}

// There are no rows for "success": sharedColoursAreSeparateFields ties it to workCompletionAct,
// whose values are listed here.
void TestTheme::accentSets_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("accent");
    QTest::addColumn<QStringList>("expected"); // main, soft, strong

    QTest::newRow("light defectReport") << false << "defectReport" << QStringList{"#EA580C", "#FDEDE3", "#9A3412"};
    QTest::newRow("light inspectionAct") << false << "inspectionAct" << QStringList{"#0D9488", "#E0F4F1", "#115E59"};
    QTest::newRow("light workOrder") << false << "workOrder" << QStringList{"#2563EB", "#EAF1FE", "#1E40AF"};
    QTest::newRow("light workCompletionAct")
        << false << "workCompletionAct" << QStringList{"#16A34A", "#E6F6EC", "#15803D"};
    QTest::newRow("light neutral") << false << "neutral" << QStringList{"#64748B", "#EEF2F7", "#334155"};
    QTest::newRow("light warning") << false << "warning" << QStringList{"#B45309", "#FEF3E2", "#92400E"};
    QTest::newRow("light danger") << false << "danger" << QStringList{"#C0392B", "#FDEDE3", "#991B1B"};
    QTest::newRow("dark defectReport") << true << "defectReport" << QStringList{"#FB8C4B", "#2A1A10", "#FDBA8A"};
    QTest::newRow("dark inspectionAct") << true << "inspectionAct" << QStringList{"#2DD4BF", "#122A26", "#7DE7D6"};
    QTest::newRow("dark workOrder") << true << "workOrder" << QStringList{"#4F8DF7", "#16243B", "#7FB0FF"};
    QTest::newRow("dark workCompletionAct")
        << true << "workCompletionAct" << QStringList{"#4ADE80", "#122A1C", "#86EFAC"};
    QTest::newRow("dark neutral") << true << "neutral" << QStringList{"#9AA7B8", "#232932", "#C2CBD6"};
    QTest::newRow("dark warning") << true << "warning" << QStringList{"#FBBF24", "#2C2310", "#FCD34D"};
    QTest::newRow("dark danger") << true << "danger" << QStringList{"#F87171", "#2A1414", "#FCA5A5"};
}

void TestTheme::accentSets()
{
    QFETCH(bool, dark);
    QFETCH(QString, accent);
    QFETCH(QStringList, expected);
    const AppColors &c = dark ? AppColors::dark() : AppColors::light();
    // The pointers refer to fields of the set that light() or dark() returns by reference, so they
    // stay valid for the whole test.
    const QHash<QString, const AppAccent *> accents{
        {"defectReport", &c.defectReport}, {"inspectionAct", &c.inspectionAct},
        {"workOrder", &c.workOrder},       {"workCompletionAct", &c.workCompletionAct},
        {"neutral", &c.neutral},           {"success", &c.success},
        {"warning", &c.warning},           {"danger", &c.danger}};
    // An unknown name yields a null pointer, so a misspelt data row fails on the next line and is
    // never dereferenced.
    const AppAccent *a = accents.value(accent);
    QVERIFY(a);
    // QColor::name() writes lower-case hex without alpha, hence the upper-casing before the
    // comparison.
    QCOMPARE(a->main.name().toUpper(), expected[0]);
    QCOMPARE(a->soft.name().toUpper(), expected[1]);
    QCOMPARE(a->strong.name().toUpper(), expected[2]);
    // The theme carries this very set.
    QCOMPARE((dark ? AppTheme::dark() : AppTheme::light()).colors, c);
}

// These colours have equal values but are stored separately, so changing one without the other
// shows up here.
void TestTheme::sharedColoursAreSeparateFields()
{
    for (const AppColors *c : {&AppColors::light(), &AppColors::dark()})
        QCOMPARE(c->success, c->workCompletionAct);
    // Holds for the light set only. In the dark one the two differ: #2A1414 for danger and #2A1A10
    // for defectReport.
    QCOMPARE(AppColors::light().danger.soft, AppColors::light().defectReport.soft);
    QCOMPARE(AppColors::light().subtleSurface, hex("#F1F4F8"));
    QCOMPARE(AppColors::light().border, hex("#DDE3EA"));
    QCOMPARE(AppColors::dark().subtleSurface, hex("#14181E"));
    QCOMPARE(AppColors::dark().border, hex("#2A313B"));
}

// Each row holds the expected colour for both themes, and the test checks the two in one run.
void TestTheme::schemeRoles_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("light");
    QTest::addColumn<QString>("dark");
    QTest::newRow("primary") << "primary"
                             << "#2563EB"
                             << "#4F8DF7";
    // Text on the primary colour is white in both themes, unlike onError, which turns dark in the
    // dark theme.
    QTest::newRow("onPrimary") << "onPrimary"
                               << "#FFFFFF"
                               << "#FFFFFF";
    QTest::newRow("primaryContainer") << "primaryContainer"
                                      << "#EAF1FE"
                                      << "#16243B";
    QTest::newRow("onPrimaryContainer") << "onPrimaryContainer"
                                        << "#1E40AF"
                                        << "#7FB0FF";
    QTest::newRow("surface") << "surface"
                             << "#FFFFFF"
                             << "#181C23";
    QTest::newRow("onSurface") << "onSurface"
                               << "#0F172A"
                               << "#EEF2F7";
    QTest::newRow("surfaceContainerLowest") << "surfaceContainerLowest"
                                            << "#FFFFFF"
                                            << "#0B0D10";
    QTest::newRow("surfaceContainerLow") << "surfaceContainerLow"
                                         << "#F7F9FC"
                                         << "#14181E";
    QTest::newRow("surfaceContainer") << "surfaceContainer"
                                      << "#F1F4F8"
                                      << "#1C2128";
    QTest::newRow("surfaceContainerHigh") << "surfaceContainerHigh"
                                          << "#EAEEF3"
                                          << "#232932";
    QTest::newRow("surfaceContainerHighest") << "surfaceContainerHighest"
                                             << "#E6EBF1"
                                             << "#2A313B";
    QTest::newRow("onSurfaceVariant") << "onSurfaceVariant"
                                      << "#64748B"
                                      << "#9AA7B8";
    QTest::newRow("outline") << "outline"
                             << "#DDE3EA"
                             << "#2A313B";
    QTest::newRow("outlineVariant") << "outlineVariant"
                                    << "#E6EBF1"
                                    << "#232932";
    QTest::newRow("error") << "error"
                           << "#C0392B"
                           << "#F87171";
    QTest::newRow("onError") << "onError"
                             << "#FFFFFF"
                             << "#2A1414";
    // The inverse pair mirrors the normal one: inverseSurface has the value of onSurface in the
    // same theme, #0F172A in light and #EEF2F7 in dark.
    QTest::newRow("inverseSurface") << "inverseSurface"
                                    << "#0F172A"
                                    << "#EEF2F7";
    QTest::newRow("onInverseSurface") << "onInverseSurface"
                                      << "#EEF2F7"
                                      << "#0F172A";
    // This role and the next are fields of AppTheme and not of its ColorScheme; the test puts them
    // into the same lookup table.
    QTest::newRow("page background") << "page"
                                     << "#EEF2F7"
                                     << "#0E1116";
    // In the light theme this equals inverseSurface. In the dark one it does not: the bar stays
    // dark, with the value of surfaceContainerHigh.
    QTest::newRow("snack bar") << "snackBar"
                               << "#0F172A"
                               << "#232932";
}

void TestTheme::schemeRoles()
{
    QFETCH(QString, role);
    QFETCH(QString, light);
    QFETCH(QString, dark);
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        const ColorScheme &s = theme.scheme;
        // Built anew for each theme, as it holds copies of that theme's colours.
        const QHash<QString, QColor> roles{{"primary", s.primary},
                                           {"onPrimary", s.onPrimary},
                                           {"primaryContainer", s.primaryContainer},
                                           {"onPrimaryContainer", s.onPrimaryContainer},
                                           {"surface", s.surface},
                                           {"onSurface", s.onSurface},
                                           {"surfaceContainerLowest", s.surfaceContainerLowest},
                                           {"surfaceContainerLow", s.surfaceContainerLow},
                                           {"surfaceContainer", s.surfaceContainer},
                                           {"surfaceContainerHigh", s.surfaceContainerHigh},
                                           {"surfaceContainerHighest", s.surfaceContainerHighest},
                                           {"onSurfaceVariant", s.onSurfaceVariant},
                                           {"outline", s.outline},
                                           {"outlineVariant", s.outlineVariant},
                                           {"error", s.error},
                                           {"onError", s.onError},
                                           {"inverseSurface", s.inverseSurface},
                                           {"onInverseSurface", s.onInverseSurface},
                                           {"page", theme.pageBackground},
                                           {"snackBar", theme.snackBarBackground}};
        // An unknown role would yield an invalid QColor, whose name reads "#000000". Checking
        // first makes a misspelt row fail as such and not as a wrong colour.
        QVERIFY(roles.contains(role));
        QCOMPARE(roles.value(role).name().toUpper(), theme.isDark ? dark : light);
    }
}

// Generated colours are checked by their properties: fixed ends, rising lightness, hue near the
// seed and contrast between surface and content. Their exact values are not pinned.
void TestTheme::generatedRolesFollowTheSeed()
{
    const QColor seed = hex("#2563EB");
    const TonalPalette palette = TonalPalette::fromColor(seed);
    // Tones 0 and 100 are plain black and white, whatever the hue.
    QCOMPARE(palette.tone(0), QColor(Qt::black));
    QCOMPARE(palette.tone(100), QColor(Qt::white));
    // Tone is CIE L*: tone 50 is middle grey's lightness (about 119 of 255 in sRGB).
    QVERIFY(qAbs(TonalPalette(palette.hue(), 0).tone(50).red() - 119) <= 1);
    // Starts below the lowest possible lightness, so black at tone 0 passes.
    int previous = -1;
    for (int tone = 0; tone <= 100; tone += 10) {
        // This is the HSL lightness from 0 to 255, a different scale from the tone. Only the order
        // is compared, and neighbouring tones may be equal.
        const int lightness = palette.tone(tone).lightness();
        QVERIFY2(lightness >= previous, qPrintable(QString::number(tone)));
        previous = lightness;
    }

    for (const bool dark : {false, true}) {
        const ColorScheme s = ColorScheme::fromSeed(seed, dark);
        // In the hue check that follows, hslHue() is in degrees and is -1 for a grey, so the range
        // 200 to 250 also rejects a role that has lost its colour.
        QCOMPARE(s.dark, dark);
        // Blue roles stay blue.
        for (const QColor &c : {s.primary, s.secondaryContainer, s.onSecondaryContainer})
            QVERIFY2(c.hslHue() >= 200 && c.hslHue() <= 250, qPrintable(c.name()));
        // Containers and surfaces sit at the brightness of the theme, content opposite.
        QCOMPARE(s.secondaryContainer.lightness() > 128, !dark);
        // Content must fall on the other side of the middle, 128, from its container, or text
        // would not stand out.
        QCOMPARE(s.onSecondaryContainer.lightness() > 128, dark);
        QCOMPARE(s.surface.lightness() > 128, !dark);
        QCOMPARE(s.onSurface.lightness() > 128, dark);
        // The tertiary role is meant to be told apart from the primary one, so its hue must not
        // simply be that of the seed.
        QVERIFY(s.tertiary.hslHue() != s.primary.hslHue());
    }
}

void TestTheme::lerp()
{
    const AppColors &light = AppColors::light();
    const AppColors &dark = AppColors::dark();
    // The ends must be exact, without rounding drift, because whole sets are compared field by
    // field.
    QCOMPARE(light.lerp(&dark, 0.0), light);
    QCOMPARE(light.lerp(&dark, 1.0), dark);
    // With no other set to blend with, the answer is the set itself, whatever the position.
    QCOMPARE(light.lerp(nullptr, 0.7), light);

    // Halves are rounded up: red (234 + 251) / 2 = 242.5 gives 243, green is 114, and blue 43.5
    // gives 44.
    const AppColors half = light.lerp(&dark, 0.5);
    // #EA580C -> #FB8C4B: red 234..251, green 88..140, blue 12..75.
    QCOMPARE(half.defectReport.main, QColor(243, 114, 44));
    // From #DDE3EA to #2A313B: red 131.5 gives 132, green is 138, blue 146.5 gives 147.
    QCOMPARE(half.border, QColor(132, 138, 147));

    // Alpha is blended like the other channels. At 0.25 red is 10 + 60 = 70, green 200 - 25 = 175,
    // blue stays 30 and alpha 63.75 gives 64. At 2.0 red would reach 490 and is held at 255, while
    // green lands on 0.
    const QColor a(10, 200, 30, 0), b(250, 100, 30, 255);
    QCOMPARE(lerpColor(a, b, 0.25), QColor(70, 175, 30, 64));
    // Past the ends each channel is held within 0..255.
    QCOMPARE(lerpColor(a, b, 2.0), QColor(255, 0, 30, 255));
    // A single accent can be blended by itself and also ends exactly on the other one.
    QCOMPARE(AppAccent::lerp(light.warning, dark.warning, 1.0), dark.warning);
}

// Focus sets the width, from 1 to 2 pixels, and an error sets the colour. With both, the outline
// is 2 wide in the error colour, so the error wins over the focus colour.
void TestTheme::textFieldOutlines_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("colour");
    QTest::newRow("light idle") << false << false << false << 1 << "#DDE3EA";
    QTest::newRow("light focused") << false << true << false << 2 << "#2563EB";
    QTest::newRow("light error") << false << false << true << 1 << "#C0392B";
    QTest::newRow("light focused error") << false << true << true << 2 << "#C0392B";
    QTest::newRow("dark idle") << true << false << false << 1 << "#2A313B";
    QTest::newRow("dark focused") << true << true << false << 2 << "#4F8DF7";
}

void TestTheme::textFieldOutlines()
{
    QFETCH(bool, dark);
    QFETCH(bool, focused);
    QFETCH(bool, error);
    QFETCH(int, width);
    QFETCH(QString, colour);

    const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
    ThemeApplier::apply(theme);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Gives the focus somewhere to go in the idle cases. As the only field, the tested one could
    // receive it when the window is activated.
    auto *other = new QLineEdit(&window);
    auto *field = new QLineEdit(&window);
    layout->addWidget(other);
    layout->addWidget(field);
    setFieldError(field, error);
    window.show();
    // A widget only gets keyboard focus in an active window, so the test waits for activation
    // before it sets the focus.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    (focused ? field : other)->setFocus();
    // The focus change may arrive through the event loop, so this keeps checking until it does or
    // time runs out.
    QTRY_COMPARE(field->hasFocus(), focused);

    const QImage image = field->grab().toImage();
    // The middle column stays clear of the rounded corners, where the outline is blended with its
    // surroundings.
    const int x = image.width() / 2;
    // For a focused field rows 0 and 1 must have the outline colour, and row 2, checked below, the
    // fill. This catches an outline that is too thick as well as one that is too thin.
    for (int y = 0; y < width; ++y)
        QCOMPARE(image.pixelColor(x, y).name().toUpper(), colour);
    // Inside the outline: the field's fill.
    QCOMPARE(image.pixelColor(x, width), theme.scheme.surface);
}

void TestTheme::spinBoxStepsAreWhole_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// A time field as the time picker shows it: both step buttons lie inside the outline,
// apart from each other and from the text, and their arrows are drawn whole.
void TestTheme::spinBoxStepsAreWhole()
{
    QFETCH(bool, dark);
    const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
    ThemeApplier::apply(theme);
    QTimeEdit edit(QTime(8, 30));
    edit.setDisplayFormat(QStringLiteral("HH:mm"));
    edit.setMinimumHeight(48);
    edit.resize(320, 48);
    edit.show();
    // Being exposed is enough here, as nothing depends on the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&edit));

    // The widget's own initStyleOption() is protected, so the option is filled by hand. initFrom()
    // only covers the general widget state, and the spin box fields have to follow.
    QStyleOptionSpinBox option;
    option.initFrom(&edit);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = edit.buttonSymbols();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = true;
    // Asks the style for the areas it uses itself for drawing and clicks, so the style sheet's
    // geometry is what gets measured.
    const QRect up = edit.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, &edit);
    const QRect down = edit.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxDown, &edit);
    const QRect text = edit.style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, &edit);
    for (const QRect &button : {up, down}) {
        // Two buttons of the least height, 16, take 32 of the field's 48 pixels.
        QVERIFY2(button.height() >= 16 && button.width() >= 24,
                 qPrintable(QStringLiteral("%1x%2").arg(button.width()).arg(button.height())));
        QVERIFY(edit.rect().contains(button));
        QVERIFY(!button.intersects(text));
    }
    // QRect::bottom() is the last row inside the rectangle, so buttons that touch without
    // overlapping still pass.
    QVERIFY(up.bottom() < down.top());

    // The arrow's rows: those of the button's middle third that differ from the field's
    // fill (the outline's rounded corner stays out of it).
    const QImage image = edit.grab().toImage();
    // For a button 24 wide, the scanned columns run from 8 to 14 counted from its left edge.
    for (const QRect &button : {up, down}) {
        int rows = 0;
        // The bottom row belongs to the button, hence the inclusive bound.
        for (int y = button.top(); y <= button.bottom(); ++y) {
            bool inked = false;
            for (int x = button.left() + button.width() / 3; x < button.right() - button.width() / 3 && !inked; ++x)
                inked = image.pixelColor(x, y) != theme.scheme.surface;
            // A row counts once, however many of its pixels differ from the fill.
            rows += inked ? 1 : 0;
        }
        // An arrow squeezed to a line or cut off would cover fewer than three rows.
        QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
    }
}

// One row and five rows, because a popup can be the wrong height for a single entry and right for
// several, or the reverse.
void TestTheme::comboBoxPopupShowsEveryRow_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("items");
    QTest::newRow("light, one") << false << 1;
    QTest::newRow("light, five") << false << 5;
    QTest::newRow("dark, one") << true << 1;
    QTest::newRow("dark, five") << true << 5;
}

// The popup opened as a click opens it, on a focused combo box: every row lies whole in
// the list, which neither scrolls nor shows scroll arrows.
void TestTheme::comboBoxPopupShowsEveryRow()
{
    QFETCH(bool, dark);
    QFETCH(int, items);
    ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new QComboBox(&window);
    layout->addWidget(combo);
    // The stretch takes the spare height, so the combo box stays at its natural size at the top of
    // the window.
    layout->addStretch();
    for (int i = 1; i <= items; ++i)
        combo->addItem(QStringLiteral("Создавать новые %1").arg(i));
    window.resize(400, 600);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());

    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // The list lives in a popup window of its own, and window() leads from the view to that
    // container.
    QWidget *popup = view->window();
    QTRY_VERIFY(popup->isVisible());
    // visualRect() answers in viewport coordinates, so this rectangle can be compared with the
    // rows directly.
    const QRect shown = view->viewport()->rect();
    for (int row = 0; row < items; ++row) {
        const QRect rect = view->visualRect(combo->model()->index(row, 0));
        // The height is checked too, so that a row that was never laid out cannot pass.
        QVERIFY2(rect.height() > 0 && shown.contains(rect),
                 qPrintable(QStringLiteral("row %1 at %2..%3, list %4 high")
                                .arg(row)
                                .arg(rect.top())
                                .arg(rect.bottom())
                                .arg(shown.height())));
    }
    // A maximum of 0 means that the content fits and there is nothing to scroll.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    // Qt's scroll arrows for combo box popups are a private class, so they are recognised by their
    // class name. Hidden ones are allowed.
    for (const QWidget *child : popup->findChildren<QWidget *>()) {
        const QString kind = QString::fromLatin1(child->metaObject()->className());
        QVERIFY2(!child->isVisible() || !kind.contains(QStringLiteral("Scroller")), qPrintable(kind));
    }
    // Closes the popup before the window and the combo box are destroyed at the end of the
    // function.
    combo->hidePopup();
}

void TestTheme::styleSheetTemplateFillsEveryPlaceholder()
{
    // Both themes fill every placeholder of the real template.
    for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
        QString sheet;
        try {
            sheet = theme.styleSheet();
        } catch (const StyleSheetTemplateError &error) {
            // Turns the exception into a test failure that carries its message, which names the
            // placeholders concerned.
            QFAIL(error.what());
        }
        // The sheet holds the colour as QColor::name() writes it, in lower case, so no case
        // conversion is needed here.
        QVERIFY(sheet.contains(theme.scheme.primary.name()));
        QVERIFY(!sheet.contains(QStringLiteral("{primary}")));
    }

    const QHash<QString, QString> values{{QStringLiteral("primary"), QStringLiteral("#2563EB")}};
    // The braces of the style rule itself must survive; only a name enclosed directly in braces is
    // replaced.
    QCOMPARE(fillStyleSheetTemplate(QStringLiteral("QLabel { color: {primary}; }"), values),
             QStringLiteral("QLabel { color: #2563EB; }"));
    // A misspelt or missing role fails loudly and names itself.
    try {
        // Both names lack a value, and one message has to report the two together instead of
        // stopping at the first.
        fillStyleSheetTemplate(QStringLiteral("QLabel { color: {primry}; background: {surface}; }"), values);
        // Reached only when nothing was thrown; QFAIL then records the failure and leaves the
        // test.
        QFAIL("an unfilled placeholder was accepted");
    } catch (const StyleSheetTemplateError &error) {
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("style sheet placeholders without a value: primry, surface"));
    }
}

// Widgets and palettes need a QApplication, which this macro creates before it runs the tests. The
// moc file follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
