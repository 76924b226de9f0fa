#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class DirectoryRepository;

// What the directories offer the features above them; the composition root (src/app)
// gives each provider its factory.
struct DirectoryProviders {
    // The directory rows (clients, equipment, employees, parts, ...).
    Provider<DirectoryRepository> directoryRepositoryProvider;
};

} // namespace kelmor
