// Checker fixture: a feature that includes files of src/app, the providers among them,
// which the layering check must refuse; a lower feature is allowed.
#pragma once

#include "app/main_window.h"
#include "app/providers.h"
#include "features/directories/domain/directory_definition.h"
