/*
 * Converts a journal entry between its database row and its exported JSON. `fromMap` is strict: a
 * row that breaks the rules for required columns, the date or the extra data throws instead of
 * yielding a partly filled entry. `toJson` goes the other way and leaves out the keys of absent
 * optional fields.
 */
#include "core/diagnostics/error_log_entry.h"

#include "core/common/local_time.h"
#include "core/database/sql_connection.h"

#include <stdexcept>

namespace kelmor {
namespace {

QString requiredText(const SqlRow &row, const char *column)
{
    const QString name = QString::fromLatin1(column);
    // NULL alone is refused here; an empty string passes as a value.
    if (row.isNull(name))
        throw std::runtime_error("error_logs: column " + std::string(column) + " is empty");
    return row.text(name);
}

std::optional<QString> optionalText(const SqlRow &row, const char *column)
{
    const QString name = QString::fromLatin1(column);
    if (row.isNull(name))
        return std::nullopt;
    return row.text(name);
}

void putIfPresent(nlohmann::ordered_json &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = value->toStdString();
}

} // namespace

ErrorLogEntry ErrorLogEntry::fromMap(const SqlRow &row)
{
    ErrorLogEntry entry;
    entry.id = requiredText(row, "id");
    const QString createdAt = requiredText(row, "created_at");
    entry.createdAt = parseIsoDateTime(createdAt);
    if (!entry.createdAt.isValid())
        throw std::runtime_error("error_logs: created_at is not an ISO-8601 date-time: " + createdAt.toStdString());
    entry.level = requiredText(row, "level");
    entry.category = requiredText(row, "category");
    entry.screen = optionalText(row, "screen");
    entry.action = optionalText(row, "action");
    entry.userMessage = optionalText(row, "user_message");
    entry.technicalMessage = optionalText(row, "technical_message");
    entry.stackTrace = optionalText(row, "stack_trace");
    entry.documentId = optionalText(row, "document_id");
    const std::optional<QString> extra = optionalText(row, "extra_json");
    // An empty string counts as no extra data, just as NULL does, and does not reach the parser.
    if (extra && !extra->isEmpty()) {
        // With exceptions off, malformed text gives a discarded value, which is not an object
        // either. Broken text and valid JSON such as `[1]` therefore both end in the throw below.
        auto decoded = nlohmann::ordered_json::parse(extra->toStdString(), nullptr, false);
        if (!decoded.is_object())
            throw std::runtime_error("error_logs: extra_json is not a JSON object");
        entry.extra = std::move(decoded);
    }
    return entry;
}

nlohmann::ordered_json ErrorLogEntry::toJson(bool includeStackTrace) const
{
    // An ordered object keeps the keys in the order they are added here, so the exported entries
    // all read alike.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["id"] = id.toStdString();
    json["created_at"] = toLocalIso(createdAt).toStdString();
    json["level"] = level.toStdString();
    json["category"] = category.toStdString();
    putIfPresent(json, "screen", screen);
    putIfPresent(json, "action", action);
    putIfPresent(json, "user_message", userMessage);
    putIfPresent(json, "technical_message", technicalMessage);
    if (includeStackTrace)
        putIfPresent(json, "stack_trace", stackTrace);
    putIfPresent(json, "document_id", documentId);
    // Nested as a JSON object under "extra", not as the text that the `extra_json` column holds.
    if (extra)
        json["extra"] = *extra;
    return json;
}

} // namespace kelmor
