#pragma once

// The document screens' fixture with a file chooser that answers what the test set, and
// helpers that write real JPEG files and store photographs of a document.

#include "core/platform/image_picker.h"
#include "core/widgets/transient_message_bar.h"
#include "document_screen_fixture.h"
#include "features/documents/application/photo_picker_service.h"
#include "features/documents/data/defect_repository.h"
#include "features/documents/data/photo_repository.h"
#include "photo_test_support.h"

#include <QTemporaryDir>

#include <memory>

namespace kelmor::test {

// What the file chooser answers next, and how often it was asked.
struct PickScript {
    QStringList answer;
    int asked = 0;
};

class ScriptedImagePicker : public ImagePicker {
public:
    explicit ScriptedImagePicker(std::shared_ptr<PickScript> script) : m_script(std::move(script)) {}
    QCoro::Task<QStringList> pickImages(bool allowMultiple) override
    {
        ++m_script->asked;
        QStringList paths = allowMultiple ? m_script->answer : m_script->answer.mid(0, 1);
        co_return paths;
    }

private:
    std::shared_ptr<PickScript> m_script;
};

inline QCoro::Task<PhotoQualityProfile> standardProfile()
{
    co_return PhotoQualityProfile::Standard;
}

struct PhotoScreenFixture : DocumentScreenFixture {
    std::shared_ptr<PickScript> picks = std::make_shared<PickScript>();
    QTemporaryDir sources;

    PhotoScreenFixture()
    {
        providers.documents.photoPickerServiceProvider.overrideWith(std::make_unique<PhotoPickerService>(
            std::make_unique<ScriptedImagePicker>(picks), [] { return standardProfile(); }));
    }

    QString create(DocumentType type) { return await(repositories.documentCreation().create(type)); }

    QString defect(const QString &documentId, const QString &description = QStringLiteral("Течь"))
    {
        DefectFields fields;
        fields.description = description;
        return await(repositories.defects().save(documentId, std::nullopt, fields));
    }

    // A real JPEG in the sources folder.
    QString sourceJpeg(const QString &name, const QSize &size = {64, 48}, const QColor &fill = Qt::white)
    {
        const QString path = sources.filePath(name);
        phototest::writeBytes(path, phototest::jpegBytes(size, fill));
        return path;
    }

    // Stores a photograph of that owner from a fresh JPEG; answers its id.
    QString addPhoto(const QString &documentId, std::optional<QString> defectId = std::nullopt,
                     const QSize &size = {64, 48}, const QColor &fill = Qt::white)
    {
        static int serial = 0;
        const QString source = sourceJpeg(QStringLiteral("stored_%1.jpg").arg(++serial), size, fill);
        return await(repositories.photos().addFromPath(documentId, source, std::move(defectId), std::nullopt,
                                                      std::nullopt));
    }

    QList<DocumentPhoto> photosOf(const QString &documentId, std::optional<QString> defectId = std::nullopt)
    {
        return await(repositories.photos().list(documentId, std::move(defectId), std::nullopt));
    }

    // The message bar's text in the window of `anchor` (the router's by default); empty
    // when none was shown since the last clearMessage.
    QString shownMessage(QWidget *anchor = nullptr) const
    {
        TransientMessageBar *bar = TransientMessageBar::shownIn(anchor ? anchor : router.get());
        return bar ? bar->message() : QString();
    }
    void clearMessage(QWidget *anchor = nullptr) const
    {
        delete TransientMessageBar::shownIn(anchor ? anchor : router.get());
    }
};

} // namespace kelmor::test
