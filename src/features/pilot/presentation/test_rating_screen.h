#pragma once

#include "features/pilot/application/test_rating_service.h"
#include "features/pilot/presentation/tester_screen_parts.h"

#include <QList>

class QAbstractButton;
class QButtonGroup;

namespace kelmor {

class LabeledTextField;
class Navigator;
struct CoreProviders;
struct PilotProviders;

// The test rating ("/settings/test-rating"): four scales of five joined segments (3 until
// the stored rating says otherwise), three texts of three lines and the export, which
// stores the rating and shares its file. The ring turns until the stored rating is read
// (and stays when the read fails). Leaving asks first while the form differs from the
// stored rating.
class TestRatingScreen : public TesterScreen {
    Q_OBJECT
public:
    TestRatingScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator, QWidget *parent = nullptr);

    bool isLoaded() const { return m_loaded; }
    // The chosen value of the scale at `index` (in the order of the screen).
    int scaleValue(int index) const;
    // The segment showing `value` (1..5) on the scale at `index`.
    QAbstractButton *segment(int index, int value) const;
    LabeledTextField *textField(int index) const { return m_texts.value(index); }
    TesterButton *exportButton() const { return m_export; }
    // The rating the form holds now, texts trimmed.
    TestRating formRating() const;
    bool hasUnsavedEdits() const override;

private:
    friend struct TestRatingSteps;

    void showRating(const std::optional<TestRating> &rating);

    CoreProviders &m_core;
    QList<QButtonGroup *> m_scales;
    QList<LabeledTextField *> m_texts;
    TesterButton *m_export = nullptr;
    bool m_loaded = false;
    // The stored rating as the form shows it: read, then each export's.
    TestRating m_storedRating;
};

} // namespace kelmor
