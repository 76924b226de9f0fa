#pragma once

#include "core/providers/provider.h"

namespace kelmor {

class ExcelExportService;
class ExcelFilePicker;
class ExcelFileShareService;
class ExcelImportService;
class ExcelTemplateService;
class ImportApplyService;
class ImportLogRepository;

// What the Excel exchange offers its screens; the composition root (src/app) gives each
// provider its factory.
struct ExcelProviders {
    Provider<ExcelImportService> excelImportServiceProvider;
    Provider<ImportApplyService> importApplyServiceProvider;
    Provider<ImportLogRepository> importLogRepositoryProvider;
    Provider<ExcelExportService> excelExportServiceProvider;
    Provider<const ExcelTemplateService> excelTemplateServiceProvider;
    Provider<ExcelFileShareService> excelFileShareServiceProvider;
    // The open-file dialog of the import screen (a fixture path in tests).
    Provider<ExcelFilePicker> excelFilePickerProvider;
};

} // namespace kelmor
