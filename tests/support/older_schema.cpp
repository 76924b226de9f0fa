#include "support/older_schema.h"

#include "core/database/sql_connection.h"

#include <QStringList>

#include <vector>

namespace kelmor::test {
namespace {

struct Column {
    const char *definition;
    int since; // the first version whose files hold the column
};

struct Table {
    const char *name;
    int since;
    std::vector<Column> columns;
    const char *constraints; // appended after the columns; may be empty
};

// The synchronisation columns came with version 19 (or with the table when it is younger).
std::vector<Column> syncColumns(int since)
{
    return {{"org_id TEXT", since},        {"rev INTEGER NOT NULL DEFAULT 0", since},
            {"server_rev INTEGER", since}, {"dirty INTEGER NOT NULL DEFAULT 1", since},
            {"deleted_at TEXT", since},    {"last_synced_at TEXT", since}};
}

// Creator and file columns of the synchronised rows came with version 28.
const Column kCreatedBy{"created_by_user_id TEXT", 28};
const std::vector<Column> kFileColumns{
    {"content_hash TEXT", 28}, {"blob_status TEXT NOT NULL DEFAULT 'local'", 28}, {"blob_key TEXT", 28}};

std::vector<Column> plain(std::initializer_list<const char *> definitions, int since)
{
    std::vector<Column> columns;
    for (const char *definition : definitions)
        columns.push_back({definition, since});
    return columns;
}

std::vector<Column> join(std::initializer_list<std::vector<Column>> parts)
{
    std::vector<Column> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const char *const kDocumentKey = "FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE";

std::vector<Table> history()
{
    const int s = 19;
    return {
        {"companies", 1,
         join(
             {plain({"id TEXT PRIMARY KEY", "name TEXT NOT NULL"}, 1), plain({"inn TEXT"}, 12),
              plain({"registration_number TEXT", "address TEXT", "phone TEXT", "email TEXT", "website TEXT",
                     "logo_path TEXT"},
                    1),
              plain({"logo_original_path TEXT", "logo_optimized_path TEXT", "logo_type TEXT"}, 12),
              plain({"primary_color TEXT", "secondary_color TEXT"}, 1),
              plain({"brand_primary_color TEXT", "brand_accent_color TEXT"}, 12),
              plain({"header_color TEXT", "table_line_color TEXT", "footer_text TEXT", "document_number_template TEXT"},
                    1),
              plain({"is_active INTEGER NOT NULL DEFAULT 0"}, 12), plain({"is_demo INTEGER NOT NULL DEFAULT 0"}, 9),
              plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1), syncColumns(s)}),
         ""},
        {"clients", 1,
         join({plain({"id TEXT PRIMARY KEY", "client_type TEXT", "name TEXT NOT NULL", "inn TEXT", "address TEXT",
                      "phone TEXT", "email TEXT", "contact_person TEXT", "contact_position TEXT", "comment TEXT"},
                     1),
               plain({"is_demo INTEGER NOT NULL DEFAULT 0"}, 9),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1), syncColumns(s)}),
         ""},
        {"equipment", 1,
         join({plain({"id TEXT PRIMARY KEY", "client_id TEXT", "equipment_type TEXT", "brand TEXT", "model TEXT",
                      "vin TEXT", "chassis_number TEXT", "serial_number TEXT", "state_number TEXT",
                      "inventory_number TEXT", "operating_hours TEXT", "comment TEXT"},
                     1),
               plain({"is_demo INTEGER NOT NULL DEFAULT 0"}, 9),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1), syncColumns(s)}),
         ""},
        {"defect_templates", 1,
         join({plain({"id TEXT PRIMARY KEY", "category TEXT", "defect_name TEXT NOT NULL", "defect_description TEXT",
                      "default_recommendation TEXT", "severity TEXT", "object_group TEXT",
                      "is_active INTEGER NOT NULL DEFAULT 1"},
                     1),
               plain({"is_demo INTEGER NOT NULL DEFAULT 0"}, 9),
               plain({"comment TEXT", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1), syncColumns(s)}),
         ""},
        {"documents", 1,
         join({plain({"id TEXT PRIMARY KEY", "document_type TEXT NOT NULL", "document_number TEXT NOT NULL",
                      "company_id TEXT", "client_id TEXT", "equipment_id TEXT", "status TEXT NOT NULL",
                      "language TEXT NOT NULL", "inspection_basis TEXT", "inspection_location TEXT",
                      "responsible_person_name TEXT", "responsible_person_position TEXT",
                      "responsible_person_phone TEXT"},
                     1),
               plain({"responsible_person_email TEXT", "responsible_person_comment TEXT"}, 2),
               plain({"employee_name TEXT", "employee_position TEXT", "employee_phone TEXT"}, 1),
               plain({"employee_email TEXT", "employee_comment TEXT", "general_photo_comment TEXT"}, 2),
               plain({"conclusion TEXT", "agreement_status TEXT", "agreement_comment TEXT"}, 1),
               plain({"repair_object_type TEXT", "repair_object_custom_type TEXT", "repair_object_name TEXT",
                      "repair_object_comment TEXT"},
                     10),
               plain({"work_order_request_date TEXT", "work_order_customer_id TEXT", "work_order_customer_contact TEXT",
                      "work_order_owner_id TEXT", "work_order_owner_contact TEXT"},
                     13),
               plain({"work_order_customer_phone TEXT", "work_order_owner_phone TEXT"}, 15),
               plain({"work_order_executor_contact TEXT"}, 13),
               plain({"work_order_service_mechanic_id TEXT", "work_order_service_mechanic_name TEXT",
                      "work_order_service_mechanic_position TEXT", "work_order_service_mechanic_phone TEXT"},
                     17),
               plain({"work_order_brand TEXT", "work_order_machine_type_model_article TEXT",
                      "work_order_chassis_or_serial_number TEXT", "work_order_operating_hours TEXT",
                      "work_order_client_reported_issue TEXT", "work_order_note TEXT"},
                     13),
               plain({"completion_works TEXT", "completion_cost TEXT", "completion_period TEXT"}, 14),
               plain({"act_warranty_work TEXT", "act_paid_work TEXT", "act_start_date TEXT", "act_end_date TEXT",
                      "act_commissioning_date TEXT", "act_warranty_period_from TEXT", "act_warranty_period_to TEXT"},
                     18),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "pdf_generated_at TEXT", "pdf_path TEXT",
                      "is_pdf_outdated INTEGER NOT NULL DEFAULT 0"},
                     1),
               plain({"is_demo INTEGER NOT NULL DEFAULT 0"}, 9),
               plain({"responsible_id TEXT", "employee_id TEXT", "external_employee_name TEXT",
                      "external_employee_position TEXT", "external_employee_phone TEXT",
                      "external_employee_comment TEXT"},
                     20),
               plain({"parent_document_id TEXT"}, 22),
               syncColumns(s),
               {kCreatedBy},
               plain({"server_document_number TEXT"}, 28)}),
         ""},
        {"document_counters", 2,
         plain({"document_type TEXT NOT NULL", "year INTEGER NOT NULL", "last_number INTEGER NOT NULL",
                "updated_at TEXT NOT NULL"},
               2),
         "PRIMARY KEY (document_type, year)"},
        {"defects", 1,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "number INTEGER NOT NULL",
                      "object_group TEXT", "category TEXT", "description TEXT NOT NULL", "severity TEXT",
                      "recommendation TEXT", "comment TEXT"},
                     1),
               plain({"sort_order INTEGER NOT NULL DEFAULT 0"}, 2),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1),
               syncColumns(s),
               {kCreatedBy}}),
         kDocumentKey},
        {"inspection_stages", 1,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "number INTEGER NOT NULL",
                      "title TEXT NOT NULL", "comment TEXT", "conclusion TEXT"},
                     1),
               plain({"sort_order INTEGER NOT NULL DEFAULT 0"}, 2),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1),
               syncColumns(s),
               {kCreatedBy}}),
         kDocumentKey},
        {"work_order_operations", 13,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "sort_order INTEGER NOT NULL DEFAULT 0",
                      "defect_reason TEXT", "operation_name TEXT NOT NULL", "labor_hours TEXT",
                      "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     13),
               syncColumns(s),
               {kCreatedBy}}),
         kDocumentKey},
        {"work_order_cost_lines", 13,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "sort_order INTEGER NOT NULL DEFAULT 0",
                      "name TEXT NOT NULL", "unit TEXT", "quantity TEXT", "unit_price TEXT", "total_price TEXT",
                      "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     13),
               syncColumns(s),
               {kCreatedBy}}),
         kDocumentKey},
        {"work_order_materials", 13,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "sort_order INTEGER NOT NULL DEFAULT 0",
                      "article_or_name TEXT NOT NULL", "unit TEXT", "quantity TEXT", "unit_price TEXT",
                      "total_price TEXT", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     13),
               syncColumns(s),
               {kCreatedBy},
               plain({"part_id TEXT"}, 24)}),
         kDocumentKey},
        {"work_order_periods", 13,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "sort_order INTEGER NOT NULL DEFAULT 0",
                      "work_date TEXT", "start_time TEXT", "end_time TEXT", "comment TEXT", "created_at TEXT NOT NULL",
                      "updated_at TEXT NOT NULL"},
                     13),
               syncColumns(s),
               {kCreatedBy}}),
         kDocumentKey},
        // Made by the upgrade to version 3, without a foreign key.
        {"document_photos", 3,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "defect_id TEXT", "inspection_stage_id TEXT",
                      "photo_type TEXT", "original_path TEXT"},
                     3),
               plain({"optimized_path TEXT"}, 6),
               plain({"annotated_path TEXT", "comment TEXT"}, 3),
               plain({"width INTEGER", "height INTEGER", "file_size INTEGER"}, 6),
               plain({"sort_order INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     3),
               syncColumns(s),
               {kCreatedBy},
               kFileColumns}),
         ""},
        {"photo_annotations", 3,
         join({plain({"id TEXT PRIMARY KEY", "photo_id TEXT NOT NULL", "annotation_type TEXT", "json_data TEXT",
                      "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     3),
               syncColumns(s),
               {kCreatedBy}}),
         "FOREIGN KEY (photo_id) REFERENCES document_photos(id) ON DELETE CASCADE"},
        {"signatures", 1,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "signature_type TEXT",
                      "person_name TEXT NOT NULL", "person_position TEXT", "signature_image_path TEXT"},
                     1),
               plain({"signed_at TEXT"}, 8),
               plain({"created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 1),
               syncColumns(s),
               {kCreatedBy},
               kFileColumns}),
         kDocumentKey},
        {"generated_files", 3,
         join({plain({"id TEXT PRIMARY KEY", "document_id TEXT NOT NULL", "file_type TEXT NOT NULL",
                      "file_path TEXT NOT NULL", "created_at TEXT NOT NULL", "is_actual INTEGER NOT NULL DEFAULT 1"},
                     3),
               syncColumns(s),
               plain({"updated_at TEXT"}, 28),
               {kCreatedBy},
               kFileColumns}),
         ""},
        {"import_logs", 4,
         plain({"id TEXT PRIMARY KEY", "import_type TEXT NOT NULL", "file_path TEXT", "file_name TEXT",
                "rows_total INTEGER NOT NULL DEFAULT 0", "rows_success INTEGER NOT NULL DEFAULT 0",
                "rows_updated INTEGER NOT NULL DEFAULT 0", "rows_skipped INTEGER NOT NULL DEFAULT 0",
                "rows_failed INTEGER NOT NULL DEFAULT 0", "duplicate_mode TEXT", "error_report_path TEXT",
                "created_at TEXT NOT NULL"},
               4),
         ""},
        {"app_settings", 5, plain({"key TEXT PRIMARY KEY", "value TEXT NOT NULL", "updated_at TEXT NOT NULL"}, 5), ""},
        {"error_logs", 11,
         plain({"id TEXT PRIMARY KEY", "created_at TEXT NOT NULL", "level TEXT NOT NULL", "category TEXT NOT NULL",
                "screen TEXT", "action TEXT", "user_message TEXT", "technical_message TEXT", "stack_trace TEXT",
                "document_id TEXT", "extra_json TEXT"},
               11),
         ""},
        {"test_scenario_progress", 11,
         plain({"step_key TEXT PRIMARY KEY", "is_completed INTEGER NOT NULL DEFAULT 0", "updated_at TEXT NOT NULL"},
               11),
         ""},
        {"test_ratings", 11,
         plain({"id TEXT PRIMARY KEY", "ui_convenience INTEGER", "form_clarity INTEGER", "pdf_quality INTEGER",
                "performance INTEGER", "what_liked TEXT", "what_blocked TEXT", "top_priority TEXT",
                "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
               11),
         ""},
        {"employees", 16,
         join(
             {plain({"id TEXT PRIMARY KEY", "company_id TEXT", "full_name TEXT NOT NULL", "position TEXT", "phone TEXT",
                     "is_demo INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                    16),
              plain({"email TEXT", "comment TEXT", "registration_code TEXT", "is_active INTEGER NOT NULL DEFAULT 1",
                     "is_primary INTEGER NOT NULL DEFAULT 0", "revoked_at TEXT"},
                    20),
              syncColumns(s), plain({"account_user_id TEXT"}, 30)}),
         ""},
        {"sync_outbox", 19,
         plain({"id TEXT PRIMARY KEY", "entity_table TEXT NOT NULL", "entity_id TEXT NOT NULL",
                "operation TEXT NOT NULL", "base_rev INTEGER", "created_at TEXT NOT NULL",
                "attempts INTEGER NOT NULL DEFAULT 0", "last_error TEXT"},
               19),
         ""},
        {"responsibles", 20,
         join({plain({"id TEXT PRIMARY KEY", "client_id TEXT", "full_name TEXT NOT NULL", "position TEXT", "phone TEXT",
                      "email TEXT", "comment TEXT", "is_demo INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL",
                      "updated_at TEXT NOT NULL"},
                     20),
               syncColumns(20)}),
         ""},
        {"defect_categories", 21,
         join({plain({"id TEXT PRIMARY KEY", "name TEXT NOT NULL", "created_at TEXT NOT NULL",
                      "updated_at TEXT NOT NULL"},
                     21),
               syncColumns(21)}),
         ""},
        {"parts", 23,
         join({plain({"id TEXT PRIMARY KEY", "article_number TEXT NOT NULL", "name TEXT NOT NULL", "unit TEXT",
                      "unit_price TEXT", "stock_quantity TEXT", "supplier TEXT", "comment TEXT",
                      "is_demo INTEGER NOT NULL DEFAULT 0", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL"},
                     23),
               syncColumns(23)}),
         ""},
        {"repair_object_types", 26,
         join({plain({"id TEXT PRIMARY KEY", "name TEXT NOT NULL", "created_at TEXT NOT NULL",
                      "updated_at TEXT NOT NULL"},
                     26),
               syncColumns(26), plain({"builtin_key TEXT"}, 29)}),
         ""},
    };
}

} // namespace

void writeOlderDatabase(const QString &path, int version)
{
    auto connection = SqlConnection::open(path);
    connection->exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection->transaction([&] {
        for (const Table &table : history()) {
            if (table.since > version)
                continue;
            QStringList parts;
            for (const Column &column : table.columns) {
                if (column.since <= version)
                    parts << QString::fromLatin1(column.definition);
            }
            if (*table.constraints)
                parts << QString::fromLatin1(table.constraints);
            connection->exec(QStringLiteral("CREATE TABLE %1 (\n  %2\n)")
                                 .arg(QString::fromLatin1(table.name), parts.join(QStringLiteral(",\n  "))));
        }
        connection->exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
    });
}

} // namespace kelmor::test
