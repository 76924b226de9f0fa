#include "features/documents/domain/defect_severity.h"

namespace kelmor {

const QStringList &defectSeverityValues()
{
    static const QStringList values{QStringLiteral("critical"), QStringLiteral("high"), QStringLiteral("medium"),
                                    QStringLiteral("low"), QStringLiteral("none")};
    return values;
}

QString severityLabel(const Translate &translate, const QString &value)
{
    static const QStringList keys{QStringLiteral("severityCritical"), QStringLiteral("severityHigh"),
                                  QStringLiteral("severityMedium"), QStringLiteral("severityLow"),
                                  QStringLiteral("severityNone")};
    const qsizetype index = defectSeverityValues().indexOf(value);
    return index < 0 ? value : translate(keys.at(index));
}

SeverityTone severityTone(const QString &severity)
{
    const QString text = severity.toLower();
    if (text == QLatin1String("critical") || text.contains(QStringLiteral("крит")))
        return SeverityTone::Critical;
    if (text == QLatin1String("high") || text.contains(QStringLiteral("выс")))
        return SeverityTone::High;
    if (text == QLatin1String("medium") || text.contains(QStringLiteral("сред")))
        return SeverityTone::Medium;
    return SeverityTone::Other;
}

bool isSeverityShown(const QString &severity)
{
    const QString text = severity.trimmed();
    return !text.isEmpty() && text != QLatin1String("none");
}

} // namespace kelmor
