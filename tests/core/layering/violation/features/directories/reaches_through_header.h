// Checker fixture: a low feature that reaches a higher one only through a header it
// includes, which the layering check must refuse.
#pragma once

#include "features/directories/domain/directory_definition.h"
#include "shared/document_bridge.h"
