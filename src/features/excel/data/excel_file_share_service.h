#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelmor {

class ShareSink;
struct ShareOutcome;

// Hands a workbook to the share sheet with the XLSX MIME type and no text.
class ExcelFileShareService {
public:
    static constexpr const char *kMimeType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

    explicit ExcelFileShareService(ShareSink &sink) : m_sink(sink) {}

    // Throws InvalidArgumentError ("path", "Excel file not found") when no file is there,
    // before the share sheet opens. Answers whether the file's folder opened.
    QCoro::Task<ShareOutcome> share(QString path) const;

private:
    ShareSink &m_sink;
};

} // namespace kelmor
