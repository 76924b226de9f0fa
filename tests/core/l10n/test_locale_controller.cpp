#include "core/database/app_database.h"
#include "core/l10n/app_localizations.h"
#include "core/l10n/locale_controller.h"
#include "core/settings/app_preferences_repository.h"
#include "core/settings/settings_table.h"
#include "support/await_task.h"
#include "support/scoped_language.h"
#include "support/temp_data_root.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kelmor;

namespace {

// Counts the QEvent::LanguageChange events that reach the application object.
class LanguageChangeCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

// Texts Qt itself shows, read from live widgets made before the language changes: a
// button box's and a message box's standard Cancel, and the file dialog's accept button
// and file name label (Qt's own dialog, which the pickers show where the platform offers
// none of its own). Without their mnemonic marks: the file dialog's and its button box's
// own retranslations set the accept button's text with and without one.
class QtOwnTexts {
public:
    QtOwnTexts()
    {
        m_buttons.setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        m_message.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
        m_files.setOption(QFileDialog::DontUseNativeDialog);
        m_files.setFileMode(QFileDialog::ExistingFile);
    }

    QStringList shown() const
    {
        const auto *fileButtons = m_files.findChild<QDialogButtonBox *>();
        const auto *fileNameLabel = m_files.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        if (!fileButtons || !fileNameLabel)
            return {};
        QStringList texts{m_buttons.button(QDialogButtonBox::Cancel)->text(),
                          m_message.button(QMessageBox::Cancel)->text(),
                          fileButtons->button(QDialogButtonBox::Open)->text(), fileNameLabel->text()};
        return texts.replaceInStrings(QStringLiteral("&"), QString());
    }

private:
    QDialogButtonBox m_buttons;
    QMessageBox m_message;
    QFileDialog m_files;
};

const QStringList kQtTextsRu{"Отмена", "Отмена", "Открыть", "Имя файла:"};
const QStringList kQtTextsEn{"Cancel", "Cancel", "Open", "File name:"};

} // namespace

class TestLocaleController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsTheStoredLanguage_data();
    void loadsTheStoredLanguage();
    void setLocaleSwitchesAtOnceAndStores();
    void aChoiceDuringLoadIsKept();
    void aFailingDatabaseKeepsRussianAndTheChoice();
    void qtOwnTextsFollowTheLanguage_data();
    void qtOwnTextsFollowTheLanguage();
};

void TestLocaleController::loadsTheStoredLanguage_data()
{
    QTest::addColumn<QString>("stored"); // null: no row
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("changes");
    QTest::newRow("nothing stored") << QString() << "ru"
                                    << "Отмена" << 0;
    QTest::newRow("empty") << ""
                           << "ru"
                           << "Отмена" << 0;
    QTest::newRow("en") << "en"
                        << "en"
                        << "Cancel" << 1;
    QTest::newRow("ru") << "ru"
                        << "ru"
                        << "Отмена" << 0;
    // Kept as chosen, but the screens can only show Russian for it.
    QTest::newRow("unsupported") << "de"
                                 << "de"
                                 << "Отмена" << 1;
}

void TestLocaleController::loadsTheStoredLanguage()
{
    const test::ScopedLanguage keptLanguage; // each controller switches it
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(QString, shown);
    QFETCH(int, changes);

    test::TempDataRoot root;
    AppDatabase db;
    if (!stored.isNull())
        test::await(writeSetting(db, QStringLiteral("ui_locale"), stored));
    AppPreferencesRepository preferences(db);
    LocaleController controller(preferences);
    QCOMPARE(controller.locale(), QStringLiteral("ru"));

    QSignalSpy spy(&controller, &LocaleController::changed);
    test::await(controller.load());
    QCOMPARE(controller.locale(), locale);
    QCOMPARE(spy.count(), changes);
    QCOMPARE(l10n("cancel"), shown);
}

void TestLocaleController::setLocaleSwitchesAtOnceAndStores()
{
    const test::ScopedLanguage keptLanguage; // each controller switches it
    test::TempDataRoot root;
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    LocaleController controller(preferences);
    LanguageChangeCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    QSignalSpy spy(&controller, &LocaleController::changed);

    controller.setLocale(QStringLiteral("en"));
    // Applied before anything was stored.
    QCOMPARE(controller.locale(), QStringLiteral("en"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(counter.count, 1);
    QCOMPARE(l10n("settings"), QStringLiteral("Settings"));
    QCoreApplication::instance()->removeEventFilter(&counter);

    // The write was queued first, so this read sees it.
    const std::optional<QString> saved = test::await(preferences.localeCode());
    QCOMPARE(saved, std::optional<QString>(QStringLiteral("en")));

    LocaleController restarted(preferences);
    test::await(restarted.load());
    QCOMPARE(restarted.locale(), QStringLiteral("en"));
}

void TestLocaleController::aChoiceDuringLoadIsKept()
{
    const test::ScopedLanguage keptLanguage; // each controller switches it
    test::TempDataRoot root;
    AppDatabase db;
    test::await(writeSetting(db, QStringLiteral("ui_locale"), QStringLiteral("ru")));
    AppPreferencesRepository preferences(db);
    LocaleController controller(preferences);

    auto loading = controller.load(); // its read is queued before the write below
    controller.setLocale(QStringLiteral("en"));
    test::await(std::move(loading));

    QCOMPARE(controller.locale(), QStringLiteral("en"));
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("en"));
    QCOMPARE(test::await(preferences.localeCode()), std::optional<QString>(QStringLiteral("en")));
}

void TestLocaleController::aFailingDatabaseKeepsRussianAndTheChoice()
{
    const test::ScopedLanguage keptLanguage; // each controller switches it
    test::TempDataRoot root;
    // A folder where the database file belongs: every open fails.
    QVERIFY(QDir().mkpath(root.databasePath()));
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    LocaleController controller(preferences);

    test::await(controller.load());
    QCOMPARE(controller.locale(), QStringLiteral("ru"));

    controller.setLocale(QStringLiteral("en"));
    QCOMPARE(controller.locale(), QStringLiteral("en"));
    // Let the failed write finish; nothing is thrown at the caller.
    QVERIFY_THROWS_EXCEPTION(std::exception, test::await(preferences.localeCode()));
    QCOMPARE(controller.locale(), QStringLiteral("en"));
}

void TestLocaleController::qtOwnTextsFollowTheLanguage_data()
{
    QTest::addColumn<bool>("installed"); // Qt's translations on the system, else an empty folder
    QTest::addColumn<QStringList>("russian");
    QTest::newRow("Qt's translations installed") << true << kQtTextsRu;
    // A machine without them: the application starts, and Qt's texts stay English.
    QTest::newRow("no Qt translations") << false << kQtTextsEn;
}

void TestLocaleController::qtOwnTextsFollowTheLanguage()
{
    const test::ScopedLanguage keptLanguage; // each controller switches it
    QFETCH(bool, installed);
    QFETCH(QStringList, russian);
    const QString russianFile = QDir(QtTranslations::systemFolder()).filePath(QStringLiteral("qtbase_ru.qm"));
    if (installed) {
        QVERIFY2(QFile::exists(russianFile),
                 qPrintable(russianFile + QStringLiteral(" is missing: scripts/install-deps.sh installs it")));
    }
    QTemporaryDir empty;
    test::TempDataRoot root;
    AppDatabase db;
    AppPreferencesRepository preferences(db);
    auto controller = std::make_unique<LocaleController>(preferences, installed ? QtTranslations::systemFolder()
                                                                               : empty.path());
    QtOwnTexts texts;
    QCOMPARE(texts.shown(), russian);

    controller->setLocale(QStringLiteral("en"));
    QCOMPARE(l10n("cancel"), QStringLiteral("Cancel"));
    QTRY_COMPARE(texts.shown(), kQtTextsEn);
    controller->setLocale(QStringLiteral("ru"));
    QCOMPARE(l10n("cancel"), QStringLiteral("Отмена"));
    QTRY_COMPARE(texts.shown(), russian);
    test::await(preferences.localeCode()); // the detached writes finish first

    // Qt's texts leave with the controller: the next test of the program starts with
    // Qt's English, as one that made no controller.
    controller.reset();
    QTRY_COMPARE(texts.shown(), kQtTextsEn);
}

QTEST_MAIN(TestLocaleController)
#include "test_locale_controller.moc"
