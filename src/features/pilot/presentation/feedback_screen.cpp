/*
 * Collects a tester's report and hands it to the export service as a FeedbackDraft. The
 * constructor builds the controls and then calls clearForm() for the starting values. A click on
 * export runs checkRequired(), turns the form busy and starts a detached coroutine in
 * FeedbackSteps with its own copies of the draft and the texts, and a QPointer that tells whether
 * the screen still exists. On success the coroutine stores those texts in m_exportedTexts, which
 * hasUnsavedEdits() compares with the fields; on failure it journals the error and shows a
 * message. Fields, hints and kFeedbackTexts are matched by index, so their order matters.
 */
#include "features/pilot/presentation/feedback_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/diagnostics/error_log_service.h"
#include "core/diagnostics/error_text.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/routing/navigator.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/share_json_export.h"
#include "core/widgets/transient_message_bar.h"
#include "core/widgets/work_focus.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/application/feedback_export_service.h"
#include "features/pilot/pilot_providers.h"
#include "features/pilot/presentation/tester_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace kelmor {

namespace {

// Each key is both the translation key of an item's text and the value the draft carries.
// clearForm() selects "bug" here and "medium" below by key, so both must stay in their tables.
constexpr const char *kFeedbackTypes[] = {"bug",           "suggestion",     "document_problem", "photo_problem",
                                          "import_problem", "backup_problem", "other"};
constexpr const char *kFeedbackSeverities[] = {"low", "medium", "high", "critical"};

// One row of the form. Each required row gets a hint, and hint i is taken to belong to text i, so
// required rows must come before the optional ones.
struct FeedbackTextSpec {
    const char *labelKey;
    int lines;
    TextInputAction action;
    bool required;
};

// The five texts of the form, top to bottom.
constexpr FeedbackTextSpec kFeedbackTexts[] = {
    {"short_title", 1, TextInputAction::Next, true},
    {"feedback_description", 4, TextInputAction::Next, true},
    {"steps_before_issue", 3, TextInputAction::Next, false},
    {"expected_result", 3, TextInputAction::Next, false},
    {"actual_result", 3, TextInputAction::Done, false},
};

// The size policy takes the width hint from a minimum of 8 characters instead of the longest item,
// so a long translation does not widen the column.
QComboBox *feedbackChoice(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

// Fills a choice with the texts of `keys`, each item carrying its key, keeping the chosen one.
template <std::size_t N>
void fillFeedbackChoice(QComboBox *box, const char *const (&keys)[N])
{
    // The key is remembered rather than the text or the index, because the texts change with the
    // language. On the first fill the box is empty, so this is an empty string and nothing is
    // restored.
    const QString chosen = box->currentData().toString();
    // Clearing and refilling moves the current index; with signals blocked, listeners do not take
    // that for a choice by the user.
    const QSignalBlocker quiet(box);
    box->clear();
    for (const char *key : keys)
        box->addItem(AppLocalizations::text(QString::fromLatin1(key)), QString::fromLatin1(key));
    if (!chosen.isEmpty())
        box->setCurrentIndex(box->findData(chosen));
}

// Selects by key, not by shown text. A key that is not in the box makes findData() return -1,
// which leaves the box with no selection and the draft with an empty value.
void chooseFeedbackValue(QComboBox *box, const char *key)
{
    box->setCurrentIndex(box->findData(QString::fromLatin1(key)));
}

} // namespace

// The export as a coroutine outside the widget. It is a static function whose arguments are copied
// into the coroutine frame, so it holds no `this` that could dangle across a co_await. `core` is
// used after the waits without a check, so the providers must outlive the task.
struct FeedbackSteps {
    static QCoro::Task<> exportFeedback(QPointer<FeedbackScreen> screen, CoreProviders *core, PilotProviders *pilot,
                                        FeedbackDraft draft, QStringList texts)
    {
        std::optional<QString> path;
        QString error;
        try {
            auto writing = pilot->feedbackExportServiceProvider.read().exportFeedback(std::move(draft));
            path = co_await std::move(writing);
            auto sharing = shareJsonExport(screen.data(), core, *path, QStringLiteral("feedback_prepared"));
            co_await std::move(sharing);
        } catch (...) {
            // The error is only kept as text here: C++ does not allow co_await inside a catch
            // handler, so the journal entry has to be written after it.
            error = errorText(std::current_exception());
            // When the file was written but sharing threw, the path is already set. Resetting it
            // makes the whole export count as failed, even if the error text came out empty.
            path.reset();
        }
        // These are the texts from the moment of the click. The fields stay editable during the
        // export, so anything typed since then still differs and counts as unsaved.
        if (path && screen)
            screen->m_exportedTexts = texts;
        if (!error.isEmpty() || !path) {
            // A journal write that fails too frees the form first and then goes on to the
            // journal of uncaught errors.
            try {
                ErrorLogRequest request;
                request.action = QStringLiteral("export_feedback");
                request.category = QStringLiteral("export");
                request.error = error;
                request.screen = QStringLiteral("FeedbackScreen");
                request.userMessage = AppLocalizations::text(QStringLiteral("unexpected_error"));
                auto logging = core->errorLogServiceProvider.read().log(request);
                co_await std::move(logging);
            } catch (...) {
                if (screen)
                    screen->setBusy(false);
                throw;
            }
            if (screen)
                TransientMessageBar::showMessage(screen, AppLocalizations::text(QStringLiteral("unexpected_error")));
        }
        // Reached after success and after a journalled failure alike, so the form does not stay
        // disabled.
        if (screen)
            screen->setBusy(false);
    }
};

FeedbackScreen::FeedbackScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("FeedbackScreen"), QStringLiteral("send_feedback"), navigator, parent), m_core(core),
      m_pilot(pilot)
{
    QVBoxLayout *layout = columnLayout();
    auto *privacy = new QFrame(column());
    privacy->setObjectName(QStringLiteral("feedbackPrivacyNote"));
    markToneCard(privacy, CardTone::Secondary);
    auto *privacyRow = new QHBoxLayout(privacy);
    privacyRow->setContentsMargins(16, 12, 16, 12);
    privacyRow->setSpacing(12);
    privacyRow->addWidget(
        new ThemedIcon(TesterIcons::privacy(), 24, [](const ColorScheme &s) { return s.onSecondaryContainer; }, privacy),
        0, Qt::AlignTop);
    auto *privacyText = new KeyedLabel(QStringLiteral("privacy_warning"), privacy);
    setTextStyle(privacyText, TextStyle::BodyMedium);
    privacyRow->addWidget(privacyText, 1);
    layout->addWidget(privacy);

    // The buddy ties the label to its box, and the accessible name gives the box the same text for
    // screen readers.
    const auto addChoice = [this, layout](const char *labelKey, QComboBox *box) {
        auto *label = new KeyedLabel(QString::fromLatin1(labelKey), column());
        label->setProperty("fieldLabel", true);
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        auto *holder = new QVBoxLayout;
        holder->setSpacing(4);
        holder->addWidget(label);
        holder->addWidget(box);
        layout->addLayout(holder);
    };
    m_type = feedbackChoice("feedbackType", column());
    m_severity = feedbackChoice("feedbackSeverity", column());
    addChoice("feedback_type", m_type);
    addChoice("severity", m_severity);
    // The boxes need their items before clearForm() runs below, since it looks the defaults up by
    // key.
    retranslateChoices();

    for (const FeedbackTextSpec &spec : kFeedbackTexts) {
        const KelmorTextInputConfig config =
            KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, spec.action, spec.lines > 1);
        auto *field = new LabeledTextField(AppLocalizations::text(QString::fromLatin1(spec.labelKey)), spec.lines,
                                           config, column());
        field->setObjectName(QStringLiteral("feedback_") + QString::fromLatin1(spec.labelKey));
        layout->addWidget(field);
        m_texts.append(field);
        // With the present table this gives two hints: m_hints 0 belongs to the title and 1 to the
        // description. The other three texts have none.
        if (spec.required) {
            auto *hint = new KeyedLabel(QStringLiteral("requiredField"), column());
            hint->setObjectName(QStringLiteral("requiredHint"));
            setTextStyle(hint, TextStyle::BodySmallError);
            hint->hide();
            layout->addWidget(hint);
            m_hints.append(hint);
            QLabel *shown = hint;
            connect(field, &LabeledTextField::textEdited, this, [field, shown] {
                // The mark goes once the field is filled; the check runs again at export.
                if (!field->text().trimmed().isEmpty()) {
                    shown->hide();
                    setFieldError(field->input(), false);
                }
            });
        }
    }

    const auto addSwitch = [this, layout](const char *labelKey, const char *name) {
        auto *box = new QCheckBox(AppLocalizations::text(QString::fromLatin1(labelKey)), column());
        box->setObjectName(QString::fromLatin1(name));
        // The key travels with the switch so that changeEvent() can look its text up again in
        // another language.
        box->setProperty("textKey", QString::fromLatin1(labelKey));
        layout->addWidget(box);
        return box;
    };
    m_diagnostics = addSwitch("attach_diagnostics", "attachDiagnostics");
    m_recentErrors = addSwitch("attach_recent_errors", "attachRecentErrors");
    m_personalData = addSwitch("allow_personal_data_inclusion", "allowPersonalData");

    m_export = new TesterButton(DocumentIcons::share(), QStringLiteral("export_feedback"), QStringLiteral("exportFeedback"),
                                column());
    m_export->makePrimary();
    m_clear = new TesterButton(DocumentIcons::close(), QStringLiteral("clear_form"), QStringLiteral("clearFeedback"),
                               column());
    m_rating = new TesterButton(TesterIcons::star(), QStringLiteral("test_rating"), QStringLiteral("openTestRating"),
                                column());
    for (TesterButton *button : {m_export, m_clear, m_rating})
        layout->addWidget(button);
    layout->addStretch();
    connect(m_export, &QPushButton::clicked, this, &FeedbackScreen::exportFeedback);
    connect(m_clear, &QPushButton::clicked, this, &FeedbackScreen::clearForm);
    connect(m_rating, &QPushButton::clicked, this,
            [&navigator] { navigator.push(QStringLiteral("/settings/test-rating")); });

    // Runs once all fields, hints, choices and switches exist, as it touches each of them.
    clearForm();
    showContent();
}

// Reads the texts by fixed position, so a change to the order of kFeedbackTexts must be followed
// here. The choices give their keys, not the translated texts.
FeedbackDraft FeedbackScreen::draft() const
{
    FeedbackDraft draft;
    draft.feedbackType = m_type->currentData().toString();
    draft.severity = m_severity->currentData().toString();
    draft.title = m_texts.at(0)->text();
    draft.description = m_texts.at(1)->text();
    draft.stepsToReproduce = m_texts.at(2)->text();
    draft.expectedResult = m_texts.at(3)->text();
    draft.actualResult = m_texts.at(4)->text();
    draft.includeDiagnostics = m_diagnostics->isChecked();
    draft.includeRecentErrors = m_recentErrors->isChecked();
    draft.includePersonalData = m_personalData->isChecked();
    return draft;
}

QStringList FeedbackScreen::texts() const
{
    QStringList typed;
    for (const LabeledTextField *field : m_texts)
        typed.append(field->text());
    return typed;
}

// Only the texts count; a changed choice or switch does not. After exporting the title "Crash",
// changing it to "Crash 2" gives true and changing it back gives false. A form with nothing but
// blanks gives false, whatever was exported before.
bool FeedbackScreen::hasUnsavedEdits() const
{
    const QStringList typed = texts();
    const bool anyText =
        std::any_of(typed.cbegin(), typed.cend(), [](const QString &text) { return !text.trimmed().isEmpty(); });
    return anyText && typed != m_exportedTexts;
}

// Goes through all hints without stopping at the first blank, so each missing field is marked in
// one pass. Text made of spaces only counts as blank.
bool FeedbackScreen::checkRequired()
{
    bool filled = true;
    for (int i = 0; i < m_hints.size(); ++i) {
        const bool blank = m_texts.at(i)->text().trimmed().isEmpty();
        m_hints.at(i)->setVisible(blank);
        setFieldError(m_texts.at(i)->input(), blank);
        filled = filled && !blank;
    }
    return filled;
}

// A second call while an export runs is dropped. Busy is set before the coroutine starts, because
// the coroutine itself resets it when it ends.
void FeedbackScreen::exportFeedback()
{
    if (m_busy)
        return;
    if (!checkRequired()) {
        TransientMessageBar::showMessage(this, AppLocalizations::text(QStringLiteral("validationFailed")));
        return;
    }
    setBusy(true);
    runDetached(FeedbackSteps::exportFeedback(this, &m_core, &m_pilot, draft(), texts()));
}

// Sets the starting values and takes the marks off the required fields. Personal data is off until
// the user allows it. m_exportedTexts is left as it is: the emptied form has no unsaved edits
// anyway.
void FeedbackScreen::clearForm()
{
    for (LabeledTextField *field : std::as_const(m_texts))
        field->setText(QString());
    for (int i = 0; i < m_hints.size(); ++i) {
        m_hints.at(i)->hide();
        setFieldError(m_texts.at(i)->input(), false);
    }
    chooseFeedbackValue(m_type, "bug");
    chooseFeedbackValue(m_severity, "medium");
    m_diagnostics->setChecked(true);
    m_recentErrors->setChecked(true);
    m_personalData->setChecked(false);
}

// The controls are set on each call, but the signal goes out only when the value changes, and
// last, so that a listener finds the controls already in their new state.
void FeedbackScreen::setBusy(bool busy)
{
    const bool changed = m_busy != busy;
    m_busy = busy;
    // The texts and the way to the rating stay usable.
    for (QWidget *control : std::initializer_list<QWidget *>{m_type, m_severity, m_diagnostics, m_recentErrors,
                                                             m_personalData, m_clear})
        setEnabledDuringWork(control, !busy);
    m_export->setBusy(busy);
    if (changed)
        Q_EMIT busyChanged(busy);
}

void FeedbackScreen::retranslateChoices()
{
    fillFeedbackChoice(m_type, kFeedbackTypes);
    fillFeedbackChoice(m_severity, kFeedbackSeverities);
}

void FeedbackScreen::changeEvent(QEvent *event)
{
    TesterScreen::changeEvent(event);
    // An event can arrive while the constructor is still building. m_personalData is the last of
    // the controls used below to be created, so once it is set the others exist too.
    if (!m_personalData || event->type() != QEvent::LanguageChange)
        return;
    retranslateChoices();
    for (int i = 0; i < m_texts.size(); ++i)
        m_texts.at(i)->setLabel(AppLocalizations::text(QString::fromLatin1(kFeedbackTexts[i].labelKey)));
    for (QCheckBox *box : {m_diagnostics, m_recentErrors, m_personalData})
        box->setText(AppLocalizations::text(box->property("textKey").toString()));
}

} // namespace kelmor
