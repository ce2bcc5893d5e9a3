// Live alarms in the program: a raised alarm shows in the status bar, marks the channel on the
// control panel, becomes a note in the running real-time graph and a desktop notification, and
// beeps until acknowledged; the rate of change beside each reading; limits that follow a unit
// switch; the channel dialog's checks; the notification on a real (private) session bus.

#include "AlarmActions.h"
#include "AlarmRelay.h"
#include "ChannelAlarms.h"
#include "DesktopNotifier.h"
#include "MainWindowFixture.h"
#include "StatusLine.h"
#include "TfrmChannels.h"
#include "TfrmSetupRealTime.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tc4dl;
using namespace tc4dl::testing;

namespace {

struct RecordingNotifier final : AlarmNotifier {
    void notify(const QString& title, const QString& body) override
    {
        shown << title + u'|' + body;
    }
    QStringList shown;
};

// The main window on a simulated meter, the notifications recorded.
struct Live : Fixture {
    explicit Live(std::map<QString, qint32> stored = {})
        : Fixture({ QStringLiteral("SIMULATOR") }, std::move(stored), {}, {}, &notifier)
    {
        meters.try_emplace(QStringLiteral("SIMULATOR"));
        window->FormShow();
        clock.runDue();
        prompter.shown.clear(); // the missing-template message of the start
        tick();
        tick();
    }
    SimulatedMeter& meter() { return meters[QStringLiteral("SIMULATOR")]; }
    QLabel* statusLabel() const { return window->statusBar()->findChild<QLabel*>("StatusPanel2"); }
    void run()
    {
        dialogs = [](QDialog& dialog) {
            auto* setup = qobject_cast<TfrmSetupRealTime*>(&dialog);
            if (!setup)
                return int(QDialog::Rejected);
            setup->samplesField()->setText(QStringLiteral("100"));
            setup->minutesList()->setCurrentIndex(0);
            setup->secondsList()->setCurrentIndex(1);
            return int(QDialog::Accepted);
        };
        window->btnRunClick();
    }
    RecordingNotifier notifier;
};

// A web receiver on loopback that takes every POST and answers 204.
struct WebReceiver : QObject {
    WebReceiver()
    {
        (void)server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            auto got = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, got] {
                *got += s->readAll();
                const qsizetype head = got->indexOf("\r\n\r\n");
                if (head < 0)
                    return;
                static const QRegularExpression length(
                    QStringLiteral("(?i)content-length: *(\\d+)"));
                const auto m = length.match(QString::fromLatin1(got->left(head)));
                if (!m.hasMatch() || got->size() < head + 4 + m.captured(1).toInt())
                    return;
                requests << *got;
                s->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
                s->disconnectFromHost();
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        });
    }
    QJsonObject body(qsizetype i) const
    {
        const QByteArray& r = requests.at(i);
        return QJsonDocument::fromJson(r.mid(r.indexOf("\r\n\r\n") + 4)).object();
    }
    QTcpServer server;
    QList<QByteArray> requests;
};

alarm::ChannelSet oneHighLimit(int channel, double limit)
{
    alarm::ChannelSet set;
    set[static_cast<std::size_t>(channel)].highOn = true;
    set[static_cast<std::size_t>(channel)].high = limit;
    return set;
}

} // namespace

// The freedesktop notification service's one call the program makes.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public Q_SLOTS:
    uint Notify(const QString& app, uint, const QString&, const QString& summary,
        const QString& body, const QStringList&, const QVariantMap&, int)
    {
        received << app + u'|' + summary + u'|' + body;
        return 1;
    }

public:
    QStringList received;
};

class TestLiveAlarms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }

    // Each kind of alarm, raised while a run records: every place a person looks shows it once.
    void aRaisedAlarmShowsEverywhere_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limit"); // "high", "low"
        QTest::addColumn<QString>("reading"); // a temperature, or "open"
        QTest::addColumn<QString>("note");
        QTest::newRow("high limit, named") << 0 << "Ofen"
                                           << "high"
                                           << "160"
                                           << "Ofen > 150,0";
        QTest::newRow("low limit, negative") << 2 << ""
                                             << "low"
                                             << "-10"
                                             << "T3 < -5,5";
        QTest::newRow("open probe") << 1 << "Kern"
                                    << "high"
                                    << "open"
                                    << "Kern: Fühler offen";
    }
    void aRaisedAlarmShowsEverywhere()
    {
        QFETCH(int, channel);
        QFETCH(QString, name);
        QFETCH(QString, limit);
        QFETCH(QString, reading);
        QFETCH(QString, note);
        Live f;
        f.run();
        f.window->workspace().alarms().setSound(false); // one beep per alarm: each raising counted
        alarm::ChannelSet set;
        alarm::ChannelSettings& ch = set[static_cast<std::size_t>(channel)];
        ch.name = name;
        ch.highOn = limit == u"high";
        ch.high = 150.0;
        ch.lowOn = limit == u"low";
        ch.low = -5.5;
        f.window->workspace().channels().setChannels(set);
        f.tick();
        QVERIFY(f.statusLabel()->text().isEmpty());
        QVERIFY(!f.window->windows().panel()->channelAlarm(channel));

        if (reading == u"open")
            f.meter().setChannelOpen(channel, true);
        else
            f.meter().setTemperature(channel, reading.toDouble());
        const int beepsBefore = f.beeps;
        f.tick();
        f.tick();
        f.tick();

        QVERIFY(!f.statusLabel()->text().isEmpty());
        QVERIFY2(f.statusLabel()->text().startsWith(QStringLiteral("Alarm: ") + note),
            qPrintable(f.statusLabel()->text()));
        QVERIFY(f.window->windows().panel()->channelAlarm(channel));
        for (int other = 0; other < 4; ++other)
            QCOMPARE(f.window->windows().panel()->channelAlarm(other), other == channel);
        QCOMPARE(f.notifier.shown, QStringList { QStringLiteral("TC4DL-Alarm|") + note });
        QCOMPARE(f.beeps, beepsBefore + 1); // raised once, not at every reading
        const chart::ChartModel& model = f.window->windows().realTimeGraph()->model();
        QStringList notes;
        for (int i = 0; i < model.annotationCount(); ++i)
            if (!model.annotation(i).text.isEmpty())
                notes << model.annotation(i).text;
        QCOMPARE(notes, QStringList { note });
    }

    // Two channels past their limits at one reading: one note, a line each, not two notes
    // written over each other.
    void alarmsOfOneReadingShareANote()
    {
        Live f;
        f.run();
        alarm::ChannelSet set;
        for (const int c : { 0, 1 }) {
            set[std::size_t(c)].highOn = true;
            set[std::size_t(c)].high = 150.0;
        }
        set[0].name = QStringLiteral("Ofen");
        f.window->workspace().channels().setChannels(set);
        f.tick();
        f.meter().setTemperature(0, 160.0);
        f.meter().setTemperature(1, 170.0);
        f.tick();
        f.tick();
        f.tick();
        const chart::ChartModel& model = f.window->windows().realTimeGraph()->model();
        QStringList notes;
        for (int i = 0; i < model.annotationCount(); ++i)
            if (!model.annotation(i).text.isEmpty())
                notes << model.annotation(i).text;
        QCOMPARE(notes, QStringList { QStringLiteral("Ofen > 150,0\rT2 > 150,0") });
    }

    void noNoteInTheGraphWithoutARun()
    {
        Live f;
        f.window->workspace().channels().setChannels(oneHighLimit(0, 100.0));
        f.meter().setTemperature(0, 120.0);
        f.tick();
        f.tick();
        QCOMPARE(f.notifier.shown.size(), 1); // the alarm itself works without a run
        const chart::ChartModel& model = f.window->windows().realTimeGraph()->model();
        for (int i = 0; i < model.annotationCount(); ++i)
            QVERIFY(model.annotation(i).text.isEmpty());
    }

    void theSoundRepeatsUntilAcknowledged_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::addColumn<int>("repeats");
        QTest::addColumn<bool>("byMenu"); // acknowledged from the menu, not the status bar
        QTest::newRow("sound until acknowledged") << true << 3 << false;
        QTest::newRow("acknowledged from the menu") << true << 3 << true;
        QTest::newRow("sound switched off: one beep") << false << 0 << false;
    }
    void theSoundRepeatsUntilAcknowledged()
    {
        QFETCH(bool, sound);
        QFETCH(int, repeats);
        QFETCH(bool, byMenu);
        Live f;
        QAction* menu = f.window->action(QStringLiteral("Acknowledge1"));
        QVERIFY(menu && !menu->isEnabled());
        f.window->workspace().alarms().setSound(sound);
        f.window->workspace().channels().setChannels(oneHighLimit(0, 100.0));
        f.meter().setTemperature(0, 120.0);
        f.tick();
        f.tick();
        const int raised = f.beeps;
        QVERIFY(raised >= 1);
        for (int i = 0; i < 3; ++i) {
            f.clock.advance(LiveAlarms::kBeepIntervalMs);
            f.clock.runDue();
        }
        QCOMPARE(f.beeps, raised + repeats);
        QCOMPARE(
            f.statusLabel()->text().endsWith(QStringLiteral("(Klicken zum Quittieren)")), sound);

        QCOMPARE(menu->isEnabled(), sound);
        if (byMenu)
            menu->trigger();
        else
            QTest::mouseClick(f.statusLabel(), Qt::LeftButton);
        QVERIFY(!f.window->workspace().alarms().sounding());
        QVERIFY(!menu->isEnabled());
        const int acknowledged = f.beeps;
        for (int i = 0; i < 3; ++i) {
            f.clock.advance(LiveAlarms::kBeepIntervalMs);
            f.clock.runDue();
        }
        QCOMPARE(f.beeps, acknowledged);
        // Still beyond its limit: the alarm stays shown, only the sound stopped.
        QVERIFY(f.statusLabel()->text().startsWith(QStringLiteral("Alarm: T1 > 100,0")));
        QVERIFY(f.window->windows().panel()->channelAlarm(0));
    }

    void aLostLinkIsAnAlarmWhenALimitIsOn_data()
    {
        QTest::addColumn<bool>("limitOn");
        QTest::newRow("a limit on") << true;
        QTest::newRow("no limit") << false;
    }
    void aLostLinkIsAnAlarmWhenALimitIsOn()
    {
        QFETCH(bool, limitOn);
        Live f;
        if (limitOn)
            f.window->workspace().channels().setChannels(oneHighLimit(3, 500.0));
        f.meter().setSilent(true);
        for (int i = 0; i < 5; ++i)
            f.tick();
        QVERIFY(!f.window->workspace().session().link().meterConnected());
        QCOMPARE(f.notifier.shown,
            limitOn ? QStringList { QStringLiteral("TC4DL-Alarm|Verbindung verloren") }
                    : QStringList());
        f.meter().setSilent(false);
        f.tick();
        f.tick();
        QVERIFY(!f.statusLabel()->text().contains(QStringLiteral("Verbindung verloren")));
    }

    void theRateOfChangeStandsBesideEachReading()
    {
        Live f;
        // Long enough for the readings before these to leave the minute the rate looks at.
        for (int s = 0; s < 70; ++s) {
            f.meter().setTemperature(0, 20.0 + s); // one degree a second
            f.meter().setTemperature(1, 50.0 - 0.5 * s);
            f.tick();
        }
        QCOMPARE(f.window->windows().panel()->rateText(0), QStringLiteral("+60,0 \u00B0C/min"));
        QCOMPARE(f.window->windows().panel()->rateText(1), QStringLiteral("-30,0 \u00B0C/min"));
    }

    // The meter switched to Fahrenheit: the limits follow, and are kept as converted.
    void limitsFollowTheUnitSwitch()
    {
        Live f;
        alarm::ChannelSet set = oneHighLimit(0, 100.0);
        set[0].hysteresis = 1.0;
        f.window->workspace().channels().setChannels(set);
        f.meter().setCelsius(false);
        f.tick();
        f.tick();
        f.tick();
        QCOMPARE(f.window->workspace().unit(), Unit::Fahrenheit);
        QCOMPARE(f.window->workspace().channels().channels()[0].high, 212.0);
        QCOMPARE(f.window->workspace().channels().channels()[0].hysteresis, 1.8);
        QCOMPARE(f.store.values["Channel1High"], 2120);
        QVERIFY(f.notifier.shown.isEmpty()); // below the limit in either unit: nothing raised
    }

    void channelsAreReadFromTheSettingsAtTheStart()
    {
        Live f({ { "Channel2HighOn", 1 }, { "Channel2High", -10 } });
        f.tick();
        f.tick();
        QCOMPARE(f.notifier.shown, QStringList { QStringLiteral("TC4DL-Alarm|T2 > -1,0") });
    }

    void theDialogChecksWhatWasEntered_data()
    {
        QTest::addColumn<QString>("field"); // object name
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<double>("high"); // T1's high limit after OK
        QTest::newRow("decimal comma") << "edHigh1"
                                       << "150,5"
                                       << "" << 150.5;
        QTest::newRow("not a number") << "edHigh1"
                                      << "heiß"
                                      << "T1: \"heiß\" ist keine Zahl." << 0.0;
        QTest::newRow("a point is not the decimal here") << "edHigh1"
                                                         << "150.5"
                                                         << "T1: \"150.5\" ist keine Zahl." << 0.0;
        QTest::newRow("low not below high")
            << "edLow1"
            << "200"
            << "T1: Die untere Grenze muss unter der oberen liegen." << 0.0;
        QTest::newRow("rate zero") << "edRate1"
                                   << "0"
                                   << "T1: Die Grenze des Anstiegs muss über 0 liegen." << 0.0;
        QTest::newRow("negative hysteresis") << "edHyst1"
                                             << "-1"
                                             << "T1: Die Hysterese darf nicht negativ sein." << 0.0;
        QTest::newRow("beyond any meter") << "edHigh1"
                                          << "20000"
                                          << "T1: Die Grenze liegt außerhalb dessen, was das "
                                             "Messgerät messen kann."
                                          << 0.0;
        QTest::newRow("the name in the message") << "edName1"
                                                 << "Räucherofen"
                                                 << "" << 100.0;
    }
    void theDialogChecksWhatWasEntered()
    {
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, error);
        QFETCH(double, high);
        ScriptedPrompter prompter;
        alarm::ChannelSet set;
        set[0] = { QString(), true, 100.0, true, 10.0, true, 5.0, 1.0 };
        TfrmChannels dialog(set, true, true, QLocale(QLocale::German, QLocale::Germany), prompter);
        dialog.findChild<QLineEdit*>(field)->setText(entry);
        dialog.accept();
        if (error.isEmpty()) {
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QVERIFY(prompter.shown.isEmpty());
            QCOMPARE(dialog.channels()[0].high, high);
            if (field == u"edName1")
                QCOMPARE(dialog.channels()[0].name, entry);
        } else {
            QCOMPARE(prompter.shown, QStringList { error });
            QVERIFY(dialog.isVisible() || dialog.result() != QDialog::Accepted);
            QVERIFY(dialog.channels() == set); // nothing taken
        }
    }

    // A number switched off may be left half typed; it keeps its value.
    void anUnusedNumberMayStayUnfinished()
    {
        ScriptedPrompter prompter;
        TfrmChannels dialog({}, true, true, QLocale(QLocale::German, QLocale::Germany), prompter);
        dialog.row(1).high->setText(QStringLiteral("1,"));
        dialog.row(1).low->setText(QStringLiteral("x"));
        dialog.accept();
        QVERIFY(prompter.shown.isEmpty());
        QCOMPARE(dialog.channels()[1].low, 0.0);
    }

    void okKeepsTheChannelsAndCancelChangesNothing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(QDialog::Accepted);
        QTest::newRow("Cancel") << int(QDialog::Rejected);
    }
    void okKeepsTheChannelsAndCancelChangesNothing()
    {
        QFETCH(int, answer);
        Live f;
        f.dialogs = [&](QDialog& dialog) {
            auto* channels = qobject_cast<TfrmChannels*>(&dialog);
            if (!channels)
                return int(QDialog::Rejected);
            channels->row(0).name->setText(QStringLiteral("Ofen"));
            channels->row(0).highOn->setChecked(true);
            channels->row(0).high->setText(QStringLiteral("80,5"));
            channels->findChild<QCheckBox*>("chkSound")->setChecked(false);
            if (answer == QDialog::Accepted)
                channels->accept();
            return answer;
        };
        f.window->action(QStringLiteral("Channels1"))->trigger();
        const bool ok = answer == QDialog::Accepted;
        QCOMPARE(f.window->workspace().channels().name(0),
            ok ? QStringLiteral("Ofen") : QStringLiteral("T1"));
        QCOMPARE(f.window->workspace().channels().channels()[0].high, ok ? 80.5 : 0.0);
        QCOMPARE(f.window->workspace().alarms().sound(), !ok);
        QCOMPARE(f.store.texts.count("Channel1Name") == 1, ok);
        if (ok) {
            QCOMPARE(f.store.texts["Channel1Name"], QStringLiteral("Ofen"));
            QCOMPARE(f.store.values["Channel1High"], 805);
            QCOMPARE(f.store.values["AlarmSound"], 0);
        }
    }

    // The channel dialog keeps the command and the web address, and refuses what it must.
    void theDialogKeepsTheAlarmsCommandAndAddress_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("webhook");
        QTest::addColumn<QString>("error"); // empty: accepted and kept
        QTest::newRow("both") << "notify-send 'TC4DL Alarm'"
                              << "https://ntfy.sh/kueche-ofen"
                              << "";
        QTest::newRow("none") << ""
                              << ""
                              << "";
        QTest::newRow("a password in the address")
            << ""
            << "https://ich:geheim@ha.local/api/webhook/ofen"
            << "Die Webadresse enthält ein Passwort (Benutzer:Passwort@). Passwörter werden nicht "
               "in den Einstellungen gespeichert; verwenden Sie eine Adresse mit eigenem "
               "Schlüssel, etwa ein ntfy-Thema oder einen Home-Assistant-Webhook.";
        QTest::newRow("not a web address")
            << ""
            << "ntfy.sh/ofen"
            << "Die Webadresse muss mit http:// oder https:// beginnen und einen Rechner nennen.";
        QTest::newRow("a quote left open")
            << "notify-send 'TC4DL"
            << ""
            << "Der Befehl bei jedem Alarm lässt ein Anführungszeichen offen.";
    }
    void theDialogKeepsTheAlarmsCommandAndAddress()
    {
        QFETCH(QString, command);
        QFETCH(QString, webhook);
        QFETCH(QString, error);
        Live f;
        QStringList refused;
        f.dialogs = [&](QDialog& dialog) {
            auto* channels = qobject_cast<TfrmChannels*>(&dialog);
            if (!channels)
                return int(QDialog::Rejected);
            channels->commandField()->setText(command);
            channels->webhookField()->setText(webhook);
            channels->accept();
            refused = f.prompter.shown;
            return channels->result();
        };
        f.window->action(QStringLiteral("Channels1"))->trigger();
        QCOMPARE(refused, error.isEmpty() ? QStringList() : QStringList { error });
        const alarm::AlarmOutlets kept = f.window->workspace().channels().outlets();
        QCOMPARE(kept.command, error.isEmpty() ? command : QString());
        QCOMPARE(kept.webhook, error.isEmpty() ? webhook : QString());
        if (error.isEmpty()) {
            QCOMPARE(f.store.texts["AlarmCommand"], command);
            QCOMPARE(f.store.texts["AlarmWebhook"], webhook);
        } else {
            QVERIFY(!f.store.texts.count("AlarmWebhook")); // nothing refused is kept
        }
        // Read back at the next start, and shown in the dialog again.
        QCOMPARE(AlarmSettings::read(f.store).outlets, kept);
        QString shownAgain;
        f.dialogs = [&](QDialog& dialog) {
            if (auto* channels = qobject_cast<TfrmChannels*>(&dialog))
                shownAgain = channels->webhookField()->text();
            return int(QDialog::Rejected);
        };
        f.window->action(QStringLiteral("Channels1"))->trigger();
        QCOMPARE(shownAgain, kept.webhook);
    }

    // An alarm raised and cleared on the desktop starts the command and reaches the web
    // address, as the recorder's do; a command that fails is said once.
    void anAlarmReachesTheCommandAndTheWebAddress_data()
    {
        QTest::addColumn<bool>("failing");
        QTest::newRow("a command that works") << false;
        QTest::newRow("a command that fails: said once") << true;
    }
    void anAlarmReachesTheCommandAndTheWebAddress()
    {
        QFETCH(bool, failing);
        WebReceiver web;
        QVERIFY(web.server.isListening());
        QTemporaryDir dir;
        const QString envFile = dir.filePath(QStringLiteral("env.txt"));
        Live f;
        f.window->workspace().alarms().setSound(false);
        f.window->workspace().channels().setOutlets(
            { failing ? QStringLiteral("sh -c 'exit 3'")
                      : QStringLiteral("sh -c 'env >> \"%1\"'").arg(envFile),
                QStringLiteral("http://127.0.0.1:%1/hook").arg(web.server.serverPort()) });
        f.window->workspace().channels().setChannels(oneHighLimit(0, 100.0));
        f.meter().setTemperature(0, 120.0);
        f.tick();
        f.tick();
        f.meter().setTemperature(0, 20.0);
        f.tick();
        f.tick();
        recorder::AlarmActions* actions = f.window->alarms().relay().actions();
        QVERIFY(actions);
        QTRY_COMPARE_WITH_TIMEOUT(web.requests.size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(actions->busy(), 0, 20000);
        // Both deliveries run at once: either may arrive first.
        const int raised
            = web.body(0).value(QStringLiteral("state")).toString() == u"raised" ? 0 : 1;
        for (const QByteArray& r : web.requests)
            QVERIFY(r.startsWith("POST /hook HTTP/1.1"));
        QCOMPARE(web.body(raised).value(QStringLiteral("meter")).toString(), kDesktopMeterName);
        QCOMPARE(
            web.body(raised).value(QStringLiteral("alarm")).toString(), QStringLiteral("T1>100"));
        QCOMPARE(web.body(raised).value(QStringLiteral("value")).toDouble(), 120.0);
        QCOMPARE(web.body(1 - raised).value(QStringLiteral("state")).toString(),
            QStringLiteral("cleared"));
        QCOMPARE(web.body(1 - raised).value(QStringLiteral("alarm")).toString(),
            QStringLiteral("T1>100"));
        if (failing) {
            // Two failures, one sentence, once the event was handled.
            QTRY_COMPARE(f.prompter.shown.size(), 1);
            QVERIFY2(f.prompter.shown.first().startsWith(
                         QStringLiteral("Ein Alarm konnte nicht weitergegeben werden: ")),
                qPrintable(f.prompter.shown.first()));
            QVERIFY(f.prompter.shown.first().contains(QStringLiteral("exit code 3")));
            return;
        }
        QVERIFY(f.prompter.shown.isEmpty());
        QFile env(envFile);
        QVERIFY(env.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(env.readAll());
        for (const QString& want : { QStringLiteral("TC4DL_METER=meter"),
                 QStringLiteral("TC4DL_ALARM=T1>100"), QStringLiteral("TC4DL_STATE=raised"),
                 QStringLiteral("TC4DL_STATE=cleared"), QStringLiteral("TC4DL_VALUE=120.0") })
            QVERIFY2(text.contains(want), qPrintable(want));
    }

    // The notification on a session bus of the test's own, to a notification service the test
    // registers there.
    void theDesktopNotificationGoesOverTheSessionBus()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address") });
        if (!daemon.waitForStarted(5000))
            QSKIP("dbus-daemon cannot be started here; the notification is not tried.");
        const auto stop = qScopeGuard([&] {
            daemon.kill();
            daemon.waitForFinished(5000);
        });
        QByteArray address;
        while (!address.contains('\n') && daemon.waitForReadyRead(5000))
            address += daemon.readAllStandardOutput();
        address = address.trimmed();
        if (address.isEmpty())
            QSKIP("dbus-daemon gave no address; the notification is not tried.");

        QDBusConnection service
            = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("service"));
        QVERIFY(service.isConnected());
        FakeNotifications fake;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake,
            QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));

        QDBusConnection client
            = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("client"));
        QVERIFY(client.isConnected());
        DesktopNotifier notifier(client);
        notifier.notify(QStringLiteral("TC4DL-Alarm"), QStringLiteral("Ofen > 150,0"));
        QTRY_COMPARE(
            fake.received, QStringList { QStringLiteral("TC4DL|TC4DL-Alarm|Ofen > 150,0") });

        // No service on the bus: nothing shown, nothing fails, nothing waits.
        service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        notifier.notify(QStringLiteral("TC4DL-Alarm"), QStringLiteral("T2 < 0,0"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QCOMPARE(fake.received.size(), 1);
    }

    void noBusNoFailure()
    {
        DesktopNotifier notifier(QDBusConnection(QStringLiteral("nothing")));
        notifier.notify(QStringLiteral("TC4DL-Alarm"), QStringLiteral("T1 > 1,0"));
    }
};

QTEST_MAIN(TestLiveAlarms)
#include "tst_livealarms.moc"
