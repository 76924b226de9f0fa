// Checker fixture: a header outside core and the features, which the direct check of a
// feature's includes does not rank, passing on a documents header.
#pragma once

#include "features/documents/domain/document_type.h"
