/*
 * Checks how a theme mode travels from the ui_theme_mode setting through AppPreferencesRepository
 * into ThemeController, and on through ThemeApplier to the palette, colours and style sheet of the
 * application; the last test does the same for the language and the texts on screen. The tests
 * build the data root, database, repository and controller in that order, so that each is
 * destroyed before what it was built on. The controllers' setters start writes that nobody awaits,
 * so a later awaited read on the same database also serves to wait for them.
 */
#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_controller.h"
#include "core/settings/app_preferences_repository.h"
#include "core/settings/settings_table.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_controller.h"
#include "core/theme/theme_sample_widget.h"
#include "support/await_task.h"
#include "support/scoped_language.h"
#include "support/temp_data_root.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;

Q_DECLARE_METATYPE(ThemeMode)

class TestThemeController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this slot with the next by its _data suffix and runs the test once per row.
    void loadsTheStoredMode_data();
    void loadsTheStoredMode();
    void setModeSwitchesAtOnceAndStores();
    void aChoiceDuringLoadIsKept();
    void aFailingDatabaseKeepsLight();
    void applierShowsTheModeAndFadesTheSwitch();
    void shownScreensRetranslate();
};

void TestThemeController::loadsTheStoredMode_data()
{
    QTest::addColumn<QString>("stored"); // null: no row
    QTest::addColumn<ThemeMode>("mode");
    QTest::newRow("nothing stored") << QString() << ThemeMode::Light;
    QTest::newRow("light") << "light" << ThemeMode::Light;
    QTest::newRow("dark") << "dark" << ThemeMode::Dark;
    QTest::newRow("system opens light") << "system" << ThemeMode::Light;
    // Stored values are matched exactly: "Dark" is not "dark", so it falls back to Light like any
    // unknown word.
    QTest::newRow("case matters") << "Dark" << ThemeMode::Light;
    QTest::newRow("unknown") << "blue" << ThemeMode::Light;
}

void TestThemeController::loadsTheStoredMode()
{
    QFETCH(QString, stored);
    QFETCH(ThemeMode, mode);
    test::TempDataRoot root;
    AppDatabase db;
    // Tests for null rather than empty, because an empty string would still be written as a row.
    if (!stored.isNull())
        test::await(writeSetting(db, QStringLiteral("ui_theme_mode"), stored));
    AppPreferencesRepository preferences(db);
    ThemeController controller(preferences);
    QCOMPARE(controller.mode(), ThemeMode::Light);
    QSignalSpy spy(&controller, &ThemeController::changed);

    test::await(controller.load());
    QCOMPARE(controller.mode(), mode);
    // The controller starts in Light, so only a stored "dark" is a change; the other rows end
    // where they began and must emit nothing.
    QCOMPARE(spy.count(), mode == ThemeMode::Dark ? 1 : 0);
}

void TestThemeController::setModeSwitchesAtOnceAndStores()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    ThemeController controller(preferences);
    QSignalSpy spy(&controller, &ThemeController::changed);

    controller.setMode(ThemeMode::Dark);
    QCOMPARE(controller.mode(), ThemeMode::Dark);
    QCOMPARE(spy.count(), 1);
    // setMode has only started its write; this read is queued behind it and therefore sees "dark".
    const std::optional<QString> saved = test::await(readSetting(db, QStringLiteral("ui_theme_mode")));
    QCOMPARE(saved, std::optional<QString>(QStringLiteral("dark")));

    controller.setMode(ThemeMode::Light);
    QCOMPARE(test::await(readSetting(db, QStringLiteral("ui_theme_mode"))),
             std::optional<QString>(QStringLiteral("light")));
}

void TestThemeController::aChoiceDuringLoadIsKept()
{
    test::TempDataRoot root;
    AppDatabase db;
    test::await(writeSetting(db, QStringLiteral("ui_theme_mode"), QStringLiteral("light")));
    AppPreferencesRepository preferences(db);
    ThemeController controller(preferences);

    auto loading = controller.load(); // its read is queued before the write below
    controller.setMode(ThemeMode::Dark);
    // The load read "light" before the choice was made. If it applied that result on finishing,
    // the mode would drop back to Light here.
    test::await(std::move(loading));
    QCOMPARE(controller.mode(), ThemeMode::Dark);
}

void TestThemeController::aFailingDatabaseKeepsLight()
{
    test::TempDataRoot root;
    // A directory now stands where the database file belongs, so opening it as a file fails.
    QVERIFY(QDir().mkpath(root.databasePath())); // the database cannot open
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    ThemeController controller(preferences);
    test::await(controller.load());
    QCOMPARE(controller.mode(), ThemeMode::Light);

    controller.setMode(ThemeMode::Dark);
    QCOMPARE(controller.mode(), ThemeMode::Dark);
    // Reading the repository directly does throw, which proves the database is really failing and
    // that load() above swallowed the error.
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(preferences.themeMode()));
    QCOMPARE(controller.mode(), ThemeMode::Dark);
}

void TestThemeController::applierShowsTheModeAndFadesTheSwitch()
{
    test::TempDataRoot root;
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    ThemeController controller(preferences);
    // Constructing the applier is enough to apply the current mode; no changed signal has been
    // emitted yet.
    ThemeApplier applier(controller);
    QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::light().pageBackground);
    QCOMPARE(AppColors::of(), AppColors::light());

    ThemeSampleWidget window;
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    controller.setMode(ThemeMode::Dark);
    // The new theme is in force at once; the old look fades out above it.
    QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::dark().pageBackground);
    QCOMPARE(AppColors::of(), AppColors::dark());
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("#2a313b")));
    // A cover is recognised as a label directly under the window that carries a graphics effect;
    // labels nested deeper are not searched.
    auto covers = [&window] {
        int count = 0;
        for (QLabel *label : window.findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            count += label->graphicsEffect() != nullptr;
        return count;
    };
    // Compared without running the event loop, so the cover must already exist when setMode
    // returns.
    QCOMPARE(covers(), 1);
    // The fade is short; the limit allows for a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(covers(), 0, 10000);
    // Let the detached write finish before the database goes.
    test::await(preferences.themeMode());
}

void TestThemeController::shownScreensRetranslate()
{
    // Declared first so that it is destroyed last, after the controller and the window.
    const test::ScopedLanguage keptLanguage; // the controller below switches it
    test::TempDataRoot root;
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    LocaleController locale(preferences);
    ThemeSampleWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto hasButton = [&window](const QString &text) {
        for (QPushButton *button : window.findChildren<QPushButton *>())
            if (button->text() == text)
                return true;
        return false;
    };
    QVERIFY(hasButton(QStringLiteral("Отмена")));

    locale.setLocale(QStringLiteral("en"));
    // Polls while events are processed, so the buttons need not change their text within setLocale
    // itself.
    QTRY_VERIFY(hasButton(QStringLiteral("Cancel")));
    QVERIFY(!hasButton(QStringLiteral("Отмена")));
    locale.setLocale(QStringLiteral("ru"));
    QTRY_VERIFY(hasButton(QStringLiteral("Отмена")));
    test::await(preferences.localeCode()); // the detached writes finish first
}

QTEST_MAIN(TestThemeController)
#include "test_theme_controller.moc"
