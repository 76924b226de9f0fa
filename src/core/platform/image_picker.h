#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

namespace kelmor {

// The platform's way of choosing image files. Answers the chosen paths, untouched;
// empty when the user chose nothing.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;
    virtual QCoro::Task<QStringList> pickImages(bool allowMultiple) = 0;
};

} // namespace kelmor
