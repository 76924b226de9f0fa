/*
 * Turns the company, client and equipment ids of a document into the texts shown for them, and
 * flags ids whose row was not found. There are two ways in: resolve and resolveAll read rows
 * asynchronously through lookup, which remembers them for the length of one call, while resolveIn
 * reads directly on a connection the caller already holds. Both gather the rows into NamedRows and
 * finish in namesFrom, so the naming rules stay the same on either path.
 */
#include "features/documents/application/display_name_resolver.h"

#include "features/directories/data/directory_repository.h"

namespace kelmor {
namespace {

bool variantHasText(const QVariant &value)
{
    return value.isValid() && !value.toString().trimmed().isEmpty();
}

// Blank text is passed on as it is, unlike in variantHasText; only an invalid value gives nullopt.
std::optional<QString> displayTextOf(const DirectoryEntity &entity, const QString &column)
{
    const QVariant value = entity.values.value(column);
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// "<brand> <model>" of the parts that have text (else the row's title), then " / " and the
// first identifier that has text.
QString equipmentTitle(const DirectoryEntity &equipment)
{
    QStringList nameParts;
    for (const char *column : {"brand", "model"}) {
        const QVariant value = equipment.values.value(QString::fromLatin1(column));
        if (variantHasText(value))
            nameParts.append(value.toString());
    }
    // With brand "Acme" and model "200" this is "Acme 200"; with only one of them there is no
    // stray space, because blank parts were never appended.
    QString name = nameParts.join(QLatin1Char(' '));
    if (name.isEmpty())
        name = equipment.title;
    // The order is a priority: a row with both a vin and a serial number shows the vin. When the
    // first three candidates without text are passed over, the state number is the last resort.
    for (const char *column : {"vin", "chassis_number", "serial_number", "state_number"}) {
        const QVariant value = equipment.values.value(QString::fromLatin1(column));
        if (variantHasText(value))
            return name + QStringLiteral(" / ") + value.toString();
    }
    return name;
}

// The customer of a work order, else the document's client.
std::optional<QString> namedClientId(const DocumentRecord &document)
{
    // Presence decides here, not text: a customer id that is present but blank still takes
    // precedence over the client id.
    return document.workOrderCustomerId ? document.workOrderCustomerId : document.clientId;
}

// A lookup by an absent or blank id is not made.
bool isLookupId(const std::optional<QString> &id)
{
    // The trim serves this test only; the lookups receive the id exactly as stored.
    return id && !id->trimmed().isEmpty();
}

} // namespace

DisplayNameResolver::DisplayNameResolver(DirectoryRepository &directories) : m_directories(directories)
{
}

QCoro::Task<DocumentDisplayNames> DisplayNameResolver::resolve(DocumentRecord document)
{
    Lookups lookups;
    auto resolving = resolveWith(document, lookups);
    DocumentDisplayNames names = co_await std::move(resolving);
    co_return names;
}

QCoro::Task<QList<DocumentDisplayNames>> DisplayNameResolver::resolveAll(QList<DocumentRecord> documents)
{
    Lookups lookups;
    QList<DocumentDisplayNames> all;
    all.reserve(documents.size());
    for (const DocumentRecord &document : documents) {
        // Tasks are awaited as named locals: g++ 12 destroys a temporary task twice in
        // some co_await expressions.
        auto resolving = resolveWith(document, lookups);
        DocumentDisplayNames names = co_await std::move(resolving);
        all.append(std::move(names));
    }
    co_return all;
}

// Strings are taken by value because they must outlive the suspension below. The map is only
// borrowed, so the calling coroutine has to keep it alive until this task ends, as resolve and
// resolveAll do by awaiting.
QCoro::Task<std::optional<DirectoryEntity>> DisplayNameResolver::lookup(QString table, QString id, Lookups &lookups)
{
    const QString key = table + QLatin1Char('/') + id;
    // Finding the key is what counts, not finding a row: a stored nullopt answers at once, so a
    // missing row is not queried again for later documents.
    if (const auto known = lookups.constFind(key); known != lookups.constEnd())
        co_return *known;
    auto read = m_directories.byId(table, id, DirectoryScope::everyRow());
    std::optional<DirectoryEntity> row = co_await std::move(read);
    lookups.insert(key, row);
    co_return row;
}

// The reads run one after another, so a row stored by one is there for the next document and the
// shared map never sees two lookups at once. Both references must stay valid until the task
// completes.
QCoro::Task<DocumentDisplayNames> DisplayNameResolver::resolveWith(const DocumentRecord &document, Lookups &lookups)
{
    const std::optional<QString> clientId = namedClientId(document);
    NamedRows rows;
    if (isLookupId(document.companyId)) {
        auto read = lookup(QStringLiteral("companies"), *document.companyId, lookups);
        rows.company = co_await std::move(read);
    }
    if (isLookupId(clientId)) {
        auto read = lookup(QStringLiteral("clients"), *clientId, lookups);
        rows.client = co_await std::move(read);
    }
    if (isLookupId(document.equipmentId)) {
        auto read = lookup(QStringLiteral("equipment"), *document.equipmentId, lookups);
        rows.equipment = co_await std::move(read);
    }
    co_return namesFrom(document, rows);
}

// Runs without suspending and keeps no memory of rows, so each call makes up to three reads.
DocumentDisplayNames DisplayNameResolver::resolveIn(SqlConnection &connection, const DocumentRecord &document)
{
    const std::optional<QString> clientId = namedClientId(document);
    NamedRows rows;
    if (isLookupId(document.companyId))
        rows.company = DirectoryRepository::byIdIn(connection, QStringLiteral("companies"), *document.companyId,
                                                   DirectoryScope::everyRow());
    if (isLookupId(clientId))
        rows.client =
            DirectoryRepository::byIdIn(connection, QStringLiteral("clients"), *clientId, DirectoryScope::everyRow());
    if (isLookupId(document.equipmentId))
        rows.equipment = DirectoryRepository::byIdIn(connection, QStringLiteral("equipment"), *document.equipmentId,
                                                     DirectoryScope::everyRow());
    return namesFrom(document, rows);
}

DocumentDisplayNames DisplayNameResolver::namesFrom(const DocumentRecord &document, const NamedRows &rows)
{
    DocumentDisplayNames names;
    if (rows.company)
        names.companyName = rows.company->title;
    if (rows.client) {
        names.clientName = rows.client->title;
        names.clientType = displayTextOf(*rows.client, QStringLiteral("client_type"));
        names.clientInn = displayTextOf(*rows.client, QStringLiteral("inn"));
        names.clientPhone = displayTextOf(*rows.client, QStringLiteral("phone"));
    }
    if (rows.equipment)
        names.equipmentTitle = equipmentTitle(*rows.equipment);

    // An id that is present but blank still names a row that is not there.
    names.companyMissing = document.companyId.has_value() && !rows.company;
    // Uses the same choice of id as the lookup, so the flag refers to the customer whenever a work
    // order names one.
    names.clientMissing = namedClientId(document).has_value() && !rows.client;
    names.equipmentMissing = document.equipmentId.has_value() && !rows.equipment;
    return names;
}

} // namespace kelmor
