#pragma once

#include "core/platform/image_picker.h"

#include <QPointer>
#include <QWidget>

namespace kelmor {

// Chooses image files with the system's file dialog.
class FileDialogImagePicker : public ImagePicker {
public:
    explicit FileDialogImagePicker(QWidget *parent = nullptr) : m_parent(parent) {}
    QCoro::Task<QStringList> pickImages(bool allowMultiple) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace kelmor
