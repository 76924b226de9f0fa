/*
 * Turns a fixed table of text keys into cards of translated items and adds the links to the other
 * tester screens. The constructor walks sections(), makes one card per section and one grid row
 * per item, then shows the content at once. The texts are KeyedLabels, which follow a language
 * change themselves, so the screen needs no handler of its own.
 */
#include "features/pilot/presentation/tester_info_screen.h"

#include "core/theme/theme_roles.h"
#include "features/pilot/presentation/tester_icons.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace kelmor {

// A new item needs only its key in this table, plus a text for that key in the localizations. The
// keys are string literals, which last for the whole run, so the lists can hold plain pointers to
// them.
const QList<TesterInfoScreen::Section> &TesterInfoScreen::sections()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QList<Section> list{
        {"what_to_test",
         {"test_defect_report", "test_inspection_act", "test_client", "test_equipment", "test_photo", "test_pdf",
          "test_signatures", "test_history", "test_import_export", "test_backup"}},
        {"what_to_report",
         {"report_phone_model", "report_os_version", "report_steps", "report_screenshot", "report_diagnostics"}},
        {"smoke_test",
         {"smoke_launch",
          "smoke_create_org_client",
          "smoke_create_private_client",
          "smoke_create_equipment",
          "smoke_create_defect_report",
          "smoke_add_pre_defect_photo",
          "smoke_add_defect",
          "smoke_add_defect_photo",
          "smoke_add_signatures",
          "smoke_generate_pdf",
          "smoke_open_pdf",
          "smoke_share_pdf",
          "smoke_create_inspection_act",
          "smoke_add_stage",
          "smoke_add_stage_photo",
          "smoke_check_history",
          "smoke_check_search_filters",
          "smoke_import_clients",
          "smoke_import_equipment",
          "smoke_import_defect_templates",
          "smoke_create_backup",
          "smoke_export_diagnostics"}},
    };
    return list;
}

TesterInfoScreen::TesterInfoScreen(Navigator &navigator, QWidget *parent)
    : TesterScreen(QStringLiteral("TesterInfoScreen"), QStringLiteral("tester_info"), navigator, parent)
{
    QVBoxLayout *layout = columnLayout();
    for (const Section &section : sections()) {
        auto *card = new QFrame(column());
        // The title key makes the name distinct per card, for example testerInfo_smoke_test.
        card->setObjectName(QStringLiteral("testerInfo_") + QString::fromLatin1(section.titleKey));
        markCard(card);
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->setContentsMargins(16, 12, 16, 12);
        cardLayout->setSpacing(8);
        auto *title = new KeyedLabel(QString::fromLatin1(section.titleKey), card);
        title->setObjectName(QStringLiteral("testerInfoTitle"));
        setTextStyle(title, TextStyle::TitleMedium);
        cardLayout->addWidget(title);
        // The dash keeps its column; the item's text wraps beside it.
        auto *items = new QGridLayout;
        items->setHorizontalSpacing(4);
        items->setVerticalSpacing(4);
        // Only the text column takes up spare width, so the dash column stays as narrow as its
        // content.
        items->setColumnStretch(1, 1);
        int row = 0;
        for (const char *key : section.itemKeys) {
            auto *dash = new QLabel(QStringLiteral("- "), card);
            setTextStyle(dash, TextStyle::BodyMedium);
            auto *item = new KeyedLabel(QString::fromLatin1(key), card);
            item->setObjectName(QStringLiteral("testerInfoItem"));
            setTextStyle(item, TextStyle::BodyMedium);
            // Aligned to the top so that the dash sits beside the first line of an item that
            // wraps.
            items->addWidget(dash, row, 0, Qt::AlignTop);
            items->addWidget(item, row, 1);
            ++row;
        }
        cardLayout->addLayout(items);
        layout->addWidget(card);
    }

    // The order in each entry is icon, text key, object name, route.
    addTesterLinks(layout, column(), navigator,
                   {{AppIcons::checklist(), "test_scenario", "openTestScenario", "/settings/test-scenario"},
                    {TesterIcons::feedback(), "send_feedback", "openFeedback", "/settings/feedback"},
                    {TesterIcons::warning(), "known_issues", "openKnownIssues", "/settings/known-issues"}});
    layout->addStretch();
    // There is nothing to read here, so the content replaces the ring already during construction.
    showContent();
}

} // namespace kelmor
