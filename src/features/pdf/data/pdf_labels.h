#pragma once

#include <QString>

#include <optional>

namespace kelmor {

// The fixed texts of the act and defect-report PDF in English ("en") or Russian (any
// other language). They never come from the application's text tables.
class PdfLabels {
public:
    explicit PdfLabels(QString language);

    const QString &language() const { return m_language; }
    bool isEnglish() const { return m_english; }

    QString generalInfo() const { return pick("General Information", "Общие сведения"); }
    QString company() const { return pick("Company", "Компания"); }
    QString client() const { return pick("Client", "Клиент"); }
    QString responsible() const { return pick("Responsible person", "Ответственное лицо"); }
    QString employee() const { return pick("Employee", "Сотрудник"); }
    QString basis() const { return pick("Inspection basis", "Основание осмотра"); }
    QString location() const { return pick("Inspection location", "Место осмотра"); }
    QString date() const { return pick("Date", "Дата"); }
    QString repairObject() const { return pick("Repair object", "Объект ремонта"); }
    QString equipmentData() const { return pick("Equipment Data", "Данные техники"); }
    QString equipment() const { return pick("Equipment", "Техника"); }
    QString repairObjectType() const { return pick("Object type", "Тип объекта"); }
    QString repairObjectName() const
    {
        return pick("Part number or full unit / spare part name", "Артикул или полное наименование агрегата / запчасти");
    }
    QString custom() const { return pick("Custom", "Свой вариант"); }
    QString legacyEquipmentData() const { return pick("Legacy equipment data", "Старые данные объекта"); }
    QString photosBeforeDefectInspection() const
    {
        return pick("Photos before defect inspection", "Фотографии перед дефектовкой");
    }
    QString noPhotos() const { return pick("No photos", "Нет фотографий"); }
    QString photoUnavailable() const { return pick("Photo is unavailable", "Фотография недоступна"); }
    QString defectsSummary() const { return pick("Defects Summary Table", "Общая таблица дефектов"); }
    QString category() const { return pick("Category", "Категория"); }
    QString description() const { return pick("Description", "Описание"); }
    QString severity() const { return pick("Severity", "Критичность"); }
    QString photos() const { return pick("Photos", "Фото"); }
    QString defectDetails() const { return pick("Defect Details", "Детализация дефектов"); }
    QString defect() const { return pick("Defect", "Дефект"); }
    QString recommendation() const { return pick("Recommendation", "Рекомендация"); }
    QString comment() const { return pick("Comment", "Комментарий"); }
    QString inspectionStages() const { return pick("Inspection Stages", "Этапы осмотра"); }
    QString conclusion() const { return pick("Conclusion", "Заключение"); }
    QString generalConclusion() const { return pick("General Conclusion", "Общий вывод"); }
    QString approval() const { return pick("Approval", "Согласование"); }
    QString status() const { return pick("Status", "Статус"); }
    QString signatures() const { return pick("Signatures", "Подписи сторон"); }
    QString side() const { return pick("Side", "Сторона"); }
    QString name() const { return pick("Name / position", "ФИО / должность"); }
    QString signature() const { return pick("Signature", "Подпись"); }
    QString contractor() const { return pick("Contractor representative", "Представитель исполнителя"); }
    QString executor() const { return pick("Executor", "Исполнитель"); }
    QString owner() const { return pick("Machine owner", "Владелец техники"); }
    QString page() const { return pick("Page", "Страница"); }
    QString of() const { return pick("of", "из"); }
    QString empty() const { return QStringLiteral("-"); }

    // A stored severity key as text: the four known keys translated, "none", empty and
    // none as "-", anything else as stored (keys match exactly).
    QString severityValue(const std::optional<QString> &key) const;
    // A stored repair-object type key as text; unknown, blank or none give "-".
    QString repairObjectTypeLabel(const std::optional<QString> &key) const;

private:
    QString pick(const char *english, const char *russian) const;

    QString m_language;
    bool m_english;
};

} // namespace kelmor
