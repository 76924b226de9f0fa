/*
 * Builds the rating form and moves ratings between it and the service. The constructor lays out
 * the form at its defaults and starts a detached read, whose answer goes through showRating to
 * fill the form and bring up the content. An export takes formRating at the press, has the service
 * write it and shares the resulting file. Both paths set m_storedRating, the baseline that
 * hasUnsavedEdits compares with the form.
 */
#include "features/pilot/presentation/test_rating_screen.h"

#include "core/diagnostics/detached_task.h"
#include "core/l10n/app_localizations.h"
#include "core/providers/core_providers.h"
#include "core/theme/theme_roles.h"
#include "core/widgets/elided_button.h"
#include "core/widgets/labeled_text_field.h"
#include "core/widgets/share_json_export.h"
#include "features/documents/presentation/widgets/document_icons.h"
#include "features/pilot/application/test_rating_service.h"
#include "features/pilot/pilot_providers.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace kelmor {

namespace {

// Stands in where the stored rating has no value for a scale, or one that no segment carries.
constexpr int kDefaultScaleValue = 3;

// The label keys of the four scales and the three texts, in the order of the screen.
constexpr const char *kScaleLabelKeys[] = {"ui_convenience", "form_clarity", "pdf_quality", "performance"};
// Position links a key to its field: formRating and showRating use the same indexes, so a new
// order in either array has to be carried into both.
constexpr const char *kRatingTextLabelKeys[] = {"what_you_liked", "what_blocks_work", "what_to_add_or_fix_first"};

// A field's label follows the language.
class RatingTextField : public LabeledTextField {
public:
    RatingTextField(const char *labelKey, TextInputAction action, QWidget *parent)
        : LabeledTextField(AppLocalizations::text(QString::fromLatin1(labelKey)), 3,
                           KelmorTextInputConfig::forProfile(KelmorTextInputProfile::Sentence, action, true), parent),
          m_labelKey(QString::fromLatin1(labelKey))
    {
        setObjectName(QStringLiteral("rating_") + m_labelKey);
    }

protected:
    void changeEvent(QEvent *event) override
    {
        LabeledTextField::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            setLabel(AppLocalizations::text(m_labelKey));
    }

private:
    QString m_labelKey;
};

// An empty or blank field gives an empty string, not an absent value, so an absent stored text
// differs from what the form returns for it.
std::optional<QString> trimmedRatingText(const LabeledTextField *field)
{
    return field->text().trimmed();
}

} // namespace

// The parameters are taken by value because a coroutine keeps them in its frame across its waits,
// where a reference to a caller's local would dangle. The QPointer turns null if the screen is
// destroyed meanwhile, so it is tested after a wait before a member is touched.
struct TestRatingSteps {
    // A failed read leaves the ring turning and goes on to the journal of uncaught errors.
    static QCoro::Task<> load(QPointer<TestRatingScreen> screen, TestRatingService *service)
    {
        auto reading = service->load();
        const std::optional<TestRating> rating = co_await std::move(reading);
        if (screen)
            screen->showRating(rating);
    }

    // A failed export shows nothing and goes on to the journal of uncaught errors.
    static QCoro::Task<> exportRating(QPointer<TestRatingScreen> screen, CoreProviders *core,
                                      TestRatingService *service, TestRating rating)
    {
        // The rating was fixed at the press. If a scale goes from 3 to 5 during the write, the
        // baseline gets the 3 and the form still counts as edited. A throw skips the baseline, so
        // a rating that was not written stays unsaved.
        auto writing = service->exportRating(rating);
        const QString path = co_await std::move(writing);
        if (screen)
            screen->m_storedRating = rating;
        auto sharing = shareJsonExport(screen.data(), core, path, QStringLiteral("rating_exported"));
        co_await std::move(sharing);
    }
};

TestRatingScreen::TestRatingScreen(CoreProviders &core, PilotProviders &pilot, Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("TestRatingScreen"), QStringLiteral("test_rating"), navigator, parent), m_core(core)
{
    QVBoxLayout *layout = columnLayout();
    for (const char *labelKey : kScaleLabelKeys) {
        auto *card = new QFrame(column());
        card->setObjectName(QStringLiteral("ratingScale_") + QString::fromLatin1(labelKey));
        markCard(card);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 12, 16, 12);
        cardLayout->setSpacing(8);
        auto *label = new KeyedLabel(QString::fromLatin1(labelKey), card);
        setTextStyle(label, TextStyle::TitleSmall);
        cardLayout->addWidget(label);
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *group = new QButtonGroup(card);
        group->setExclusive(true);
        for (int value = 1; value <= 5; ++value) {
            auto *segment = new ElidedButton(QString::number(value), card);
            segment->setObjectName(QStringLiteral("ratingSegment_%1").arg(value));
            segment->setCheckable(true);
            segment->setAccessibleName(label->text() + QStringLiteral(": ") + QString::number(value));
            setButtonKind(segment, ButtonKind::Segment);
            setSegmentPosition(segment, value == 1   ? SegmentPosition::First
                                        : value == 5 ? SegmentPosition::Last
                                                     : SegmentPosition::Middle);
            // Ignoring the width hint and giving each segment the same stretch makes the five
            // equally wide.
            segment->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            // The button id is the scale value itself, so checkedId gives 1 to 5 with no mapping.
            group->addButton(segment, value);
            row->addWidget(segment, 1);
        }
        // An exclusive group does not let the user uncheck its checked button, so from here on
        // each scale has a value.
        group->button(kDefaultScaleValue)->setChecked(true);
        cardLayout->addLayout(row);
        layout->addWidget(card);
        m_scales.append(group);
    }
    const TextInputAction actions[] = {TextInputAction::Next, TextInputAction::Next, TextInputAction::Done};
    for (int i = 0; i < 3; ++i) {
        auto *field = new RatingTextField(kRatingTextLabelKeys[i], actions[i], column());
        layout->addWidget(field);
        m_texts.append(field);
    }
    m_export = new TesterButton(DocumentIcons::share(), QStringLiteral("export_rating"), QStringLiteral("exportRating"),
                                column());
    m_export->makePrimary();
    layout->addWidget(m_export);
    layout->addStretch();

    // The detached coroutines can outlast the screen, so they get a guarded pointer; the service
    // and the core providers go in as plain pointers and must outlive them.
    QPointer<TestRatingScreen> self(this);
    CoreProviders *shared = &m_core;
    TestRatingService *service = &pilot.testRatingServiceProvider.read();
    // No busy state: each press stores and exports anew.
    connect(m_export, &QPushButton::clicked, this, [this, self, shared, service] {
        runDetached(TestRatingSteps::exportRating(self, shared, service, formRating()));
    });
    runDetached(TestRatingSteps::load(this, service));
}

int TestRatingScreen::scaleValue(int index) const
{
    // QList::value gives a null group for an index outside the list, which becomes -1.
    QButtonGroup *group = m_scales.value(index);
    return group ? group->checkedId() : -1;
}

QAbstractButton *TestRatingScreen::segment(int index, int value) const
{
    QButtonGroup *group = m_scales.value(index);
    return group ? group->button(value) : nullptr;
}

TestRating TestRatingScreen::formRating() const
{
    TestRating rating;
    rating.uiConvenience = scaleValue(0);
    rating.formClarity = scaleValue(1);
    rating.pdfQuality = scaleValue(2);
    rating.performance = scaleValue(3);
    rating.whatLiked = trimmedRatingText(m_texts.at(0));
    rating.whatBlocked = trimmedRatingText(m_texts.at(1));
    rating.topPriority = trimmedRatingText(m_texts.at(2));
    return rating;
}

void TestRatingScreen::showRating(const std::optional<TestRating> &rating)
{
    // With nothing stored, a default rating takes the same path, so the content still appears.
    const TestRating stored = rating.value_or(TestRating{});
    const std::optional<int> scales[] = {stored.uiConvenience, stored.formClarity, stored.pdfQuality,
                                         stored.performance};
    for (int i = 0; i < 4; ++i) {
        const int value = scales[i].value_or(kDefaultScaleValue);
        // A stored value outside 1..5 shows the default.
        QAbstractButton *button = m_scales.at(i)->button(value);
        (button ? button : m_scales.at(i)->button(kDefaultScaleValue))->setChecked(true);
    }
    const std::optional<QString> texts[] = {stored.whatLiked, stored.whatBlocked, stored.topPriority};
    for (int i = 0; i < 3; ++i)
        m_texts.at(i)->setText(texts[i].value_or(QString()));
    // The baseline is read back from the form, not copied from the stored rating. An absent scale
    // shows as 3 and an absent text as an empty string; compared with the raw values, an untouched
    // form would seem edited.
    m_storedRating = formRating();
    m_loaded = true;
    showContent();
}

bool TestRatingScreen::hasUnsavedEdits() const
{
    // Until the read ends there is no baseline, so leaving does not ask.
    return m_loaded && formRating() != m_storedRating;
}

} // namespace kelmor
