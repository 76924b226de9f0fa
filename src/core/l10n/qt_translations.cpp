#include "core/l10n/qt_translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>

namespace kelmor {

QString QtTranslations::systemFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QtTranslations::QtTranslations(QString folder, const QString &languageCode, QObject *parent)
    : QTranslator(parent), m_folder(std::move(folder))
{
    setLanguage(languageCode);
    // Installing sends QEvent::LanguageChange, so that widgets made before show the texts.
    if (QCoreApplication::instance())
        QCoreApplication::installTranslator(this);
}

QtTranslations::~QtTranslations()
{
    // Out of the application's list before the texts go, so that no thread still asks
    // this object while it is taken apart.
    if (QCoreApplication::instance())
        QCoreApplication::removeTranslator(this);
}

bool QtTranslations::setLanguage(const QString &languageCode)
{
    std::unique_ptr<QTranslator> texts;
    const QString file = QDir(m_folder).filePath(QStringLiteral("qtbase_%1.qm").arg(languageCode));
    // Only the language's own file: QTranslator::load would otherwise fall back to
    // shorter names such as "qtbase.qm".
    if (!m_folder.isEmpty() && QFileInfo(file).isFile()) {
        texts = std::make_unique<QTranslator>();
        if (!texts->load(file))
            texts.reset();
    }
    const bool loaded = texts != nullptr;
    {
        QWriteLocker lock(&m_lock);
        std::swap(m_texts, texts);
    }
    return loaded;
}

QString QtTranslations::translate(const char *context, const char *sourceText, const char *disambiguation,
                                  int n) const
{
    QReadLocker lock(&m_lock);
    return m_texts ? m_texts->translate(context, sourceText, disambiguation, n) : QString();
}

} // namespace kelmor
