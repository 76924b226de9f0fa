/*
 * Lets the user pick a workbook, shows what importing it would do and applies it on confirmation.
 * Each of the three steps, pick, reload and apply, starts a detached coroutine that returns to the
 * screen through a guarded pointer. A picked path or a new duplicate mode leads to reload, which
 * reads the file again and hands the result to showPreview; apply sends the stored preview on and
 * then navigates to the result. The state is m_preview, m_mode and m_busy, and updateState derives
 * the visibility and enabling of all controls from them. A change to any of the three therefore
 * has to be followed by updateState, usually through setBusy.
 */
#include "features/excel/presentation/import_preview_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/activate_on_return.h"
#include "core/widgets/kelmor_app_bar.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "core/widgets/wrap_layout.h"
#include "features/directories/domain/directory_argument_error.h"
#include "features/excel/data/excel_import_service.h"
#include "features/excel/data/import_apply_service.h"
#include "features/excel/excel_providers.h"
#include "features/excel/presentation/excel_file_picker.h"
#include "features/excel/presentation/excel_screen_parts.h"
#include "features/excel/presentation/import_preview_model.h"
#include "features/excel/presentation/import_result_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace kelmor {

// A friend of the screen, so the coroutines can reach its private members. After each wait they
// test the QPointer before using the screen, which may have been destroyed in the meantime. The
// services are plain pointers and must outlive the wait.
struct ImportPreviewSteps {
    static QCoro::Task<> pick(QPointer<ImportPreviewScreen> screen, ExcelFilePicker *picker)
    {
        auto picking = picker->pickWorkbook();
        const std::optional<QString> path = co_await std::move(picking);
        // Without a path nothing changes, so an earlier preview stays. The mode is read only after
        // the wait, so it is the current one.
        if (screen && path)
            screen->reload(*path, screen->m_mode);
    }

    static QCoro::Task<> reload(QPointer<ImportPreviewScreen> screen, ExcelImportService *service, QString filePath,
                                ExcelDataType type, DuplicateMode mode)
    {
        // The outcome is kept in these two locals, so the test for a vanished screen is needed
        // only once, after the try block: either `preview` is set or `message` is.
        std::optional<ExcelImportPreview> preview;
        QString message;
        try {
            auto reading = service->preview(filePath, type, mode);
            preview = co_await std::move(reading);
        } catch (const InvalidArgumentError &) {
            // This handler must stay ahead of the catch-all. An argument error gets one general
            // text here, not its own message.
            message = AppLocalizations::text(QStringLiteral("invalidExcelFile"));
        } catch (...) {
            // std::current_exception gives the error only inside the handler, so the text is built
            // here and shown later.
            message = AppLocalizations::text(QStringLiteral("importError")) + QStringLiteral(": ") +
                      excelErrorText(std::current_exception());
        }
        if (!screen)
            co_return;
        if (preview)
            screen->showPreview(std::move(*preview));
        else
            TransientMessageBar::showMessage(screen, message);
        // Comes after showPreview, because the updateState it triggers reads m_preview to decide
        // what is visible. After a failure the earlier preview, if there was one, stays on the
        // screen.
        screen->setBusy(false);
    }

    static QCoro::Task<> apply(QPointer<ImportPreviewScreen> screen, ImportApplyService *service,
                               ExcelImportPreview preview)
    {
        std::optional<ImportApplyResult> result;
        QString message;
        try {
            // The coroutine owns its copy of the preview, so it can be moved into the service
            // without touching the one the screen shows.
            auto applying = service->apply(std::move(preview));
            result = co_await std::move(applying);
        } catch (...) {
            message = excelErrorText(std::current_exception());
        }
        if (!screen)
            co_return;
        // Done before the navigation, since the screen must not be used after it. After a failure
        // this also enables the confirm button again, as the preview is still there.
        screen->setBusy(false);
        if (result) {
            // Last: the navigation replaces this screen.
            screen->m_navigator.go(importResultLocation(*result));
            co_return;
        }
        TransientMessageBar::showMessage(screen, message);
    }
};

namespace {

// Gives the key of the localized text, not the text itself. There is no default branch, so a
// compiler that checks enum switches can point out a mode added without a key; the last return
// serves only values outside the enum.
QString modeKey(DuplicateMode mode)
{
    switch (mode) {
    case DuplicateMode::SkipDuplicates:
        return QStringLiteral("skipDuplicates");
    case DuplicateMode::UpdateExisting:
        return QStringLiteral("updateExisting");
    case DuplicateMode::CreateNew:
        return QStringLiteral("createNewDuplicates");
    }
    return QString();
}

QLabel *makeChip(const QString &name, QWidget *parent)
{
    auto *chip = new QLabel(parent);
    chip->setObjectName(name);
    // One chip shows a file name, which must not be read as markup.
    chip->setTextFormat(Qt::PlainText);
    markChip(chip);
    return chip;
}

} // namespace

ImportPreviewScreen::ImportPreviewScreen(ExcelDataType type, ExcelProviders &excel, Navigator &navigator,
                                         QWidget *parent)
    : QWidget(parent), m_type(type), m_excel(excel), m_navigator(navigator)
{
    setObjectName(QStringLiteral("ImportPreviewScreen"));
    setSurfaceRole(this, SurfaceRole::Page);
    m_appBar = new KelmorAppBar(navigator, {excelTypeLabel(type), QStringLiteral("/excel"), {}, true, true, {}}, this);

    auto *column = new QWidget;
    // No running bar is passed for the top of the page: here it sits in the column, right below
    // the file button.
    QVBoxLayout *layout = makeExcelPage(this, m_appBar, column, nullptr, 12);

    m_fileButton = new QPushButton(column);
    m_fileButton->setObjectName(QStringLiteral("chooseExcelFile"));
    setButtonKind(m_fileButton, ButtonKind::Filled);
    activateOnReturn(m_fileButton);
    connect(m_fileButton, &QPushButton::clicked, this, &ImportPreviewScreen::pick);
    layout->addWidget(m_fileButton);
    m_busyBar = makeExcelBusyBar(QStringLiteral("importBusy"), column);
    layout->addWidget(m_busyBar);

    m_summary = new QFrame(column);
    m_summary->setObjectName(QStringLiteral("importSummary"));
    markCard(static_cast<QFrame *>(m_summary));
    auto *chips = new WrapLayout(m_summary);
    chips->setContentsMargins(12, 12, 12, 12);
    // The order matters: retranslate fills the chips by index, 0 for the file up to 4 for the
    // failed rows, and elideFileChip takes index 0.
    for (const char *name : {"chipFile", "chipTotal", "chipValid", "chipWarnings", "chipFailed"}) {
        QLabel *chip = makeChip(QString::fromLatin1(name), m_summary);
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    layout->addWidget(m_summary);
    // How much of the file name fits depends on the width of this card, so eventFilter watches its
    // resizes.
    m_summary->installEventFilter(this);

    m_modeLabel = new QLabel(column);
    setTextStyle(m_modeLabel, TextStyle::LabelMedium);
    m_modeBox = new QComboBox(column);
    m_modeBox->setObjectName(QStringLiteral("duplicateMode"));
    m_modeLabel->setBuddy(m_modeBox);
    // The items start without text; retranslate sets it by index. The order must be that of
    // allDuplicateModes, because updateState also finds the current item by its position there.
    for (DuplicateMode mode : allDuplicateModes())
        m_modeBox->addItem(QString(), QVariant::fromValue(int(mode)));
    // `activated` is sent only for a choice made by the user. updateState sets the index from
    // code, and with currentIndexChanged that could start another reload.
    connect(m_modeBox, &QComboBox::activated, this, [this](int index) {
        const auto mode = DuplicateMode(m_modeBox->itemData(index).toInt());
        // The rows' statuses come from the service, so a new mode means reading the same file
        // again rather than recolouring the table.
        if (m_preview && !m_busy)
            reload(m_preview->filePath, mode);
    });
    layout->addWidget(m_modeLabel);
    layout->addWidget(m_modeBox);

    m_error = new QLabel(column);
    m_error->setObjectName(QStringLiteral("importFileError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    setTextStyle(m_error, TextStyle::BodyMediumError);
    layout->addWidget(m_error);

    m_model = new ImportPreviewModel(this);
    m_table = new QTableView(column);
    m_table->setObjectName(QStringLiteral("importRows"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // fitTableHeight makes the table tall enough for all its rows, so this bar would have nothing
    // to scroll.
    m_table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(false);
    // Tab leaves the table for the confirm button instead of walking its cells.
    m_table->setTabKeyNavigation(false);
    m_table->setTextElideMode(Qt::ElideRight);
    // The general mode comes first; the calls for sections 0 and 1 below then override it. Those
    // two sections exist already, as the model has a header before any preview.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setDefaultSectionSize(160);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The row number and the status take what they need; the values and messages 160 px.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(m_table);

    m_confirm = new QPushButton(column);
    m_confirm->setObjectName(QStringLiteral("confirmImport"));
    setButtonKind(m_confirm, ButtonKind::Filled);
    activateOnReturn(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, &ImportPreviewScreen::apply);
    layout->addWidget(m_confirm);
    layout->addStretch();


    // setTabOrder links two widgets at a time, so the calls form a chain, each starting where the
    // one before ended.
    setTabOrder(m_fileButton, m_modeBox);
    setTabOrder(m_modeBox, m_table);
    setTabOrder(m_table, m_confirm);
    applyStatusColors();
    retranslate();
    // With no preview yet this hides everything but the file button.
    updateState();
}

void ImportPreviewScreen::pick()
{
    if (m_busy)
        return;
    // The screen is not marked busy while the picker is open; reload does that once there is a
    // path.
    runDetached(ImportPreviewSteps::pick(this, &m_excel.excelFilePickerProvider.read()));
}

void ImportPreviewScreen::reload(const QString &filePath, DuplicateMode mode)
{
    // Stored before setBusy, because updateState sets the mode box from m_mode and would otherwise
    // put it back to the old choice.
    m_mode = mode;
    setBusy(true);
    runDetached(ImportPreviewSteps::reload(this, &m_excel.excelImportServiceProvider.read(), filePath, m_type, mode));
}

void ImportPreviewScreen::apply()
{
    // The first test also protects the dereference below.
    if (!m_preview || m_busy)
        return;
    setBusy(true);
    // Passes a copy, so the screen keeps its preview for display and for another attempt after a
    // failure.
    runDetached(ImportPreviewSteps::apply(this, &m_excel.importApplyServiceProvider.read(), *m_preview));
}

void ImportPreviewScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    // Runs even when the flag is unchanged, and before the signal, so receivers of busyChanged
    // find the controls already set.
    updateState();
    if (changed)
        Q_EMIT busyChanged(busy);
}

// The model must be filled before the height is computed from its rows. retranslate then writes
// the chips and the error text; making them visible is left to the setBusy call that follows in
// the reload step.
void ImportPreviewScreen::showPreview(ExcelImportPreview preview)
{
    m_preview = std::move(preview);
    m_model->setPreview(*m_preview);
    fitTableHeight();
    retranslate();
}

void ImportPreviewScreen::updateState()
{
    const bool shown = m_preview.has_value();
    m_busyBar->setVisible(m_busy);
    setEnabledDuringWork(m_fileButton, !m_busy);
    m_summary->setVisible(shown);
    m_modeLabel->setVisible(shown);
    m_modeBox->setVisible(shown);
    setEnabledDuringWork(m_modeBox, !m_busy);
    // A mode that is not in the list gives -1, which leaves the box without a selection.
    m_modeBox->setCurrentIndex(int(allDuplicateModes().indexOf(m_mode)));
    // `shown` comes first here and for the confirm button, since m_preview may be dereferenced
    // only when it is set.
    m_error->setVisible(shown && m_preview->error.has_value());
    m_table->setVisible(shown);
    m_confirm->setVisible(shown);
    setEnabledDuringWork(m_confirm, shown && m_preview->canImport() && !m_busy);
}

// The table shows all its rows (at most 50): the page scrolls up and down, the table
// only sideways.
void ImportPreviewScreen::fitTableHeight()
{
    // The row heights added up below are those set by this call. For example, a header of 24 px, a
    // frame of 1 px, 50 rows of 30 px and a scroll bar of 14 px give 24 + 2 + 1500 + 14 = 1540 px.
    m_table->resizeRowsToContents();
    int height = m_table->horizontalHeader()->sizeHint().height() + 2 * m_table->frameWidth();
    for (int row = 0; row < m_model->rowCount(); ++row)
        height += m_table->rowHeight(row);
    // Room for the sideways scroll bar is kept even when it is not shown, so that it does not
    // cover the last row when it appears.
    height += m_table->horizontalScrollBar()->sizeHint().height();
    m_table->setFixedHeight(height);
}

void ImportPreviewScreen::applyStatusColors()
{
    // Valid rows have no entry and so keep the table's own background. The colours are copied into
    // the model, so a new theme needs another call.
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_model->setStatusColors({{ImportRowStatus::Error, scheme.errorContainer},
                              {ImportRowStatus::Warning, scheme.tertiaryContainer},
                              {ImportRowStatus::Duplicate, scheme.tertiaryContainer},
                              {ImportRowStatus::WillUpdate, scheme.tertiaryContainer},
                              {ImportRowStatus::WillSkip, scheme.surfaceContainerHighest}});
}

// A long file name is shortened in its middle to the card's width; the tooltip keeps it whole.
void ImportPreviewScreen::elideFileChip()
{
    QLabel *chip = m_chips.at(0);
    const QMargins margins = m_summary->layout()->contentsMargins();
    // What the chip adds around its text: both widths are measured on the text it holds now, so it
    // does not matter whether that text is already shortened.
    const int padding = chip->sizeHint().width() - chip->fontMetrics().horizontalAdvance(chip->text());
    // For a card 400 px wide inside its frame, with margins of 12 px on each side and a padding of
    // 16 px, 400 - 24 - 16 = 360 px remain for the text.
    const int room = m_summary->contentsRect().width() - margins.left() - margins.right() - padding;
    // Always starts from the full text in m_fileChipText, so a wider card brings back what a
    // narrow one cut. The minimum of 48 px covers a card not yet laid out, whose room may be tiny
    // or negative.
    const QString shown = chip->fontMetrics().elidedText(m_fileChipText, Qt::ElideMiddle, qMax(room, 48));
    chip->setText(shown);
    chip->setToolTip(shown == m_fileChipText ? QString() : m_fileChipText);
}

bool ImportPreviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Before the first preview there is no file text to fit. The event is only observed and goes
    // on to the base class, so the card still handles its resize.
    if (watched == m_summary && event->type() == QEvent::Resize && m_preview)
        elideFileChip();
    return QWidget::eventFilter(watched, event);
}

void ImportPreviewScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A theme applied while the screen is built reaches it before its controls exist.
    if (!m_confirm)
        return;
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        m_model->retranslate();
    } else if (event->type() == QEvent::PaletteChange) {
        applyStatusColors();
        // Needed for a palette change as well, because the button icons are drawn in a theme
        // colour; the texts are merely set to the same values again.
        retranslate();
    }
}

// Serves the constructor, a new preview, a language change and a theme change. It only fills
// existing controls and leaves their visibility to updateState.
void ImportPreviewScreen::retranslate()
{
    const ColorScheme &scheme = shownTheme(this).scheme;
    m_appBar->setTitle(excelTypeLabel(m_type));
    m_fileButton->setText(AppLocalizations::text(QStringLiteral("chooseExcelFile")));
    m_fileButton->setIcon(AppIcons::attachFile().icon(18, scheme.onPrimary));
    m_confirm->setText(AppLocalizations::text(QStringLiteral("confirmImport")));
    m_confirm->setIcon(AppIcons::check().icon(18, scheme.onPrimary));
    m_modeLabel->setText(AppLocalizations::text(QStringLiteral("duplicateMode")));
    const QList<DuplicateMode> &modes = allDuplicateModes();
    for (int i = 0; i < modes.size(); ++i)
        m_modeBox->setItemText(i, AppLocalizations::text(modeKey(modes.at(i))));
    // The chips and the error text describe a preview, so without one they stay empty.
    if (!m_preview)
        return;
    const auto chip = [](const char *key, const QString &value) {
        return AppLocalizations::text(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
    };
    m_fileChipText = chip("file", m_preview->fileName);
    // Sets the first chip's text, so m_fileChipText has to be assigned before it.
    elideFileChip();
    // The counts come from the preview, not from the table, so they can exceed the 50 rows shown
    // there.
    m_chips.at(1)->setText(chip("rowsTotal", QString::number(m_preview->rowsTotal())));
    m_chips.at(2)->setText(chip("rowsValid", QString::number(m_preview->rowsValid())));
    m_chips.at(3)->setText(chip("rowsWarnings", QString::number(m_preview->rowsWarnings())));
    m_chips.at(4)->setText(chip("rowsFailed", QString::number(m_preview->rowsErrors())));
    m_error->setText(m_preview->error.value_or(QString()));
}

} // namespace kelmor
