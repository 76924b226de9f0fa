/*
 * Table-driven Qt checks for how a text field is set up from its column name and how typed text is
 * corrected. A column, its line count and an optional table pick a profile, the profile yields a
 * configuration, and that configuration carries the formatters which rewrite each edit. The early
 * tests check these stages alone, calling the formatters directly on a value with cursor and
 * composing offsets. The last two bind a configuration to a real QLineEdit and drive it with keys
 * and an insertion, so the whole path is covered.
 */
#include "core/widgets/text_input_binding.h"
#include "core/widgets/text_input_profile.h"

#include <QLineEdit>
#include <QTest>

using namespace kelmor;
using P = KelmorTextInputProfile;

namespace {

// The cursor is a collapsed selection, base and extent being equal, and -1 for both composing
// offsets means that no composition is in progress.
TextEditingValue typed(const QString &text, int cursor)
{
    return TextEditingValue{text, cursor, cursor, -1, -1};
}

// Compares the dynamic type of each formatter, because typeid on a dereferenced polymorphic object
// looks through the base type. The match is exact, so a subclass of the wanted formatter would not
// count.
bool hasFormatter(const KelmorTextInputConfig &config, const std::type_info &type)
{
    for (const auto &formatter : config.inputFormatters) {
        if (typeid(*formatter) == type)
            return true;
    }
    return false;
}

} // namespace

class TestTextInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void profileForField_data();
    void profileForField();
    void configForProfile();
    void capitalizeWords_data();
    void capitalizeWords();
    void decimalAmount_data();
    void decimalAmount();
    void lineEditTyping_data();
    void lineEditTyping();
    void lineEditPasteKeepsCursor();
};

void TestTextInput::profileForField_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("table"); // empty: no table
    QTest::addColumn<P>("profile");

    // The column is written with a capital here and the VIN row in full capitals, so matching must
    // not depend on letter case.
    QTest::newRow("Email upper-case") << "Email" << 1 << "" << P::Email;
    QTest::newRow("_email") << "contact_email" << 1 << "" << P::Email;
    QTest::newRow("phone") << "phone" << 1 << "clients" << P::Phone;
    QTest::newRow("_phone") << "responsible_person_phone" << 1 << "" << P::Phone;
    QTest::newRow("inn") << "inn" << 1 << "clients" << P::Number;
    QTest::newRow("contains tax") << "tax_id" << 1 << "" << P::Number;
    QTest::newRow("registration_number") << "registration_number" << 1 << "" << P::Number;
    QTest::newRow("unit_price") << "unit_price" << 1 << "" << P::Decimal;
    QTest::newRow("stock_quantity") << "stock_quantity" << 1 << "parts" << P::Decimal;
    QTest::newRow("address") << "address" << 1 << "" << P::Address;
    QTest::newRow("contains location") << "inspection_location" << 1 << "" << P::Address;
    QTest::newRow("vin") << "VIN" << 1 << "equipment" << P::TechnicalUppercase;
    // This row and the next share the beginning "article" but end in different profiles, so a rule
    // matching that beginning alone would break one of them.
    QTest::newRow("article_or_name") << "article_or_name" << 1 << "" << P::Sentence;
    QTest::newRow("article_number") << "article_number" << 1 << "parts" << P::Technical;
    QTest::newRow("template") << "document_number_template" << 1 << "companies" << P::Technical;
    QTest::newRow("path") << "logo_path" << 1 << "companies" << P::Technical;
    QTest::newRow("color") << "primary_color" << 1 << "companies" << P::Technical;
    // Order of the rules matters: registration_number above is a Number, while the same beginning
    // followed by "code" has to be Technical.
    QTest::newRow("code before number rule") << "registration_code" << 1 << "" << P::Technical;
    QTest::newRow("serial") << "serial_number" << 1 << "equipment" << P::Technical;
    QTest::newRow("contact_person") << "contact_person" << 1 << "clients" << P::Name;
    QTest::newRow("_full_name") << "executor_full_name" << 1 << "" << P::Name;
    // The same column gives two answers: within equipment it is a plain Sentence, and with no
    // table it is a person's Name. The table therefore has to be looked at before the column's own
    // rule is settled.
    QTest::newRow("client_name of equipment") << "client_name" << 1 << "equipment" << P::Sentence;
    QTest::newRow("client_name without table") << "client_name" << 1 << "" << P::Name;
    QTest::newRow("name of companies") << "name" << 1 << "companies" << P::Organization;
    QTest::newRow("name of clients") << "name" << 1 << "clients" << P::Organization;
    QTest::newRow("name of parts") << "name" << 1 << "parts" << P::Sentence;
    QTest::newRow("comment with three lines") << "comment" << 3 << "" << P::Sentence;
    QTest::newRow("model") << "model" << 1 << "equipment" << P::Sentence;
}

void TestTextInput::profileForField()
{
    QFETCH(QString, column);
    QFETCH(int, lines);
    QFETCH(QString, table);
    QFETCH(P, profile);
    // The data table holds plain strings, so the missing table is rebuilt as nullopt here; passing
    // an empty name on would test a different input.
    const std::optional<QString> tableName = table.isEmpty() ? std::nullopt : std::optional<QString>(table);
    QCOMPARE(kelmorProfileForField(column, lines, tableName), profile);
}

void TestTextInput::configForProfile()
{
    const auto search = KelmorTextInputConfig::forProfile(P::Search);
    QCOMPARE(search.action, std::optional<TextInputAction>(TextInputAction::Search));
    // An action passed by the caller wins over the one the profile brings, so Search with Done
    // gives Done.
    QCOMPARE(KelmorTextInputConfig::forProfile(P::Search, TextInputAction::Done).action,
             std::optional<TextInputAction>(TextInputAction::Done));
    // copyWith without an argument has to keep the current action, not clear it; the next line
    // checks that a given action replaces it.
    QCOMPARE(search.copyWith().action, std::optional<TextInputAction>(TextInputAction::Search));
    QCOMPARE(search.copyWith(TextInputAction::Next).action, std::optional<TextInputAction>(TextInputAction::Next));

    QCOMPARE(KelmorTextInputConfig::forProfile(P::Sentence, std::nullopt, true).keyboardType,
             TextKeyboardType::Multiline);
    QCOMPARE(KelmorTextInputConfig::forProfile(P::Sentence).keyboardType, TextKeyboardType::Text);
    // Only the sentence profile reads `multiline`.
    QCOMPARE(KelmorTextInputConfig::forProfile(P::Address, std::nullopt, true).keyboardType,
             TextKeyboardType::StreetAddress);

    const auto name = KelmorTextInputConfig::forProfile(P::Name);
    QVERIFY(hasFormatter(name, typeid(CapitalizeWordsTextInputFormatter)));
    QCOMPARE(name.autofillHints, std::optional<QStringList>(QStringList{QStringLiteral("name")}));
    QVERIFY(hasFormatter(KelmorTextInputConfig::forProfile(P::Decimal), typeid(DecimalAmountInputFormatter)));
    QVERIFY(KelmorTextInputConfig::forProfile(P::Phone).inputFormatters.isEmpty());
    // The two flags are independent: an address must not be rewritten by autocorrection, yet
    // suggestions stay available.
    const auto email = KelmorTextInputConfig::forProfile(P::Email);
    QVERIFY(!email.autocorrect);
    QVERIFY(email.enableSuggestions);
    QCOMPARE(KelmorTextInputConfig::forProfile(P::TechnicalUppercase).capitalization, TextCapitalization::Characters);
    // The hints are an optional, and this profile leaves it unset, which differs from holding an
    // empty list.
    QVERIFY(!KelmorTextInputConfig::forProfile(P::Technical).autofillHints);
}

void TestTextInput::capitalizeWords_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hyphen and space") << "ivanov-petrov ivan"
                                      << "Ivanov-Petrov Ivan";
    QTest::newRow("inner capital stays") << "McDonald"
                                         << "McDonald";
    QTest::newRow("nothing lower-cased") << "IVAN"
                                         << "IVAN";
    QTest::newRow("tab and line break") << "a\tb\nc"
                                        << "A\tB\nC";
    QTest::newRow("cyrillic") << QString::fromUtf8("иванов иван") << QString::fromUtf8("Иванов Иван");
    QTest::newRow("empty") << ""
                           << "";
}

void TestTextInput::capitalizeWords()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    // The selection 1 to 2 and the composing range 0 to 1 are deliberately uneven, so swapped or
    // reset offsets would show. In the "empty" row they lie beyond the text, and the formatter
    // still has to hand them back unchanged.
    const TextEditingValue value{input, 1, 2, 0, 1};
    const TextEditingValue result = CapitalizeWordsTextInputFormatter().formatEditUpdate({}, value);
    QCOMPARE(result.text, expected);
    // Only the text changes.
    QCOMPARE(result.selectionBase, 1);
    QCOMPARE(result.selectionExtent, 2);
    QCOMPARE(result.composingStart, 0);
    QCOMPARE(result.composingEnd, 1);
}

void TestTextInput::decimalAmount_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("expectedCursor");
    QTest::addColumn<bool>("unchanged");

    // The letter goes and the first separator stays as typed, while the later point is dropped:
    // "1a2,5.0" becomes "12,50". Two characters vanished before the cursor, so 7 becomes 5.
    QTest::newRow("typed at once") << "1a2,5.0" << 7 << "12,50" << 5 << false;
    // Only removals before the cursor move it: position 2 follows "1a", one character of which is
    // dropped, giving 1.
    QTest::newRow("cursor before removed chars") << "1a2,5.0" << 2 << "12,50" << 1 << false;
    // The comma is the second separator and is removed, which joins the digits on both sides into
    // "12.3456"; the cursor goes from 8 to 7.
    QTest::newRow("point stays a point") << "12.345,6" << 8 << "12.3456" << 7 << false;
    QTest::newRow("valid text unchanged") << "3,25" << 2 << "3,25" << 2 << true;
    QTest::newRow("empty allowed") << "" << 0 << "" << 0 << true;
    QTest::newRow("minus removed") << "-5" << 2 << "5" << 1 << false;
    QTest::newRow("all removed") << "abc" << 3 << "" << 0 << false;
}

void TestTextInput::decimalAmount()
{
    QFETCH(QString, input);
    QFETCH(int, cursor);
    QFETCH(QString, expected);
    QFETCH(int, expectedCursor);
    QFETCH(bool, unchanged);

    TextEditingValue value = typed(input, cursor);
    // The whole text is marked as being composed, so the test can tell a kept composing range from
    // one that was cleared.
    value.composingStart = 0;
    value.composingEnd = int(input.size());
    const TextEditingValue result = DecimalAmountInputFormatter().formatEditUpdate({}, value);
    QCOMPARE(result.text, expected);
    if (unchanged) {
        // The full value is compared, composing range included: text that is already valid must
        // come back untouched, or an input method would lose its composition midway.
        QCOMPARE(result, value);
        return;
    }
    QCOMPARE(result.selectionBase, expectedCursor);
    QCOMPARE(result.selectionExtent, expectedCursor);
    // Once characters were removed the old composing offsets no longer fit the text, so the range
    // is dropped.
    QCOMPARE(result.composingStart, -1);
}

void TestTextInput::lineEditTyping_data()
{
    QTest::addColumn<P>("profile");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name") << P::Name << "ivanov-petrov ivan"
                          << "Ivanov-Petrov Ivan";
    QTest::newRow("decimal") << P::Decimal << "1a2,5.0"
                             << "12,50";
    QTest::newRow("sentence has no formatter") << P::Sentence << "ivan 1a"
                                               << "ivan 1a";
}

// keyClicks sends the keys one by one, so the formatter works on its own earlier output each time.
// In the decimal row the "a" is already gone when "2" arrives. The cursor must end behind the last
// character, or the following key would land in the wrong place.
void TestTextInput::lineEditTyping()
{
    QFETCH(P, profile);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QLineEdit field;
    applyTextInputConfig(&field, KelmorTextInputConfig::forProfile(profile));
    field.show();
    QTest::keyClicks(&field, keys);
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.cursorPosition(), int(shown.size()));
}

void TestTextInput::lineEditPasteKeepsCursor()
{
    QLineEdit field;
    applyTextInputConfig(&field, KelmorTextInputConfig::forProfile(P::Decimal));
    QVERIFY(field.inputMethodHints().testFlag(Qt::ImhFormattedNumbersOnly));
    field.setText(QStringLiteral("9"));
    field.setCursorPosition(0);
    // The field briefly holds "1a2,5.09" with the cursor at 7. Dropping the letter and the point
    // leaves "12,509" and moves the cursor to 5, in front of the old 9 and not at the end.
    field.insert(QStringLiteral("1a2,5.0")); // a paste before the existing digit
    QCOMPARE(field.text(), QStringLiteral("12,509"));
    QCOMPARE(field.cursorPosition(), 5);

    // Programmatic text is not formatted: only the user's edits are.
    field.setText(QStringLiteral("x1"));
    QCOMPARE(field.text(), QStringLiteral("x1"));
}

QTEST_MAIN(TestTextInput)
#include "test_text_input.moc"
