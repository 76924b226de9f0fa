#include "core/storage/app_paths.h"

#include "core/storage/file_faults.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kelmor {
namespace {

Q_LOGGING_CATEGORY(lcPaths, "kelmor.paths")

QMutex rootMutex;
QString rootPath; // normalised, with '/' separators; empty before init

QString currentRoot()
{
    QMutexLocker lock(&rootMutex);
    return rootPath;
}

QString normalise(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

Qt::CaseSensitivity pathCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool samePath(const QString &a, const QString &b)
{
    return QString::compare(a, b, pathCase()) == 0;
}

// `path` and `root` normalised; true when path is root or below it.
bool isWithin(const QString &path, const QString &root)
{
    if (samePath(path, root))
        return true;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix, pathCase());
}

bool isStrictlyWithin(const QString &path, const QString &root)
{
    return !samePath(path, root) && isWithin(path, root);
}

} // namespace

void AppPaths::init()
{
    initWithRoot(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Many accounts have no documents folder yet; everything the application writes
    // lies below it, so it is made here, before anything opens a file in it.
    QDir().mkpath(currentRoot());
}

void AppPaths::initWithRoot(const QString &root)
{
    QMutexLocker lock(&rootMutex);
    rootPath = normalise(QFileInfo(root).absoluteFilePath());
}

bool AppPaths::isInitialized()
{
    return !currentRoot().isEmpty();
}

QString AppPaths::root()
{
    const QString root = currentRoot();
    if (root.isEmpty())
        throw std::logic_error("AppPaths.init() has not run yet");
    return QDir::toNativeSeparators(root);
}

QString AppPaths::store(const QString &path)
{
    const QString root = currentRoot();
    if (root.isEmpty())
        return path;
    const QString normalised = normalise(path);
    if (samePath(normalised, root))
        return QString(QLatin1String(""));
    if (QDir::isAbsolutePath(normalised) && isWithin(normalised, root))
        return QDir::toNativeSeparators(QDir(root).relativeFilePath(normalised));
    return QDir::toNativeSeparators(normalised);
}

std::optional<QString> AppPaths::resolve(const QString &path)
{
    const QString root = currentRoot();
    if (path.isEmpty() || root.isEmpty())
        return path;
    const QString normalised = normalise(path);
    if (QDir::isRelativePath(normalised)) {
        // A relative stored path must stay inside the root: "..", a drive ("C:x") or a
        // root component would lead elsewhere.
        const QString joined = normalise(root + QLatin1Char('/') + normalised);
        static const QRegularExpression drivePrefix(QStringLiteral("^[A-Za-z]:"));
        if (drivePrefix.match(normalised).hasMatch() || !isWithin(joined, root))
            return std::nullopt;
        return QDir::toNativeSeparators(joined);
    }
    if (QFileInfo::exists(normalised))
        return QDir::toNativeSeparators(normalised);
    if (const auto rebased = rebase(normalised))
        return rebased;
    return QDir::toNativeSeparators(normalised);
}

std::optional<QString> AppPaths::resolveOrNull(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return path;
    return resolve(*path);
}

std::optional<QString> AppPaths::rebase(const QString &absolute)
{
    const QString root = currentRoot();
    const QString rootName = QFileInfo(root).fileName();
    if (rootName.isEmpty())
        return std::nullopt;
    const QStringList segments = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype last = -1;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (QString::compare(segments.at(i), rootName, pathCase()) == 0)
            last = i;
    }
    if (last < 0 || last == segments.size() - 1)
        return std::nullopt;
    const QString candidate = normalise(root + QLatin1Char('/') + segments.mid(last + 1).join(QLatin1Char('/')));
    if (!isStrictlyWithin(candidate, root) || !QFileInfo::exists(candidate))
        return std::nullopt;
    return QDir::toNativeSeparators(candidate);
}

bool AppPaths::isStrictlyInsideRoot(const QString &path)
{
    const QString root = currentRoot();
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString normalised = normalise(path);
    if (!QDir::isAbsolutePath(normalised))
        return false;
    return isStrictlyWithin(normalised, root);
}

const QStringList &AppPaths::ownedFolders()
{
    static const QStringList folders{
        QStringLiteral("kelmor"),      // photographs: kelmor/documents/<id>/photos
        QStringLiteral("documents"),   // signature images: documents/<id>/signatures
        QStringLiteral("generated"),   // PDFs
        QStringLiteral("companies"),   // logos
        QStringLiteral("sync_blobs"),  // files received by hash
        QStringLiteral("annotations"), // annotated copies of photographs stored at the root
        QStringLiteral("excel"),       // exports, templates, import error reports
        QStringLiteral("backups"),     QStringLiteral("diagnostics"), QStringLiteral("feedback"),
    };
    return folders;
}

const QStringList &AppPaths::dataFolders()
{
    static const QStringList folders = [] {
        QStringList list = ownedFolders();
        list.removeAll(QStringLiteral("backups"));
        list.removeAll(QStringLiteral("diagnostics"));
        return list;
    }();
    return folders;
}

namespace {

// `path` normalised and absolute, `root` normalised.
bool isInsideOwnedFolderOf(const QString &path, const QString &root)
{
    if (!isStrictlyWithin(path, root))
        return false;
    const QStringList segments = QDir(root).relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() < 2)
        return false;
    for (const QString &folder : AppPaths::ownedFolders()) {
        if (QString::compare(segments.first(), folder, pathCase()) == 0)
            return true;
    }
    return false;
}

} // namespace

bool AppPaths::isInsideOwnedFolder(const QString &path)
{
    const QString root = currentRoot();
    if (root.isEmpty() || path.isEmpty())
        return false;
    const QString normalised = normalise(path);
    return QDir::isAbsolutePath(normalised) && isInsideOwnedFolderOf(normalised, root);
}

bool AppPaths::isSafeSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return false;
    for (const QChar c : segment) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

std::optional<QString> AppPaths::childOfRoot(const QStringList &segments)
{
    const QString root = currentRoot();
    if (root.isEmpty() || segments.isEmpty())
        return std::nullopt;
    for (const QString &segment : segments) {
        if (!isSafeSegment(segment))
            return std::nullopt;
    }
    return QDir::toNativeSeparators(root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
}

namespace {

// Resolves a stored path to an absolute one and checks that it lies strictly inside
// the root; fills `result` with the refusal otherwise.
std::optional<QString> removableTarget(const QString &storedOrAbsolute, RemovalResult &result)
{
    if (storedOrAbsolute.trimmed().isEmpty()) {
        result = {RemovalOutcome::Refused, {}, QStringLiteral("Empty path names the data root")};
        return std::nullopt;
    }
    const auto resolved = AppPaths::resolve(storedOrAbsolute);
    if (!resolved) {
        result = {RemovalOutcome::Refused, {}, QStringLiteral("Path leaves the data root: %1").arg(storedOrAbsolute)};
        return std::nullopt;
    }
    if (!AppPaths::isStrictlyInsideRoot(*resolved)) {
        result = {RemovalOutcome::Refused, *resolved,
                  QStringLiteral("Path is not inside the data root: %1").arg(*resolved)};
        return std::nullopt;
    }
    // Stored paths arrive from other devices: only what lies in a folder of our own may
    // go, never the database beside them or the user's own files.
    if (!AppPaths::isInsideOwnedFolder(*resolved)) {
        result = {RemovalOutcome::Refused, *resolved,
                  QStringLiteral("Path is not inside a folder of the application: %1").arg(*resolved)};
        return std::nullopt;
    }
    // A link on the way must not lead elsewhere: the folder that holds the target has to
    // lie inside the root, and the target inside an owned folder, once links are followed.
    const QString canonicalRoot = normalise(QFileInfo(AppPaths::root()).canonicalFilePath());
    const QString canonicalParent = normalise(QFileInfo(QFileInfo(*resolved).absolutePath()).canonicalFilePath());
    if (!canonicalParent.isEmpty() && !canonicalRoot.isEmpty()) {
        const QString followed = canonicalParent + QLatin1Char('/') + QFileInfo(*resolved).fileName();
        if (!isWithin(canonicalParent, canonicalRoot) || !isInsideOwnedFolderOf(followed, canonicalRoot)) {
            result = {RemovalOutcome::Refused, *resolved,
                      QStringLiteral("Path leads out of the application's folders through a link: %1").arg(*resolved)};
            return std::nullopt;
        }
    }
    return resolved;
}

RemovalResult logged(RemovalResult result)
{
    if (result.outcome == RemovalOutcome::Refused)
        qCWarning(lcPaths).noquote() << "Left alone:" << result.reason;
    return result;
}

} // namespace

namespace {

bool removalFaulted()
{
    const FileFaults *faults = FileFaults::installed();
    return faults && faults->removalsFail();
}

} // namespace

RemovalResult AppPaths::removeFile(const QString &storedOrAbsolute)
{
    return logged(removeFileInOwnedFolder(storedOrAbsolute));
}

RemovalResult AppPaths::removeFolder(const QString &storedOrAbsolute)
{
    return logged(removeFolderInOwnedFolder(storedOrAbsolute));
}

RemovalResult AppPaths::removeFileInOwnedFolder(const QString &storedOrAbsolute)
{
    RemovalResult result{RemovalOutcome::Missing, {}, {}};
    const auto target = removableTarget(storedOrAbsolute, result);
    if (!target)
        return result;
    result.path = *target;
    const QFileInfo info(*target);
    if (!info.exists() && !info.isSymLink())
        return result;
    if (info.isDir() && !info.isSymLink())
        return {RemovalOutcome::Refused, *target, QStringLiteral("Path is a folder, not a file: %1").arg(*target)};
    if (removalFaulted() || !QFile::remove(*target))
        return {RemovalOutcome::Failed, *target, QStringLiteral("Cannot remove file: %1").arg(*target)};
    result.outcome = RemovalOutcome::Removed;
    return result;
}

RemovalResult AppPaths::removeFolderInOwnedFolder(const QString &storedOrAbsolute)
{
    RemovalResult result{RemovalOutcome::Missing, {}, {}};
    const auto target = removableTarget(storedOrAbsolute, result);
    if (!target)
        return result;
    result.path = *target;
    const QFileInfo info(*target);
    if (!info.exists())
        return result;
    if (!info.isDir() || info.isSymLink())
        return {RemovalOutcome::Refused, *target, QStringLiteral("Path is not a folder: %1").arg(*target)};
    if (removalFaulted() || !QDir(*target).removeRecursively())
        return {RemovalOutcome::Failed, *target, QStringLiteral("Cannot remove folder: %1").arg(*target)};
    result.outcome = RemovalOutcome::Removed;
    return result;
}

} // namespace kelmor
