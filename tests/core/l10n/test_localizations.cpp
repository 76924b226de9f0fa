#include "core/l10n/app_localizations.h"
#include "core/l10n/localization_tables.h"
#include "support/scoped_language.h"

#include <QSet>
#include <QTest>

using namespace kelmor;
using Table = LocalizationTables::Table;

class TestLocalizations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tablesHaveTheirKeysInBothLanguages_data();
    void tablesHaveTheirKeysInBothLanguages();
    void noKeyStandsInTwoTables();
    void lookup_data();
    void lookup();
    void currentLocaleDrivesTheLookup();
    void unsupportedCurrentLocaleShowsRussian();
    void supportedLocales_data();
    void supportedLocales();
    void languageCodes();
};

void TestLocalizations::tablesHaveTheirKeysInBothLanguages_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<int>("count");
    QTest::newRow("release") << Table::Release << 357;
    QTest::newRow("dictionaries") << Table::Dictionary << 316;
    QTest::newRow("pdf and spreadsheet") << Table::Pdf << 26;
}

void TestLocalizations::tablesHaveTheirKeysInBothLanguages()
{
    QFETCH(Table, table);
    QFETCH(int, count);
    const auto &tables = LocalizationTables::instance();
    const TextTable *ru = tables.table(table, QStringLiteral("ru"));
    const TextTable *en = tables.table(table, QStringLiteral("en"));
    QVERIFY(ru && en);
    QCOMPARE(ru->keys.size(), count);
    // A key written twice in one file would shrink the map below the key list.
    QCOMPARE(ru->texts.size(), count);
    QCOMPARE(en->texts.size(), count);
    QCOMPARE(en->keys, ru->keys);
    for (const TextTable *language : {ru, en}) {
        for (const QString &key : language->keys)
            QVERIFY2(!language->texts.value(key).trimmed().isEmpty(), qPrintable(key));
    }
    QVERIFY(!tables.table(table, QStringLiteral("de")));
}

void TestLocalizations::noKeyStandsInTwoTables()
{
    const auto &tables = LocalizationTables::instance();
    QSet<QString> seen;
    qsizetype total = 0;
    for (Table table : {Table::Release, Table::Dictionary, Table::Pdf}) {
        const QStringList &keys = tables.table(table, QStringLiteral("ru"))->keys;
        total += keys.size();
        for (const QString &key : keys)
            QVERIFY2(!seen.contains(key), qPrintable(key));
        seen.unite(QSet<QString>(keys.begin(), keys.end()));
    }
    QCOMPARE(total, 699);
}

void TestLocalizations::lookup_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dictionary ru") << "dashboardTitle"
                                   << "ru"
                                   << "Kelmor";
    QTest::newRow("dictionary en") << "dashboardTitle"
                                   << "en"
                                   << "Kelmor";
    QTest::newRow("release ru") << "app_display_name"
                                << "ru"
                                << "Келмор";
    QTest::newRow("release en") << "app_display_name"
                                << "en"
                                << "Kelmor";
    QTest::newRow("release keeps ё") << "responsible_updated"
                                     << "ru"
                                     << "Ответственный обновлён";
    QTest::newRow("pdf table ru") << "regeneratePdf"
                                  << "ru"
                                  << "Сформировать PDF заново";
    QTest::newRow("pdf table en") << "regeneratePdf"
                                  << "en"
                                  << "Regenerate PDF";
    QTest::newRow("placeholder untouched") << "photoCount"
                                           << "ru"
                                           << "Фото: {count}";
    QTest::newRow("number placeholder") << "defect_number"
                                        << "en"
                                        << "Defect #{number}";
    QTest::newRow("printf placeholder") << "deleteSelectedDone"
                                        << "ru"
                                        << "Удалено записей: %d";
    QTest::newRow("unknown key") << "dashboardTitel"
                                 << "ru"
                                 << "dashboardTitel";
    QTest::newRow("keys are case-sensitive") << "DashboardTitle"
                                             << "en"
                                             << "DashboardTitle";
    QTest::newRow("keys are not trimmed") << " cancel"
                                          << "en"
                                          << " cancel";
    QTest::newRow("near keys stay apart 1") << "signature"
                                            << "en"
                                            << "Signature";
    QTest::newRow("near keys stay apart 2") << "blockSignatures"
                                            << "ru"
                                            << "Подписи сторон";
    QTest::newRow("same text, separate key") << "defect_photos_count"
                                             << "en"
                                             << "Photos: {count}";
    QTest::newRow("region ignored") << "cancel"
                                    << "en_GB"
                                    << "Cancel";
    QTest::newRow("bcp47 form") << "cancel"
                                << "ru-RU"
                                << "Отмена";
    // Another language: the release and PDF rows are Russian, the dictionaries fall back
    // to English.
    QTest::newRow("other language, release") << "app_display_name"
                                             << "de"
                                             << "Келмор";
    QTest::newRow("other language, dictionary") << "cancel"
                                                << "de"
                                                << "Cancel";
    QTest::newRow("other language, pdf table") << "openPdf"
                                               << "de"
                                               << "Открыть PDF";
}

void TestLocalizations::lookup()
{
    QFETCH(QString, key);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(AppLocalizations::text(key, locale), expected);
}

void TestLocalizations::currentLocaleDrivesTheLookup()
{
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("ru"));
    QCOMPARE(l10n("startup_retry"), QStringLiteral("Повторить"));
    const test::ScopedLanguage keptLanguage;
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("en"));
    QCOMPARE(AppLocalizations::text(QStringLiteral("startup_retry")), QStringLiteral("Retry"));
    QCOMPARE(l10n("newWorkOrder"), QStringLiteral("Work order"));
}

void TestLocalizations::unsupportedCurrentLocaleShowsRussian()
{
    const test::ScopedLanguage keptLanguage;
    AppLocalizations::setCurrentLocale(QStringLiteral("en"));
    AppLocalizations::setCurrentLocale(QStringLiteral("de"));
    QCOMPARE(AppLocalizations::currentLocale(), QStringLiteral("ru"));
    // Through "de" the dictionaries would answer in English; the screens show Russian.
    QCOMPARE(l10n("cancel"), QStringLiteral("Отмена"));
}

void TestLocalizations::supportedLocales_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("supported");
    QTest::newRow("ru") << "ru" << true;
    QTest::newRow("en") << "en" << true;
    QTest::newRow("en_US") << "en_US" << true;
    QTest::newRow("de") << "de" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("iw") << "iw" << false;
}

void TestLocalizations::supportedLocales()
{
    QFETCH(QString, code);
    QFETCH(bool, supported);
    QCOMPARE(AppLocalizations::isSupported(code), supported);
    QCOMPARE(AppLocalizations::supportedLocales(), QStringList({QStringLiteral("ru"), QStringLiteral("en")}));
}

void TestLocalizations::languageCodes()
{
    QCOMPARE(AppLocalizations::languageCode(QStringLiteral("en_US")), QStringLiteral("en"));
    QCOMPARE(AppLocalizations::languageCode(QStringLiteral("RU")), QStringLiteral("ru"));
    QCOMPARE(AppLocalizations::languageCode(QStringLiteral("iw")), QStringLiteral("he"));
    QCOMPARE(AppLocalizations::languageCode(QStringLiteral("in_ID")), QStringLiteral("id"));
}

QTEST_GUILESS_MAIN(TestLocalizations)
#include "test_localizations.moc"
