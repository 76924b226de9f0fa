#include "core/l10n/localization_tables.h"

#include <QFile>
#include <QtGlobal>

#include <nlohmann/json.hpp>

// Registers the resource when the linker dropped the static initialiser of the library.
static void initTableResources()
{
    Q_INIT_RESOURCE(l10n_tables);
}

namespace kelmor {

namespace {

// Reads ":/l10n/<name>.json". A missing or malformed table is a broken build, not a
// user error, so it stops the process with a clear message.
TextTable readTable(const QString &name)
{
    const QString path = QStringLiteral(":/l10n/%1.json").arg(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Localisation table %s is missing", qPrintable(path));
    const QByteArray bytes = file.readAll();
    // ordered_json keeps the written key order, which QJsonObject would sort away.
    const auto json = nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                                    /*allow_exceptions=*/false);
    if (!json.is_object())
        qFatal("Localisation table %s is not a JSON object", qPrintable(path));
    TextTable table;
    table.keys.reserve(static_cast<qsizetype>(json.size()));
    table.texts.reserve(static_cast<qsizetype>(json.size()));
    for (const auto &[key, value] : json.items()) {
        if (!value.is_string())
            qFatal("Localisation table %s: %s is not a text", qPrintable(path), key.c_str());
        const QString qKey = QString::fromStdString(key);
        table.keys.append(qKey);
        table.texts.insert(qKey, QString::fromStdString(value.get<std::string>()));
    }
    return table;
}

} // namespace

const LocalizationTables &LocalizationTables::instance()
{
    static const LocalizationTables tables;
    return tables;
}

LocalizationTables::LocalizationTables()
{
    initTableResources();
    m_releaseRu = readTable(QStringLiteral("release_ru"));
    m_releaseEn = readTable(QStringLiteral("release_en"));
    m_dictionaryRu = readTable(QStringLiteral("app_ru"));
    m_dictionaryEn = readTable(QStringLiteral("app_en"));
    m_pdfRu = readTable(QStringLiteral("pdf_ru"));
    m_pdfEn = readTable(QStringLiteral("pdf_en"));
}

const TextTable *LocalizationTables::table(Table table, const QString &languageCode) const
{
    const bool ru = languageCode == QLatin1String("ru");
    const bool en = languageCode == QLatin1String("en");
    if (!ru && !en)
        return nullptr;
    switch (table) {
    case Table::Release:
        return ru ? &m_releaseRu : &m_releaseEn;
    case Table::Dictionary:
        return ru ? &m_dictionaryRu : &m_dictionaryEn;
    case Table::Pdf:
        return ru ? &m_pdfRu : &m_pdfEn;
    }
    return nullptr;
}

} // namespace kelmor
