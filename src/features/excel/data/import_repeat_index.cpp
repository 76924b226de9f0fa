#include "features/excel/data/import_repeat_index.h"

#include <QHashFunctions>

#include <bit>

namespace kelmor {
namespace {

size_t identityKeyHash(const IdentityKey &key, size_t seed)
{
    return qHashMulti(seed, int(key.kind), key.text);
}

// The identity column `column` as the import stores it from `values`: a column the
// workbook lacks is NULL, but for those the apply gives a value of their own (a client's
// name "", a template's category "other" and name ""; see the column table of
// import_apply_service.cpp).
QString storedIdentityText(ExcelDataType type, const ImportValues &values, int column)
{
    const QString &name = identityColumns(type).at(column);
    const QString text = values.value(name);
    if (!text.isNull())
        return text;
    if (type == ExcelDataType::DefectTemplates && name == QLatin1String("category"))
        return QStringLiteral("other");
    if ((type == ExcelDataType::Clients && name == QLatin1String("name"))
        || (type == ExcelDataType::DefectTemplates && name == QLatin1String("defect_name")))
        return QString(QLatin1String(""));
    return QString();
}

template <typename Visit>
void forEachKeyOf(ExcelDataType type, const ImportValues &values, IdentityKeyKinds kinds, Visit visit)
{
    forEachStoredIdentityKey(
        type, [type, &values](int column) { return storedIdentityText(type, values, column); }, visit, kinds);
}

} // namespace

ImportRepeatIndex::ImportRepeatIndex(ExcelDataType type, const QList<ExcelImportRow> &rows)
    : m_type(type), m_rows(rows), m_seed(qGlobalQHashSeed())
{
    // A key of a kind no row is looked up by is never found: it is not kept (a workbook of
    // clients with INNs keeps no names). Found without folding a text.
    qsizetype rowsLookingUp = 0;
    m_lookupKinds.assign(size_t(rows.size()), -1);
    for (qsizetype place = 0; place < rows.size(); ++place) {
        const ExcelImportRow &row = rows.at(place);
        if (row.status == ImportRowStatus::Error)
            continue;
        ++rowsLookingUp;
        if (const std::optional<IdentityKeyKind> kind = identityLookupKind(type, row.values)) {
            m_lookupKinds[size_t(place)] = qint8(*kind);
            m_lookedUp |= identityKeyKindBit(*kind);
        }
    }
    // Sized once for the most keys the rows can have, so the table is never held twice
    // while it grows.
    m_firstRowOfKey.reserve(std::popcount(m_lookedUp) * rowsLookingUp);
}

void ImportRepeatIndex::remember(qsizetype place)
{
    if (m_lookedUp == 0)
        return;
    forEachKeyOf(m_type, m_rows.at(place).values, m_lookedUp, [this, place](const IdentityKey &key) {
        const qsizetype before = m_firstRowOfKey.size();
        qsizetype &first = m_firstRowOfKey[identityKeyHash(key, m_seed)];
        if (m_firstRowOfKey.size() != before)
            first = place;
    });
}

std::optional<qsizetype> ImportRepeatIndex::find(qsizetype place) const
{
    const qint8 kind = m_lookupKinds.at(size_t(place));
    if (m_firstRowOfKey.isEmpty() || kind < 0)
        return std::nullopt;
    const std::optional<IdentityKey> key = identityLookupKey(IdentityKeyKind(kind), m_rows.at(place).values);
    const auto found = m_firstRowOfKey.constFind(identityKeyHash(*key, m_seed));
    if (found == m_firstRowOfKey.cend())
        return std::nullopt;
    // Two keys of one hash are told apart by the row's own keys: the later key then finds
    // no row, as if it had none.
    bool matches = false;
    forEachKeyOf(m_type, m_rows.at(found.value()).values, identityKeyKindBit(key->kind), [&](const IdentityKey &stored) {
        matches = matches || (stored.kind == key->kind && stored.text == key->text);
    });
    return matches ? std::optional<qsizetype>(found.value()) : std::nullopt;
}

} // namespace kelmor
