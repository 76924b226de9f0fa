#pragma once

#include "features/pilot/application/feedback_export_service.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;

namespace kelmor {

class LabeledTextField;
class Navigator;
struct CoreProviders;
struct PilotProviders;

// The feedback form ("/settings/feedback"): the privacy note, type and severity, the short
// title and description (required), steps, expected and actual result, the three switches,
// then export, clear and the way to the rating. Export checks the required fields first;
// while it runs, the choices, switches, export and clear are disabled. A failed export is
// journalled and told; the form keeps its values. Leaving asks first while a text is not
// blank and differs from what was last exported.
class FeedbackScreen : public TesterScreen {
    Q_OBJECT
public:
    FeedbackScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator, QWidget *parent = nullptr);

    // The form's values as a draft (texts as typed).
    FeedbackDraft draft() const;
    bool isBusy() const { return m_busy; }
    bool hasUnsavedEdits() const override;

    QComboBox *typeBox() const { return m_type; }
    QComboBox *severityBox() const { return m_severity; }
    // The five texts in the order of the form: short title, description, steps, expected
    // and actual result.
    LabeledTextField *textField(int index) const { return m_texts.value(index); }
    // The "required field" line under the short title (0) or the description (1).
    QLabel *requiredHint(int index) const { return m_hints.value(index); }
    QCheckBox *diagnosticsSwitch() const { return m_diagnostics; }
    QCheckBox *recentErrorsSwitch() const { return m_recentErrors; }
    QCheckBox *personalDataSwitch() const { return m_personalData; }
    TesterButton *exportButton() const { return m_export; }
    TesterButton *clearButton() const { return m_clear; }
    TesterButton *ratingButton() const { return m_rating; }

Q_SIGNALS:
    // After each change of isBusy(), with the controls already set for it.
    void busyChanged(bool busy);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend struct FeedbackSteps;

    void exportFeedback();
    void clearForm();
    // Marks the required fields that are blank; answers whether all are filled.
    bool checkRequired();
    void setBusy(bool busy);
    void retranslateChoices();
    // The five texts as typed, in the order of the form.
    QStringList texts() const;

    CoreProviders &m_core;
    PilotProviders &m_pilot;
    QComboBox *m_type = nullptr;
    QComboBox *m_severity = nullptr;
    QList<LabeledTextField *> m_texts;
    QList<QLabel *> m_hints;
    QCheckBox *m_diagnostics = nullptr;
    QCheckBox *m_recentErrors = nullptr;
    QCheckBox *m_personalData = nullptr;
    TesterButton *m_export = nullptr;
    TesterButton *m_clear = nullptr;
    TesterButton *m_rating = nullptr;
    bool m_busy = false;
    // The texts of the last export that succeeded: they are in its file.
    QStringList m_exportedTexts;
};

} // namespace kelmor
