// The Settings kept between runs: defaults, read and write order, values that stand alone,
// values clamped to their ranges, a damaged or oversized settings file that is kept aside
// instead of silently wiped, and settings that cannot be written said once.

#include "ManualClock.h"
#include "RecordingSettingsStore.h"
#include "Settings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tc4dl;

using RecordingStore = RecordingSettingsStore;

namespace {

// The clock that dates a damaged file's copy.
ManualClock& storeClock()
{
    static ManualClock clock;
    return clock;
}

// Counts what the settings store says in the log while it is alive.
class SettingsLog {
public:
    SettingsLog()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&SettingsLog::handle);
    }
    ~SettingsLog() { qInstallMessageHandler(m_previous); }
    [[nodiscard]] const QStringList& messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        if (QByteArrayView(context.category) == "tc4dl.settings")
            s_messages << text;
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

qint32 field(const Settings& s, const QString& name)
{
    if (name == u"LastConnectedPort")
        return s.lastConnectedPort;
    if (name == u"LastConnectedModel")
        return s.lastConnectedModel;
    if (name == u"RealTimeRate")
        return s.realTimeRate;
    if (name == u"AnnoColor")
        return s.annoColor;
    if (name == u"ArchiveEnabled")
        return s.archiveEnabled ? 1 : 0;
    return s.cfDegree;
}

// A channel value as the Settings read it back, in the tenths it is kept in.
qint32 channelField(const AlarmSettings& s, const QString& name)
{
    if (name == u"AlarmSound")
        return s.sound ? 1 : 0;
    const alarm::ChannelSettings& ch
        = s.channels[static_cast<std::size_t>(name.mid(7, 1).toInt() - 1)];
    const QString what = name.mid(8);
    const auto tenths = [](double v) { return qint32(qRound(v * 10.0)); };
    if (what == u"HighOn")
        return ch.highOn;
    if (what == u"High")
        return tenths(ch.high);
    if (what == u"Low")
        return tenths(ch.low);
    if (what == u"Rate")
        return tenths(ch.rate);
    return tenths(ch.hysteresis);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultsWhenNothingIsStored()
    {
        RecordingStore store;
        const Settings s = Settings::read(store);
        QCOMPARE(s.lastConnectedPort, 0);
        QCOMPARE(s.lastConnectedModel, 740);
        QCOMPARE(s.realTimeRate, 2);
        // Not black: annotations in the default colour must show on the black plot.
        QCOMPARE(s.annoColor, 0xFFFFFF);
        QCOMPARE(s.cfDegree, 1);
    }

    void readAndWriteInTheirOwnOrders()
    {
        RecordingStore store;
        Settings s = Settings::read(store);
        QCOMPARE(store.reads,
            (QStringList { "LastConnectedPort", "LastConnectedModel", "RealTimeRate", "AnnoColor",
                "CF_Degree", "ArchiveEnabled" }));
        s.write(store);
        QCOMPARE(store.writes,
            (QStringList { "RealTimeRate", "LastConnectedPort", "LastConnectedModel", "AnnoColor",
                "CF_Degree" }));
    }

    void oneFailingValueDoesNotDisturbTheOthers()
    {
        RecordingStore store;
        store.values = { { "LastConnectedPort", 3 }, { "LastConnectedModel", 735 },
            { "RealTimeRate", 10 }, { "AnnoColor", 0x0000FF }, { "CF_Degree", 0 } };
        store.failing = { QStringLiteral("RealTimeRate") };
        Settings s = Settings::read(store);
        QCOMPARE(s.lastConnectedPort, 3);
        QCOMPARE(s.lastConnectedModel, 735);
        QCOMPARE(s.realTimeRate, 2); // its default
        QCOMPARE(s.annoColor, 0x0000FF);
        QCOMPARE(s.cfDegree, 0);

        s.realTimeRate = 5;
        s.lastConnectedPort = 1;
        s.write(store);
        QCOMPARE(store.writes.size(), 5); // the failing one did not stop the rest
        QCOMPARE(store.values["RealTimeRate"], 10);
        QCOMPARE(store.values["LastConnectedPort"], 1);

        // The archive's values, kept when the user confirms them: a failure is reported.
        store.failing = { QStringLiteral("ArchiveEnabled") };
        s.archivePath = QStringLiteral("/srv/archiv.sqlite");
        QVERIFY(!s.writeArchive(store));
        QCOMPARE(store.texts["ArchivePath"], QStringLiteral("/srv/archiv.sqlite"));
    }

    void fileStoreRoundTripAndWrongTypes()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TC4DL.conf"));
        {
            NativeSettingsStore store(storeClock(), file);
            Settings s;
            s.lastConnectedPort = 2;
            s.annoColor = 0x00FF00;
            s.cfDegree = 0;
            s.write(store);
            s.archiveEnabled = false;
            s.archivePath = QStringLiteral("/home/anna/Kühlräume; 2026/archiv.sqlite");
            QVERIFY(s.writeArchive(store));
        }
        {
            NativeSettingsStore store(storeClock(), file);
            const Settings s = Settings::read(store);
            QCOMPARE(s.lastConnectedPort, 2);
            QCOMPARE(s.annoColor, 0x00FF00);
            QCOMPARE(s.cfDegree, 0);
            QCOMPARE(s.archiveEnabled, false);
            QCOMPARE(s.archivePath, QStringLiteral("/home/anna/Kühlräume; 2026/archiv.sqlite"));
            QVERIFY(store.damagedCopy().isEmpty());
        }
        // A value of the wrong type gives that value its default.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\nRealTimeRate=fast\nAnnoColor=4294967295\nCF_Degree=0\n");
        f.close();
        NativeSettingsStore store(storeClock(), file);
        const Settings s = Settings::read(store);
        QCOMPARE(s.realTimeRate, 2);
        QCOMPARE(store.readInt(QStringLiteral("AnnoColor")), -1); // all 32 bits, as stored
        QCOMPARE(s.annoColor, 0); // and then clamped
        QCOMPARE(s.cfDegree, 0);
    }

    void channelSettingsRoundTripAndDefaults()
    {
        {
            RecordingStore store;
            const AlarmSettings s = AlarmSettings::read(store);
            QVERIFY(s.sound);
            for (const alarm::ChannelSettings& ch : s.channels) {
                QVERIFY(ch.name.isEmpty() && !ch.anyLimitOn());
                QCOMPARE(ch.hysteresis, 1.0);
            }
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TC4DL.conf"));
        AlarmSettings written;
        written.sound = false;
        written.channels[0]
            = { QStringLiteral("Räucherofen"), true, 150.0, true, -5.5, false, 0.0, 1.0 };
        written.channels[3] = { QStringLiteral("Kern"), false, 0.0, false, 0.0, true, 5.2, 0.3 };
        {
            NativeSettingsStore store(storeClock(), file);
            written.write(store);
        }
        {
            NativeSettingsStore store(storeClock(), file);
            const AlarmSettings read = AlarmSettings::read(store);
            QVERIFY(read.channels == written.channels);
            QCOMPARE(read.sound, false);
        }
        // A hand-edited name: no line break reaches a status text, no more than 24 characters.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[General]\nChannel2Name=\"Ofen\\nunten und noch viel mehr "
                "Text\"\nChannel1High=viel\n");
        f.close();
        NativeSettingsStore store(storeClock(), file);
        const AlarmSettings read = AlarmSettings::read(store);
        QCOMPARE(read.channels[1].name, QStringLiteral("Ofen unten und noch viel"));
        QCOMPARE(read.channels[0].high, 0.0); // not a number: its default
    }

    // The alarms' command and web address and the live page's settings, as written and read
    // back; what would be unsafe or broken to use is read as nothing (or the safe default).
    void outletsAndLivePageAsKept_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("webhook");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("readCommand");
        QTest::addColumn<QString>("readWebhook");
        QTest::addColumn<QString>("readAddress");
        QTest::newRow("kept as written") << "notify-send \"TC4DL $x\" 'a b'"
                                         << "https://ntfy.sh/kueche-ofen"
                                         << "0.0.0.0"
                                         << "notify-send \"TC4DL $x\" 'a b'"
                                         << "https://ntfy.sh/kueche-ofen"
                                         << "0.0.0.0";
        QTest::newRow("none") << ""
                              << ""
                              << "127.0.0.1"
                              << ""
                              << ""
                              << "127.0.0.1";
        QTest::newRow("a password in the address is not used")
            << ""
            << "https://me:secret@ha.local/api/webhook/x"
            << "::1"
            << ""
            << ""
            << "::1";
        QTest::newRow("an empty password neither") << ""
                                                   << "http://me:@ha.local/"
                                                   << "::1"
                                                   << ""
                                                   << ""
                                                   << "::1";
        QTest::newRow("a user alone is no secret") << ""
                                                   << "http://me@ha.local:8123/hook"
                                                   << "::1"
                                                   << ""
                                                   << "http://me@ha.local:8123/hook"
                                                   << "::1";
        QTest::newRow("not a web address") << ""
                                           << "ftp://ha.local/x"
                                           << "::1"
                                           << ""
                                           << ""
                                           << "::1";
        QTest::newRow("no host") << ""
                                 << "https:///x"
                                 << "::1"
                                 << ""
                                 << ""
                                 << "::1";
        QTest::newRow("a command with a line break is not run") << "true\nrm -rf ~"
                                                                << ""
                                                                << "::1"
                                                                << ""
                                                                << ""
                                                                << "::1";
        QTest::newRow("an address with a blank keeps the default") << ""
                                                                   << ""
                                                                   << "0.0.0.0 x"
                                                                   << ""
                                                                   << ""
                                                                   << "127.0.0.1";
    }
    void outletsAndLivePageAsKept()
    {
        QFETCH(QString, command);
        QFETCH(QString, webhook);
        QFETCH(QString, address);
        RecordingStore store;
        AlarmSettings written;
        written.outlets = { command, webhook };
        written.write(store);
        QCOMPARE(store.texts["AlarmCommand"], command);
        QCOMPARE(store.texts["AlarmWebhook"], webhook);
        const AlarmSettings read = AlarmSettings::read(store);
        QTEST(read.outlets.command, "readCommand");
        QTEST(read.outlets.webhook, "readWebhook");
        QVERIFY(read.channels == written.channels);

        LivePageSettings page;
        QVERIFY(!page.on); // off until the user turns it on
        QCOMPARE(LivePageSettings::read(store), page);
        page.on = true;
        page.address = address;
        page.port = 8123;
        QVERIFY(page.write(store));
        const LivePageSettings back = LivePageSettings::read(store);
        QVERIFY(back.on);
        QTEST(back.address, "readAddress");
        QCOMPARE(back.port, 8123);
        // The page's key never goes into the Settings.
        for (const auto& [name, text] : store.texts)
            QVERIFY2(!name.contains(u"Token", Qt::CaseInsensitive), qPrintable(name));
    }

    void valuesAreClampedToTheirRanges_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint32>("stored");
        QTest::addColumn<qint32>("read");
        QTest::newRow("port in range") << "LastConnectedPort" << 3 << 3;
        QTest::newRow("port -1: not a list entry") << "LastConnectedPort" << -1 << -1;
        QTest::newRow("port below -1") << "LastConnectedPort" << -7 << -1;
        QTest::newRow("port far beyond") << "LastConnectedPort" << 0x7FFFFFFF << 255;
        QTest::newRow("model 735") << "LastConnectedModel" << 735 << 735;
        QTest::newRow("model 0") << "LastConnectedModel" << 0 << 740;
        QTest::newRow("model 736") << "LastConnectedModel" << 736 << 740;
        QTest::newRow("rate 0") << "RealTimeRate" << 0 << 1;
        QTest::newRow("rate negative") << "RealTimeRate" << -5 << 1;
        QTest::newRow("rate 60:60") << "RealTimeRate" << 3660 << 3660;
        QTest::newRow("rate beyond the lists") << "RealTimeRate" << 100000 << 3660;
        QTest::newRow("colour green") << "AnnoColor" << 0x00FF00 << 0x00FF00;
        QTest::newRow("colour black, as stored") << "AnnoColor" << 0 << 0;
        QTest::newRow("colour negative") << "AnnoColor" << -1 << 0;
        QTest::newRow("colour beyond 24 bits") << "AnnoColor" << 0x01000000 << 0xFFFFFF;
        QTest::newRow("unit flag -7") << "CF_Degree" << -7 << 0;
        QTest::newRow("unit flag 2") << "CF_Degree" << 2 << 1;
        QTest::newRow("unit flag 0") << "CF_Degree" << 0 << 0;
        QTest::newRow("archive off") << "ArchiveEnabled" << 0 << 0;
        QTest::newRow("archive on: any other value") << "ArchiveEnabled" << -3 << 1;
        QTest::newRow("high limit in tenths") << "Channel1High" << 1505 << 1505;
        QTest::newRow("low limit negative") << "Channel3Low" << -55 << -55;
        QTest::newRow("limit beyond any meter") << "Channel2High" << 0x7FFFFFFF << 100000;
        QTest::newRow("limit far below") << "Channel4Low" << -0x7FFFFFFF << -100000;
        QTest::newRow("rate limit") << "Channel2Rate" << 50 << 50;
        QTest::newRow("hysteresis default band") << "Channel1Hysteresis" << 10 << 10;
        QTest::newRow("hysteresis negative") << "Channel4Hysteresis" << -3 << 0;
        QTest::newRow("hysteresis beyond") << "Channel4Hysteresis" << 99999 << 10000;
        QTest::newRow("limit switch 5") << "Channel1HighOn" << 5 << 1;
        QTest::newRow("sound off") << "AlarmSound" << 0 << 0;
        QTest::newRow("sound flag 7") << "AlarmSound" << 7 << 1;
        QTest::newRow("live page on: any other value") << "LivePageOn" << -2 << 1;
        QTest::newRow("live page port") << "LivePagePort" << 8090 << 8090;
        QTest::newRow("live page port 0") << "LivePagePort" << 0 << 1;
        QTest::newRow("live page port beyond 16 bits") << "LivePagePort" << 70000 << 65535;
    }
    void valuesAreClampedToTheirRanges()
    {
        QFETCH(QString, name);
        QFETCH(qint32, stored);
        RecordingStore store;
        store.values = { { name, stored } };
        if (name.startsWith(u"Channel") || name == u"AlarmSound")
            QTEST(channelField(AlarmSettings::read(store), name), "read");
        else if (name == u"LivePageOn")
            QTEST(qint32(LivePageSettings::read(store).on), "read");
        else if (name == u"LivePagePort")
            QTEST(LivePageSettings::read(store).port, "read");
        else
            QTEST(field(Settings::read(store), name), "read");
    }

    // A settings file far larger than the program ever writes is damaged: it is moved aside
    // unread, the defaults apply, and the next write starts a clean file.
    void oversizedFileIsMovedAsideUnread()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TC4DL.conf"));
        QByteArray big("[General]\nRealTimeRate=7\nAnnoColor=255\n");
        while (big.size() <= NativeSettingsStore::kMaxFileSize)
            big += "; " + QByteArray(78, 'x') + "\n";
        writeFile(file, big);

        SettingsLog log;
        NativeSettingsStore store(storeClock(), file);
        Settings s = Settings::read(store);
        QCOMPARE(s.realTimeRate, 2);
        QCOMPARE(s.annoColor, Settings::kDefaultAnnoColor);
        QCOMPARE(log.messages().size(), 1);
        QVERIFY(!store.damagedCopy().isEmpty());
        // Named by the store's clock, not by whatever time the machine has.
        QVERIFY2(store.damagedCopy().endsWith(QStringLiteral(".damaged-20261209-140500")),
            qPrintable(store.damagedCopy()));
        QFile copy(store.damagedCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), big);

        s.realTimeRate = 9;
        s.write(store);
        QVERIFY(QFileInfo(file).size() < 1024);
        NativeSettingsStore again(storeClock(), file);
        QCOMPARE(Settings::read(again).realTimeRate, 9);
        QCOMPARE(again.damagedCopy(), QString());
    }

    // A place where nothing can be written (its folder is a file, so not even root can):
    // the values keep their defaults, and the loss is said once, not once per value.
    void unwritablePlaceIsSaidOnce()
    {
        QTemporaryDir dir;
        const QString notAFolder = dir.filePath(QStringLiteral("plain"));
        writeFile(notAFolder, "x");
        SettingsLog log;
        NativeSettingsStore store(storeClock(), notAFolder + QStringLiteral("/TC4DL.conf"));
        Settings s = Settings::read(store);
        s.write(store);
        s.write(store);
        QCOMPARE(log.messages().size(), 1);
        QVERIFY2(log.messages().first().contains(notAFolder), qPrintable(log.messages().first()));
    }

    // A pipe in the settings file's place would block a reader for ever.
    void pipeInPlaceOfTheFileIsNotRead()
    {
#ifdef Q_OS_UNIX
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TC4DL.conf"));
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        SettingsLog log;
        NativeSettingsStore store(storeClock(), file);
        Settings s = Settings::read(store);
        QCOMPARE(s.realTimeRate, 2);
        s.write(store);
        QCOMPARE(log.messages().size(), 1);
#else
        QSKIP("FIFOs are a Unix matter");
#endif
    }

    void damagedFileIsKeptAsideBeforeItIsWrittenOver()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("TC4DL.conf"));
        const QByteArray damaged("[General\nRealTimeRate=7\n\xff\xfe garbage = = =\n");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();

        NativeSettingsStore store(storeClock(), file);
        Settings s = Settings::read(store);
        s.write(store);
        QVERIFY(!store.damagedCopy().isEmpty());
        QFile copy(store.damagedCopy());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
