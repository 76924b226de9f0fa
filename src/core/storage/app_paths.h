#pragma once

#include <QString>

#include <functional>

#include <optional>
#include <stdexcept>

namespace kelmor {

// The result of removing a file or folder that a stored path or a row's id names.
enum class RemovalOutcome {
    Removed,  // it existed and is gone
    Missing,  // nothing was there
    Refused,  // the target does not lie strictly inside the data root: left alone
    Failed,   // it lies inside but could not be removed
};

struct RemovalResult {
    RemovalOutcome outcome;
    QString path;   // the absolute target, when one could be formed
    QString reason; // why it was refused or failed
    bool ok() const { return outcome == RemovalOutcome::Removed || outcome == RemovalOutcome::Missing; }
};

// Told about a file or folder that stayed in place after the rows that named it were
// committed as gone or replaced (the removal failed on the file system): the write
// stands, and the leftover is journalled instead of failing the caller.
using RemovalFailureHandler = std::function<void(const RemovalResult &)>;

// The data root: the folder under which every file of the application lies. Paths
// under it are stored relative to it, so that a moved root still finds its files.
class AppPaths {
public:
    AppPaths() = delete;

    // Makes the user's documents folder the root and creates it when missing. Called
    // once at start-up.
    static void init();
    // Makes `root` the data root (tests and tools).
    static void initWithRoot(const QString &root);
    static bool isInitialized();
    // The root; throws std::logic_error "AppPaths.init() has not run yet" before init.
    static QString root();

    // The stored form: "" for the root, the relative path (platform separators) inside
    // it, the normalised absolute path elsewhere.
    static QString store(const QString &path);
    // The absolute path of a stored one. A relative path is joined to the root; one that
    // would leave the root (".." segments, a drive or root component) gives nothing. An
    // absolute path that exists is returned; one that does not is re-based onto the
    // current root when the re-based path exists.
    static std::optional<QString> resolve(const QString &path);
    // None and "" pass through; anything else goes through resolve.
    static std::optional<QString> resolveOrNull(const std::optional<QString> &path);

    // True when `path` lies strictly inside the root (not the root itself), after
    // normalisation.
    static bool isStrictlyInsideRoot(const QString &path);
    // Joins checked single segments (no separator, not "." or "..", not empty) to the root.
    static std::optional<QString> childOfRoot(const QStringList &segments);
    static bool isSafeSegment(const QString &segment);

    // The folders directly under the root that hold the files the application writes.
    // The root is the user's whole documents folder: everything else in it (the
    // database and its side files, the user's own files) belongs to someone else.
    static const QStringList &ownedFolders();
    // The owned folders whose files make up the application's data, and so a backup:
    // all of them but "backups" and "diagnostics" (earlier backups, support reports).
    // The backup, the restore and the data size shown to support read this one list.
    static const QStringList &dataFolders();
    // True when `path` lies strictly inside one of the owned folders, after normalisation.
    static bool isInsideOwnedFolder(const QString &path);

    // Removes a file or a folder (with its contents) only when it lies strictly inside
    // one of the owned folders; anything else is refused, left alone and logged.
    // `storedOrAbsolute` is resolved first.
    static RemovalResult removeFile(const QString &storedOrAbsolute);
    static RemovalResult removeFolder(const QString &storedOrAbsolute);

private:
    static RemovalResult removeFileInOwnedFolder(const QString &storedOrAbsolute);
    static RemovalResult removeFolderInOwnedFolder(const QString &storedOrAbsolute);
    static std::optional<QString> rebase(const QString &absolute);
};

} // namespace kelmor
