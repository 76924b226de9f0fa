#pragma once

#include "core/common/latest_read.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <source_location>
#include <type_traits>

class QLabel;

namespace kelmor {

class ClampedLabel;
class LocalDataRevision;

// A form's texts by field or column.
using FormTexts = QHash<QString, QString>;

// Takes into an open form the texts of its row as stored now (`stored`). A field whose
// text (`shown`) is still the one it was read or last saved with (`saved`) shows the
// stored text, which counts as saved from then on; a field its user changed keeps the
// user's text and its saved text, so the form's save, which writes only what differs
// from `saved`, still writes it over what is stored. Keys `stored` lacks stay as they
// are. Answers the keys whose shown text changed.
QStringList takeStoredTexts(FormTexts &shown, FormTexts &saved, const FormTexts &stored);

// Keeps an open form with the row it edits as that row is stored, and says so in one
// line: the notice, a panel above the form's column as wide as its fields, which shows
// once another writer's value came into a field and stays while the form is open.
//
// Whenever the local data changed behind the form (`LocalDataRevision`: rows a
// synchronisation or the direct exchange received, demo data, a restore) it calls
// `reread`, where the form starts the read of its row through `read` (nothing while it
// has no stored row). Never while the form reads its row or runs an action (`setHold`):
// a change meanwhile, or a read that answers meanwhile, is read once the hold ends, so a
// save and a read never cross. A save that keeps the form open asks for that read too
// (`readAfterHold`), so the form shows what it stored (trimmed texts, a blank colour's
// default) without a word; a change from elsewhere that came with it is told all the
// same.
class StoredRowNotice : public QWidget {
    Q_OBJECT
public:
    StoredRowNotice(LocalDataRevision &revision, std::function<void()> reread, QWidget *parent = nullptr);

    // Reads the form's row (`stored`) as the newest read; `take` puts it into the form
    // (with `takeStoredTexts`) and answers the keys it changed. A failure goes to `failed`
    // and leaves the form as it is.
    template <typename T>
    void read(QCoro::Task<T> stored, std::type_identity_t<std::function<QStringList(T)>> take,
              std::function<void(std::exception_ptr)> failed,
              std::source_location where = std::source_location::current())
    {
        m_reads.start<T>(
            this, std::move(stored),
            [this, take = std::move(take), tell = m_tellNext](T value) {
                if (m_held) {
                    m_pending = true;
                    m_tellPending = m_tellPending || tell;
                    return;
                }
                if (!take(std::move(value)).isEmpty() && tell)
                    setVisible(true);
            },
            std::move(failed), where);
    }

    // Held while the form reads its row or runs an action; the hold's end reads the row
    // when a change came meanwhile or `readAfterHold` asked for it.
    void setHold(bool held);
    // The form's own save wrote its row: read it, without the notice, once the hold ends.
    void readAfterHold() { m_pending = true; }
    QString text() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void changed();
    void retranslate();

    std::function<void()> m_reread;
    LatestRead m_reads;
    bool m_held = false;
    // A read is due once the hold ends, and whether it is for a change from elsewhere.
    bool m_pending = false;
    bool m_tellPending = false;
    // Set while `reread` runs for a change from elsewhere: a value its read brings is told.
    bool m_tellNext = false;
    QLabel *m_icon = nullptr;
    ClampedLabel *m_text = nullptr;
};

} // namespace kelmor
