#include "features/directories/domain/directory_definition.h"

#include "core/common/local_time.h"
#include "features/directories/domain/directory_argument_error.h"

namespace kelmor {
namespace {

DirectoryField field(const char *key, const QString &label, bool required = false, int lines = 1)
{
    return DirectoryField{QString::fromLatin1(key), label, required, lines};
}

QList<DirectoryDefinition> buildDefinitions()
{
    QList<DirectoryDefinition> list;
    list.append({QStringLiteral("companies"),
                 QStringLiteral("name"),
                 QStringLiteral("address"),
                 {
                     field("name", QStringLiteral("Название"), true),
                     field("registration_number", QStringLiteral("ИНН / рег. номер")),
                     field("address", QStringLiteral("Адрес"), false, 2),
                     field("phone", QStringLiteral("Телефон")),
                     field("email", QStringLiteral("Email")),
                     field("website", QStringLiteral("Сайт")),
                     field("logo_path", QStringLiteral("Путь к логотипу")),
                     field("primary_color", QStringLiteral("Основной цвет")),
                     field("secondary_color", QStringLiteral("Дополнительный цвет")),
                     field("footer_text", QStringLiteral("Текст подвала"), false, 2),
                     field("document_number_template", QStringLiteral("Шаблон номера")),
                 }});
    list.append({QStringLiteral("clients"),
                 QStringLiteral("name"),
                 QStringLiteral("contact_person"),
                 {
                     field("client_type", QStringLiteral("clientType")),
                     field("name", QStringLiteral("clientName"), true),
                     field("inn", QStringLiteral("registrationNumber")),
                     field("address", QStringLiteral("address"), false, 2),
                     field("phone", QStringLiteral("phone")),
                     field("email", QStringLiteral("email")),
                     field("contact_person", QStringLiteral("contactPerson")),
                     field("contact_position", QStringLiteral("contactPosition")),
                     field("comment", QStringLiteral("comment"), false, 3),
                 }});
    list.append({QStringLiteral("equipment"),
                 QStringLiteral("model"),
                 QStringLiteral("state_number"),
                 {
                     field("client_id", QStringLiteral("ID клиента")),
                     field("equipment_type", QStringLiteral("Тип техники")),
                     field("brand", QStringLiteral("Марка")),
                     field("model", QStringLiteral("Модель"), true),
                     field("vin", QStringLiteral("VIN")),
                     field("chassis_number", QStringLiteral("Номер шасси")),
                     field("serial_number", QStringLiteral("Серийный номер")),
                     field("state_number", QStringLiteral("Гос. номер")),
                     field("inventory_number", QStringLiteral("Инвентарный номер")),
                     field("operating_hours", QStringLiteral("Моточасы")),
                     field("comment", QStringLiteral("Комментарий"), false, 3),
                 }});
    list.append({QStringLiteral("employees"),
                 QStringLiteral("full_name"),
                 QStringLiteral("position"),
                 {
                     field("company_id", QStringLiteral("Компания")),
                     field("full_name", QStringLiteral("ФИО"), true),
                     field("position", QStringLiteral("Должность / специальность")),
                     field("phone", QStringLiteral("Телефон")),
                     field("email", QStringLiteral("email")),
                     field("comment", QStringLiteral("comment"), false, 2),
                     field("is_primary", QStringLiteral("primary_executor")),
                     field("registration_code", QStringLiteral("employee_registration_code")),
                 }});
    list.append({QStringLiteral("responsibles"),
                 QStringLiteral("full_name"),
                 QStringLiteral("position"),
                 {
                     field("client_id", QStringLiteral("client")),
                     field("full_name", QStringLiteral("fullName"), true),
                     field("position", QStringLiteral("position")),
                     field("phone", QStringLiteral("phone")),
                     field("email", QStringLiteral("email")),
                     field("comment", QStringLiteral("comment"), false, 2),
                 }});
    list.append({QStringLiteral("defect_categories"),
                 QStringLiteral("name"),
                 std::nullopt,
                 {field("name", QStringLiteral("category"), true)}});
    list.append({QStringLiteral("repair_object_types"),
                 QStringLiteral("name"),
                 std::nullopt,
                 {field("name", QStringLiteral("repair_object_type"), true)}});
    list.append({QStringLiteral("defect_templates"),
                 QStringLiteral("defect_name"),
                 QStringLiteral("category"),
                 {
                     field("category", QStringLiteral("Категория")),
                     field("defect_name", QStringLiteral("Название дефекта"), true),
                     field("defect_description", QStringLiteral("Описание"), false, 3),
                     field("default_recommendation", QStringLiteral("Рекомендация"), false, 3),
                     field("severity", QStringLiteral("Критичность")),
                     field("object_group", QStringLiteral("Группа объекта")),
                     field("comment", QStringLiteral("Комментарий"), false, 3),
                 }});
    list.append({QStringLiteral("parts"),
                 QStringLiteral("name"),
                 QStringLiteral("article_number"),
                 {
                     field("article_number", QStringLiteral("Артикул"), true),
                     field("name", QStringLiteral("Название"), true),
                     field("unit", QStringLiteral("Единица измерения")),
                     field("unit_price", QStringLiteral("Цена за единицу")),
                     field("stock_quantity", QStringLiteral("Остаток на складе")),
                     field("supplier", QStringLiteral("Поставщик")),
                     field("comment", QStringLiteral("Комментарий"), false, 2),
                 }});
    return list;
}

bool isNonEmptyText(const QVariant &value)
{
    return value.isValid() && value.typeId() == QMetaType::QString && !value.toString().isEmpty();
}

} // namespace

bool DirectoryDefinition::hasField(const QString &column) const
{
    for (const DirectoryField &f : fields) {
        if (f.key == column)
            return true;
    }
    return false;
}

QStringList DirectoryDefinition::fieldKeys() const
{
    QStringList keys;
    for (const DirectoryField &f : fields)
        keys.append(f.key);
    return keys;
}

const QList<DirectoryDefinition> &directoryDefinitions()
{
    static const QList<DirectoryDefinition> definitions = buildDefinitions();
    return definitions;
}

const DirectoryDefinition *findDirectoryDefinition(const QString &table)
{
    for (const DirectoryDefinition &definition : directoryDefinitions()) {
        if (definition.table == table)
            return &definition;
    }
    return nullptr;
}

const DirectoryDefinition &directoryDefinition(const QString &table)
{
    if (const DirectoryDefinition *definition = findDirectoryDefinition(table))
        return *definition;
    throw InvalidArgumentError(QStringLiteral("table"), QStringLiteral("Unsupported directory"),
                               table.isNull() ? QStringLiteral("") : table);
}

QString untitledDirectoryRowTitle()
{
    return QStringLiteral("Без названия");
}

QString normalizedClientType(const ColumnMap &row)
{
    const QVariant stored = row.value(QStringLiteral("client_type"));
    if (stored.typeId() == QMetaType::QString) {
        const QString type = stored.toString();
        if (type == QLatin1String("organization") || type == QLatin1String("private_person"))
            return type;
    }
    if (isNonEmptyText(row.value(QStringLiteral("inn"))))
        return QStringLiteral("organization");
    const bool noContact = !isNonEmptyText(row.value(QStringLiteral("contact_person")));
    const bool noPosition = !isNonEmptyText(row.value(QStringLiteral("contact_position")));
    if (noContact && noPosition)
        return QStringLiteral("private_person");
    return QStringLiteral("organization");
}

DirectoryEntity DirectoryEntity::fromRow(const DirectoryDefinition &definition, const ColumnMap &row)
{
    DirectoryEntity entity;
    entity.values = row;
    if (definition.table == QLatin1String("clients"))
        entity.values.set(QStringLiteral("client_type"), normalizedClientType(row));

    entity.id = row.value(QStringLiteral("id")).toString();
    const QVariant title = row.value(definition.titleField);
    entity.title = title.typeId() == QMetaType::QString && !title.toString().trimmed().isEmpty()
                       ? title.toString()
                       : untitledDirectoryRowTitle();
    if (definition.subtitleField) {
        const QVariant subtitle = row.value(*definition.subtitleField);
        if (subtitle.isValid())
            entity.subtitle = subtitle.toString();
    }
    entity.updatedAt = parseIsoDateTime(row.value(QStringLiteral("updated_at")).toString()).toLocalTime();
    return entity;
}

} // namespace kelmor
