#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class SystemOpener;

// One file handed to the share sheet.
struct SharedFile {
    QString path;
    QString mimeType;
    QString text;
};

// What became of a shared file. A desktop without a file manager cannot open the
// file's folder: the path is still on the clipboard, and the screen says where the file
// is (`tellShareOutcome`, core/widgets/share_outcome_message.h).
struct ShareOutcome {
    bool folderOpened = true;
    // The whole path put on the clipboard, in the system's form.
    QString copiedPath;
};

// Where shared files go. A desktop has no share sheet: DesktopShareSink opens the
// file's folder and puts the file's path on the clipboard, so the user can attach it
// anywhere. Tests record what was handed over.
class ShareSink {
public:
    virtual ~ShareSink() = default;
    virtual QCoro::Task<ShareOutcome> share(SharedFile file) = 0;
};

class DesktopShareSink : public ShareSink {
public:
    explicit DesktopShareSink(SystemOpener &opener) : m_opener(opener) {}
    QCoro::Task<ShareOutcome> share(SharedFile file) override;

private:
    SystemOpener &m_opener;
};

} // namespace kelmor
