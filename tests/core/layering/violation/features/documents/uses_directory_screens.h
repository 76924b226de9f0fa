#pragma once

// Planted: the directory screens stand above the documents feature, so a document file
// must not include them, although the directories feature itself is below documents.
#include "features/directories/presentation/directory_list_screen.h"
