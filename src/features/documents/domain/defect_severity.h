#pragma once

#include "features/documents/domain/translate.h"

#include <QString>
#include <QStringList>

namespace kelmor {

// The severities the application offers, in the picker's order. A stored severity may
// be any other text (older rows, imports); such a text is shown and saved unchanged.
const QStringList &defectSeverityValues();

// The label of a severity value; any text that is not exactly one of the five values
// (also "Medium" with a capital) comes back unchanged.
QString severityLabel(const Translate &translate, const QString &value);

// How a severity text is coloured. The rules look at the lower-cased text, so stored
// Russian labels ("Высокая") colour like their values; the first rule that holds wins.
enum class SeverityTone { Critical, High, Medium, Other };
SeverityTone severityTone(const QString &severity);

// A defect card shows the severity when its trimmed text is neither empty nor "none".
bool isSeverityShown(const QString &severity);

} // namespace kelmor
