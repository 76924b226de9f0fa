/*
 * Offers the rows of one directory table in a drop-down, with buttons that open the directory
 * form, and builds the routes and return arguments that link that form to a block editor. The
 * block decides which table and label are used. The picker first shows the rows it was given; when
 * it reads for itself, readPickerRows later replaces them through showRows. Choices and routes
 * leave through the callbacks in Options, so the picker itself neither saves nor navigates.
 */
#include "features/documents/presentation/directory_record_picker.h"

#include "core/common/url_segment.h"
#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/labeled_combo_box.h"
#include "features/directories/data/directory_repository.h"
#include "features/documents/presentation/widgets/document_icons.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// The rows of a picker as its drop-down shows them: the title, and the id as user data.
// It holds the list as it came (shared, not copied), so 10,000 rows cost the event
// loop nothing to show.
class PickerRowsModel : public QAbstractListModel {
public:
    PickerRowsModel(QList<DirectoryRowTitle> rows, QObject *parent)
        : QAbstractListModel(parent), m_rows(std::move(rows))
    {
    }

    // The list is flat: an entry has no children, so a valid parent has no rows.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_rows.size())
            return {};
        const DirectoryRowTitle &row = m_rows.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return row.title;
        // QComboBox::itemData reads this role by default, which is how the activated handler gets
        // the id.
        case Qt::UserRole:
            return row.id;
        default:
            return {};
        }
    }

private:
    QList<DirectoryRowTitle> m_rows;
};

// The picker can be deleted by a redraw of its editor while the read waits, hence the guarded
// pointer. A failed read is logged and still counts as finished: showRows gets an empty list with
// fromRead set, so onRowsRead runs for it too.
QCoro::Task<> readPickerRows(QPointer<DirectoryRecordPicker> picker, DirectoryRepository *directories, QString table,
                             QString documentId)
{
    QList<DirectoryRowTitle> rows;
    bool ok = true;
    try {
        auto read = directories->listTitles(table, DirectoryScope::namedBy(QStringLiteral("documents"), documentId));
        rows = co_await std::move(read);
    } catch (...) {
        ok = false;
        qWarning().noquote() << "Directory rows not read:" << errorText(std::current_exception());
    }
    // A failed read shows no entries.
    if (picker)
        picker->showRows(ok ? rows : QList<DirectoryRowTitle>{}, true);
}

} // namespace

// Having a table is also the test for a block having a picker at all: pickerReturnFromArgument
// turns away blocks without one.
std::optional<QString> pickerTable(DocumentBlock block)
{
    switch (block) {
    case DocumentBlock::Company:
        return QStringLiteral("companies");
    case DocumentBlock::Client:
    case DocumentBlock::WorkOrderCustomer:
    case DocumentBlock::WorkOrderOwner:
        return QStringLiteral("clients");
    case DocumentBlock::Equipment:
    case DocumentBlock::WorkOrderMachine:
        return QStringLiteral("equipment");
    default:
        return std::nullopt;
    }
}

QString pickerLabelKey(DocumentBlock block)
{
    switch (block) {
    case DocumentBlock::WorkOrderCustomer:
        return QStringLiteral("work_order_customer");
    case DocumentBlock::WorkOrderOwner:
        return QStringLiteral("machine_owner");
    case DocumentBlock::WorkOrderMachine:
        return QStringLiteral("equipment_autofill");
    default:
        return QStringLiteral("selectRecord");
    }
}

QString directoryFormRoute(const QString &table, const QString &documentId, DocumentBlock block, bool fromPreview,
                           const std::optional<QString> &clientId, const std::optional<QString> &id)
{
    // For the table "clients" the path is /directory/clients/r1/edit with the id "r1" and
    // /directory/clients/new without an id. The document and block follow in both cases, so that
    // the form knows where to return.
    QString route = QStringLiteral("/directory/") + urlSegment(table) +
                    (id ? QLatin1Char('/') + urlSegment(*id) + QStringLiteral("/edit") : QStringLiteral("/new"));
    route += QStringLiteral("?returnDocumentId=") + urlSegment(documentId);
    route += QStringLiteral("&returnBlock=") + urlSegment(documentBlockStorage(block));
    if (fromPreview)
        route += QStringLiteral("&from=preview");
    // A new machine of a work order belongs to its owner or customer; the form of an
    // existing row keeps the row's own client.
    const bool withClient = block == DocumentBlock::Equipment || (block == DocumentBlock::WorkOrderMachine && !id);
    // The equipment block passes the client for an existing row too, a work-order machine only for
    // a new one. An absent or empty client adds no parameter.
    if (withClient && clientId && !clientId->isEmpty())
        route += QStringLiteral("&clientId=") + urlSegment(*clientId);
    return route;
}

namespace {

constexpr char kPickerReturnKey[] = "returnedFromPicker";

} // namespace

QVariant pickerReturnArgument(DocumentBlock block)
{
    return QVariantMap{{QString::fromLatin1(kPickerReturnKey), documentBlockStorage(block)}};
}

std::optional<DocumentBlock> pickerReturnFromArgument(const QVariant &argument)
{
    if (argument.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant block = argument.toMap().value(QString::fromLatin1(kPickerReturnKey));
    // A missing key yields an invalid QVariant, which fails the string check, so an unrelated map
    // reads as none. So does a block without a picker table.
    if (block.typeId() != QMetaType::QString || !pickerTable(documentBlockFromStorage(block.toString())))
        return std::nullopt;
    return documentBlockFromStorage(block.toString());
}

// m_table is worked out from m_options, not from the moved-from parameter. This relies on
// m_options being declared before m_table in the class.
DirectoryRecordPicker::DirectoryRecordPicker(Options options, DirectoryRepository &directories, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_table(pickerTable(m_options.block).value_or(QString()))
{
    setObjectName(QStringLiteral("DirectoryRecordPicker"));
    const ColorScheme &scheme = shownTheme(this).scheme;

    auto *label = new ElidedLabel(AppLocalizations::text(pickerLabelKey(m_options.block)), this);
    label->setProperty("fieldLabel", true);
    m_combo = new ElidedComboBox(this);
    m_combo->setObjectName(QStringLiteral("pickerCombo"));
    m_combo->setAccessibleName(label->text());
    // The width follows from the minimum length of 8 characters, not from the widest entry, so
    // long titles do not stretch the picker and the rows need not be measured for it.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(8);
    // All entries are one line high: the list does not measure 10,000 of them to open.
    if (auto *list = qobject_cast<QListView *>(m_combo->view()))
        list->setUniformItemSizes(true);
    label->setBuddy(m_combo);
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // showRows does not report a choice back to the editor.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        const QString id = m_combo->itemData(index).toString();
        if (!id.isEmpty() && m_options.onChosen)
            m_options.onChosen(id);
    });

    m_create = new ElidedButton(AppLocalizations::text(QStringLiteral("createInDirectory")), this);
    m_create->setObjectName(QStringLiteral("pickerCreate"));
    m_create->setIcon(DocumentIcons::plus().icon(18, scheme.primary));
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_options.onNavigate)
            m_options.onNavigate(directoryFormRoute(m_table, m_options.documentId, m_options.block,
                                                    m_options.fromPreview, m_options.clientId));
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(label);
    layout->addWidget(m_combo);
    layout->addSpacing(4);
    layout->addWidget(m_create, 0, Qt::AlignLeft);
    auto *edit = new ElidedButton(AppLocalizations::text(QStringLiteral("editSelectedRecord")), this);
    edit->setIcon(DocumentIcons::edit().icon(18, scheme.primary));
    layout->addWidget(edit, 0, Qt::AlignLeft);
    // An empty id counts as none: m_edit then stays null, although the hidden button exists.
    if (m_options.selectedId && !m_options.selectedId->isEmpty()) {
        m_edit = edit;
        m_edit->setObjectName(QStringLiteral("pickerEdit"));
        connect(m_edit, &QPushButton::clicked, this, [this] {
            if (m_options.onNavigate)
                m_options.onNavigate(directoryFormRoute(m_table, m_options.documentId, m_options.block,
                                                        m_options.fromPreview, m_options.clientId,
                                                        m_options.selectedId));
        });
    } else {
        // Without a chosen row the button only keeps its room, so that choosing one moves
        // nothing below the picker.
        QSizePolicy policy = edit->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        edit->setSizePolicy(policy);
        edit->hide();
    }
    layout->addSpacing(12);

    // The given rows go in before the read starts, so that they cannot overwrite an answer that
    // comes at once. They are not marked as read, so onRowsRead is not called for them.
    showRows(m_options.shownRows, false);
    if (m_options.ownRead)
        runDetached(readPickerRows(this, &directories, m_table, m_options.documentId));
    else
        m_read = m_options.rowsRead;
}

// The selection is found again by id in the new rows: with ids a, b, c a selected "b" gives index
// 1, and a selected "x" gives -1. The index must be set after the model, because
// QComboBox::setModel picks an entry by itself.
void DirectoryRecordPicker::showRows(QList<DirectoryRowTitle> rows, bool fromRead)
{
    int selected = -1;
    if (m_options.selectedId) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).id == *m_options.selectedId) {
                selected = int(i);
                break;
            }
        }
    }
    // The combo box deletes the model it had made or been given as its child.
    m_combo->setModel(new PickerRowsModel(rows, m_combo));
    // A chosen row that is no longer listed shows no value.
    m_combo->setCurrentIndex(selected);
    if (fromRead) {
        m_read = true;
        if (m_options.onRowsRead)
            m_options.onRowsRead(rows);
    }
}

} // namespace kelmor
