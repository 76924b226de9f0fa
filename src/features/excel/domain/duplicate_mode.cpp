/*
 * Converts duplicate modes to and from their stored text; reading tries each listed mode through
 * the writing function, so the strings are spelled in one place.
 */
#include "features/excel/domain/duplicate_mode.h"

namespace kelmor {

const QList<DuplicateMode> &allDuplicateModes()
{
    static const QList<DuplicateMode> modes{DuplicateMode::SkipDuplicates, DuplicateMode::UpdateExisting,
                                            DuplicateMode::CreateNew};
    return modes;
}

QString duplicateModeStorage(DuplicateMode mode)
{
    switch (mode) {
    case DuplicateMode::SkipDuplicates:
        break;
    case DuplicateMode::UpdateExisting:
        return QStringLiteral("update_existing");
    case DuplicateMode::CreateNew:
        return QStringLiteral("create_new");
    }
    return QStringLiteral("skip_duplicates");
}

DuplicateMode duplicateModeFromStorage(const std::optional<QString> &text)
{
    // No text and an unknown text both end at the fallback, and so does "Create_New", since case
    // counts.
    if (text) {
        for (DuplicateMode mode : allDuplicateModes()) {
            if (*text == duplicateModeStorage(mode))
                return mode;
        }
    }
    return DuplicateMode::SkipDuplicates;
}

} // namespace kelmor
