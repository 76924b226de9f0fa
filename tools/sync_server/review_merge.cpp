/*
 * Settles the review columns of a pushed row against the stored ones without any state of its own:
 * it builds lists of the values a device may hold, and later tests a push against them.
 */
#include "review_merge.h"

#include <algorithm>

namespace kelmor::devserver {

namespace {

Json valueOrNull(const Json &row, const char *column)
{
    const auto it = row.find(column);
    return it == row.end() ? Json(nullptr) : *it;
}

bool holds(const Json &values, const Json &value)
{
    return values.is_array() && std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

Json reviewValuesOf(const Json &row)
{
    Json values = Json::object();
    for (const char *column : kReviewColumns)
        values[column] = Json::array({valueOrNull(row, column)});
    return values;
}

Json heldAfterPush(const Json &stored, const Json &pushed)
{
    Json held = reviewValuesOf(stored);
    for (const char *column : kReviewColumns) {
        const auto value = pushed.find(column);
        // Equal values are listed once: stored "approved" and pushed "pending" give both, two
        // equal ones give one.
        if (value != pushed.end() && !holds(held[column], *value))
            held[column].push_back(*value);
    }
    return held;
}

Json withReviewKept(Json pushed, const Json &stored, const Json &heldAtBase)
{
    for (const char *column : kReviewColumns) {
        const auto value = pushed.find(column);
        const auto held = heldAtBase.find(column);
        // With "pending" on the held list, pushing "pending" counts as untouched and takes the
        // stored value.
        const bool leftAsHeld = value == pushed.end() || (held != heldAtBase.end() && holds(*held, *value));
        if (!leftAsHeld)
            continue;
        if (stored.contains(column))
            pushed[column] = stored[column];
        else
            pushed.erase(column);
    }
    return pushed;
}

} // namespace kelmor::devserver
