// Checker fixture: a feature that includes a file of src/app other than the providers,
// which the layering check must refuse; the providers and a lower feature are allowed.
#pragma once

#include "app/main_window.h"
#include "app/providers.h"
#include "features/directories/domain/directory_definition.h"
