/*
 * Turns a text key into the words shown, by trying in-memory tables in turn, and holds the
 * process-wide language that the one-argument lookup uses. That language is copied out under the
 * read lock, which is released before the tables are searched. Locale names are cut to a bare
 * language code before they are compared or stored.
 */
#include "core/l10n/app_localizations.h"

#include "core/l10n/localization_tables.h"

#include <QReadWriteLock>

namespace kelmor {

namespace {

using Table = LocalizationTables::Table;

// Written only from the user-interface thread, but lookups may come from worker threads
// (error messages built in services), so reads and writes are guarded.
QReadWriteLock g_localeLock;
QString g_currentLocale = QStringLiteral("ru");

// Null means the table or the key is absent; an entry with an empty text still counts as a hit.
// The pointer leads into the table itself, which lives as long as the process.
const QString *findEntry(const TextTable *table, const QString &key)
{
    if (!table)
        return nullptr;
    const auto it = table->texts.constFind(key);
    return it == table->texts.constEnd() ? nullptr : &it.value();
}

} // namespace

QString AppLocalizations::languageCode(const QString &localeCode)
{
    // "zh-Hant_TW" is cut to "zh-Hant", then to "zh". Lower-casing has to precede the replacement
    // lookup, whose keys are lower case: "IW" becomes "iw", then "he".
    QString code = localeCode.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0).toLower();
    // Deprecated ISO 639 codes that platforms still hand out.
    static const QHash<QString, QString> replacements{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    return replacements.value(code, code);
}

QString AppLocalizations::text(const QString &key, const QString &localeCode)
{
    const LocalizationTables &tables = LocalizationTables::instance();
    const QString language = languageCode(localeCode);
    // For "de" this gives "ru", so a Russian release text wins over the English dictionary.
    const QString tableLanguage = language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru");

    if (const QString *hit = findEntry(tables.table(Table::Release, tableLanguage), key))
        return *hit;
    if (const QString *hit = findEntry(tables.table(Table::Dictionary, language), key))
        return *hit;
    if (const QString *hit = findEntry(tables.table(Table::Dictionary, QStringLiteral("en")), key))
        return *hit;
    if (const QString *hit = findEntry(tables.table(Table::Pdf, tableLanguage), key))
        return *hit;
    return key;
}

QString AppLocalizations::text(const QString &key)
{
    return text(key, currentLocale());
}

QString AppLocalizations::currentLocale()
{
    QReadLocker lock(&g_localeLock);
    return g_currentLocale;
}

void AppLocalizations::setCurrentLocale(const QString &code)
{
    // "en-GB" is stored as "en", while "de" falls back to the first entry of supportedLocales(),
    // so the order of that list matters.
    const QString resolved = isSupported(code) ? languageCode(code) : supportedLocales().constFirst();
    QWriteLocker lock(&g_localeLock);
    g_currentLocale = resolved;
}

QStringList AppLocalizations::supportedLocales()
{
    return {QStringLiteral("ru"), QStringLiteral("en")};
}

bool AppLocalizations::isSupported(const QString &localeCode)
{
    return supportedLocales().contains(languageCode(localeCode));
}

QString l10n(const char *key)
{
    return AppLocalizations::text(QString::fromUtf8(key));
}

} // namespace kelmor
