#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace kelmor {

// One table of texts in one language: the keys in their written order and the lookup map.
struct TextTable {
    QStringList keys;
    QHash<QString, QString> texts;
};

// The three constant text tables, read once from the compiled-in resources and kept for
// the life of the process. Lookups never touch the files again.
class LocalizationTables {
public:
    // The release table and the PDF and spreadsheet table come in Russian and English;
    // the dictionaries hold one map per language code.
    enum class Table { Release, Dictionary, Pdf };

    static const LocalizationTables &instance();

    // The table in the given language ("ru" or "en"); nullptr for any other code.
    const TextTable *table(Table table, const QString &languageCode) const;

private:
    LocalizationTables();

    TextTable m_releaseRu, m_releaseEn;
    TextTable m_dictionaryRu, m_dictionaryEn;
    TextTable m_pdfRu, m_pdfEn;
};

} // namespace kelmor
