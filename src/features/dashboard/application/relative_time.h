#pragma once

#include "features/documents/domain/translate.h"

#include <QDateTime>
#include <QString>

namespace kelmor {

// The age of `time` at `now` as the dashboard shows it: under a minute (a time in the
// future too) "timeJustNow", under an hour "timeMinutesAgo", under a day "timeHoursAgo",
// 24 to 48 hours "timeYesterday", older the date as "dd.MM.yyyy". Whole units, cut toward
// zero; a time with a zone is compared as the instant it names.
QString relativeTime(const Translate &translate, const QDateTime &time, const QDateTime &now);

} // namespace kelmor
