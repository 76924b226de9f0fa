// Checker fixture: a low feature that reaches up into a higher one, which the layering
// check must refuse.
#pragma once

#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/document_type.h"
