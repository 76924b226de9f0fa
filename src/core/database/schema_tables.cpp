/*
 * Holds the schema as data: creation statements, groups of columns added later, fills, seed rows,
 * the list of table names and the index definitions. The schema steps turn these into SQL, for a
 * new file by extending the creation statements and for an existing one by adding the columns it
 * lacks. Many columns therefore stand both in a creation statement and in a group, and the two
 * definitions have to agree, or files would differ by their age. Names from here go into SQL text
 * directly, so they must remain fixed text of the program.
 */
#include "core/database/schema_tables.h"

namespace kelmor::schema {

// Tables of the first versions. A creation statement holds a table's columns up to the
// synchronisation columns; later columns come from the column groups below.

const char *const kCreateCompanies = R"(CREATE TABLE companies (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  inn TEXT,
  registration_number TEXT,
  address TEXT,
  phone TEXT,
  email TEXT,
  website TEXT,
  logo_path TEXT,
  logo_original_path TEXT,
  logo_optimized_path TEXT,
  logo_type TEXT,
  primary_color TEXT,
  secondary_color TEXT,
  brand_primary_color TEXT,
  brand_accent_color TEXT,
  header_color TEXT,
  table_line_color TEXT,
  footer_text TEXT,
  document_number_template TEXT,
  is_active INTEGER NOT NULL DEFAULT 0,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Has no IF NOT EXISTS, like the other tables of the first versions, so running it on a file that
// has the table fails. inn and phone are TEXT, which keeps leading zeros.
const char *const kCreateClients = R"(CREATE TABLE clients (
  id TEXT PRIMARY KEY,
  client_type TEXT,
  name TEXT NOT NULL,
  inn TEXT,
  address TEXT,
  phone TEXT,
  email TEXT,
  contact_person TEXT,
  contact_position TEXT,
  comment TEXT,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// client_id has no foreign key, so the engine neither checks it nor clears it when the client's
// row goes. operating_hours is TEXT and compares as text: "90" sorts after "100".
const char *const kCreateEquipment = R"(CREATE TABLE equipment (
  id TEXT PRIMARY KEY,
  client_id TEXT,
  equipment_type TEXT,
  brand TEXT,
  model TEXT,
  vin TEXT,
  chassis_number TEXT,
  serial_number TEXT,
  state_number TEXT,
  inventory_number TEXT,
  operating_hours TEXT,
  comment TEXT,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// A template is active unless the insert says otherwise, whereas a company starts inactive.
// Nothing here makes the name unique; the index over category, defect_name and object_group only
// speeds up the search.
const char *const kCreateDefectTemplates = R"(CREATE TABLE defect_templates (
  id TEXT PRIMARY KEY,
  category TEXT,
  defect_name TEXT NOT NULL,
  defect_description TEXT,
  default_recommendation TEXT,
  severity TEXT,
  object_group TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  is_demo INTEGER NOT NULL DEFAULT 0,
  comment TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Stops before responsible_id: the party-reference and lineage columns are added by their groups.
const char *const kCreateDocuments = R"(CREATE TABLE documents (
  id TEXT PRIMARY KEY,
  document_type TEXT NOT NULL,
  document_number TEXT NOT NULL,
  company_id TEXT,
  client_id TEXT,
  equipment_id TEXT,
  status TEXT NOT NULL,
  language TEXT NOT NULL,
  inspection_basis TEXT,
  inspection_location TEXT,
  responsible_person_name TEXT,
  responsible_person_position TEXT,
  responsible_person_phone TEXT,
  responsible_person_email TEXT,
  responsible_person_comment TEXT,
  employee_name TEXT,
  employee_position TEXT,
  employee_phone TEXT,
  employee_email TEXT,
  employee_comment TEXT,
  general_photo_comment TEXT,
  conclusion TEXT,
  agreement_status TEXT,
  agreement_comment TEXT,
  repair_object_type TEXT,
  repair_object_custom_type TEXT,
  repair_object_name TEXT,
  repair_object_comment TEXT,
  work_order_request_date TEXT,
  work_order_customer_id TEXT,
  work_order_customer_contact TEXT,
  work_order_owner_id TEXT,
  work_order_owner_contact TEXT,
  work_order_customer_phone TEXT,
  work_order_owner_phone TEXT,
  work_order_executor_contact TEXT,
  work_order_service_mechanic_id TEXT,
  work_order_service_mechanic_name TEXT,
  work_order_service_mechanic_position TEXT,
  work_order_service_mechanic_phone TEXT,
  work_order_brand TEXT,
  work_order_machine_type_model_article TEXT,
  work_order_chassis_or_serial_number TEXT,
  work_order_operating_hours TEXT,
  work_order_client_reported_issue TEXT,
  work_order_note TEXT,
  completion_works TEXT,
  completion_cost TEXT,
  completion_period TEXT,
  act_warranty_work TEXT,
  act_paid_work TEXT,
  act_start_date TEXT,
  act_end_date TEXT,
  act_commissioning_date TEXT,
  act_warranty_period_from TEXT,
  act_warranty_period_to TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  pdf_generated_at TEXT,
  pdf_path TEXT,
  is_pdf_outdated INTEGER NOT NULL DEFAULT 0,
  is_demo INTEGER NOT NULL DEFAULT 0
))";

// The key is the pair of type and year, so each type has a separate row, and last_number, for each
// year. There is no id column, so the upsert and update by id of RowStatement do not work on this
// table.
const char *const kCreateDocumentCounters = R"(CREATE TABLE document_counters (
  document_type TEXT NOT NULL,
  year INTEGER NOT NULL,
  last_number INTEGER NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (document_type, year)
))";

// The cascade applies when a document's row is really deleted and foreign keys are switched on for
// the connection. Setting deleted_at on the document is an UPDATE and leaves its defects as they
// are.
const char *const kCreateDefects = R"(CREATE TABLE defects (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  number INTEGER NOT NULL,
  object_group TEXT,
  category TEXT,
  description TEXT NOT NULL,
  severity TEXT,
  recommendation TEXT,
  comment TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))";

// number and sort_order are separate values, and neither is unique within a document, so the
// engine accepts two stages with the same number.
const char *const kCreateInspectionStages = R"(CREATE TABLE inspection_stages (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  number INTEGER NOT NULL,
  title TEXT NOT NULL,
  comment TEXT,
  conclusion TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))";

// Only document_id is a foreign key. Deleting a defect or a stage leaves its photos, which still
// hold the old defect_id or inspection_stage_id; code that removes one has to deal with them
// itself.
const char *const kCreateDocumentPhotos = R"(CREATE TABLE document_photos (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  defect_id TEXT,
  inspection_stage_id TEXT,
  photo_type TEXT,
  original_path TEXT,
  optimized_path TEXT,
  annotated_path TEXT,
  comment TEXT,
  width INTEGER,
  height INTEGER,
  file_size INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))";

// person_name is required, while the image path and signed_at may be NULL, so a row can exist
// before there is an image or a time of signing.
const char *const kCreateSignatures = R"(CREATE TABLE signatures (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  signature_type TEXT,
  person_name TEXT NOT NULL,
  person_position TEXT,
  signature_image_path TEXT,
  signed_at TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))";

// updated_at is missing here: addSyncColumns adds it for both new and existing files, and
// fillSyncColumns copies created_at into it where it is NULL.
const char *const kCreateGeneratedFiles = R"(CREATE TABLE generated_files (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  file_type TEXT NOT NULL,
  file_path TEXT NOT NULL,
  created_at TEXT NOT NULL,
  is_actual INTEGER NOT NULL DEFAULT 1,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))";

// The row counts default to 0, so a log row can be written before anything was counted. The engine
// does not check that the partial counts add up to rows_total.
const char *const kCreateImportLogs = R"(CREATE TABLE import_logs (
  id TEXT PRIMARY KEY,
  import_type TEXT NOT NULL,
  file_path TEXT,
  file_name TEXT,
  rows_total INTEGER NOT NULL DEFAULT 0,
  rows_success INTEGER NOT NULL DEFAULT 0,
  rows_updated INTEGER NOT NULL DEFAULT 0,
  rows_skipped INTEGER NOT NULL DEFAULT 0,
  rows_failed INTEGER NOT NULL DEFAULT 0,
  duplicate_mode TEXT,
  error_report_path TEXT,
  created_at TEXT NOT NULL
))";

// The setting's key is the primary key and there is no id column, so writes that rely on id do not
// fit this table. value cannot be NULL.
const char *const kCreateAppSettings = R"(CREATE TABLE app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Tables added after the first versions; both creation and verification run these.

const std::vector<const char *> kCreateWorkOrderTables = {
    R"(CREATE TABLE IF NOT EXISTS work_order_operations (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  defect_reason TEXT,
  operation_name TEXT NOT NULL,
  labor_hours TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS work_order_cost_lines (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL,
  unit TEXT,
  quantity TEXT,
  unit_price TEXT,
  total_price TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS work_order_materials (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  article_or_name TEXT NOT NULL,
  unit TEXT,
  quantity TEXT,
  unit_price TEXT,
  total_price TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))",
    R"(CREATE TABLE IF NOT EXISTS work_order_periods (
  id TEXT PRIMARY KEY,
  document_id TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  work_date TEXT,
  start_time TEXT,
  end_time TEXT,
  comment TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (document_id) REFERENCES documents(id) ON DELETE CASCADE
))",
};

// Annotations hang on the photo and not on the document. Deleting a document's row reaches them in
// two steps, first its photos and then their annotations, provided foreign keys are enforced.
const char *const kCreatePhotoAnnotations = R"(CREATE TABLE IF NOT EXISTS photo_annotations (
  id TEXT PRIMARY KEY,
  photo_id TEXT NOT NULL,
  annotation_type TEXT,
  json_data TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  FOREIGN KEY (photo_id) REFERENCES document_photos(id) ON DELETE CASCADE
))";

// document_id in error_logs has no foreign key, so a log entry outlasts the document it names.
// test_scenario_progress is keyed by step_key and holds one row for each step. The ratings are
// integers without a range check, and NULL stands for one not given.
const std::vector<const char *> kCreateClosedTestingTables = {
    R"(CREATE TABLE IF NOT EXISTS error_logs (
  id TEXT PRIMARY KEY,
  created_at TEXT NOT NULL,
  level TEXT NOT NULL,
  category TEXT NOT NULL,
  screen TEXT,
  action TEXT,
  user_message TEXT,
  technical_message TEXT,
  stack_trace TEXT,
  document_id TEXT,
  extra_json TEXT
))",
    R"(CREATE TABLE IF NOT EXISTS test_scenario_progress (
  step_key TEXT PRIMARY KEY,
  is_completed INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL
))",
    R"(CREATE TABLE IF NOT EXISTS test_ratings (
  id TEXT PRIMARY KEY,
  ui_convenience INTEGER,
  form_clarity INTEGER,
  pdf_quality INTEGER,
  performance INTEGER,
  what_liked TEXT,
  what_blocked TEXT,
  top_priority TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))",
};

// Stops before email: the management columns are added by their group.
const char *const kCreateEmployees = R"(CREATE TABLE IF NOT EXISTS employees (
  id TEXT PRIMARY KEY,
  company_id TEXT,
  full_name TEXT NOT NULL,
  position TEXT,
  phone TEXT,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Unlike employees, this statement already contains email and comment, so no column group exists
// for them. client_id may be NULL and is not checked against clients.
const char *const kCreateResponsibles = R"(CREATE TABLE IF NOT EXISTS responsibles (
  id TEXT PRIMARY KEY,
  client_id TEXT,
  full_name TEXT NOT NULL,
  position TEXT,
  phone TEXT,
  email TEXT,
  comment TEXT,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Names are not unique, so a category entered by the user may repeat a seeded name; the rows
// differ by id.
const char *const kCreateDefectCategories = R"(CREATE TABLE IF NOT EXISTS defect_categories (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// builtin_key is added by addRepairObjectTypeKeyColumn. It stays NULL for a row inserted without
// one.
const char *const kCreateRepairObjectTypes = R"(CREATE TABLE IF NOT EXISTS repair_object_types (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Price and stock are TEXT and keep the digits as written; comparing them in SQL goes by
// characters, so "9" is greater than "10". article_number is required but may occur twice, as its
// index is not unique.
const char *const kCreateParts = R"(CREATE TABLE IF NOT EXISTS parts (
  id TEXT PRIMARY KEY,
  article_number TEXT NOT NULL,
  name TEXT NOT NULL,
  unit TEXT,
  unit_price TEXT,
  stock_quantity TEXT,
  supplier TEXT,
  comment TEXT,
  is_demo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
))";

// Holds at most one row for each changed entity, through the unique index below. base_rev may be
// NULL, and attempts starts at 0.
const char *const kCreateSyncOutbox = R"(CREATE TABLE IF NOT EXISTS sync_outbox (
  id TEXT PRIMARY KEY,
  entity_table TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  operation TEXT NOT NULL,
  base_rev INTEGER,
  created_at TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  sent_fingerprints TEXT
))";

// Files made before the column was in the creation statement.
const ColumnGroup kSyncOutboxSentColumn{"sync_outbox", {"sent_fingerprints TEXT"}};

// A second plain INSERT for the same table and id fails on this index, so a writer has to update
// or replace the waiting row. It stands apart from kIndexes because createIndexes builds only
// indexes that are not unique.
const char *const kCreateSyncOutboxEntityIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_sync_outbox_entity ON sync_outbox(entity_table, entity_id)";

// Every column may be NULL except is_active, whose default makes existing companies inactive.
const ColumnGroup kCompanyBrandingColumns{
    "companies",
    {"inn TEXT", "logo_original_path TEXT", "logo_optimized_path TEXT", "logo_type TEXT", "brand_primary_color TEXT",
     "brand_accent_color TEXT", "is_active INTEGER NOT NULL DEFAULT 0"}};

// NULL counts as not yet filled, so a value set back to NULL is filled again on the next run. A
// row with primary_color '#112233' gets that as its brand_primary_color; one without gets
// '#071B3A'. inn stays NULL when registration_number is NULL too.
const QStringList kCompanyBrandingFills{
    "UPDATE companies SET inn = registration_number WHERE inn IS NULL",
    "UPDATE companies SET logo_optimized_path = logo_path WHERE logo_optimized_path IS NULL",
    "UPDATE companies SET logo_type = 'unknown' WHERE logo_type IS NULL",
    "UPDATE companies SET brand_primary_color = COALESCE(primary_color, '#071B3A') WHERE brand_primary_color IS NULL",
    "UPDATE companies SET brand_accent_color = COALESCE(secondary_color, '#1E88E5') WHERE brand_accent_color IS NULL",
};

// Not part of the creation statement of documents: createSchema adds this group to the new table's
// text, and the verification pass adds it to existing files through kDocumentColumnGroups.
const ColumnGroup kPartyReferenceDocumentColumns{
    "documents",
    {"responsible_id TEXT", "employee_id TEXT", "external_employee_name TEXT", "external_employee_position TEXT",
     "external_employee_phone TEXT", "external_employee_comment TEXT"}};

// A plain reference to another row of documents. It has no foreign key, so deleting the parent
// leaves its id in the rows made from it.
const ColumnGroup kDocumentLineageColumn{"documents", {"parent_document_id TEXT"}};

// These columns are in kCreateDocuments as well, so the group finds nothing to add to a new file.
// A column added in one place needs the same definition in the other.
const ColumnGroup kWorkOrderDocumentColumns{
    "documents",
    {"work_order_request_date TEXT", "work_order_customer_id TEXT", "work_order_customer_contact TEXT",
     "work_order_owner_id TEXT", "work_order_owner_contact TEXT", "work_order_executor_contact TEXT",
     "work_order_brand TEXT", "work_order_machine_type_model_article TEXT", "work_order_chassis_or_serial_number TEXT",
     "work_order_operating_hours TEXT", "work_order_client_reported_issue TEXT", "work_order_note TEXT"}};

const ColumnGroup kWorkOrderContactPhoneColumns{"documents",
                                                {"work_order_customer_phone TEXT", "work_order_owner_phone TEXT"}};

// The mechanic's name, position and phone are columns of the document itself, so changing or
// deleting an employee does not alter documents already written.
const ColumnGroup kWorkOrderServiceMechanicColumns{
    "documents",
    {"work_order_service_mechanic_id TEXT", "work_order_service_mechanic_name TEXT",
     "work_order_service_mechanic_position TEXT", "work_order_service_mechanic_phone TEXT"}};

// The cost is TEXT like the other amounts, so it has to be converted before any arithmetic.
const ColumnGroup kWorkCompletionDocumentColumns{
    "documents", {"completion_works TEXT", "completion_cost TEXT", "completion_period TEXT"}};

// Dates are TEXT and may be NULL. The engine checks neither their form nor that a period's start
// comes before its end.
const ColumnGroup kActDocumentColumns{
    "documents",
    {"act_warranty_work TEXT", "act_paid_work TEXT", "act_start_date TEXT", "act_end_date TEXT",
     "act_commissioning_date TEXT", "act_warranty_period_from TEXT", "act_warranty_period_to TEXT"}};

// Holds copies of the groups, so it must stay below them: objects at namespace scope in one source
// file are initialised from top to bottom, and a group defined further down would be copied while
// still empty. A new group for documents has to be listed here to reach files on the verification
// pass.
const std::vector<ColumnGroup> kDocumentColumnGroups{
    kWorkOrderDocumentColumns,     kWorkOrderContactPhoneColumns, kWorkOrderServiceMechanicColumns,
    kWorkCompletionDocumentColumns, kActDocumentColumns,          kPartyReferenceDocumentColumns,
    kDocumentLineageColumn,
};

// With these defaults, employees already in a file become active and not primary when the columns
// are added.
const ColumnGroup kEmployeeManagementColumns{
    "employees",
    {"email TEXT", "comment TEXT", "registration_code TEXT", "is_active INTEGER NOT NULL DEFAULT 1",
     "is_primary INTEGER NOT NULL DEFAULT 0", "revoked_at TEXT"}};

// The creation statement of work_order_materials does not have this column. It may be NULL, for a
// material that is not linked to a part.
const ColumnGroup kMaterialPartLinkColumn{"work_order_materials", {"part_id TEXT"}};

// Columns that only the upgrade of an older file adds: a new file has them from its
// creation statements.
const ColumnGroup kPartyContactDocumentColumns{
    "documents",
    {"responsible_person_email TEXT", "responsible_person_comment TEXT", "employee_email TEXT",
     "employee_comment TEXT", "general_photo_comment TEXT"}};
// Existing defects all get 0, so sorting by sort_order alone leaves their order undefined until
// the values are set; number can break the tie.
const ColumnGroup kDefectSortOrderColumn{"defects", {"sort_order INTEGER NOT NULL DEFAULT 0"}};
// The same holds for existing stages: all of them start at 0.
const ColumnGroup kStageSortOrderColumn{"inspection_stages", {"sort_order INTEGER NOT NULL DEFAULT 0"}};
// For imports logged earlier, rows_updated and rows_skipped read 0, which there means not recorded
// and cannot be told from a real zero.
const ColumnGroup kImportLogDetailColumns{
    "import_logs",
    {"file_name TEXT", "rows_updated INTEGER NOT NULL DEFAULT 0", "rows_skipped INTEGER NOT NULL DEFAULT 0",
     "duplicate_mode TEXT", "error_report_path TEXT"}};
// No defaults, so earlier photos have NULL for width, height and file_size: the size is unknown,
// not zero.
const ColumnGroup kPhotoSizeColumns{"document_photos",
                                    {"optimized_path TEXT", "width INTEGER", "height INTEGER", "file_size INTEGER"}};
const ColumnGroup kSignatureSignedAtColumn{"signatures", {"signed_at TEXT"}};
// Rows already present become 0, that is, not demo data. employees, responsibles and parts are not
// listed because their creation statements have had the flag from the start of the statement's use
// here.
const std::vector<ColumnGroup> kDemoFlagColumns{
    {"companies", {"is_demo INTEGER NOT NULL DEFAULT 0"}},   {"clients", {"is_demo INTEGER NOT NULL DEFAULT 0"}},
    {"equipment", {"is_demo INTEGER NOT NULL DEFAULT 0"}},   {"defect_templates", {"is_demo INTEGER NOT NULL DEFAULT 0"}},
    {"documents", {"is_demo INTEGER NOT NULL DEFAULT 0"}},
};
const ColumnGroup kRepairObjectDocumentColumns{
    "documents",
    {"repair_object_type TEXT", "repair_object_custom_type TEXT", "repair_object_name TEXT",
     "repair_object_comment TEXT"}};
// The definition is the same as the one addSyncColumns adds, so whichever step runs second finds
// the column present.
const ColumnGroup kEmployeeAccountColumn{"employees", {"account_user_id TEXT"}};

// dirty defaults to 1, so rows that were in the file before these columns count as changed, as
// does an insert that leaves dirty out. rev starts at 0, server_rev and last_synced_at at NULL,
// and a NULL deleted_at marks a live row, which is what RowFilter::Live tests.
const QStringList kSyncColumnDefinitions{"org_id TEXT",       "rev INTEGER NOT NULL DEFAULT 0",
                                         "server_rev INTEGER", "dirty INTEGER NOT NULL DEFAULT 1",
                                         "deleted_at TEXT",    "last_synced_at TEXT"};

// Files already known start as 'local', with neither a hash nor a blob key. The NOT NULL on
// blob_status is possible for an added column only because of its default.
const QStringList kFileColumnDefinitions{"content_hash TEXT", "blob_status TEXT NOT NULL DEFAULT 'local'",
                                         "blob_key TEXT"};

// A name's position becomes part of its id: the first gets seed_defect_category_0. Reordering or
// inserting in the middle would give the same id different names in older and newer files, so a
// new name belongs at the end.
const QStringList kSeedDefectCategoryNames{
    QStringLiteral("Механические повреждения"), QStringLiteral("Гидравлическая система"),
    QStringLiteral("Электрооборудование"),      QStringLiteral("Двигатель"),
    QStringLiteral("Трансмиссия"),              QStringLiteral("Тормозная система"),
    QStringLiteral("Ходовая часть"),            QStringLiteral("Износ деталей"),
    QStringLiteral("Коррозия"),                 QStringLiteral("Трещины"),
    QStringLiteral("Течь / негерметичность"),   QStringLiteral("Крепёж и соединения"),
};

// The key is part of the row's id, so changing one would add a second row to existing files and
// leave the old one there. A changed name reaches only files where the row is absent, since a
// present row is not overwritten.
const std::vector<BuiltinRepairObjectType> kBuiltinRepairObjectTypes{
    {"hydraulic_cylinder", QStringLiteral("Гидроцилиндр")},
    {"hydraulic_distributor", QStringLiteral("Гидрораспределитель")},
    {"hydraulic_motor", QStringLiteral("Гидромотор")},
    {"hydraulic_pump", QStringLiteral("Гидронасос")},
    {"gearbox", QStringLiteral("Редуктор")},
    {"transfer_case", QStringLiteral("Раздаточная коробка")},
};

// Row writes accept only the tables listed here, so a new table needs an entry as well as its
// creation statement; without it every RowStatement for that table throws.
const QStringList &tableNames()
{
    // One list for the whole run, returned by reference. The check in the row writes takes begin
    // and end from two separate calls, which is valid only because both refer to this same object.
    static const QStringList names{
        QStringLiteral("app_settings"),
        QStringLiteral("clients"),
        QStringLiteral("companies"),
        QStringLiteral("defect_categories"),
        QStringLiteral("defect_templates"),
        QStringLiteral("defects"),
        QStringLiteral("document_counters"),
        QStringLiteral("document_photos"),
        QStringLiteral("documents"),
        QStringLiteral("employees"),
        QStringLiteral("equipment"),
        QStringLiteral("error_logs"),
        QStringLiteral("generated_files"),
        QStringLiteral("import_logs"),
        QStringLiteral("inspection_stages"),
        QStringLiteral("parts"),
        QStringLiteral("photo_annotations"),
        QStringLiteral("repair_object_types"),
        QStringLiteral("responsibles"),
        QStringLiteral("signatures"),
        QStringLiteral("sync_outbox"),
        QStringLiteral("test_ratings"),
        QStringLiteral("test_scenario_progress"),
        QStringLiteral("work_order_cost_lines"),
        QStringLiteral("work_order_materials"),
        QStringLiteral("work_order_operations"),
        QStringLiteral("work_order_periods"),
    };
    return names;
}

// Each entry gives the index name, the table and the indexed terms separated by commas.
// createIndexes takes the terms apart to look for their columns, so a term must be a column or a
// function of a single column, without DESC or COLLATE after a plain name. An entry whose table or
// column is absent is passed over without an error, so a misspelt column would show only as a
// missing index.
const std::vector<IndexDefinition> kIndexes{
    {"idx_documents_type", "documents", "document_type"},
    {"idx_documents_demo", "documents", "is_demo"},
    {"idx_documents_company", "documents", "company_id"},
    {"idx_documents_client", "documents", "client_id"},
    {"idx_documents_equipment", "documents", "equipment_id"},
    {"idx_defects_document", "defects", "document_id"},
    {"idx_stages_document", "inspection_stages", "document_id"},
    {"idx_work_order_operations_document", "work_order_operations", "document_id"},
    {"idx_work_order_cost_lines_document", "work_order_cost_lines", "document_id"},
    {"idx_work_order_materials_document", "work_order_materials", "document_id"},
    {"idx_work_order_periods_document", "work_order_periods", "document_id"},
    {"idx_signatures_document", "signatures", "document_id"},
    {"idx_photos_document", "document_photos", "document_id"},
    {"idx_photos_defect", "document_photos", "defect_id"},
    {"idx_photos_stage", "document_photos", "inspection_stage_id"},
    {"idx_photos_type", "document_photos", "photo_type"},
    {"idx_photo_annotations_photo", "photo_annotations", "photo_id"},
    {"idx_generated_files_document", "generated_files", "document_id"},
    {"idx_clients_inn", "clients", "inn"},
    {"idx_clients_demo", "clients", "is_demo"},
    {"idx_equipment_demo", "equipment", "is_demo"},
    {"idx_companies_demo", "companies", "is_demo"},
    {"idx_companies_active", "companies", "is_active"},
    {"idx_defect_templates_demo", "defect_templates", "is_demo"},
    {"idx_parts_article", "parts", "article_number"},
    {"idx_parts_demo", "parts", "is_demo"},
    {"idx_wom_part", "work_order_materials", "part_id"},
    {"idx_clients_name", "clients", "name"},
    {"idx_equipment_vin", "equipment", "vin"},
    {"idx_equipment_chassis", "equipment", "chassis_number"},
    {"idx_equipment_serial", "equipment", "serial_number"},
    {"idx_defect_templates_duplicate", "defect_templates", "category, defect_name, object_group"},
    {"idx_employees_company", "employees", "company_id"},
    {"idx_employees_demo", "employees", "is_demo"},
    {"idx_employees_primary", "employees", "is_primary"},
    {"idx_responsibles_client", "responsibles", "client_id"},
    {"idx_responsibles_demo", "responsibles", "is_demo"},
    {"idx_documents_responsible", "documents", "responsible_id"},
    {"idx_documents_employee", "documents", "employee_id"},
    {"idx_documents_parent", "documents", "parent_document_id"},
    {"idx_import_logs_type", "import_logs", "import_type"},
    {"idx_error_logs_created", "error_logs", "created_at"},
    {"idx_error_logs_category", "error_logs", "category"},
    {"idx_sync_outbox_created", "sync_outbox", "created_at"},
    {"idx_documents_dirty", "documents", "dirty"},
    // The highest number of a type and year, looked up per length (document_numbers.cpp).
    {"idx_documents_number", "documents", "length(document_number), document_number"},
    {"idx_defects_dirty", "defects", "dirty"},
    {"idx_photos_dirty", "document_photos", "dirty"},
};

} // namespace kelmor::schema
