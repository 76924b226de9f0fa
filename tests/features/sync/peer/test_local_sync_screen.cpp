#include "app/app_repositories.h"
#include "app/providers.h"
#include "core/database/app_database.h"
#include "core/database/local_data_revision.h"
#include "core/database/sql_connection.h"
#include "core/routing/navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/widgets/busy_button.h"
#include "features/sync/data/credential_store.h"
#include "features/sync/data/sync_config_store.h"
#include "features/sync/peer/peer_client.h"
#include "features/sync/peer/peer_controllers.h"
#include "features/sync/presentation/local_sync_controls.h"
#include "features/sync/presentation/local_sync_screen.h"
#include "support/await_task.h"
#include "support/detached_work.h"
#include "support/temp_data_root.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QTcpServer>
#include <QToolButton>
#include <QTest>

using namespace kelmor;
using test::await;

namespace {

// How long a test waits for what it checks on a loaded machine.
constexpr int kWait = 20'000;

class StillNavigator : public Navigator {
public:
    void go(const QString &, const QVariant &) override {}
    void push(const QString &, const QVariant &) override {}
    void pop() override {}
    bool canPop() const override { return false; }
    QString currentLocation() const override { return {}; }
};

QStringList messagesIn(QWidget *panel, bool error)
{
    QStringList texts;
    for (Message *message : panel->findChildren<Message *>()) {
        if (message->isError() == error && !message->isHidden())
            texts.append(message->text());
    }
    return texts;
}

} // namespace

class LocalSyncScreenTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDataRoot> m_root;
    std::unique_ptr<AppDatabase> m_database;
    std::unique_ptr<AppRepositories> m_repositories;
    std::unique_ptr<Providers> m_providers;
    StillNavigator m_navigator;
    quint16 m_port = 0;

private Q_SLOTS:
    void init()
    {
        m_root = std::make_unique<test::TempDataRoot>();
        m_database = std::make_unique<AppDatabase>();
        m_repositories = std::make_unique<AppRepositories>(*m_database);
        m_providers = std::make_unique<Providers>(*m_repositories);
        m_providers->sync.credentialStoreProvider.overrideWith(std::make_unique<InMemoryCredentialStore>());
        m_port = 0;
        Providers *providers = m_providers.get();
        quint16 *port = &m_port;
        m_providers->sync.peerHostControllerProvider.overrideFactory([providers, port] {
            return std::make_unique<PeerHostController>(
                [providers, port](PeerHost::OnApplied onApplied) {
                    PeerHost::Options options;
                    options.address = QHostAddress::LocalHost;
                    options.port = *port;
                    SyncConfigStore *store = &providers->sync.syncConfigStoreProvider.read();
                    return std::make_unique<PeerHost>(
                        QStringLiteral("0.1.0+0"), QStringLiteral("Kelmor"), std::move(onApplied),
                        [store] { return store->orgId(); }, providers->sync.peerRepositoryProvider.read(), options);
                },
                providers->core.localDataRevisionProvider.read());
        });
        await(m_providers->sync.syncConfigStoreProvider.read().setOrgId(QStringLiteral("org-1")));
    }

    void cleanup()
    {
        // Work the screen left going ends before the services go.
        QVERIFY(test::waitForDetachedTasks());
        m_providers.reset();
        m_repositories.reset();
        m_database.reset();
        m_root.reset();
    }

    void accessOpensAndClosesFromTheKeyboard()
    {
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.resize(400, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QCOMPARE(screen.hostButton()->text(), QStringLiteral("Открыть доступ"));
        const QImage openGlyph = screen.hostButton()->icon().pixmap(20).toImage();
        QVERIFY(!openGlyph.isNull());
        for (QLineEdit *field : {screen.addressField(), screen.codeField()})
            QVERIFY(field->actions().size() == 1 && !field->actions().first()->icon().isNull());
        screen.hostButton()->setFocus();
        QTest::keyClick(screen.hostButton(), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(screen.hostButton()->text(), QStringLiteral("Закрыть доступ"), kWait);
        // Closing shows its own glyph.
        QVERIFY(screen.hostButton()->icon().pixmap(20).toImage() != openGlyph);
        auto *code = screen.hostPanel()->findChild<QLabel *>(QStringLiteral("pairingCode"));
        QVERIFY(code);
        QCOMPARE(code->text(), m_providers->sync.peerHostControllerProvider.read().state().pairingCode.value());
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code->text()).hasMatch());

        // Tab goes from the host panel into the connect panel's fields in order.
        QTest::keyClick(screen.hostButton(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen.addressField());
        QTest::keyClick(screen.addressField(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), screen.codeField());

        screen.hostButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen.hostButton()->text(), QStringLiteral("Открыть доступ"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!screen.hostPanel()->findChild<QLabel *>(QStringLiteral("pairingCode")), kWait);
    }

    void aFailedOpenShowsItsMessageAndNothingMore()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        m_port = blocker.serverPort();
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.resize(400, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.hostButton()->setFocus();
        QTest::keyClick(screen.hostButton(), Qt::Key_Space);
        QTRY_COMPARE(messagesIn(screen.hostPanel(), true),
                     QStringList{QStringLiteral(
                         "Не удалось соединиться. Проверьте адрес и что оба устройства в одной сети.")});
        // The error stays for the run: no button offers to open access again, none takes
        // the focus, and no code shows.
        QVERIFY(!screen.hostButton()->isVisible());
        QVERIFY(!screen.hostPanel()->findChild<QLabel *>(QStringLiteral("pairingCode")));
        for (QAbstractButton *button : screen.hostPanel()->findChildren<QAbstractButton *>())
            QVERIFY2(!button->isVisible(), qPrintable(button->objectName()));
        screen.addressField()->setFocus();
        QTest::keyClick(screen.addressField(), Qt::Key_Backtab);
        QVERIFY(!screen.hostPanel()->isAncestorOf(QApplication::focusWidget()));
        // Also once the port is free again the state keeps the error.
        blocker.close();
        QVERIFY(!m_providers->sync.peerHostControllerProvider.read().state().running);
        QVERIFY(m_providers->sync.peerHostControllerProvider.read().state().error.has_value());
    }

    void thePairingCodeIsSpacedWithEvenDigits()
    {
        ThemeApplier::apply(AppTheme::light());
        const auto unstyled = qScopeGuard([] {
            qApp->setStyleSheet(QString());
            QApplication::setPalette(QApplication::style()->standardPalette());
        });
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.resize(400, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.hostButton()->click();
        QLabel *code = nullptr;
        QTRY_VERIFY((code = screen.hostPanel()->findChild<QLabel *>(QStringLiteral("pairingCode"))) &&
                    code->isVisible());
        // As drawn, after the style sheet gave it its size: 36 px, 8 px between the letters,
        // every digit as wide as the others.
        const QFont font = code->font();
        QCOMPARE(font.pixelSize(), 36);
        QCOMPARE(font.letterSpacingType(), QFont::AbsoluteSpacing);
        QCOMPARE(font.letterSpacing(), 8.0);
        const QFontMetricsF metrics(font);
        for (const QChar digit : QStringLiteral("023456789"))
            QCOMPARE(metrics.horizontalAdvance(digit), metrics.horizontalAdvance(QLatin1Char('1')));
        const QString text = code->text();
        QFont unspaced = font;
        unspaced.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        QVERIFY(qAbs(metrics.horizontalAdvance(text) - QFontMetricsF(unspaced).horizontalAdvance(text) - 8 * 6) < 1);
        // The whole code fits the panel at 400 px.
        QVERIFY(code->width() >= metrics.horizontalAdvance(text));
    }

    void receivedRowsAreCountedAndTheHistoryToldOfThem()
    {
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.hostButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_providers->sync.peerHostControllerProvider.read().state().running, kWait);
        const int revision = m_providers->core.localDataRevisionProvider.read().value();

        PeerClient client(QStringLiteral("http://127.0.0.1:%1").arg(hostPort()));
        await(client.pair(*m_providers->sync.peerHostControllerProvider.read().state().pairingCode));
        QList<PeerRow> rows;
        for (int i = 0; i < 5; ++i) {
            PeerRow row;
            row.table = QStringLiteral("clients");
            row.id = QStringLiteral("c-%1").arg(i);
            row.updatedAt = QStringLiteral("2025-01-01T10:00:00.000");
            row.data = SyncJson{{"id", row.id.toStdString()},
                                {"name", "Клиент"},
                                {"created_at", "2025-01-01T10:00:00.000"},
                                {"updated_at", "2025-01-01T10:00:00.000"}};
            rows.append(row);
        }
        QCOMPARE(await(client.apply(rows)), 5);
        QTRY_COMPARE_WITH_TIMEOUT(messagesIn(screen.hostPanel(), false),
                     QStringList{QStringLiteral("Принято записей: 5. Документы уже здесь — откройте журнал.")}, kWait);
        QCOMPARE(m_providers->core.localDataRevisionProvider.read().value(), revision + 1);
    }

    void aWrongCodeKeepsTheCodeField()
    {
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.show();
        screen.hostButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_providers->sync.peerHostControllerProvider.read().state().running, kWait);
        const QString code = *m_providers->sync.peerHostControllerProvider.read().state().pairingCode;
        const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
        screen.addressField()->setText(QStringLiteral(" 127.0.0.1:%1 ").arg(hostPort()));
        screen.codeField()->setText(wrong);
        screen.codeField()->setFocus();
        QTest::keyClick(screen.codeField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(screen.linkMessage(), kWait);
        QCOMPARE(screen.linkMessage()->text(), QStringLiteral("Неверный код подключения."));
        QVERIFY(screen.linkMessage()->isError());
        QCOMPARE(screen.codeField()->text(), wrong);
        QVERIFY(screen.codeField()->isEnabled());

        // With the right code the device exchanges with itself: nothing differs.
        screen.codeField()->setText(code);
        screen.syncButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen.linkMessage() ? screen.linkMessage()->text() : QString(),
                     QStringLiteral("Всё уже совпадает — переносить нечего."), kWait);
    }

    void theAddressThatAnsweredIsOfferedNextTime_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("rightCode");
        QTest::addColumn<QString>("offered"); // "%1": the host's port
        // The exchange ran: the address as typed, without the blanks around it.
        QTest::newRow("exchanged") << " 127.0.0.1:%1 " << true << "127.0.0.1:%1";
        // The other device answered, the code was mistyped: the address was right.
        QTest::newRow("answered, wrong code") << "127.0.0.1:%1" << false << "127.0.0.1:%1";
        // A user name and password written into the address are never kept.
        QTest::newRow("with a password in it") << "http://user:secret@127.0.0.1:%1" << true << "http://127.0.0.1:%1";
        // Nothing answered there: nothing to offer.
        QTest::newRow("nothing answered") << "127.0.0.1:1" << true << "";
    }

    // The connect panel offers the address of the last exchange that reached the other
    // device, also once the screen, or the application, is opened again. The code, the
    // secret of the pairing, is never kept.
    void theAddressThatAnsweredIsOfferedNextTime()
    {
        QFETCH(QString, typed);
        QFETCH(bool, rightCode);
        QFETCH(QString, offered);
        PeerHostController &host = m_providers->sync.peerHostControllerProvider.read();
        PeerLinkController &link = m_providers->sync.peerLinkControllerProvider.read();
        QString code;
        {
            LocalSyncScreen screen(host, link, m_navigator);
            screen.show();
            // Before any exchange the field waits for the user.
            QVERIFY(test::waitForDetachedTasks());
            QCOMPARE(screen.addressField()->text(), QString());
            screen.hostButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(host.state().running, kWait);
            code = *host.state().pairingCode;
            const QString wrong = code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
            QTest::keyClicks(screen.addressField(), typed.arg(hostPort()));
            QTest::keyClicks(screen.codeField(), rightCode ? code : wrong);
            QTest::keyClick(screen.codeField(), Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(screen.linkMessage(), kWait);
            QCOMPARE(screen.linkMessage()->isError(), !rightCode || offered.isEmpty());
        }
        const QString expected = offered.isEmpty() ? QString() : offered.arg(hostPort());

        LocalSyncScreen again(host, link, m_navigator);
        again.show();
        QTRY_COMPARE_WITH_TIMEOUT(again.addressField()->text(), expected, kWait);
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(again.addressField()->text(), expected);
        QCOMPARE(again.codeField()->text(), QString());

        // What is kept is the database's, as the next start reads it; nothing of the code
        // or the password is.
        const auto settings = await(m_database->run([](SqlConnection &c) {
            QStringList values;
            for (const SqlRow &row : c.query(QStringLiteral("SELECT value FROM app_settings")))
                values.append(row.text(QStringLiteral("value")));
            return values;
        }));
        const std::optional<QString> kept = await(m_providers->sync.syncConfigStoreProvider.read().lastPeerAddress());
        QCOMPARE(kept.value_or(QString()), expected);
        QVERIFY(!settings.contains(code));
        for (const QString &value : settings)
            QVERIFY2(!value.contains(QLatin1String("secret")), qPrintable(value));
    }

    // A user who starts typing before the stored address is read keeps what they type.
    void typingBeforeTheOfferKeepsTheTypedText()
    {
        await(m_providers->sync.syncConfigStoreProvider.read().setLastPeerAddress(QStringLiteral("192.168.1.20")));
        // The read of the stored address waits until the user has typed.
        await(m_database->hold());
        LocalSyncScreen screen(m_providers->sync.peerHostControllerProvider.read(),
                               m_providers->sync.peerLinkControllerProvider.read(), m_navigator);
        screen.show();
        QTRY_VERIFY_WITH_TIMEOUT(m_database->waitingForHold() > 0, kWait);
        QTest::keyClicks(screen.addressField(), QStringLiteral("10.0.0.7"));
        m_database->releaseHold();
        QVERIFY(test::waitForDetachedTasks());
        QCOMPARE(screen.addressField()->text(), QStringLiteral("10.0.0.7"));
    }

private:
    quint16 hostPort() { return m_providers->sync.peerHostControllerProvider.read().hostPort(); }
};

QTEST_MAIN(LocalSyncScreenTest)
#include "test_local_sync_screen.moc"
