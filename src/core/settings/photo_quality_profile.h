#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// How much a picked photograph is reduced before it is stored.
enum class PhotoQualityProfile { Economy, Standard, Original };

QString photoQualityStorage(PhotoQualityProfile profile);
// The profile whose stored string equals `text` exactly; anything else gives Standard.
PhotoQualityProfile photoQualityFromStorage(const std::optional<QString> &text);
// Longest side in pixels after reduction; none means no reduction.
std::optional<int> photoQualityMaxSide(PhotoQualityProfile profile);
int photoQualityJpegQuality(PhotoQualityProfile profile);

} // namespace kelmor
