#include "features/pdf/data/pdf_labels.h"

namespace kelmor {

PdfLabels::PdfLabels(QString language)
    : m_language(language == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("ru")),
      m_english(m_language == QLatin1String("en"))
{
}

QString PdfLabels::pick(const char *english, const char *russian) const
{
    return QString::fromUtf8(m_english ? english : russian);
}

QString PdfLabels::severityValue(const std::optional<QString> &key) const
{
    if (!key || key->isEmpty() || *key == QLatin1String("none"))
        return empty();
    if (*key == QLatin1String("critical"))
        return pick("Critical", "Критическая");
    if (*key == QLatin1String("high"))
        return pick("High", "Высокая");
    if (*key == QLatin1String("medium"))
        return pick("Medium", "Средняя");
    if (*key == QLatin1String("low"))
        return pick("Low", "Низкая");
    return *key;
}

QString PdfLabels::repairObjectTypeLabel(const std::optional<QString> &key) const
{
    if (!key)
        return empty();
    const QString &k = *key;
    if (k == QLatin1String("hydraulic_cylinder"))
        return pick("Hydraulic cylinder", "Гидроцилиндр");
    if (k == QLatin1String("hydraulic_distributor"))
        return pick("Hydraulic distributor", "Гидрораспределитель");
    if (k == QLatin1String("hydraulic_motor"))
        return pick("Hydraulic motor", "Гидромотор");
    if (k == QLatin1String("hydraulic_pump"))
        return pick("Hydraulic pump", "Гидронасос");
    if (k == QLatin1String("gearbox"))
        return pick("Gearbox", "Редуктор");
    if (k == QLatin1String("transfer_case"))
        return pick("Transfer case", "Раздаточная коробка");
    if (k == QLatin1String("custom"))
        return custom();
    return empty();
}

} // namespace kelmor
