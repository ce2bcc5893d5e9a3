// The recorder below its command line: the settings file and the settings it gives, which
// readings a run keeps and when it ends, the run in the memory layout, its journal read back,
// the commits and their retries, the archive's growing run, and the JSON of every message.

#include "AlarmActions.h"
#include "Archive.h"
#include "ArchiveRunStore.h"
#include "Clock.h"
#include "ConfigText.h"
#include "DataSetStore.h"
#include "DateTimeSerial.h"
#include "DecodeMemoryImage.h"
#include "JournalReader.h"
#include "MeterState.h"
#include "MqttTopics.h"
#include "PostgresServer.h"
#include "RecorderJson.h"
#include "RecorderSetup.h"
#include "RunCommitter.h"
#include "RunJournal.h"
#include "RunKeeper.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace tc4dl;
using namespace tc4dl::recorder;

namespace {

const QDateTime kStart(QDate(2026, 12, 10), QTime(11, 6, 10, 400));

SampleCodes codes(qint16 a, qint16 b = 200, qint16 c = 300, qint16 d = 400)
{
    return { a, b, c, d };
}

// A store that answers as told and remembers what it was given.
class ScriptedStore final : public RunStore {
public:
    int failuresLeft = 0;
    QList<int> committedCounts;
    StoreOutcome commit(const LiveRun& run) override
    {
        if (failuresLeft > 0) {
            --failuresLeft;
            return { false, QStringLiteral("the server is away") };
        }
        committedCounts << run.sampleCount();
        return { true, {} };
    }
    QString description() const override { return QStringLiteral("the test's store"); }
};

struct KeeperLog {
    std::vector<std::shared_ptr<LiveRun>> ended;
    QStringList journals;
    QString failure;
    RunKeeper::Events events()
    {
        RunKeeper::Events e;
        e.runBegan = [this](std::shared_ptr<LiveRun>, const QString& path) { journals << path; };
        e.runEnded = [this](std::shared_ptr<LiveRun> run) { ended.push_back(run); };
        e.journalFailed = [this](const QString& why) { failure = why; };
        return e;
    }
};

} // namespace

class TestRecorder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error"); // empty: read
        QTest::addColumn<int>("entries");
        QTest::newRow("entries and a group")
            << QByteArray("# oven and fridge\nevery = 10\n\n[meter oven]\nport = /dev/ttyUSB0\n"
                          "alarm = T1>150\nalarm = T2>90\n")
            << QString() << 4;
        QTest::newRow("CR LF, a BOM, quotes keep blanks")
            << QByteArray("\xEF\xBB\xBFon-alarm = \" notify \"\r\n; comment\r\n") << QString() << 1;
        QTest::newRow("no equals") << QByteArray("every 10\n") << QString("line 1") << 0;
        QTest::newRow("a key in capitals") << QByteArray("Every = 10\n") << QString("line 1") << 0;
        QTest::newRow("another group")
            << QByteArray("[mqtt]\nhost = x\n") << QString("[meter NAME]") << 0;
        QTest::newRow("a group not closed")
            << QByteArray("[meter oven\n") << QString("closing") << 0;
        QTest::newRow("a group twice")
            << QByteArray("[meter a]\nport=x\n[meter a]\n") << QString("twice") << 0;
        QTest::newRow("a NUL") << QByteArray("every = 1\n\0\n", 12) << QString("NUL") << 0;
        QTest::newRow("not UTF-8")
            << QByteArray("channel = T1=\xFF\xFE\n") << QString("UTF-8") << 0;
        QTest::newRow("a line too long")
            << (QByteArray("channel = ") + QByteArray(5000, 'x')) << QString("longer") << 0;
        QTest::newRow("too large") << QByteArray(70 * 1024, '#') << QString("larger") << 0;
        QTest::newRow("too many settings")
            << QByteArray("every = 1\n").repeated(ConfigText::kMaxEntries + 1)
            << QString("more than") << 0;
    }
    void settingsTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        QFETCH(int, entries);
        const ConfigText read = readConfigText(text);
        if (error.isEmpty()) {
            QVERIFY2(read.ok(), qPrintable(read.error));
            QCOMPARE(int(read.entries.size()), entries);
        } else {
            QVERIFY(!read.ok());
            QVERIFY2(read.error.contains(error), qPrintable(read.error));
            QVERIFY(read.entries.empty());
        }
    }

    void quotedValuesKeepTheirBlanks()
    {
        const ConfigText read = readConfigText("on-alarm = \" notify me \"\n");
        QCOMPARE(read.entries.at(0).value, QStringLiteral(" notify me "));
    }

    void settings_data()
    {
        // Settings as group|key|value lines; the error names what is wrong, or the setup holds
        // `check`.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("error");
        QTest::newRow("two meters, one alarm each and one for all")
            << QStringList { "|port|/dev/ttyUSB0=oven", "fridge|port|/dev/ttyUSB1",
                   "|alarm|oven:T1>150", "fridge|alarm|T2<-18", "|alarm|T3/min>5" }
            << QString();
        QTest::newRow("an unknown key is named")
            << QStringList { "|colour|red" } << QString("\"colour\"");
        QTest::newRow("an unknown key in a group is named")
            << QStringList { "oven|every|5" } << QString("\"every\" in [meter oven]");
        QTest::newRow("every 0") << QStringList { "|demo|true", "|every|0" } << QString("every");
        QTest::newRow("every beyond an hour")
            << QStringList { "|demo|true", "|every|3601" } << QString("every");
        QTest::newRow("count 0") << QStringList { "|demo|true", "|count|0" } << QString("count");
        QTest::newRow("a comma hysteresis")
            << QStringList { "|demo|true", "|hysteresis|1,5" } << QString("hysteresis");
        QTest::newRow("an alarm that is none")
            << QStringList { "|demo|true", "|alarm|T5>3" } << QString("SPEC");
        QTest::newRow("an alarm of a meter not recorded")
            << QStringList { "|demo|true", "|alarm|oven:T1>150" } << QString("oven:T1>150");
        QTest::newRow("a group without its port")
            << QStringList { "oven|alarm|T1>150" } << QString("needs a port");
        QTest::newRow("two names alike")
            << QStringList { "|port|/dev/a=x", "|port|/dev/b=x" } << QString("two meters");
        QTest::newRow("one device twice")
            << QStringList { "|port|/dev/ttyUSB0=a", "|port|ttyUSB0=b" } << QString("both on");
        QTest::newRow("a name with a slash")
            << QStringList { "|port|/dev/a=o/v" } << QString("no meter name");
        QTest::newRow("a password in the broker's URL") << QStringList { "|demo|true",
            "|mqtt|mqtt://u:secret@localhost" } << QString("--mqtt-auth");
        QTest::newRow("a broker's URL with a path")
            << QStringList { "|demo|true", "|mqtt|mqtt://localhost/x" } << QString("nothing after");
        QTest::newRow("no broker scheme")
            << QStringList { "|demo|true", "|mqtt|http://localhost" } << QString("mqtt://");
        QTest::newRow("a wildcard in the prefix")
            << QStringList { "|demo|true", "|mqtt-prefix|lab/#" } << QString("prefix");
        QTest::newRow("an empty level in the prefix")
            << QStringList { "|demo|true", "|mqtt-prefix|lab//x" } << QString("prefix");
        QTest::newRow("a webhook that is no web address")
            << QStringList { "|demo|true", "|webhook|ftp://x" } << QString("webhook");
        QTest::newRow("a channel name too long")
            << QStringList { "|demo|true", "|channel|T1=" + QString(25, 'x') } << QString("24");
        QTest::newRow("a channel name with a control character")
            << QStringList { "|demo|true", "|channel|T1=a\x1b[2Jb" } << QString("printable");
        QTest::newRow("no meter at all") << QStringList { "|every|5" } << QString("no meter");
        QTest::newRow("a boolean that is none")
            << QStringList { "|demo|maybe" } << QString("true or false");
    }
    void settings()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, error);
        SetupBuilder builder;
        bool added = true;
        for (const QString& line : lines) {
            const QStringList f = line.split('|');
            added = added && builder.add(f.at(0), f.at(1), f.mid(2).join('|'), "test");
        }
        const std::optional<RecorderSetup> setup = added ? builder.build() : std::nullopt;
        if (!error.isEmpty()) {
            QVERIFY(!setup);
            QVERIFY2(builder.error().contains(error), qPrintable(builder.error()));
            return;
        }
        QVERIFY2(setup, qPrintable(builder.error()));
        QCOMPARE(int(setup->meters.size()), 2);
        const MeterSetup& oven = setup->meters.at(0);
        const MeterSetup& fridge = setup->meters.at(1);
        QCOMPARE(oven.name, QStringLiteral("oven"));
        QCOMPARE(fridge.device, QStringLiteral("/dev/ttyUSB1"));
        QCOMPARE(int(oven.alarms.size()), 2);
        QCOMPARE(oven.alarms.at(0).specText(), QStringLiteral("T1>150"));
        QCOMPARE(fridge.alarms.at(0).specText(), QStringLiteral("T2<-18"));
        QCOMPARE(fridge.alarms.at(1).specText(), QStringLiteral("T3/min>5"));
    }

    void settingsFromAFile()
    {
        SetupBuilder builder;
        const ConfigText text = readConfigText(
            "every = 10\nmqtt = mqtts://broker.lan\nmqtt-prefix = lab/cold\nhysteresis = 0.5\n"
            "[meter fridge]\nport = /dev/ttyUSB1\nhysteresis = 2.0\nchannel = T2=Freezer door\n"
            "[meter oven]\nport = /dev/ttyUSB0\n");
        QVERIFY(builder.addConfig(text, "record.conf"));
        QVERIFY(builder.add({}, "every", "5", "--every")); // the command line has the last word
        const std::optional<RecorderSetup> setup = builder.build();
        QVERIFY2(setup, qPrintable(builder.error()));
        QCOMPARE(setup->every, 5);
        QVERIFY(setup->mqtt.tls);
        QCOMPARE(setup->mqtt.port, quint16(8883));
        QCOMPARE(setup->mqtt.prefix, QStringLiteral("lab/cold"));
        QCOMPARE(setup->meters.at(0).name, QStringLiteral("fridge"));
        QCOMPARE(setup->meters.at(0).hysteresis, 2.0);
        QCOMPARE(setup->meters.at(1).hysteresis, 0.5);
        QCOMPARE(setup->meters.at(0).channelNames[1], QStringLiteral("Freezer door"));
    }

    void defaultNames_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("name");
        QTest::newRow("a USB adapter") << "/dev/ttyUSB0"
                                       << "ttyUSB0";
        QTest::newRow("a by-id link") << "/dev/serial/by-id/usb-FTDI_A1.2"
                                      << "usb-FTDI_A1_2";
        QTest::newRow("a COM port") << "COM3"
                                    << "COM3";
        QTest::newRow("the simulated meter") << "SIMULATOR"
                                             << "demo";
    }
    void defaultNames()
    {
        QFETCH(QString, device);
        QFETCH(QString, name);
        QCOMPARE(defaultMeterName(device), name);
        QVERIFY(validMeterName(defaultMeterName(device)));
    }

    void commandWords_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words"); // {"<open>"}: refused
        QTest::newRow("plain") << "notify-send  Alarm" << QStringList { "notify-send", "Alarm" };
        QTest::newRow("single quotes keep everything")
            << "sh -c 'env > \"$HOME/x\"'" << QStringList { "sh", "-c", "env > \"$HOME/x\"" };
        QTest::newRow("double quotes and their escapes")
            << "say \"a \\\" b\" c" << QStringList { "say", "a \" b", "c" };
        QTest::newRow("a backslash outside quotes") << "a\\ b" << QStringList { "a b" };
        QTest::newRow("an empty word") << "run ''" << QStringList { "run", "" };
        QTest::newRow("an open quote") << "say 'a" << QStringList { "<open>" };
    }
    void commandWords()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, words);
        const std::optional<QStringList> got = splitCommandWords(command);
        if (words == QStringList { "<open>" })
            QVERIFY(!got);
        else
            QCOMPARE(*got, words);
    }

    void sampleCodesKeepOlAndNoValueApart_data()
    {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("code");
        QTest::newRow("a reading") << 23.4f << false << 234;
        QTest::newRow("below zero") << -0.1f << false << -1;
        QTest::newRow("the meter's OL") << 3276.7f << false << 32767;
        QTest::newRow("an OL at the lowest count stays OL")
            << -3276.8f << false << int(SampleCode::kLowestOverLimit);
        QTest::newRow("an infinite OL") << std::numeric_limits<float>::infinity() << false << 32767;
        QTest::newRow("no value") << 0.0f << true << int(SampleCode::kNoValue);
    }
    void sampleCodesKeepOlAndNoValueApart()
    {
        QFETCH(float, degrees);
        QFETCH(bool, none);
        QFETCH(int, code);
        const qint16 c = sampleCode(none ? std::nullopt : std::optional<float>(degrees));
        QCOMPARE(int(c), code);
        QCOMPARE(!sampleDegrees(c).has_value(), none);
    }

    void aRunIsStoredAsALoggerSet()
    {
        LiveRun run(
            "oven", toDateTimeSerial(QDateTime(QDate(2026, 12, 10), QTime(11, 6, 10))), 10, false);
        QVERIFY(run.append(codes(234)));
        QVERIFY(run.append({ SampleCode::kNoValue, 32767, -1, 0 }));
        const MemoryImage image = run.memoryImage();
        DataSetStore store;
        QCOMPARE(decodeMemoryImage(image, QDateTime::currentDateTime(), store).result,
            LoadResult::Success);
        QCOMPARE(store.setCount(), 1);
        QCOMPARE(store.startTime(0), run.startSerial());
        QCOMPARE(store.interval(0), 10);
        QVERIFY(!store.celsius(0));
        QCOMPARE(store.sampleCount(0), 2);
        const auto v = store.setValues(0);
        QCOMPARE(v[0], 23.4f);
        QCOMPARE(v[4], -3276.8f); // no value: beyond the limits for every reader of sets
        QCOMPARE(v[5], 3276.7f);
        QCOMPARE(v[6], -0.1f);
    }

    void keptReadings_data()
    {
        // Readings at these milliseconds after the first (all in °C unless the time ends in 1:
        // °F); the runs that result, as their sample counts, "." for a slot without a reading.
        QTest::addColumn<int>("every");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QStringList>("runs");
        QTest::newRow("one a second")
            << 1 << QList<int> { 0, 1000, 2003, 2998, 4004 } << QStringList { "xxxxx" };
        QTest::newRow("a reading half a poll early counts for its slot")
            << 1 << QList<int> { 0, 600, 1000 } << QStringList { "xx" };
        QTest::newRow("every 10: the reading nearest each slot")
            << 10 << QList<int> { 0, 1000, 9000, 9600, 10600, 19800 } << QStringList { "xxx" };
        QTest::newRow("a short silence leaves slots without a reading")
            << 1 << QList<int> { 0, 1000, 5000, 6000 } << QStringList { "xx...xx" };
        QTest::newRow("more than 10 s without a reading ends the run")
            << 1 << QList<int> { 0, 1000, 12500, 13500 } << QStringList { "xx", "xx" };
        QTest::newRow("a unit switch ends the run")
            << 1 << QList<int> { 0, 1000, 2001, 3001, 4000 } << QStringList { "xx", "xx", "x" };
    }
    void keptReadings()
    {
        QFETCH(int, every);
        QFETCH(QList<int>, times);
        QFETCH(QStringList, runs);
        QTemporaryDir dir;
        KeeperLog log;
        {
            RunKeeper keeper(
                "oven", every, dir.path(), log.events(), journal::JournalSyncer::Mode::Inline);
            for (const int t : times)
                keeper.offer(codes(qint16(t / 100)), t % 10 != 1, kStart.addMSecs(t), 5000 + t);
        }
        QStringList got;
        for (const auto& run : log.ended) {
            QString shape;
            for (const SampleCodes& s : run->samples())
                shape += s[0] == SampleCode::kNoValue ? '.' : 'x';
            got << shape;
        }
        QCOMPARE(got, runs);
        // Every run begins on the whole second of its first reading.
        QCOMPARE(log.ended.front()->startSerial(), toDateTimeSerial(kStart.addMSecs(-400)));
        QCOMPARE(log.journals.size(), runs.size());
    }

    void aSilentMeterEndsItsRunWithoutAnotherReading()
    {
        QTemporaryDir dir;
        KeeperLog log;
        RunKeeper keeper("oven", 1, dir.path(), log.events(), journal::JournalSyncer::Mode::Inline);
        QVERIFY(keeper.offer(codes(1), true, kStart, 0));
        keeper.timePassed(10000);
        QVERIFY(log.ended.empty());
        keeper.timePassed(10001);
        QCOMPARE(int(log.ended.size()), 1);
        QVERIFY(!keeper.run());
    }

    void theJournalGivesTheRunBack()
    {
        QTemporaryDir dir;
        KeeperLog log;
        RunKeeper keeper(
            "fridge", 2, dir.path(), log.events(), journal::JournalSyncer::Mode::Inline);
        keeper.offer({ 12, SampleCode::kNoValue, 32767, -250 }, false, kStart, 0);
        keeper.offer(codes(13), false, kStart.addSecs(6), 6000); // two slots without a reading
        const LiveRun& kept = *keeper.run();
        QCOMPARE(kept.sampleCount(), 4);
        const QStringList left = RunJournal::leftIn(dir.path());
        QCOMPARE(left.size(), 1);
        QCOMPARE(RunJournal::meterOf(left.at(0)), QStringLiteral("fridge"));
        QVERIFY(QFileInfo(left.at(0)).fileName().startsWith("fridge.20261210T110610"));
        // Read while the run goes on, as a restart after a crash reads it.
        QString why;
        const std::optional<LiveRun> back = runFromJournal(left.at(0), &why);
        QVERIFY2(back, qPrintable(why));
        QCOMPARE(back->meter(), kept.meter());
        QCOMPARE(back->startSerial(), kept.startSerial());
        QCOMPARE(back->interval(), 2);
        QCOMPARE(back->celsius(), false);
        QCOMPARE(back->samples(), kept.samples());
        QCOMPARE(back->setBytes(), kept.setBytes());
    }

    void foreignJournalsAreNotRuns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("no meter in its name") << ".20261210T110610.journal" << QByteArray("x");
        QTest::newRow("junk") << "oven.20261210T110610.journal" << QByteArray(100, 'j');
        QTest::newRow("a header and nothing else")
            << "oven.20261210T110610.journal" << journal::encodeHeader({ 46366.0, 65535, 1, 1 });
    }
    void foreignJournalsAreNotRuns()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        QString why;
        QVERIFY(!runFromJournal(f.fileName(), &why));
        QVERIFY(!why.isEmpty());
    }

    void commitsComeEveryMinuteAndAtTheEnd()
    {
        ScriptedStore store;
        RunCommitter committer(store, {});
        auto run = std::make_shared<LiveRun>("oven", 46366.0, 1, true);
        run->append(codes(1));
        committer.track(run, {}, 0);
        committer.timePassed(59999);
        QVERIFY(store.committedCounts.isEmpty());
        run->append(codes(2));
        committer.timePassed(60000);
        QCOMPARE(store.committedCounts, QList<int> { 2 });
        committer.timePassed(120000); // nothing new: nothing to store
        QCOMPARE(store.committedCounts, QList<int> { 2 });
        run->append(codes(3));
        committer.ended(*run, 121000);
        committer.timePassed(121000);
        QCOMPARE(store.committedCounts, (QList<int> { 2, 3 }));
        QCOMPARE(committer.waiting(), 0);
    }

    void aFailingStoreIsTriedAgainWithLongerPauses()
    {
        QTemporaryDir dir;
        const QString journalPath = dir.filePath("oven.20261210T110610.journal");
        QFile(journalPath).open(QIODevice::WriteOnly);
        ScriptedStore store;
        store.failuresLeft = 4;
        QList<qint64> retries;
        RunCommitter::Events events;
        events.failed = [&retries](const LiveRun&, const QString&, qint64 ms) { retries << ms; };
        int recovered = 0;
        events.recovered = [&recovered](const QString&) { ++recovered; };
        RunCommitter committer(store, events);
        auto run = std::make_shared<LiveRun>("oven", 46366.0, 1, true);
        run->append(codes(1));
        committer.recovered(run, journalPath, 0);
        qint64 now = 0;
        QList<qint64> attempts;
        while (store.committedCounts.isEmpty() && now < 600000) {
            const int before = store.failuresLeft;
            committer.timePassed(now);
            if (store.failuresLeft != before || !store.committedCounts.isEmpty())
                attempts << now;
            now += 1000;
        }
        // Said once per failing stretch; pauses of 5, 10, 20 and 40 s.
        QCOMPARE(retries, QList<qint64> { 5000 });
        QCOMPARE(attempts, (QList<qint64> { 0, 5000, 15000, 35000, 75000 }));
        QCOMPARE(recovered, 1);
        QCOMPARE(store.committedCounts, QList<int> { 1 });
        QVERIFY(!QFile::exists(journalPath)); // stored whole: the journal goes
    }

    void aRunThatCannotBeStoredKeepsItsJournal()
    {
        QTemporaryDir dir;
        const QString journalPath = dir.filePath("oven.20261210T110610.journal");
        QFile(journalPath).open(QIODevice::WriteOnly);
        ScriptedStore store;
        store.failuresLeft = 1000;
        RunCommitter committer(store, {});
        auto run = std::make_shared<LiveRun>("oven", 46366.0, 1, true);
        run->append(codes(1));
        committer.track(run, journalPath, 0);
        QVERIFY(!committer.flush(10));
        QCOMPARE(committer.waiting(), 1);
        QCOMPARE(committer.keptJournals(), QStringList { journalPath });
        QVERIFY(QFile::exists(journalPath));
    }

    void theArchiveHoldsAGrowingRunOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("archive.sqlite");
        SystemClock clock;
        ArchiveRunStore store(path, clock);
        LiveRun run(
            "oven", toDateTimeSerial(QDateTime(QDate(2026, 12, 10), QTime(11, 6, 10))), 1, true);
        LiveRun other("fridge", run.startSerial(), 1, true);
        other.append(codes(5));
        QVERIFY(store.commit(other).ok);
        for (int k = 0; k < 3; ++k) {
            run.append(codes(qint16(k)));
            const StoreOutcome outcome = store.commit(run);
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
        }
        QVERIFY(store.commit(run).ok); // again, as after a restart: nothing twice
        auto opened = archive::Archive::open(path, clock, archive::Archive::Access::ReadOnly);
        QVERIFY(opened.archive);
        const std::vector<archive::ArchivedSet> sets = opened.archive->list();
        QCOMPARE(int(sets.size()), 2);
        QStringList found;
        for (const archive::ArchivedSet& s : sets)
            found << QStringLiteral("%1 %2").arg(s.source).arg(s.samples);
        found.sort();
        QCOMPARE(found, (QStringList { "record fridge 1", "record oven 3" }));
        QVERIFY(opened.archive->check().ok);
    }

    // The archive's server stopped for a minute in the middle of a run: the commits that fall
    // due meanwhile fail and are tried again, the readings wait, and once the server is back the
    // run is stored whole, each reading once.
    void theServerStoppedForAMinuteLosesNothing()
    {
        realparts::PostgresServer server;
        if (const QString why = server.start(); !why.isEmpty())
            TC4DL_REAL_PART_MISSING(why);
        QString database;
        QVERIFY(server.newDatabase(&database).isEmpty());
        const QString uri = server.socketUri(QStringLiteral("writer"), database);
        SystemClock clock;
        ArchiveRunStore store(uri, clock);
        QStringList failures;
        RunCommitter::Events events;
        events.failed
            = [&failures](const LiveRun&, const QString& why, qint64) { failures << why; };
        RunCommitter committer(store, events);
        auto run = std::make_shared<LiveRun>("oven", toDateTimeSerial(kStart), 1, true);
        qint64 now = 0;
        const auto readFor = [&](qint64 ms) {
            for (const qint64 until = now + ms; now < until; now += 1000) {
                run->append(codes(qint16(now / 1000)));
                committer.timePassed(now);
            }
        };
        committer.track(run, {}, 0);
        readFor(61000); // one commit made
        server.stop();
        readFor(60000);
        QCOMPARE(failures.size(), 1); // said once for the whole stretch
        QVERIFY(committer.waiting() > 0);
        QVERIFY(server.restart().isEmpty());
        readFor(90000);
        QVERIFY(committer.waiting() < 60); // the minute without the server is stored
        committer.ended(*run, now);
        QVERIFY(committer.flush(now));
        const auto opened = archive::Archive::open(uri, clock, archive::Archive::Access::ReadOnly);
        QVERIFY2(opened.archive, qPrintable(opened.error.detail));
        const std::vector<archive::ArchivedSet> sets = opened.archive->list();
        QCOMPARE(int(sets.size()), 1);
        QCOMPARE(sets.front().samples, run->sampleCount());
        QCOMPARE(sets.front().kind, QStringLiteral("live"));
        QVERIFY(opened.archive->check().ok); // the readings agree with the bytes, none twice
    }

    void messages_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("a reading")
            << "reading"
            << QByteArray(
                   "{\"time\":\"2026-12-10T11:06:10\",\"unit\":\"C\",\"T1\":23.4,\"T2\":null,"
                   "\"T3\":null,\"T4\":61.8,\"ol\":[\"T3\"]}");
        QTest::newRow("an alarm raised")
            << "raised"
            << QByteArray(
                   "{\"meter\":\"oven\",\"time\":\"2026-12-10T11:06:10\",\"alarm\":\"T1>150\","
                   "\"value\":160.0,\"state\":\"raised\"}");
        QTest::newRow("a lost link cleared")
            << "link"
            << QByteArray("{\"meter\":\"oven\",\"time\":\"2026-12-10T11:06:10\",\"alarm\":\"link "
                          "lost\",\"value\":null,\"state\":\"cleared\"}");
        QTest::newRow("the meter's state")
            << "meter"
            << QByteArray(
                   "{\"name\":\"oven\",\"connected\":true,\"time\":\"2026-12-10T11:06:10\","
                   "\"unit\":\"C\",\"T1\":23.4,\"T2\":null,\"T3\":null,\"T4\":61.8,\"ol\":[\"T3\"],"
                   "\"rates\":{\"T1\":1.25,\"T2\":null,\"T3\":null,\"T4\":-0.50},"
                   "\"alarms\":[\"T1>150\"],\"names\":{\"T1\":\"Oven \\\"air\\\"\",\"T2\":\"T2\","
                   "\"T3\":\"T3\",\"T4\":\"T4\"}}");
    }
    void messages()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, json);
        KeptReading r { QDateTime(QDate(2026, 12, 10), QTime(11, 6, 10)), true,
            { 234, SampleCode::kNoValue, 32767, 618 } };
        AlarmNotice n { "oven", r.time, "T1>150", 160.0, true };
        QByteArray got;
        if (which == "reading") {
            got = readingJson(r);
        } else if (which == "raised") {
            got = alarmJson(n);
        } else if (which == "link") {
            got = alarmJson({ "oven", r.time, "link lost", std::nullopt, false });
        } else {
            MeterState state("oven", { "Oven \"air\"", "", "", "" }, 1);
            state.setConnected(true);
            state.keep(r, { 1.25, std::nullopt, std::nullopt, -0.5 });
            state.notice(n);
            got = meterJson(state);
        }
        QCOMPARE(got, json);
        QVERIFY(!QJsonDocument::fromJson(got).isNull());
    }

    void channelTexts()
    {
        const KeptReading r { kStart, true, { 234, SampleCode::kNoValue, 32767, -5 } };
        QCOMPARE(channelText(r, 0), QByteArray("23.4"));
        QCOMPARE(channelText(r, 1), QByteArray());
        QCOMPARE(channelText(r, 2), QByteArray("OL"));
        QCOMPARE(channelText(r, 3), QByteArray("-0.5"));
    }

    // The fields Home Assistant's MQTT discovery documents for a sensor.
    void homeAssistantDiscovery()
    {
        MeterState state("oven", { "Oven air", "", "", "" }, 1);
        state.keep({ kStart, false, codes(1) }, {});
        const MqttTopics topics { "lab", "oven" };
        QCOMPARE(topics.discovery(0), QByteArray("homeassistant/sensor/tc4dl_oven_t1/config"));
        const QJsonObject c = QJsonDocument::fromJson(discoveryConfig(topics, state, 0)).object();
        QCOMPARE(c.value("name").toString(), QStringLiteral("Oven air"));
        QCOMPARE(c.value("unique_id").toString(), QStringLiteral("tc4dl_oven_t1"));
        QCOMPARE(c.value("device_class").toString(), QStringLiteral("temperature"));
        QCOMPARE(c.value("state_class").toString(), QStringLiteral("measurement"));
        QCOMPARE(c.value("unit_of_measurement").toString(), QStringLiteral("°F"));
        QCOMPARE(c.value("state_topic").toString(), QStringLiteral("lab/oven/reading"));
        QCOMPARE(c.value("value_template").toString(), QStringLiteral("{{ value_json.T1 }}"));
        QCOMPARE(c.value("availability_topic").toString(), QStringLiteral("lab/oven/status"));
        QCOMPARE(c.value("payload_available").toString(), QStringLiteral("online"));
        QCOMPARE(c.value("payload_not_available").toString(), QStringLiteral("offline"));
        const QJsonObject device = c.value("device").toObject();
        QCOMPARE(
            device.value("identifiers").toArray().at(0).toString(), QStringLiteral("tc4dl_oven"));
        QCOMPARE(device.value("name").toString(), QStringLiteral("oven"));
        // Every key is one the sensor's discovery knows.
        const QStringList known { "name", "unique_id", "state_topic", "value_template",
            "availability_topic", "payload_available", "payload_not_available", "device_class",
            "state_class", "unit_of_measurement", "suggested_display_precision", "device" };
        for (const QString& key : c.keys())
            QVERIFY2(known.contains(key), qPrintable(key));
    }

    void theHistoryKeepsADay()
    {
        MeterState state("oven", {}, 3600);
        for (int h = 0; h < 30; ++h)
            state.keep({ kStart.addSecs(h * 3600), true, codes(qint16(h)) }, {});
        QCOMPARE(int(state.history().size()), 24);
        QCOMPARE(state.history().front().codes[0], qint16(6));
        QCOMPARE(state.keptCount(), 30);
    }

#ifdef Q_OS_UNIX
    // The disk fills while a run goes on: the journal says so once, and the reading that could
    // not be journalled is still in the run that ends, for the store to take.
    void aFullDiskEndsTheJournal()
    {
        QTemporaryDir dir;
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            KeeperLog log;
            RunKeeper keeper(
                "oven", 1, dir.path(), log.events(), journal::JournalSyncer::Mode::Inline);
            keeper.offer(codes(1), true, kStart, 0);
            // Room for the header and two records, then the disk is full.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlim_t room = journal::kHeaderSize + 2 * journal::kRecordSize;
            rlimit limit { room, room };
            setrlimit(RLIMIT_FSIZE, &limit);
            for (int t = 1; t < 5 && log.failure.isEmpty(); ++t)
                keeper.offer(codes(qint16(t)), true, kStart.addSecs(t), t * 1000);
            const bool once = log.failure.contains("cannot be written") && keeper.failed();
            const bool kept = log.ended.size() == 1 && log.ended[0]->sampleCount() == 3;
            const bool refused = !keeper.offer(codes(9), true, kStart.addSecs(9), 9000);
            _exit(once && kept && refused ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
#endif
};

QTEST_GUILESS_MAIN(TestRecorder)
#include "tst_recorder.moc"
