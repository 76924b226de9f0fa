#include "core/sync/bound_company.h"

#include "core/database/sql_connection.h"
#include "core/settings/setting_keys.h"
#include "core/settings/settings_table.h"

namespace kelmor {
namespace {

QString movedKey(const QString &id)
{
    return QString::fromLatin1(setting_keys::kCompanyMovedPrefix) + id;
}

// Moves form chains only when a row is folded again later; far fewer than this.
constexpr int kMaxMoves = 16;

} // namespace

std::optional<QString> boundCompanyRowIn(SqlConnection &connection)
{
    std::optional<QString> id = readSettingIn(connection, QString::fromLatin1(setting_keys::kSyncCompanyRowId));
    if (id && id->isEmpty())
        return std::nullopt;
    return id;
}

void refuseDeletingBoundCompany(SqlConnection &connection, const QString &table, const QString &id)
{
    if (table == QLatin1String("companies") && boundCompanyRowIn(connection) == id)
        throw BoundCompanyDeletion();
}

QString currentCompanyIdIn(SqlConnection &connection, const QString &id)
{
    QString current = id;
    for (int step = 0; step < kMaxMoves; ++step) {
        // A live row is its own: a copy whose removal lost to another device's version on
        // the server came back, and its edits are its own again.
        if (connection.scalar(QStringLiteral("SELECT 1 FROM companies WHERE id = ? AND deleted_at IS NULL"), {current})
                .isValid())
            break;
        const std::optional<QString> next = readSettingIn(connection, movedKey(current));
        if (!next || next->isEmpty() || *next == current)
            break;
        current = *next;
    }
    return current;
}

void recordCompanyMoveIn(SqlConnection &connection, const QString &from, const QString &to)
{
    if (from == to)
        return;
    writeSettingIn(connection, movedKey(from), to);
    // A row that comes back under its own id (a re-key undone) is no longer moved.
    deleteSettingIn(connection, movedKey(to));
}

} // namespace kelmor
