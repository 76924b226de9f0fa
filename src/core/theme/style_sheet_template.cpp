/*
 * Fills a template in two passes: the given values are substituted first, then the result is
 * scanned for leftover placeholders, which are reported together in one exception.
 */
#include "core/theme/style_sheet_template.h"

#include <QRegularExpression>
#include <QStringList>

namespace kelmor {

QString fillStyleSheetTemplate(QString text, const QHash<QString, QString> &values)
{
    // Values should hold no placeholders themselves: QHash order is unspecified, so whether one
    // gets filled would vary.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), it.value());

    // Rule bodies hold blanks, colons and semicolons; a placeholder is one bare name.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z][A-Za-z0-9]*)\\}"));
    QStringList unfilled;
    for (auto match = placeholder.globalMatch(text); match.hasNext();) {
        const QString name = match.next().captured(1);
        if (!unfilled.contains(name))
            unfilled.append(name);
    }
    if (!unfilled.isEmpty())
        throw StyleSheetTemplateError("style sheet placeholders without a value: " +
                                      unfilled.join(QStringLiteral(", ")).toStdString());
    return text;
}

} // namespace kelmor
