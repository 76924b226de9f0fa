#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// What the display-name lookup found for a document's company, client and equipment.
// A "missing" flag is set when the document names a row that does not exist.
struct DocumentDisplayNames {
    std::optional<QString> companyName;
    std::optional<QString> clientName;
    std::optional<QString> clientType;
    std::optional<QString> clientInn;
    std::optional<QString> clientPhone;
    std::optional<QString> equipmentTitle;
    bool companyMissing = false;
    bool clientMissing = false;
    bool equipmentMissing = false;
};

} // namespace kelmor
