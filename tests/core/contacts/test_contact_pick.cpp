/*
 * Runs a real contact pick where there is no address book and expects it to end as Failed without
 * a phone, then checks which message key each status leads to. A status either has a key with an
 * English text behind it or has no key, in which case nothing is shown.
 */
#include "core/contacts/contact_pick.h"
#include "core/l10n/app_localizations.h"

#include "support/await_task.h"

#include <QTest>

using namespace kelmor;

class TestContactPick : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopHasNoAddressBook();
    void messageKeys_data();
    void messageKeys();
};

void TestContactPick::desktopHasNoAddressBook()
{
    auto task = pickContactPhone();
    // The task is moved into await, so it must not be used after this line.
    const ContactPickResult result = test::await(std::move(task));
    QCOMPARE(result.status, ContactPickStatus::Failed);
    QVERIFY(!result.phone);
    QCOMPARE(contactPickMessageKey(result.status), std::optional<QString>(QStringLiteral("contacts_unavailable")));
    QCOMPARE(AppLocalizations::text(QStringLiteral("contacts_unavailable"), QStringLiteral("en")),
             QStringLiteral("Contacts are unavailable"));
}

void TestContactPick::messageKeys_data()
{
    QTest::addColumn<ContactPickStatus>("status");
    QTest::addColumn<QString>("key"); // empty: nothing shown
    QTest::newRow("picked") << ContactPickStatus::Picked << "";
    QTest::newRow("permission denied") << ContactPickStatus::PermissionDenied << "contacts_permission_denied";
    QTest::newRow("no phone") << ContactPickStatus::NoPhone << "contact_without_phone";
    QTest::newRow("cancelled") << ContactPickStatus::Cancelled << "";
    QTest::newRow("failed") << ContactPickStatus::Failed << "contacts_unavailable";
}

void TestContactPick::messageKeys()
{
    QFETCH(ContactPickStatus, status);
    QFETCH(QString, key);
    const auto actual = contactPickMessageKey(status);
    // No key turns into an empty string here, which is how the Picked and Cancelled rows state it.
    QCOMPARE(actual.value_or(QString()), key);
    if (actual)
        QVERIFY(AppLocalizations::text(*actual, QStringLiteral("en")) != *actual);
}

QTEST_MAIN(TestContactPick)
#include "test_contact_pick.moc"
