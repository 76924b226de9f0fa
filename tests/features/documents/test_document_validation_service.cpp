/*
 * Checks which blocks of a document the validation service reports as required or recommended, for
 * each of the four document types. A test fills a bare record and lists of child rows, calls
 * validate() and reduces the issues to their blocks, so both the choice and the order of blocks
 * are compared but not the wording. Missing required blocks prevent the PDF, while recommended
 * ones leave it possible. No database or widgets take part: the rows are built in memory.
 */
#include "features/documents/application/document_validation_service.h"

#include <QTest>

using namespace kelmor;

namespace {

using Blocks = QList<DocumentBlock>;

// Keeps the order of the issues, so comparing the result also fixes the order in which blocks are
// reported.
Blocks blocksOf(const QList<DocumentValidationIssue> &issues)
{
    Blocks blocks;
    for (const auto &issue : issues)
        blocks.append(issue.block);
    return blocks;
}

// Apart from the id and the type the record keeps its defaults, so a test starts with the blocks
// missing and fills in just what it is about.
DocumentRecord document(DocumentType type)
{
    DocumentRecord d;
    d.id = QStringLiteral("d1");
    d.documentType = type;
    return d;
}

// Separates a row with no image path, one whose path is blank and one with a drawing. The party is
// left for the caller to set.
Signature signature(std::optional<QString> imagePath)
{
    Signature s;
    s.signatureImagePath = std::move(imagePath);
    return s;
}

} // namespace

class TestDocumentValidationService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void completeInspectionActCanGeneratePdf();
    void emptyDocumentsMissEveryRequiredBlock_data();
    void emptyDocumentsMissEveryRequiredBlock();
    void defectReportAcceptsEquipmentInPlaceOfRepairObject();
    void workOrderCustomerMayComeFromClient();
    void blankTextsCountAsMissing();
    void listsOfUnusedBlocksAreIgnored();
    void signaturesAreAskedForUntilTheirBlockIsCompleted_data();
    void signaturesAreAskedForUntilTheirBlockIsCompleted();
};

// Goes in two steps: first a document that may be printed but still has recommendations, then the
// same one with nothing left to ask for.
void TestDocumentValidationService::completeInspectionActCanGeneratePdf()
{
    DocumentRecord d = document(DocumentType::InspectionAct);
    d.clientId = "c1";
    d.employeeName = "Ivan";
    d.conclusion = "Fine";
    d.equipmentId = "e1";
    // A stage with default values is enough: the block asks for a row, not for filled fields.
    const QList<InspectionStage> stages{InspectionStage{}};
    // The lists after the record are, in order, defects, signatures, stages, work order operations
    // and work order periods. Both signatures here count as undrawn, one for want of a path and
    // one because its path is blank.
    const auto result =
        DocumentValidationService().validate(d, {}, {signature(std::nullopt), signature("  ")}, stages, {}, {});
    QVERIFY(result.canGeneratePdf());
    QVERIFY(result.required.isEmpty());
    QCOMPARE(blocksOf(result.recommended), (Blocks{DocumentBlock::Signatures, DocumentBlock::ResponsiblePerson}));

    // A responsible person and a drawing from both executor and customer settle the two
    // recommendations.
    d.responsiblePersonName = "Sidorov";
    Signature executor = signature("executor.png");
    executor.signatureType = "executor";
    Signature customer = signature("customer.png");
    customer.signatureType = "customer";
    const auto signedResult = DocumentValidationService().validate(d, {}, {executor, customer}, stages, {}, {});
    QVERIFY(signedResult.recommended.isEmpty());
}

// Each row gives the full lists for an empty document, so a block added, dropped or moved shows up
// here.
void TestDocumentValidationService::emptyDocumentsMissEveryRequiredBlock_data()
{
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<Blocks>("required");
    QTest::addColumn<Blocks>("recommended");
    QTest::newRow("defect report") << DocumentType::DefectReport
                                   << Blocks{DocumentBlock::Client, DocumentBlock::Employee, DocumentBlock::Conclusion,
                                             DocumentBlock::RepairObject, DocumentBlock::Defects}
                                   << Blocks{DocumentBlock::Signatures, DocumentBlock::ResponsiblePerson};
    QTest::newRow("inspection act") << DocumentType::InspectionAct
                                    << Blocks{DocumentBlock::Client, DocumentBlock::Employee, DocumentBlock::Conclusion,
                                              DocumentBlock::Equipment, DocumentBlock::Stages}
                                    << Blocks{DocumentBlock::Signatures, DocumentBlock::ResponsiblePerson};
    // Work orders and completion acts share one required list. Unlike the other two types, they do
    // not recommend a responsible person.
    const Blocks workOrderRequired{DocumentBlock::WorkOrderCustomer, DocumentBlock::WorkOrderMachine,
                                   DocumentBlock::WorkOrderOperations, DocumentBlock::WorkOrderPeriods};
    QTest::newRow("work order") << DocumentType::WorkOrder << workOrderRequired << Blocks{DocumentBlock::Signatures};
    QTest::newRow("work completion act") << DocumentType::WorkCompletionAct << workOrderRequired
                                         << Blocks{DocumentBlock::Signatures};
}

void TestDocumentValidationService::emptyDocumentsMissEveryRequiredBlock()
{
    QFETCH(DocumentType, type);
    QFETCH(Blocks, required);
    QFETCH(Blocks, recommended);
    // With the lists empty, anything missing below comes from the type's own rules.
    const auto result = DocumentValidationService().validate(document(type), {}, {}, {}, {}, {});
    QVERIFY(!result.canGeneratePdf());
    QCOMPARE(blocksOf(result.required), required);
    QCOMPARE(blocksOf(result.recommended), recommended);
}

// Other required blocks, such as the client, stay missing here. The test therefore looks for
// single blocks instead of comparing the whole list.
void TestDocumentValidationService::defectReportAcceptsEquipmentInPlaceOfRepairObject()
{
    DocumentRecord d = document(DocumentType::DefectReport);
    d.repairObjectType = "custom"; // incomplete: no custom kind, no name
    d.equipmentId = "e1";
    auto result = DocumentValidationService().validate(d, {Defect{}}, {}, {}, {}, {});
    QVERIFY(!blocksOf(result.required).contains(DocumentBlock::RepairObject));
    QVERIFY(!blocksOf(result.required).contains(DocumentBlock::Defects));

    // The equipment is removed so that the named repair object has to satisfy the block by itself.
    d.equipmentId.reset();
    d.repairObjectType = "gearbox";
    d.repairObjectName = "Box 1";
    result = DocumentValidationService().validate(d, {Defect{}}, {}, {}, {}, {});
    QVERIFY(!blocksOf(result.required).contains(DocumentBlock::RepairObject));
}

// No work order customer is set, only the client, and the required list still comes out empty.
// Together with the machine, one operation and one period this is enough for the PDF.
void TestDocumentValidationService::workOrderCustomerMayComeFromClient()
{
    DocumentRecord d = document(DocumentType::WorkOrder);
    d.clientId = "c1";
    d.workOrderMachineTypeModelArticle = "PC200";
    const auto result =
        DocumentValidationService().validate(d, {}, {}, {}, {WorkOrderOperation{}}, {WorkOrderPeriod{}});
    QVERIFY(result.canGeneratePdf());
    QCOMPARE(blocksOf(result.recommended), Blocks{DocumentBlock::Signatures});
}

// The fields use a space, a tab, an empty text and two spaces, so a check for emptiness alone
// would let some through. The stage is supplied, which is why Stages is absent from the expected
// list.
void TestDocumentValidationService::blankTextsCountAsMissing()
{
    DocumentRecord d = document(DocumentType::InspectionAct);
    d.clientId = " ";
    d.employeeName = "\t";
    d.conclusion = "";
    d.equipmentId = "  ";
    d.responsiblePersonName = " ";
    const auto result = DocumentValidationService().validate(d, {}, {}, {InspectionStage{}}, {}, {});
    QCOMPARE(blocksOf(result.required), (Blocks{DocumentBlock::Client, DocumentBlock::Employee,
                                                DocumentBlock::Conclusion, DocumentBlock::Equipment}));
    QCOMPARE(blocksOf(result.recommended), (Blocks{DocumentBlock::Signatures, DocumentBlock::ResponsiblePerson}));
}

// Each call passes rows that belong to another type and expects the type's own block to stay
// missing.
void TestDocumentValidationService::listsOfUnusedBlocksAreIgnored()
{
    // Defects do not stand in for the stages of an inspection act, nor stages for defects.
    const auto act = DocumentValidationService().validate(document(DocumentType::InspectionAct), {Defect{}}, {}, {},
                                                          {WorkOrderOperation{}}, {WorkOrderPeriod{}});
    QVERIFY(blocksOf(act.required).contains(DocumentBlock::Stages));
    const auto report =
        DocumentValidationService().validate(document(DocumentType::DefectReport), {}, {}, {InspectionStage{}}, {}, {});
    QVERIFY(blocksOf(report.required).contains(DocumentBlock::Defects));
}

void TestDocumentValidationService::signaturesAreAskedForUntilTheirBlockIsCompleted_data()
{
    // `drawn` counts the parties with an image, filled from the executor on, and `asked` tells
    // whether the Signatures block is still recommended.
    QTest::addColumn<DocumentType>("type");
    QTest::addColumn<int>("drawn");
    QTest::addColumn<bool>("asked");
    // A work order's blank needs both signatures drawn, as its signatures card does.
    QTest::newRow("work order, none drawn") << DocumentType::WorkOrder << 0 << true;
    QTest::newRow("work order, one of two drawn") << DocumentType::WorkOrder << 1 << true;
    QTest::newRow("completion act, one of two drawn") << DocumentType::WorkCompletionAct << 1 << true;
    QTest::newRow("work order, both drawn") << DocumentType::WorkOrder << 2 << false;
    // The other types ask until the executor and the customer have both drawn, as their
    // signatures card completes.
    QTest::newRow("defect report, none drawn") << DocumentType::DefectReport << 0 << true;
    QTest::newRow("defect report, one of two drawn") << DocumentType::DefectReport << 1 << true;
    QTest::newRow("inspection act, one of two drawn") << DocumentType::InspectionAct << 1 << true;
    QTest::newRow("defect report, both drawn") << DocumentType::DefectReport << 2 << false;
}

void TestDocumentValidationService::signaturesAreAskedForUntilTheirBlockIsCompleted()
{
    QFETCH(DocumentType, type);
    QFETCH(int, drawn);
    QFETCH(bool, asked);
    DocumentRecord d = document(type);
    d.responsiblePersonName = "Sidorov";
    QList<Signature> signatures;
    // Rows for both parties are present even when nobody has drawn, so a mere row must not count
    // as a signature. The list's size serves as the index: with `drawn` at 1 the executor passes 0
    // < 1 and gets an image, while the customer fails 1 < 1.
    for (const QString party : {QStringLiteral("executor"), QStringLiteral("customer")}) {
        Signature row = signature(signatures.size() < drawn ? std::optional<QString>("sig.png") : std::nullopt);
        row.signatureType = party;
        signatures.append(row);
    }
    const auto result = DocumentValidationService().validate(d, {}, signatures, {}, {}, {});
    // The document is otherwise nearly empty, so only the presence of this one block is compared.
    QCOMPARE(blocksOf(result.recommended).contains(DocumentBlock::Signatures), asked);
}

// Nothing here draws, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestDocumentValidationService)
#include "test_document_validation_service.moc"
