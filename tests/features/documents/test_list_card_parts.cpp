/*
 * Checks the small parts a list card is built from: the functions for severity label, tone,
 * visibility and colour, the severity picker, the actions menu and the pills. Where a test has a
 * slot ending in _data, that slot fills a table and Qt Test runs the slot of the same name once
 * for each row. The other tests run once. Widgets are built on the stack inside each test, so none
 * passes from one test to the next.
 */
#include "core/l10n/app_localizations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/shown_theme.h"
#include "features/documents/domain/defect_severity.h"
#include "features/documents/presentation/widgets/list_card_actions_menu.h"
#include "features/documents/presentation/widgets/list_card_icons.h"
#include "features/documents/presentation/widgets/list_card_pill.h"
#include "features/documents/presentation/widgets/severity_picker.h"

#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>
#include <QSignalSpy>
#include <QTest>

using namespace kelmor;

// Lets the tone column of severityTones travel through QVariant, which addColumn and QFETCH rely
// on. The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(kelmor::SeverityTone)

class TestListCardParts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this slot before the first test. Expected texts such as "Critical" and
    // "Actions" hold only in this locale.
    void initTestCase() { AppLocalizations::setCurrentLocale(QStringLiteral("en")); }

    void severityLabels_data();
    void severityLabels();
    void severityTones_data();
    void severityTones();
    void severityShownOnCards_data();
    void severityShownOnCards();
    void severityColoursFollowTheTheme();
    void pickerKeepsTextsItDoesNotOffer_data();
    void pickerKeepsTextsItDoesNotOffer();
    void pickerChoiceSetsTheValue();
    void menuEntriesFollowThePosition_data();
    void menuEntriesFollowThePosition();
    void menuEntriesRunTheirActionOnce();
    void longPillLabelsAreElided();
};

void TestListCardParts::severityLabels_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::newRow("critical") << "critical" << "Critical";
    QTest::newRow("high") << "high" << "High";
    QTest::newRow("medium") << "medium" << "Medium";
    QTest::newRow("low") << "low" << "Low";
    QTest::newRow("none") << "none" << "None";
    // A text that is not one of the five values comes back unchanged, as the stored Russian label
    // in the next row does.
    QTest::newRow("capitalised value is text") << "Medium" << "Medium";
    QTest::newRow("stored russian label") << "Высокая" << "Высокая";
    QTest::newRow("empty") << "" << "";
}

void TestListCardParts::severityLabels()
{
    QFETCH(QString, value);
    QFETCH(QString, label);
    QCOMPARE(severityLabel(appTranslate(), value), label);
}

void TestListCardParts::severityTones_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<SeverityTone>("tone");
    QTest::newRow("critical") << "critical" << SeverityTone::Critical;
    QTest::newRow("Критическая") << "Критическая" << SeverityTone::Critical;
    // Both fragments occur here, "выс" even first, yet the tone is Critical: the graver one has to
    // win whatever their order in the text.
    QTest::newRow("both крит and выс") << "высоко-критично" << SeverityTone::Critical;
    QTest::newRow("high") << "high" << SeverityTone::High;
    QTest::newRow("Высокая") << "Высокая" << SeverityTone::High;
    // Tones are looser than the picker's values: "Medium" gets the tone of "medium" here, while
    // the picker below shows no choice for it.
    QTest::newRow("capital Medium") << "Medium" << SeverityTone::Medium;
    QTest::newRow("Средняя") << "Средняя" << SeverityTone::Medium;
    // Low, none, and an empty text share one tone; no row expects a tone of its own for them.
    QTest::newRow("Низкая") << "Низкая" << SeverityTone::Other;
    QTest::newRow("low") << "low" << SeverityTone::Other;
    QTest::newRow("none") << "none" << SeverityTone::Other;
    QTest::newRow("empty") << "" << SeverityTone::Other;
}

void TestListCardParts::severityTones()
{
    QFETCH(QString, text);
    QFETCH(SeverityTone, tone);
    QCOMPARE(severityTone(text), tone);
}

void TestListCardParts::severityShownOnCards_data()
{
    QTest::addColumn<QString>("severity");
    QTest::addColumn<bool>("shown");
    QTest::newRow("high") << "high" << true;
    QTest::newRow("free text") << "Высокая" << true;
    QTest::newRow("none") << "none" << false;
    // Spaces around the text must not matter: " none " is hidden like "none", and two spaces count
    // as no severity.
    QTest::newRow("padded none") << " none " << false;
    QTest::newRow("blank") << "  " << false;
}

void TestListCardParts::severityShownOnCards()
{
    QFETCH(QString, severity);
    QFETCH(bool, shown);
    QCOMPARE(isSeverityShown(severity), shown);
}

// Expected colours are read from the theme shown for this widget instead of being written as
// constants, so a changed palette does not break the test. Two come from AppColors and the others
// from the scheme.
void TestListCardParts::severityColoursFollowTheTheme()
{
    QWidget widget;
    const ColorScheme &scheme = shownTheme(&widget).scheme;
    QCOMPARE(severityColor(&widget, QStringLiteral("Критическая")), scheme.error);
    QCOMPARE(severityColor(&widget, QStringLiteral("HIGH")), AppColors::of(&widget).defectReport.main);
    QCOMPARE(severityColor(&widget, QStringLiteral("medium")), AppColors::of(&widget).warning.main);
    QCOMPARE(severityColor(&widget, QStringLiteral("Низкая")), scheme.tertiary);
    QCOMPARE(severityColor(&widget, QString()), scheme.tertiary);
}

void TestListCardParts::pickerKeepsTextsItDoesNotOffer_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown"); // the picker's current text; empty for no choice
    QTest::newRow("value") << "high" << "High";
    QTest::newRow("none is a choice") << "none" << "None";
    QTest::newRow("padded value") << " low " << "Low";
    QTest::newRow("russian label") << "Высокая" << "";
    QTest::newRow("capitalised") << "Medium" << "";
    QTest::newRow("empty") << "" << "";
}

// Checks the round trip of a stored text, whether or not the picker can show it. " low " is
// displayed as "Low" but comes back with its spaces, and "Высокая" leaves the picker without a
// choice yet comes back whole.
void TestListCardParts::pickerKeepsTextsItDoesNotOffer()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    SeverityPicker picker;
    picker.setText(stored);
    QCOMPARE(picker.comboBox()->currentText(), shown);
    // An empty current text must go with index -1, QComboBox's "nothing chosen", and not with a
    // blank entry in the list.
    QCOMPARE(picker.comboBox()->currentIndex() < 0, shown.isEmpty());
    // Untouched, the text is handed back as it was stored.
    QCOMPARE(picker.text(), stored);
}

void TestListCardParts::pickerChoiceSetsTheValue()
{
    SeverityPicker picker;
    picker.setText(QStringLiteral("Высокая"));
    QSignalSpy chosen(&picker, &SeverityPicker::textChosen);
    QComboBox *combo = picker.comboBox();
    QCOMPARE(combo->count(), 5); // no empty choice
    combo->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand to play the click.
    Q_EMIT combo->activated(0);
    QCOMPARE(picker.text(), QStringLiteral("critical"));
    QCOMPARE(chosen.count(), 1);
    // The signal carries the value to store, "critical", and not the label "Critical".
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("critical"));
}

void TestListCardParts::menuEntriesFollowThePosition_data()
{
    QTest::addColumn<bool>("mayUp");
    QTest::addColumn<bool>("mayDown");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("first") << false << true
                           << QStringList{"menu_edit", "menu_photos", "menu_move_down", "menu_delete"};
    QTest::newRow("middle") << true << true
                            << QStringList{"menu_edit", "menu_photos", "menu_move_up", "menu_move_down",
                                           "menu_delete"};
    QTest::newRow("last") << true << false << QStringList{"menu_edit", "menu_photos", "menu_move_up", "menu_delete"};
    QTest::newRow("single") << false << false << QStringList{"menu_edit", "menu_photos", "menu_delete"};
}

void TestListCardParts::menuEntriesFollowThePosition()
{
    QFETCH(bool, mayUp);
    QFETCH(bool, mayDown);
    QFETCH(QStringList, names);
    // After the two flags and the label of the photos entry come five callbacks, left empty
    // because nothing is triggered here.
    ListCardActionsMenu menu({mayUp, mayDown, QStringLiteral("Defect photos"), {}, {}, {}, {}, {}});
    QStringList shown;
    for (QAction *action : menu.entriesMenu()->actions())
        shown.append(action->objectName());
    QCOMPARE(shown, names);
    // Photos is second and delete is last in each of the four table rows, so these positions hold
    // with or without the move entries.
    QCOMPARE(menu.entriesMenu()->actions().at(1)->text(), QStringLiteral("Defect photos"));
    QCOMPARE(menu.entriesMenu()->actions().constLast()->property("destructive").toBool(), true);
    QCOMPARE(menu.toolTip(), QStringLiteral("Actions"));
}

void TestListCardParts::menuEntriesRunTheirActionOnce()
{
    QStringList ran;
    // The callbacks are passed as edit, delete, photos, up, down, which is not the order of the
    // menu. Each writes its own word, so a swapped pair shows in the final list.
    ListCardActionsMenu menu({true, true, QStringLiteral("Photos"), [&] { ran << "edit"; }, [&] { ran << "delete"; },
                              [&] { ran << "photos"; }, [&] { ran << "up"; }, [&] { ran << "down"; }});
    const QStringList names{"menu_edit", "menu_photos", "menu_move_up", "menu_move_down", "menu_delete"};
    for (const QString &name : names) {
        auto *action = menu.entriesMenu()->findChild<QAction *>(name);
        QVERIFY2(action, qPrintable(name));
        action->trigger();
    }
    // QTRY_COMPARE runs the event loop while it waits, which lets the queued calls arrive. They
    // must come in the order of the triggers.
    QTRY_COMPARE(ran, (QStringList{"edit", "photos", "up", "down", "delete"}));
    // Every queued call has been delivered: none ran twice.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(ran.size(), 5);
}

void TestListCardParts::longPillLabelsAreElided()
{
    // As wide as its label on one line; narrower, two lines, and only then an ellipsis.
    const QString label = QStringLiteral("Категория с очень длинным названием, которое не помещается");
    ListCardPill pill(label, ListCardIcons::tag(), false);
    pill.resize(pill.sizeHint());
    QCOMPARE(pill.shownText(), label);
    // The height is asked for the same quarter width, since it depends on how the label wraps.
    pill.resize(pill.sizeHint().width() / 4, pill.heightForWidth(pill.sizeHint().width() / 4));
    // One line break means two lines; the rest of the label is cut, and the ellipsis ends the
    // second line.
    QCOMPARE(pill.shownText().count(QLatin1Char('\n')), 1);
    QVERIFY(pill.shownText().endsWith(QChar(0x2026)));
    QVERIFY(pill.height() > pill.sizeHint().height());
    // The tooltip keeps the full label that the ellipsis cuts short.
    QCOMPARE(pill.toolTip(), label);

    ListCardPill shortPill(QStringLiteral("Фото: 0"), ListCardIcons::camera(), true);
    shortPill.resize(shortPill.sizeHint());
    QCOMPARE(shortPill.shownText(), QStringLiteral("Фото: 0"));

    // The severity pill must wrap and cut in the same way as the plain one.
    SeverityPill severity(QStringLiteral("Очень высокая серьёзность повреждения узла"));
    severity.resize(severity.sizeHint().width() / 4, severity.heightForWidth(severity.sizeHint().width() / 4));
    QCOMPARE(severity.shownText().count(QLatin1Char('\n')), 1);
    QVERIFY(severity.shownText().endsWith(QChar(0x2026)));
}

// Provides main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestListCardParts)
#include "test_list_card_parts.moc"
