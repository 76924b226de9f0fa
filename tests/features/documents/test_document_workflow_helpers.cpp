/*
 * Tests the free functions that tell how a document's blocks are shown: their status, summary,
 * route, neighbours and labels, the reason that stops an approval request, and the machine fields
 * taken from equipment. Small builders turn column maps and short lists into records and child
 * rows, which go straight to the functions without a database. Most tests are tables whose rows
 * change a few columns of the same fresh draft. English texts come through a translator passed as
 * an argument, so those expectations do not depend on the current locale.
 */
#include "features/directories/domain/directory_definition.h"
#include "features/documents/domain/document_workflow_helpers.h"

#include <QTest>

using namespace kelmor;

namespace {

// A document of `type` with the given columns over a fresh draft's.
DocumentRecord document(const QVariantMap &columns = {}, DocumentType type = DocumentType::DefectReport)
{
    // The draft has a number, a status and dates but no client, company or content. A test's
    // columns replace these: passing an empty "document_number" is how a draft without a number is
    // made.
    ColumnMap row{
        {"id", "d1"},        {"document_type", documentTypeStorage(type)}, {"document_number", "DV-2025-000001"},
        {"status", "draft"}, {"created_at", "2025-03-01T10:00:00.000"},    {"updated_at", "2025-03-01T10:00:00.000"}};
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        row.set(it.key(), it.value());
    // Built through fromMap(), so the column names in the tests are the stored ones and their
    // reading is exercised too.
    return DocumentRecord::fromMap(row);
}

// Has the shape the helpers expect of a translator and pins the language to English.
QString english(const QString &key)
{
    return AppLocalizations::text(key, QStringLiteral("en"));
}

// The id and the number are separate because summaries print the number but look up photo counts
// by id.
QList<Defect> defects(const QList<QPair<QString, qint64>> &idsAndNumbers)
{
    QList<Defect> list;
    for (const auto &[id, number] : idsAndNumbers) {
        Defect defect;
        defect.id = id;
        defect.number = number;
        list.append(defect);
    }
    return list;
}

InspectionStage stage(const QString &id, qint64 number)
{
    InspectionStage row;
    row.id = id;
    row.number = number;
    return row;
}

// Signature rows of the given parties; a party written "name*" has a drawing, "name~" an
// image path of blanks only.
QList<Signature> signatures(const QStringList &parties)
{
    QList<Signature> list;
    // Taken by value, because the marker is cut from the copy below.
    for (QString party : parties) {
        Signature signature;
        if (party.endsWith(QLatin1Char('*')))
            signature.signatureImagePath = QStringLiteral("documents/d1/signatures/%1.png").arg(list.size());
        else if (party.endsWith(QLatin1Char('~')))
            signature.signatureImagePath = QStringLiteral("  ");
        // The marker is removed only where one set a path: "executor*" becomes the party
        // "executor" with a path ending in "0.png" when it is first in the list, while plain
        // "customer" keeps its last letter and gets no path.
        if (signature.signatureImagePath)
            party.chop(1);
        signature.signatureType = party;
        list.append(signature);
    }
    return list;
}

// A directory row holds its columns in `values`, so a test can leave out any of them.
DirectoryEntity equipmentRow(const QVariantMap &columns)
{
    DirectoryEntity entity;
    entity.id = QStringLiteral("e1");
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        entity.values.set(it.key(), it.value());
    return entity;
}

} // namespace

// The test tables carry these enums as QVariant values, which requires them to be known as
// metatypes. The macros specialise a Qt template, so they stand outside any namespace and before
// the first use.
Q_DECLARE_METATYPE(DocumentBlock)
Q_DECLARE_METATYPE(BlockStatus)
Q_DECLARE_METATYPE(DocumentType)

class TestDocumentWorkflowHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blockStatusOfRecordColumns_data();
    void blockStatusOfRecordColumns();
    void blockStatusOfRowsAndCounts();
    void signaturesCountDrawnParties_data();
    void signaturesCountDrawnParties();
    void requiredBlocks_data();
    void requiredBlocks();
    void cardBlocksShowTheEmployee_data();
    void cardBlocksShowTheEmployee();
    void summaries_data();
    void summaries();
    void summaryOfNumberedRows();
    void blockRoutes_data();
    void blockRoutes();
    void adjacentBlocks_data();
    void adjacentBlocks();
    void labels();
    void agreementLabels_data();
    void agreementLabels();
    void sendForApproval_data();
    void sendForApproval();
    void machineFieldsFromEquipment_data();
    void machineFieldsFromEquipment();
};

// Covers the blocks whose status follows from the record alone. An unfilled block is a Warning
// where the document needs it, such as the client or the equipment, and NotStarted where it is
// optional, such as the location or the owner.
void TestDocumentWorkflowHelpers::blockStatusOfRecordColumns_data()
{
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<BlockStatus>("expected");
    using B = DocumentBlock;
    using S = BlockStatus;
    const QVariantMap none;
    QTest::newRow("company set") << B::Company << QVariantMap{{"company_id", "c1"}} << S::Completed;
    // Blank text counts as no value, here and in the rows for people and the conclusion.
    QTest::newRow("company blank") << B::Company << QVariantMap{{"company_id", "  "}} << S::Warning;
    QTest::newRow("client missing") << B::Client << none << S::Warning;
    QTest::newRow("responsible missing") << B::ResponsiblePerson << none << S::NotStarted;
    QTest::newRow("responsible blank") << B::ResponsiblePerson << QVariantMap{{"responsible_person_name", " \t"}}
                                       << S::NotStarted;
    QTest::newRow("employee missing") << B::Employee << none << S::Warning;
    QTest::newRow("employee blank") << B::Employee << QVariantMap{{"employee_name", " \t"}} << S::Warning;
    // A position without a name does not fill the employee block, though its summary does show the
    // position.
    QTest::newRow("employee position only")
        << B::Employee << QVariantMap{{"employee_position", "Механик"}} << S::Warning;
    QTest::newRow("employee named") << B::Employee << QVariantMap{{"employee_name", "Иван Петров"}} << S::Completed;
    QTest::newRow("basis") << B::InspectionBasis << QVariantMap{{"inspection_basis", "Заявка"}} << S::Completed;
    QTest::newRow("location missing") << B::InspectionLocation << none << S::NotStarted;
    QTest::newRow("equipment missing") << B::Equipment << none << S::Warning;
    QTest::newRow("repair object filled")
        << B::RepairObject << QVariantMap{{"repair_object_type", "gearbox"}, {"repair_object_name", "КПП"}}
        << S::Completed;
    // The kind "custom" needs a description of its own in addition to the name.
    QTest::newRow("custom repair object without its kind")
        << B::RepairObject << QVariantMap{{"repair_object_type", "custom"}, {"repair_object_name", "Узел"}}
        << S::Warning;
    // Documents that hold equipment instead of a repair object are still complete.
    QTest::newRow("old document with equipment only")
        << B::RepairObject << QVariantMap{{"equipment_id", "e1"}} << S::Completed;
    QTest::newRow("repair object empty") << B::RepairObject << none << S::Warning;
    // A comment is half of the photo block. The other half, the photographs themselves, is tested
    // with the counts further down.
    QTest::newRow("photo comment without photos")
        << B::Photos << QVariantMap{{"general_photo_comment", "общий вид"}} << S::Partial;
    QTest::newRow("conclusion blank") << B::Conclusion << QVariantMap{{"conclusion", "   "}} << S::Warning;
    QTest::newRow("agreement") << B::Agreement << QVariantMap{{"agreement_status", "pending"}} << S::Completed;
    QTest::newRow("agreement missing") << B::Agreement << none << S::NotStarted;
    // The number comes from the fresh draft, so adding the request date completes the block. Two
    // rows below, the same draft without a date shows that the number alone is not enough.
    QTest::newRow("main info complete") << B::WorkOrderMainInfo
                                        << QVariantMap{{"work_order_request_date", "01.03.2025"}} << S::Completed;
    QTest::newRow("main info date without number")
        << B::WorkOrderMainInfo << QVariantMap{{"document_number", ""}, {"work_order_request_date", "01.03.2025"}}
        << S::Warning;
    QTest::newRow("main info number without date") << B::WorkOrderMainInfo << none << S::Warning;
    // For the status, an empty customer id falls back to the client. The summary treats the same
    // columns differently and answers "Not selected".
    QTest::newRow("customer falls back to client")
        << B::WorkOrderCustomer << QVariantMap{{"work_order_customer_id", ""}, {"client_id", "c1"}} << S::Completed;
    QTest::newRow("customer missing") << B::WorkOrderCustomer << none << S::Warning;
    QTest::newRow("owner missing") << B::WorkOrderOwner << none << S::NotStarted;
    // The executor block has no id of its own here: the document's company fills it.
    QTest::newRow("executor is the company")
        << B::WorkOrderExecutor << QVariantMap{{"company_id", "c1"}} << S::Completed;
    // A brand alone does not identify the machine.
    QTest::newRow("machine needs type and model")
        << B::WorkOrderMachine << QVariantMap{{"work_order_brand", "CAT"}} << S::Warning;
    QTest::newRow("client info missing") << B::WorkOrderClientInfo << none << S::NotStarted;
    QTest::newRow("note") << B::WorkOrderNote << QVariantMap{{"work_order_note", "срочно"}} << S::Completed;
}

void TestDocumentWorkflowHelpers::blockStatusOfRecordColumns()
{
    QFETCH(DocumentBlock, block);
    QFETCH(QVariantMap, columns);
    QFETCH(BlockStatus, expected);
    // The empty lists stand for defects, stages and signatures, so a status can come from the
    // columns only.
    QCOMPARE(blockStatus(block, document(columns), {}, {}, {}), expected);
}

// Covers the blocks whose status depends on child rows or on counts passed in by the caller.
void TestDocumentWorkflowHelpers::blockStatusOfRowsAndCounts()
{
    using B = DocumentBlock;
    using S = BlockStatus;
    const DocumentRecord plain = document();
    const DocumentRecord commented = document({{"general_photo_comment", "общий вид"}});
    const DocumentRecord blankComment = document({{"general_photo_comment", "  "}});

    // Photographs and a comment each give half: neither is NotStarted, one of them Partial, both
    // Completed. A blank comment is no comment, so two photographs with one stay Partial.
    QCOMPARE(blockStatus(B::Photos, plain, {}, {}, {}), S::NotStarted);
    QCOMPARE(blockStatus(B::Photos, plain, {}, {}, {}, {.generalPhotoCount = 2}), S::Partial);
    QCOMPARE(blockStatus(B::Photos, blankComment, {}, {}, {}, {.generalPhotoCount = 2}), S::Partial);
    QCOMPARE(blockStatus(B::Photos, commented, {}, {}, {}, {.generalPhotoCount = 1}), S::Completed);

    // Defects and stages are judged by the rows themselves, and a single row completes the block.
    QCOMPARE(blockStatus(B::Defects, plain, {}, {}, {}), S::Warning);
    QCOMPARE(blockStatus(B::Defects, plain, defects({{"x", 1}}), {}, {}), S::Completed);
    QCOMPARE(blockStatus(B::Stages, plain, {}, {}, {}), S::Warning);
    QCOMPARE(blockStatus(B::Stages, plain, {}, {stage("s", 1)}, {}), S::Completed);

    // The work order lists are judged by counts, named in the braces; those not named keep their
    // defaults. Empty operations give a Warning, while empty cost lines leave their block
    // NotStarted.
    QCOMPARE(blockStatus(B::WorkOrderOperations, plain, {}, {}, {}), S::Warning);
    QCOMPARE(blockStatus(B::WorkOrderOperations, plain, {}, {}, {}, {.workOrderOperationsCount = 1}), S::Completed);
    QCOMPARE(blockStatus(B::WorkOrderCost, plain, {}, {}, {}), S::NotStarted);
    QCOMPARE(blockStatus(B::WorkOrderCost, plain, {}, {}, {}, {.workOrderCostCount = 4}), S::Completed);
    QCOMPARE(blockStatus(B::WorkOrderMaterials, plain, {}, {}, {}, {.workOrderMaterialsCount = 1}), S::Completed);
    // A count for one list must not complete another: three cost lines leave the periods missing.
    QCOMPARE(blockStatus(B::WorkOrderPeriods, plain, {}, {}, {}, {.workOrderCostCount = 3}), S::Warning);
}

// Status and summary count different things. The status looks at which parties have drawn, the
// summary at how many rows carry a drawing, so the two can disagree.
void TestDocumentWorkflowHelpers::signaturesCountDrawnParties_data()
{
    QTest::addColumn<QStringList>("parties");
    QTest::addColumn<BlockStatus>("expected");
    QTest::addColumn<QString>("summary");
    using S = BlockStatus;
    QTest::newRow("no rows") << QStringList{} << S::NotStarted << "Not selected";
    // The slots a read makes for both parties sign nothing.
    QTest::newRow("both slots, none drawn") << QStringList{"executor", "customer"} << S::NotStarted << "Not selected";
    // A path of blanks is treated like no path, in the status and in the count alike.
    QTest::newRow("image paths of blanks") << QStringList{"executor~", "customer~"} << S::NotStarted << "Not selected";
    QTest::newRow("executor drawn") << QStringList{"executor*", "customer"} << S::Partial << "Signers: 1";
    QTest::newRow("customer drawn") << QStringList{"executor", "customer*"} << S::Partial << "Signers: 1";
    // Two distinct parties, under any of their names, complete the signatures.
    QTest::newRow("both drawn under other names") << QStringList{"contractor*", "client*", "customer*"} << S::Completed
                                                  << "Signers: 3";
    // Two drawings by one party make two signers in the summary but still one party, so the block
    // stays Partial.
    QTest::newRow("one party twice") << QStringList{"executor*", "executor*"} << S::Partial << "Signers: 2";
    // The company is one of the parties and the witness is not, which leaves the block Partial
    // with two signers.
    QTest::newRow("company and a witness") << QStringList{"company*", "witness*"} << S::Partial << "Signers: 2";
    // A witness belongs to neither party: the summary counts the drawing, yet the status does not
    // move.
    QTest::newRow("a witness alone") << QStringList{"witness*"} << S::NotStarted << "Signers: 1";
}

// The same rows go to both functions, so a row of the table shows their answers side by side.
void TestDocumentWorkflowHelpers::signaturesCountDrawnParties()
{
    QFETCH(QStringList, parties);
    QFETCH(BlockStatus, expected);
    QFETCH(QString, summary);
    const DocumentRecord plain = document();
    QCOMPARE(blockStatus(DocumentBlock::Signatures, plain, {}, {}, signatures(parties)), expected);
    QCOMPARE(blockSummary(english, DocumentBlock::Signatures, plain, {}, {}, signatures(parties), 0, {}), summary);
}

// Each row names the types that require a block. An empty list means that no type does.
void TestDocumentWorkflowHelpers::requiredBlocks_data()
{
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<QList<DocumentType>>("requiredFor");
    using B = DocumentBlock;
    using T = DocumentType;
    const QList<T> all = allDocumentTypes();
    QTest::newRow("client") << B::Client << all;
    QTest::newRow("conclusion") << B::Conclusion << all;
    QTest::newRow("equipment") << B::Equipment << QList<T>{T::InspectionAct};
    QTest::newRow("stages") << B::Stages << QList<T>{T::InspectionAct};
    QTest::newRow("repair object") << B::RepairObject << QList<T>{T::DefectReport};
    QTest::newRow("defects") << B::Defects << QList<T>{T::DefectReport};
    QTest::newRow("customer") << B::WorkOrderCustomer << QList<T>{T::WorkOrder, T::WorkCompletionAct};
    QTest::newRow("periods") << B::WorkOrderPeriods << QList<T>{T::WorkOrder, T::WorkCompletionAct};
    QTest::newRow("employee") << B::Employee << QList<T>{T::DefectReport, T::InspectionAct};
    // These three blocks may be left empty in every type. The signatures are among them, although
    // validation recommends them.
    QTest::newRow("responsible person") << B::ResponsiblePerson << QList<T>{};
    QTest::newRow("signatures") << B::Signatures << QList<T>{};
    QTest::newRow("work order cost") << B::WorkOrderCost << QList<T>{};
}

void TestDocumentWorkflowHelpers::requiredBlocks()
{
    QFETCH(DocumentBlock, block);
    QFETCH(QList<DocumentType>, requiredFor);
    // Every type is asked, not just those listed, so a block wrongly required elsewhere fails too.
    for (DocumentType type : allDocumentTypes())
        QCOMPARE(isRequiredDocumentBlock(block, type), requiredFor.contains(type));
}

// The card is shown or hidden by the document type alone; each type is tried with and without a
// named employee.
void TestDocumentWorkflowHelpers::cardBlocksShowTheEmployee_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<bool>("employeeShown");
    using T = DocumentType;
    const QVariantMap named{{"employee_name", "Иван Петров"}};
    QTest::newRow("defect report without employee") << T::DefectReport << QVariantMap{} << true;
    // A named employee keeps the card, completed, so that naming adds to the readiness.
    QTest::newRow("defect report with employee") << T::DefectReport << named << true;
    QTest::newRow("inspection act without employee") << T::InspectionAct << QVariantMap{} << true;
    QTest::newRow("inspection act with employee") << T::InspectionAct << named << true;
    // The work-order blanks name their mechanic on the main block.
    QTest::newRow("work order without employee") << T::WorkOrder << QVariantMap{} << false;
    QTest::newRow("work order with employee") << T::WorkOrder << named << false;
    QTest::newRow("completion act without employee") << T::WorkCompletionAct << QVariantMap{} << false;
    QTest::newRow("completion act with employee") << T::WorkCompletionAct << named << false;
}

void TestDocumentWorkflowHelpers::cardBlocksShowTheEmployee()
{
    QFETCH(DocumentType, type);
    QFETCH(QVariantMap, columns);
    QFETCH(bool, employeeShown);
    // The expectation is derived from blocksForType(), which leaves the employee out. Index 1 puts
    // the card behind the client, and the comparison covers the whole order.
    QList<DocumentBlock> expected = blocksForType(type);
    // Right after the client.
    if (employeeShown)
        expected.insert(1, DocumentBlock::Employee);
    QCOMPARE(documentCardBlocks(document(columns, type)), expected);
}

// A record holds ids, so the names behind them arrive separately in `names`. The row's two maps
// show which part of the text comes from where.
void TestDocumentWorkflowHelpers::summaries_data()
{
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QVariantMap>("names");
    QTest::addColumn<QString>("expected");
    using B = DocumentBlock;
    const QVariantMap none;
    // The number is written with blanks around it and expected without them.
    const QVariantMap organization{
        {"clientName", "ООО Ромашка"}, {"clientType", "organization"}, {"clientInn", " 7701234567 "}};
    // A private person has both a number and a phone, and the phone is the one expected. For the
    // organization the number is shown instead.
    const QVariantMap person{{"clientName", " Иван Петров "},
                             {"clientType", "private_person"},
                             {"clientInn", "7701"},
                             {"clientPhone", "+7 900 000-00-00"}};
    QTest::newRow("client organization") << B::Client << QVariantMap{{"client_id", "c1"}} << organization
                                         << "ООО Ромашка, Reg. No. 7701234567, Organization";
    QTest::newRow("client private person")
        << B::Client << QVariantMap{{"client_id", "c1"}} << person << "Иван Петров, +7 900 000-00-00, Client";
    // A type that is neither of the known two gets the number but no word for its kind.
    QTest::newRow("client of another type")
        << B::Client << QVariantMap{{"client_id", "c1"}}
        << QVariantMap{{"clientName", "Артель"}, {"clientType", "partner"}, {"clientInn", "12"}}
        << "Артель, Reg. No. 12";
    // A flag tells a deleted client from one whose name is merely blank: the first reads "Record
    // not found", the second "Not selected".
    QTest::newRow("client deleted") << B::Client << QVariantMap{{"client_id", "c1"}}
                                    << QVariantMap{{"clientMissing", true}} << "Record not found";
    QTest::newRow("client without name") << B::Client << QVariantMap{{"client_id", "c1"}}
                                         << QVariantMap{{"clientName", "  "}} << "Not selected";
    // Names alone do not count. Without a client id in the record the summary stays "Not
    // selected", even though a client name is supplied.
    QTest::newRow("client not chosen") << B::Client << none << organization << "Not selected";
    // The company's name is expected with its outer blanks, unlike the client's and the person's,
    // which are trimmed.
    QTest::newRow("company") << B::Company << QVariantMap{{"company_id", "c1"}}
                             << QVariantMap{{"companyName", " Сервис "}} << " Сервис ";
    QTest::newRow("person") << B::ResponsiblePerson
                            << QVariantMap{{"responsible_person_name", " Иван "},
                                           {"responsible_person_position", " мастер "}}
                            << none << "Иван, мастер";
    QTest::newRow("employee position only")
        << B::Employee << QVariantMap{{"employee_position", "инженер"}} << none << "инженер";
    QTest::newRow("basis blank") << B::InspectionBasis << QVariantMap{{"inspection_basis", "  "}} << none
                                 << "Not selected";
    QTest::newRow("equipment") << B::Equipment << QVariantMap{{"equipment_id", "e1"}}
                               << QVariantMap{{"equipmentTitle", "Экскаватор"}} << "Экскаватор";
    // The kind is translated and the name trimmed, with a dash between them.
    QTest::newRow("repair object") << B::RepairObject
                                   << QVariantMap{{"repair_object_type", "gearbox"}, {"repair_object_name", " КПП-1 "}}
                                   << none << "Gearbox — КПП-1";
    // Equipment standing in for a repair object is marked as legacy data, so it can be told from a
    // named object. A deleted record keeps that mark.
    QTest::newRow("legacy equipment") << B::RepairObject << QVariantMap{{"equipment_id", "e1"}}
                                      << QVariantMap{{"equipmentTitle", "Экскаватор"}}
                                      << "Legacy equipment data: Экскаватор";
    QTest::newRow("legacy equipment deleted")
        << B::RepairObject << QVariantMap{{"equipment_id", "e1"}} << QVariantMap{{"equipmentMissing", true}}
        << "Legacy equipment data: Record not found";
    QTest::newRow("repair object empty") << B::RepairObject << none << none << "Not selected";
    // The summary shows the stored value trimmed and untranslated. The translated labels come from
    // agreementStatusLabel().
    QTest::newRow("agreement as stored") << B::Agreement << QVariantMap{{"agreement_status", " pending "}} << none
                                         << "pending";
    // With neither number nor date the text is empty, not "Not selected".
    QTest::newRow("main info neither") << B::WorkOrderMainInfo << QVariantMap{{"document_number", ""}} << none << "";
    QTest::newRow("main info both") << B::WorkOrderMainInfo << QVariantMap{{"work_order_request_date", "01.03.2025"}}
                                    << none << "DV-2025-000001 · 01.03.2025";
    // An empty customer id is a value and stops the fallback, whereas the next row has no customer
    // id at all and falls back to the client. Treating null and empty alike would break one of the
    // two.
    QTest::newRow("empty customer does not fall back")
        << B::WorkOrderCustomer << QVariantMap{{"work_order_customer_id", ""}, {"client_id", "c1"}}
        << QVariantMap{{"clientName", "Клиент"}} << "Not selected";
    QTest::newRow("null customer falls back") << B::WorkOrderCustomer << QVariantMap{{"client_id", "c1"}}
                                              << QVariantMap{{"clientName", "Клиент"}} << "Клиент";
    // Only the parts that are present are joined, so a machine without a model shows no gap or
    // stray separator.
    QTest::newRow("machine") << B::WorkOrderMachine
                             << QVariantMap{{"work_order_brand", "CAT"},
                                            {"work_order_chassis_or_serial_number", "SN-1"}}
                             << none << "CAT / SN-1";
    QTest::newRow("machine empty") << B::WorkOrderMachine << none << none << "Not selected";
    // The summary names the mechanic, although the status of this block is completed by the
    // company.
    QTest::newRow("executor") << B::WorkOrderExecutor << QVariantMap{{"work_order_service_mechanic_name", "Сидоров"}}
                              << none << "Сидоров";
    // Line item blocks have a fixed text instead of "Not selected".
    QTest::newRow("line items") << B::WorkOrderCost << none << none << "Open to edit";
}

void TestDocumentWorkflowHelpers::summaries()
{
    QFETCH(DocumentBlock, block);
    QFETCH(QVariantMap, columns);
    QFETCH(QVariantMap, names);
    QFETCH(QString, expected);
    // A key that is absent becomes no value, while a key with blank text stays a value. This keeps
    // "name unknown" and "name is blank" apart for the helper.
    auto text = [&names](const char *key) {
        return names.contains(QLatin1String(key)) ? std::optional<QString>(names.value(QLatin1String(key)).toString())
                                                  : std::nullopt;
    };
    DocumentDisplayNames displayNames;
    displayNames.companyName = text("companyName");
    displayNames.clientName = text("clientName");
    displayNames.clientType = text("clientType");
    displayNames.clientInn = text("clientInn");
    displayNames.clientPhone = text("clientPhone");
    displayNames.equipmentTitle = text("equipmentTitle");
    // An absent key gives an invalid variant, which reads as false, so most rows need not mention
    // the flags.
    displayNames.clientMissing = names.value(QStringLiteral("clientMissing")).toBool();
    displayNames.equipmentMissing = names.value(QStringLiteral("equipmentMissing")).toBool();
    // The zero is the number of general photographs, after the defects, stages and signatures.
    QCOMPARE(blockSummary(english, block, document(columns), {}, {}, {}, 0, displayNames), expected);
}

void TestDocumentWorkflowHelpers::summaryOfNumberedRows()
{
    const DocumentRecord plain = document();
    const QList<Defect> two = defects({{"a", 1}, {"b", 2}});
    // Keyed by the row's id, not its number. "a" has no entry and therefore shows zero
    // photographs, while "b" shows two.
    const QHash<QString, int> counts{{"b", 2}};
    QCOMPARE(blockSummary(english, DocumentBlock::Defects, plain, {}, {}, {}, 0, {}), QStringLiteral("Not selected"));
    QCOMPARE(blockSummary(english, DocumentBlock::Defects, plain, two, {}, {}, 0, {}, {.defectPhotoCounts = counts}),
             QStringLiteral("Defects added: 2 · #1 Photos: 0; #2 Photos: 2"));
    // Without a map every row has no photographs.
    QCOMPARE(blockSummary(english, DocumentBlock::Defects, plain, two, {}, {}, 0, {}),
             QStringLiteral("Defects added: 2 · #1 Photos: 0; #2 Photos: 0"));
    const QList<InspectionStage> stages{stage("s", 1)};
    // Stages have a map of their own, so an id shared with a defect cannot mix up the counts.
    QCOMPARE(blockSummary(english, DocumentBlock::Stages, plain, {}, stages, {}, 0, {},
                          {.stagePhotoCounts = QHash<QString, int>{{"s", 3}}}),
             QStringLiteral("Stages added: 1 · #1 Photos: 3"));

    // The comment is printed as stored, so its own leading blank follows the one after the
    // separator and the expected text has two.
    const DocumentRecord commented = document({{"general_photo_comment", " общий вид "}});
    QCOMPARE(blockSummary(english, DocumentBlock::Photos, commented, {}, {}, {}, 2, {}),
             QStringLiteral("Photos: 2 ·  общий вид "));
    QCOMPARE(blockSummary(english, DocumentBlock::Photos, plain, {}, {}, {}, 0, {}), QStringLiteral("Not selected"));
}

// The common blocks share the "block" route under their names, photos, defects, stages and
// signatures have pages of their own, and work order blocks live under "work-order". Coming from
// the preview adds a query that records it.
void TestDocumentWorkflowHelpers::blockRoutes_data()
{
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<bool>("fromPreview");
    QTest::addColumn<QString>("expected");
    using B = DocumentBlock;
    QTest::newRow("client from preview") << B::Client << true << "/documents/d1/block/client?from=preview";
    QTest::newRow("conclusion") << B::Conclusion << false << "/documents/d1/block/conclusion";
    QTest::newRow("photos") << B::Photos << false << "/documents/d1/photos";
    QTest::newRow("defects") << B::Defects << false << "/documents/d1/defects";
    QTest::newRow("stages") << B::Stages << true << "/documents/d1/stages?from=preview";
    QTest::newRow("signatures") << B::Signatures << false << "/documents/d1/signatures";
    // Line items are addressed by the name of their list, while the other work order blocks use
    // the name of the block, as in "workOrderMainInfo".
    QTest::newRow("cost") << B::WorkOrderCost << false << "/documents/d1/work-order/items/cost";
    QTest::newRow("operations") << B::WorkOrderOperations << false << "/documents/d1/work-order/items/operations";
    QTest::newRow("materials") << B::WorkOrderMaterials << false << "/documents/d1/work-order/items/materials";
    QTest::newRow("periods") << B::WorkOrderPeriods << false << "/documents/d1/work-order/items/periods";
    QTest::newRow("main info") << B::WorkOrderMainInfo << false << "/documents/d1/work-order/block/workOrderMainInfo";
    QTest::newRow("note from preview") << B::WorkOrderNote << true
                                       << "/documents/d1/work-order/block/workOrderNote?from=preview";
}

void TestDocumentWorkflowHelpers::blockRoutes()
{
    QFETCH(DocumentBlock, block);
    QFETCH(bool, fromPreview);
    QFETCH(QString, expected);
    QCOMPARE(documentBlockRoute(QStringLiteral("d1"), block, fromPreview), expected);
    // The expected route tells whether the block belongs to work orders, so both functions are
    // held to the same division.
    QCOMPARE(isWorkOrderBlock(block), expected.contains(QLatin1String("/work-order/")));
}

// Neighbours depend on the type's order of blocks. They are stored as integers so that -1 can
// stand for no neighbour.
void TestDocumentWorkflowHelpers::adjacentBlocks_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<DocumentBlock>("block");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("expected"); // -1: none
    using B = DocumentBlock;
    using T = DocumentType;
    // The employee is not a stop here, although its card stands right after the client in a defect
    // report.
    QTest::newRow("next") << T::DefectReport << B::Client << true << int(B::InspectionBasis);
    QTest::newRow("previous") << T::InspectionAct << B::Equipment << false << int(B::InspectionLocation);
    QTest::newRow("before the first") << T::DefectReport << B::Client << false << -1;
    QTest::newRow("after the last") << T::WorkOrder << B::Signatures << true << -1;
    QTest::newRow("work order photos") << T::WorkCompletionAct << B::WorkOrderPeriods << true << int(B::Photos);
    // A block that is not in the type's list has no neighbour in either direction. The last row
    // shows the same for a block that belongs to another type.
    QTest::newRow("agreement is in no list") << T::DefectReport << B::Agreement << true << -1;
    QTest::newRow("agreement backwards") << T::InspectionAct << B::Agreement << false << -1;
    QTest::newRow("block of another type") << T::DefectReport << B::Stages << true << -1;
}

void TestDocumentWorkflowHelpers::adjacentBlocks()
{
    QFETCH(DocumentType, type);
    QFETCH(DocumentBlock, block);
    QFETCH(bool, forward);
    QFETCH(int, expected);
    const std::optional<DocumentBlock> adjacent = adjacentDocumentBlock(type, block, forward);
    // An absent neighbour is turned into -1 to match the table.
    QCOMPARE(adjacent ? int(*adjacent) : -1, expected);
}

void TestDocumentWorkflowHelpers::labels()
{
    // The enum value is the index into this list, so the texts must stand in the order of the
    // enum. The lists for document and block statuses below follow the same rule.
    const QStringList titles{"Defect report", "Inspection act", "Work order", "Work completion act"};
    for (DocumentType type : allDocumentTypes())
        QCOMPARE(documentTitle(english, type), titles.at(int(type)));
    // This translator takes no language from the test. The line holds only while the current
    // locale is Russian, and this class does not set one itself.
    QCOMPARE(documentTitle(appTranslate(), DocumentType::WorkCompletionAct), QStringLiteral("Акт выполненных работ"));

    const QStringList statuses{"Draft", "Ready for review", "PDF generated", "Changed after PDF",
                               "Sent",  "Waiting for sync", "Synced"};
    for (DocumentStatus status : allDocumentStatuses())
        QCOMPARE(statusLabel(english, status), statuses.at(int(status)));

    const QStringList blockStates{"Not started", "Partial", "Completed", "Warning"};
    for (BlockStatus status : allBlockStatuses())
        QCOMPARE(blockStatusLabel(english, status), blockStates.at(int(status)));

    // The flag chooses between the two places a document can be viewed from, the editor and the
    // preview.
    QCOMPARE(documentOverviewRoute(QStringLiteral("d1"), false), QStringLiteral("/documents/d1/edit"));
    QCOMPARE(documentOverviewRoute(QStringLiteral("d1"), true), QStringLiteral("/documents/d1/preview"));
}

// The columns are variants because both the value and the label may be absent: an invalid variant
// stands for that, which an empty string could not do.
void TestDocumentWorkflowHelpers::agreementLabels_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QVariant>("agreement");
    QTest::addColumn<QVariant>("expected"); // invalid: no label
    QTest::newRow("none") << "en" << QVariant() << QVariant();
    // A blank value is treated like none and gets no label.
    QTest::newRow("blank") << "en" << QVariant(" ") << QVariant();
    QTest::newRow("pending") << "en" << QVariant("pending") << QVariant("Pending approval");
    QTest::newRow("approved") << "en" << QVariant("approved") << QVariant("Approved");
    QTest::newRow("rejected") << "en" << QVariant("rejected") << QVariant("Needs revision");
    // Known values are matched exactly. With blanks around it "pending" is returned unchanged,
    // although the approval check trims the same column.
    QTest::newRow("pending with blanks is no known value") << "en" << QVariant(" pending ") << QVariant(" pending ");
    QTest::newRow("other text") << "en" << QVariant("на проверке") << QVariant("на проверке");
    // The agreement block's answers share the column and read as its choice names them.
    QTest::newRow("agreed") << "en" << QVariant("agreed") << QVariant("Agreed");
    QTest::newRow("disagreed") << "en" << QVariant("disagreed") << QVariant("Disagreed");
    QTest::newRow("ru pending") << "ru" << QVariant("pending") << QVariant("На согласовании");
    QTest::newRow("ru approved") << "ru" << QVariant("approved") << QVariant("Согласован");
    QTest::newRow("ru rejected") << "ru" << QVariant("rejected") << QVariant("На доработке");
    QTest::newRow("ru agreed") << "ru" << QVariant("agreed") << QVariant("Согласен");
    QTest::newRow("ru disagreed") << "ru" << QVariant("disagreed") << QVariant("Не согласен");
}

void TestDocumentWorkflowHelpers::agreementLabels()
{
    QFETCH(QString, language);
    QFETCH(QVariant, agreement);
    QFETCH(QVariant, expected);
    // Turns an invalid variant into an empty optional, so the helper meets a null column and not
    // an empty text.
    const std::optional<QString> value = agreement.isValid() ? std::optional(agreement.toString()) : std::nullopt;
    const Translate translate = [language](const QString &key) { return AppLocalizations::text(key, language); };
    const std::optional<QString> label = agreementStatusLabel(translate, value);
    // Presence is compared first. A failure ends the test here, so the text below is compared only
    // when a label was expected.
    QCOMPARE(label.has_value(), expected.isValid());
    if (label)
        QCOMPARE(*label, expected.toString());
}

// Each row breaks one condition of a document that is ready to go, and an empty reason means that
// it may be sent.
void TestDocumentWorkflowHelpers::sendForApproval_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("reason");
    const QVariantMap ready{{"client_id", "c1"}, {"pdf_path", "/tmp/a.pdf"}};
    // Starts from a copy of `ready`, and a key given again replaces the old value:
    // with({{"client_id", " "}}) keeps the PDF path but blanks the client.
    auto with = [&ready](const QVariantMap &more) {
        QVariantMap columns = ready;
        columns.insert(more);
        return columns;
    };
    QTest::newRow("ready") << true << ready << "";
    // A rejection does not close the matter, while a pending or approved document cannot be sent
    // again.
    QTest::newRow("rejected may go again") << true << with({{"agreement_status", "rejected"}}) << "";
    QTest::newRow("no server") << false << ready << "Configure server sync first";
    // Both client and PDF are missing, and the client is the one reported. This fixes the order of
    // the checks.
    QTest::newRow("no client before no PDF") << true << QVariantMap() << "Select a client in the document";
    QTest::newRow("blank client") << true << with({{"client_id", " "}}) << "Select a client in the document";
    QTest::newRow("no PDF") << true << QVariantMap{{"client_id", "c1"}} << "Generate an up-to-date PDF first";
    // A PDF that exists but is marked outdated blocks the request with the same reason as a
    // missing one.
    QTest::newRow("outdated PDF") << true << with({{"is_pdf_outdated", 1}}) << "Generate an up-to-date PDF first";
    QTest::newRow("pending, trimmed") << true << with({{"agreement_status", " pending "}})
                                      << "Already pending client approval";
    QTest::newRow("approved") << true << with({{"agreement_status", "approved"}}) << "Document is already approved";
}

void TestDocumentWorkflowHelpers::sendForApproval()
{
    QFETCH(bool, server);
    QFETCH(QVariantMap, columns);
    QFETCH(QString, reason);
    const DocumentRecord record = document(columns);
    // The reason and the yes-or-no answer are separate functions and must agree: sending is
    // allowed exactly when the reason is empty.
    QCOMPARE(sendForApprovalBlockReason(english, record, server), reason);
    QCOMPARE(canSendDocumentForApproval(record, server), reason.isEmpty());
}

// The number column takes the first of chassis, serial number and VIN that has text.
void TestDocumentWorkflowHelpers::machineFieldsFromEquipment_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QStringList>("expected"); // brand, type and model, number, hours
    // Type and model are joined with a blank. All the numbers but the VIN are given, and the
    // chassis number wins.
    QTest::newRow("everything") << QVariantMap{{"brand", "CAT"},          {"equipment_type", "Экскаватор"},
                                               {"model", "320D"},         {"chassis_number", "CH-1"},
                                               {"serial_number", "SN-1"}, {"operating_hours", "1200"}}
                                << QStringList{"CAT", "Экскаватор 320D", "CH-1", "1200"};
    // A blank type is skipped without leaving a space before the model, and a blank chassis number
    // does not stop the search, which goes on to the VIN.
    QTest::newRow("model only, blank chassis, vin")
        << QVariantMap{{"model", "320D"}, {"equipment_type", " "}, {"chassis_number", "  "}, {"vin", "VIN9"}}
        << QStringList{"", "320D", "VIN9", ""};
    QTest::newRow("serial before vin") << QVariantMap{{"serial_number", "SN-2"}, {"vin", "VIN9"}}
                                       << QStringList{"", "", "SN-2", ""};
    // Even a row without columns yields all four fields, each as an empty text.
    QTest::newRow("nothing") << QVariantMap{} << QStringList{"", "", "", ""};
}

void TestDocumentWorkflowHelpers::machineFieldsFromEquipment()
{
    QFETCH(QVariantMap, row);
    QFETCH(QStringList, expected);
    const ColumnMap fields = workOrderMachineFieldsFromEquipment(equipmentRow(row));
    // The set of columns and their order stay the same whatever the equipment holds.
    QCOMPARE(fields.columns(), QStringList({"work_order_brand", "work_order_machine_type_model_article",
                                            "work_order_chassis_or_serial_number", "work_order_operating_hours"}));
    QStringList values;
    for (const QVariant &value : fields.values()) {
        // Null is checked apart from the text, because toString() would turn a null into the same
        // empty string and hide the difference.
        QVERIFY(!value.isNull());
        values.append(value.toString());
    }
    QCOMPARE(values, expected);
}

// The helpers work on plain data, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(TestDocumentWorkflowHelpers)
#include "test_document_workflow_helpers.moc"
