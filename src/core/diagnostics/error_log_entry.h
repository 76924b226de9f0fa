#pragma once

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace kelmor {

class SqlRow;

// Levels of a journal entry.
inline constexpr auto kErrorLevelError = "error";
inline constexpr auto kErrorLevelFatal = "fatal";

// Categories: where a failure was caught.
namespace error_category {
inline constexpr auto kZone = "zone";         // escaped a detached coroutine
inline constexpr auto kPlatform = "platform"; // std::terminate or a fatal Qt message
inline constexpr auto kToolkit = "toolkit";   // escaped an event handler or slot
inline constexpr auto kStartup = "startup";
inline constexpr auto kUi = "ui";
} // namespace error_category

// One row of `error_logs`.
struct ErrorLogEntry {
    QString id;
    QDateTime createdAt;
    QString level;
    QString category;
    std::optional<QString> screen;
    std::optional<QString> action;
    std::optional<QString> userMessage;
    std::optional<QString> technicalMessage;
    std::optional<QString> stackTrace;
    std::optional<QString> documentId;
    std::optional<nlohmann::ordered_json> extra; // always a JSON object when present

    // Reads a row. Throws std::runtime_error when a required column is NULL, when
    // `created_at` is not an ISO-8601 date-time or when `extra_json` is not a JSON object.
    static ErrorLogEntry fromMap(const SqlRow &row);

    // The entry as the export writes it; absent fields have no key.
    nlohmann::ordered_json toJson(bool includeStackTrace = true) const;
};

} // namespace kelmor
