/*
 * Gives each photo quality profile its stored word, size limit and JPEG quality. Reading compares
 * the text with photoQualityStorage, so both directions share one set of words.
 */
#include "core/settings/photo_quality_profile.h"

namespace kelmor {

QString photoQualityStorage(PhotoQualityProfile profile)
{
    switch (profile) {
    case PhotoQualityProfile::Economy:
        return QStringLiteral("economy");
    case PhotoQualityProfile::Original:
        return QStringLiteral("original");
    case PhotoQualityProfile::Standard:
        break;
    }
    return QStringLiteral("standard");
}

PhotoQualityProfile photoQualityFromStorage(const std::optional<QString> &text)
{
    // A new profile must join this list too, otherwise its stored word would read back as
    // Standard.
    for (PhotoQualityProfile profile :
         {PhotoQualityProfile::Economy, PhotoQualityProfile::Standard, PhotoQualityProfile::Original}) {
        if (text && *text == photoQualityStorage(profile))
            return profile;
    }
    return PhotoQualityProfile::Standard;
}

std::optional<int> photoQualityMaxSide(PhotoQualityProfile profile)
{
    switch (profile) {
    case PhotoQualityProfile::Economy:
        return 1600;
    case PhotoQualityProfile::Standard:
        return 2048;
    case PhotoQualityProfile::Original:
        break;
    }
    // Original has no limit, where Economy stops at 1600 and Standard at 2048.
    return std::nullopt;
}

int photoQualityJpegQuality(PhotoQualityProfile profile)
{
    switch (profile) {
    case PhotoQualityProfile::Economy:
        return 75;
    case PhotoQualityProfile::Standard:
        return 80;
    case PhotoQualityProfile::Original:
        break;
    }
    // Original still has a JPEG quality, the highest of the three, though its size is not limited.
    return 92;
}

} // namespace kelmor
