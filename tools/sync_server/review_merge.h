#pragma once

#include <nlohmann/json.hpp>

namespace kelmor::devserver {

using Json = nlohmann::ordered_json;

// The columns of a document's row that the server's own review writes (a send for
// approval, a reviewer's decision) instead of a device: the agreement state, and the
// reason a reviewer gave for returning the document.
inline constexpr const char *kReviewColumns[] = {"agreement_status", "agreement_comment"};

// What a device whose copy stands at one version of a row may hold in the review columns:
// {column: [value, ...]}, an absent column read as null.
Json reviewValuesOf(const Json &row);

// What a device may hold at the version `stored` that its push (`pushed`) just made: the
// stored values, and the pushed ones it holds until its next pull brings the stored.
Json heldAfterPush(const Json &stored, const Json &pushed);

// The pushed row with every review column that the push leaves as its device held it
// (`heldAtBase`, or the column absent from the push) taken from the stored row instead:
// the server's later review writes survive a device's edit of the other columns, while a
// value the device chose itself stands.
Json withReviewKept(Json pushed, const Json &stored, const Json &heldAtBase);

} // namespace kelmor::devserver
