// Checker fixture: a core header that reaches into a feature, which the layering check
// must refuse.
#pragma once

#include "core/common/uuid.h"
#include "features/documents/domain/document_type.h"
