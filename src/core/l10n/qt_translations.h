#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QTranslator>

#include <memory>

namespace kelmor {

// Qt's own texts (standard buttons, the file dialog, the context menus of text fields) in
// the application's language, from Qt's "qtbase_<language>.qm" in a folder of Qt's
// translations. The object installs itself in the application once, with its first
// language, for its whole life; a change of language only swaps the texts it answers
// with, and the one QEvent::LanguageChange that LocaleController sends then retranslates
// Qt's texts along with the application's. Without a file for the language (Qt's
// translations not installed) it answers nothing, and Qt shows its English texts.
class QtTranslations : public QTranslator {
public:
    // Qt's folder of translations on this system (QLibraryInfo::TranslationsPath).
    static QString systemFolder();

    QtTranslations(QString folder, const QString &languageCode, QObject *parent = nullptr);
    ~QtTranslations() override;

    // Answers with Qt's texts in `languageCode` ("ru", "en"), or with nothing when the
    // folder has no file for it; true when a file was loaded.
    bool setLanguage(const QString &languageCode);

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    // Never: Qt does not install a translator that is empty at the time, and the texts
    // of this one may come later.
    bool isEmpty() const override { return false; }

private:
    QString m_folder;
    // Qt may translate on any thread; the texts are swapped on the user-interface thread.
    mutable QReadWriteLock m_lock;
    std::unique_ptr<QTranslator> m_texts;
};

} // namespace kelmor
