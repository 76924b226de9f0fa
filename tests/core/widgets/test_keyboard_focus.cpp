// The home shell and the shared controls from the keyboard and in narrow windows, with
// the application theme applied: focus is drawn in the primary colour, Tab follows the
// screen, Return and Space act, and texts are elided instead of cut.

#include "core/l10n/app_localizations.h"
#include "core/navigation/home_shell.h"
#include "core/navigation/nav_button.h"
#include "core/routing/router.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/app_list_card.h"
#include "core/widgets/clamped_label.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/scroll_column.h"
#include "core/widgets/section_header.h"
#include "support/nav_labels.h"
#include "support/scoped_language.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kelmor;

namespace {

const QString kLongRussianTitle = QString::fromUtf8("Акт выполненных работ № 2025-000123");
// What a loaded machine needs to lay a window out again after a resize.
constexpr int kWait = 20'000;

// Pixels within a small distance of `colour`: the focus ring is anti-aliased at its
// corners, its straight runs are the colour itself.
int pixelsNear(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 12)
                ++count;
        }
    }
    return count;
}

// A home shell in a window of the given width, shown and active.
struct ShellWindow {
    QWidget window;
    HomeShell *shell = nullptr;

    explicit ShellWindow(int width)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        shell = new HomeShell(NavTab::Home, [](NavTab) { return new QLineEdit; });
        layout->addWidget(shell);
        window.resize(width, 700);
        window.show();
        QApplication::setActiveWindow(&window);
    }

    const QList<NavButton *> &destinations() const
    {
        return shell->showsBottomBar() ? shell->barButtons() : shell->railButtons();
    }
};

// A screen as the next screens build it: app bar with back arrow, a section header and
// two list cards, with a text field first so that Tab has somewhere to start.
struct ControlsWindow {
    Router router{RouteTable{}, {}};
    QWidget window;
    QLineEdit *start = nullptr;
    KelmorAppBar *bar = nullptr;
    SectionHeader *header = nullptr;
    AppListCard *card = nullptr;
    AppListCard *passive = nullptr;
    int taps = 0;
    int longPresses = 0;

    explicit ControlsWindow(int width = 600)
    {
        auto *layout = new QVBoxLayout(&window);
        start = new QLineEdit(&window);
        layout->addWidget(start);
        bar = new KelmorAppBar(router, {kLongRussianTitle, QStringLiteral("/"), {}, true, true}, &window);
        layout->addWidget(bar);
        header = new SectionHeader({QStringLiteral("Recent"), QStringLiteral("All"), [] {}}, &window);
        layout->addWidget(header);
        card = new AppListCard({AppColors::light().workOrder, AppIcons::document(), QStringLiteral("Card"),
                                QStringLiteral("Subtitle"), new QLabel(QStringLiteral(">")), [this] { ++taps; },
                                [this] { ++longPresses; }},
                               &window);
        layout->addWidget(card);
        // No action: a card that only shows something takes no focus.
        passive = new AppListCard(
            {AppColors::light().neutral, AppIcons::document(), QStringLiteral("Info"), {}, new QLabel, {}, {}},
            &window);
        layout->addWidget(passive);
        layout->addWidget(new EmptyState({AppIcons::document(), QStringLiteral("Nothing yet"), {}, {}}, &window));
        window.resize(width, 700);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

QWidget *tabUntil(QWidget *window, QWidget *target, int limit = 20)
{
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
    return QApplication::focusWidget();
}

} // namespace

class TestKeyboardFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }
    void focusIsDrawnInPrimary_data();
    void focusIsDrawnInPrimary();
    void tabVisitsDestinationsInScreenOrder_data();
    void tabVisitsDestinationsInScreenOrder();
    void bottomBarLabelsFitAt400_data();
    void bottomBarLabelsFitAt400();
    void labelThatCannotFitIsElidedWithTooltip();
    void railLabelsAreReadable_data();
    void railLabelsAreReadable();
    void twoLineLabels_data();
    void twoLineLabels();
    void appBarTitleTakesASecondLine_data();
    void appBarTitleTakesASecondLine();
    void listCardFromKeyboard_data();
    void listCardFromKeyboard();
    void sectionHeaderKeepsLetterSpacing();
    void sharedControlsTakeLooksOnlyFromTheTheme();
};

void TestKeyboardFocus::focusIsDrawnInPrimary_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("control");
    for (const bool dark : {false, true}) {
        const char *theme = dark ? "dark" : "light";
        for (const char *control : {"bottomBar", "rail", "back", "card", "sectionAction", "scrollPage"})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(theme), QLatin1String(control))))
                << dark << QString::fromLatin1(control);
    }
}

void TestKeyboardFocus::focusIsDrawnInPrimary()
{
    QFETCH(bool, dark);
    QFETCH(QString, control);
    const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
    ThemeApplier::apply(theme);

    std::unique_ptr<ShellWindow> shell;
    std::unique_ptr<ControlsWindow> controls;
    // A page of text only: its scroll area is the tab stop that lets the keyboard scroll it.
    QWidget page;
    QWidget *window = nullptr;
    QWidget *start = nullptr;
    QWidget *target = nullptr;
    if (control == QLatin1String("bottomBar") || control == QLatin1String("rail")) {
        shell = std::make_unique<ShellWindow>(control == QLatin1String("rail") ? 900 : 400);
        window = &shell->window;
        start = shell->shell->tabScreen(NavTab::Home);
        // The selected destination: its ring must show on the primary container too.
        target = shell->destinations().at(int(NavTab::Home));
    } else if (control == QLatin1String("scrollPage")) {
        auto *layout = new QVBoxLayout(&page);
        start = new QLineEdit(&page);
        layout->addWidget(start);
        auto *text = new QLabel(QStringLiteral("Read-only text"));
        text->setMinimumHeight(1200);
        target = centredScrollColumn(text, 400, &page);
        layout->addWidget(target);
        page.resize(600, 500);
        page.show();
        QApplication::setActiveWindow(&page);
        window = &page;
    } else {
        controls = std::make_unique<ControlsWindow>();
        window = &controls->window;
        start = controls->start;
        if (control == QLatin1String("back"))
            target = controls->bar->backButton();
        else if (control == QLatin1String("card"))
            target = controls->card;
        else
            target = controls->header->actionButton();
    }
    QVERIFY(QTest::qWaitForWindowActive(window));
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    const QImage before = target->grab().toImage();

    // Real Tab presses bring the focus to the control.
    QCOMPARE(tabUntil(window, target), target);
    const QImage after = target->grab().toImage();
    QVERIFY2(before != after, "focus changes no pixel");
    const int gained = pixelsNear(after, theme.scheme.primary) - pixelsNear(before, theme.scheme.primary);
    QVERIFY2(gained >= 40, qPrintable(QStringLiteral("%1 more primary pixels").arg(gained)));
}

void TestKeyboardFocus::tabVisitsDestinationsInScreenOrder_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("bottom bar") << 400;
    QTest::newRow("rail") << 900;
    QTest::newRow("extended rail") << 1400;
}

void TestKeyboardFocus::tabVisitsDestinationsInScreenOrder()
{
    QFETCH(int, width);
    ThemeApplier::apply(AppTheme::light());
    ShellWindow w(width);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    const QList<NavButton *> &destinations = w.destinations();
    const bool bar = w.shell->showsBottomBar();
    QWidget *content = w.shell->tabScreen(NavTab::Home);
    NavButton *chosen = destinations.at(int(NavTab::Home));

    // The destinations are one Tab stop, entered at the chosen one, in screen order: the
    // rail before the content, the bottom bar after it.
    content->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(content->hasFocus());
    QTest::keyClick(content, bar ? Qt::Key_Tab : Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(chosen));
    QTest::keyClick(chosen, bar ? Qt::Key_Backtab : Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), content);

    // The arrow keys move through all five in order, and back.
    const Qt::Key next = bar ? Qt::Key_Right : Qt::Key_Down;
    const Qt::Key previous = bar ? Qt::Key_Left : Qt::Key_Up;
    destinations.first()->setFocus(Qt::OtherFocusReason);
    for (qsizetype i = 1; i < destinations.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), next);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(destinations.at(i)));
    }
    QTest::keyClick(QApplication::focusWidget(), previous);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(destinations.at(destinations.size() - 2)));

    // Return and Space choose the focused destination.
    destinations.at(int(NavTab::Company))->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(destinations.at(int(NavTab::Company)), Qt::Key_Return);
    QCOMPARE(w.shell->selectedTab(), NavTab::Company);
    destinations.at(int(NavTab::History))->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(destinations.at(int(NavTab::History)), Qt::Key_Space);
    QCOMPARE(w.shell->selectedTab(), NavTab::History);
}

void TestKeyboardFocus::bottomBarLabelsFitAt400_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("dark");
    for (const char *locale : {"ru", "en"})
        for (const bool dark : {false, true})
            QTest::addRow("%s %s", locale, dark ? "dark" : "light") << QString::fromLatin1(locale) << dark;
}

// The narrowest window the application allows: every tab of the bottom bar names where
// it goes, whole, in the bar's own label style.
void TestKeyboardFocus::bottomBarLabelsFitAt400()
{
    QFETCH(QString, locale);
    QFETCH(bool, dark);
    const test::ScopedLanguage language(locale);
    ThemeApplier::apply(dark ? AppTheme::dark() : AppTheme::light());
    ShellWindow w(400);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(w.shell->showsBottomBar());
    for (NavButton *button : w.shell->barButtons()) {
        // Five equal shares of the width; no margins take room from the label, only the
        // focus ring and what the style keeps around a tool button's contents.
        QCOMPARE(button->width(), 80);
        QCOMPARE(button->accessibleName(), button->label());
    }
    const QStringList cut = test::cutNavLabels(w.shell->barButtons());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    QCOMPARE(w.shell->barButtons().at(int(NavTab::Directories))->label(),
             locale == QLatin1String("ru") ? QString::fromUtf8("Справочники") : QStringLiteral("Directories"));
}

void TestKeyboardFocus::railLabelsAreReadable_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("width");
    for (const char *locale : {"ru", "en"})
        for (const int width : {700, 1024, 1199, 1200, 1400})
            QTest::addRow("%s %d", locale, width) << QString::fromLatin1(locale) << width;
}

// Wherever the rail shows, every label reads whole in the rail's own sizes: one that does
// not fit on one line takes a second, broken between words or inside a word after a
// syllable with a hyphen, and each line fits the button.
void TestKeyboardFocus::railLabelsAreReadable()
{
    QFETCH(QString, locale);
    QFETCH(int, width);
    const test::ScopedLanguage language(locale);
    ThemeApplier::apply(AppTheme::light());
    ShellWindow w(width);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTRY_VERIFY(w.shell->showsRail());
    QCOMPARE(w.shell->railExtended(), width >= 1200);
    QCOMPARE(w.shell->findChild<QWidget *>(QStringLiteral("homeShellRail"))->width(), width >= 1200 ? 220 : 112);
    for (NavButton *button : w.shell->railButtons()) {
        QVERIFY2(button->labelFits(), qPrintable(button->label() + QStringLiteral(" as ") + button->text()));
        QVERIFY(!button->text().contains(QChar(0x2026)));
        QVERIFY(button->toolTip().isEmpty());
        QCOMPARE(button->accessibleName(), button->label());
        const QStringList lines = button->text().split(QLatin1Char('\n'));
        QVERIFY(lines.size() <= 2);
        for (const QString &line : lines)
            QVERIFY2(button->fontMetrics().horizontalAdvance(line) <= button->labelRoom(), qPrintable(line));
        // The broken label reads as the label.
        QString joined = lines.join(QLatin1Char(' '));
        if (lines.size() == 2 && lines.first().endsWith(QLatin1Char('-')))
            joined = lines.first().chopped(1) + lines.last();
        QCOMPARE(joined, button->label());
        // Drawn whole: the button is as high as its icon and lines ask.
        QVERIFY(button->height() >= button->sizeHint().height());
        QCOMPARE(button->font().pointSizeF(), 10.5 * 72.0 / 96.0);
        QCOMPARE(button->font().weight(), QFont::Bold);
    }
}

void TestKeyboardFocus::twoLineLabels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("roomFor"); // the room is this text's width
    QTest::addColumn<QString>("shown");   // empty: no break fits
    QTest::newRow("after a consonant pair") << QString::fromUtf8("Справочники") << QString::fromUtf8("Справоч-")
                                            << QString::fromUtf8("Справоч-\nники");
    QTest::newRow("between words") << QString::fromUtf8("Мои компании") << QString::fromUtf8("компании")
                                   << QString::fromUtf8("Мои\nкомпании");
    QTest::newRow("the second line elided") << QString::fromUtf8("Мои справочники") << QString::fromUtf8("Мои спр")
                                            << QString::fromUtf8("Мои\nсправ…");
    QTest::newRow("English") << QStringLiteral("Directories") << QStringLiteral("Directo-")
                             << QStringLiteral("Directo-\nries");
    QTest::newRow("no soft sign starts a line") << QString::fromUtf8("Объявления") << QString::fromUtf8("Об-")
                                                << QString();
    QTest::newRow("too narrow for any part") << QString::fromUtf8("Справочники") << QStringLiteral("Сп") << QString();
}

void TestKeyboardFocus::twoLineLabels()
{
    QFETCH(QString, label);
    QFETCH(QString, roomFor);
    QFETCH(QString, shown);
    QFont font;
    font.setPixelSize(14);
    const QFontMetrics metrics(font);
    const QString answer = twoLineLabel(label, metrics, metrics.horizontalAdvance(roomFor));
    if (shown.endsWith(QChar(0x2026))) {
        // Where the ellipsis falls depends on the font: the first line and the start agree.
        QVERIFY2(answer.startsWith(shown.left(shown.indexOf(QLatin1Char('\n')) + 1)), qPrintable(answer));
        QVERIFY(answer.endsWith(QChar(0x2026)));
    } else {
        QCOMPARE(answer, shown);
    }
}

void TestKeyboardFocus::labelThatCannotFitIsElidedWithTooltip()
{
    const test::ScopedLanguage russian(QStringLiteral("ru"));
    ThemeApplier::apply(AppTheme::light());
    ShellWindow w(400);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Narrower than any window the application allows: the longest label cannot fit.
    w.window.resize(260, 700);
    NavButton *directories = w.shell->barButtons().at(int(NavTab::Directories));
    QTRY_VERIFY_WITH_TIMEOUT(!directories->labelFits(), kWait);
    QVERIFY(directories->text().endsWith(QChar(0x2026)));
    QVERIFY(QString::fromUtf8("Справочники").startsWith(directories->text().chopped(1)));
    QCOMPARE(directories->toolTip(), QString::fromUtf8("Справочники"));
    QCOMPARE(directories->accessibleName(), QString::fromUtf8("Справочники"));

    // Back at 400 the bar's label is whole again, without the tooltip.
    w.window.resize(400, 700);
    QTRY_VERIFY_WITH_TIMEOUT(directories->labelFits(), kWait);
    QCOMPARE(directories->text(), QString::fromUtf8("Справочники"));
    QVERIFY(directories->toolTip().isEmpty());

    // Wide: the rail's label is whole too.
    w.window.resize(1400, 700);
    NavButton *railDirectories = w.shell->railButtons().at(int(NavTab::Directories));
    QTRY_VERIFY_WITH_TIMEOUT(w.shell->railExtended(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(railDirectories->labelFits(), kWait);
    QVERIFY(railDirectories->toolTip().isEmpty());
}

void TestKeyboardFocus::appBarTitleTakesASecondLine_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("400") << 400;
    QTest::newRow("1400") << 1400;
}

// A title too long for the bar's one line takes a second one, whole, and the bar grows to
// hold it; a wide bar shows it on one line at the bar's height.
void TestKeyboardFocus::appBarTitleTakesASecondLine()
{
    QFETCH(int, width);
    ThemeApplier::apply(AppTheme::light());
    ControlsWindow w(width);
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    auto *title = w.bar->findChild<ClampedLabel *>(QStringLiteral("appBarTitle"));
    QVERIFY(title);
    QCOMPARE(title->font().pixelSize(), 22);
    QTRY_VERIFY_WITH_TIMEOUT(title->width() > 0, kWait);
    const bool oneLine = wholeTextWidth(title->font(), kLongRussianTitle) <= title->contentsRect().width();
    // The rows see both: 400 px do not hold the title on one line, 1400 px do.
    QCOMPARE(oneLine, width == 1400);
    QTRY_COMPARE_WITH_TIMEOUT(title->shownLines().size(), oneLine ? 1 : 2, kWait);
    QVERIFY(!title->isElided());
    QTRY_VERIFY_WITH_TIMEOUT(title->height() >= int(title->shownLines().size()) * title->fontMetrics().lineSpacing(),
                             kWait);
    QVERIFY(title->mapTo(w.bar, QPoint(0, title->height())).y() <= w.bar->height());
    QCOMPARE(w.bar->height() > KelmorAppBar::kHeight, !oneLine);
    // Whatever is drawn fits the label: nothing is cut through a letter.
    for (const QString &line : title->shownLines())
        QVERIFY(title->fontMetrics().horizontalAdvance(line) <= title->contentsRect().width());
    QCOMPARE(w.bar->title(), kLongRussianTitle);
}

void TestKeyboardFocus::listCardFromKeyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("taps");
    QTest::addColumn<int>("longPresses");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1 << 0;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1 << 0;
    QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier) << 0 << 1;
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier) << 0 << 1;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << 0;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << 0 << 0;
}

void TestKeyboardFocus::listCardFromKeyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, taps);
    QFETCH(int, longPresses);
    ThemeApplier::apply(AppTheme::light());
    ControlsWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.start->setFocus(Qt::TabFocusReason);
    QCOMPARE(tabUntil(&w.window, w.card), static_cast<QWidget *>(w.card));
    QTest::keyClick(w.card, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(w.taps, taps);
    QCOMPARE(w.longPresses, longPresses);

    // The card without actions is skipped by Tab.
    QCOMPARE(w.passive->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.card->accessibleName(), QStringLiteral("Card"));
}

void TestKeyboardFocus::sectionHeaderKeepsLetterSpacing()
{
    ThemeApplier::apply(AppTheme::light());
    ControlsWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QFont font = w.header->titleLabel()->font();
    QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
    // QFont keeps the spacing in 1/64 px.
    QVERIFY(qAbs(font.letterSpacing() - SectionHeader::kLetterSpacing) < 1.0 / 32);
    QCOMPARE(font.weight(), QFont::Bold);
    QCOMPARE(font.pixelSize(), 12);

    // And after the theme changes.
    ThemeApplier::apply(AppTheme::dark());
    QVERIFY(qAbs(w.header->titleLabel()->font().letterSpacing() - SectionHeader::kLetterSpacing) < 1.0 / 32);
    // The spacing shows: the spaced title is wider than the same text unspaced.
    QFont plain = w.header->titleLabel()->font();
    plain.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    QVERIFY(w.header->titleLabel()->fontMetrics().horizontalAdvance(QStringLiteral("RECENT")) >
            QFontMetrics(plain).horizontalAdvance(QStringLiteral("RECENT")));
}

void TestKeyboardFocus::sharedControlsTakeLooksOnlyFromTheTheme()
{
    ThemeApplier::apply(AppTheme::light());
    ControlsWindow controls;
    ShellWindow shell(400);
    for (QWidget *root : {&controls.window, &shell.window}) {
        for (QWidget *widget : root->findChildren<QWidget *>())
            QVERIFY2(widget->styleSheet().isEmpty(), qPrintable(widget->objectName()));
    }
}

QTEST_MAIN(TestKeyboardFocus)
#include "test_keyboard_focus.moc"
