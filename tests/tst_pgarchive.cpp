// The archive on a real PostgreSQL server: URIs and refusals, the same archive as SQLite's, two
// machines at once, a server gone, a reader, foreign objects, the command line and copies.

#include "Archive.h"
#include "ArchiveErrorSentence.h"
#include "DataSetStore.h"
#include "DateTimeSerial.h"
#include "DecodeMemoryImage.h"
#include "DecodedImage.h"
#include "LoggerImages.h"
#include "ManualClock.h"
#include "PostgresServer.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <thread>

using namespace tc4dl;
using namespace tc4dl::archive;
using loggerimages::decode;
using loggerimages::Decoded;
using loggerimages::RecordedSet;
using Kind = ArchiveError::Kind;
using Counts = QList<std::array<quint16, 4>>;

namespace {

ManualClock& archiveClock()
{
    static ManualClock clock;
    return clock;
}

AddOutcome addImage(Archive& archive, const QList<RecordedSet>& sets)
{
    const Decoded d = decode(loggerimages::image(sets));
    return archive.add(d.store, d.image, QStringLiteral("test"));
}

RecordedSet onDay(int day, int samples, int seed)
{
    RecordedSet s = loggerimages::setWithSamples(samples, seed);
    s.day = loggerimages::bcd(day);
    return s;
}

RecordedSet withCounts(quint8 unit, quint16 interval, const Counts& counts)
{
    RecordedSet s;
    s.unit = unit;
    s.interval = interval;
    for (const auto& sample : counts)
        s.samples.push_back(sample);
    return s;
}

// Sets `first` to `last` (days of the month) of one long memory, as several meters record them.
QList<RecordedSet> days(int first, int last)
{
    QList<RecordedSet> sets;
    for (int d = first; d <= last; ++d)
        sets << onDay(d, 5, d);
    return sets;
}

QString describe(const ArchiveError& e)
{
    return archiveErrorSentence(e);
}

// What a query returns, one line per row and '|' between fields, as a second program reads it.
QString rowsOf(const QString& driver, const QString& options, const QString& sql)
{
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, QStringLiteral("judge"));
        if (driver == QLatin1String("QSQLITE"))
            db.setDatabaseName(options);
        else
            db.setConnectOptions(options);
        if (!db.open())
            return QStringLiteral("cannot open: ") + db.lastError().text();
        QSqlQuery q(db);
        if (!q.exec(sql))
            return QStringLiteral("cannot run: ") + q.lastError().text();
        QStringList lines;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                fields << (v.isNull()                     ? QStringLiteral("NULL")
                        : v.typeId() == QMetaType::Double ? QString::number(v.toDouble())
                        : v.typeId() == QMetaType::Bool   ? QString::number(v.toInt())
                                                          : v.toString());
            }
            lines << fields.join(u'|');
        }
        text = lines.join(u'\n');
    }
    QSqlDatabase::removeDatabase(QStringLiteral("judge"));
    return text;
}

// The readings and the view's rows, in SQL that each engine's own users would write.
const char* const kSqliteReadings = "SELECT set_id, sample, time, t1, t2, t3, t4, t1_ol, t2_ol, "
                                    "t3_ol, t4_ol FROM readings ORDER BY set_id, sample";
const char* const kPgReadings
    = "SELECT set_id, sample, rtrim(rtrim(to_char(time, 'YYYY-MM-DD HH24:MI:SS.MS'), '0'), '.'), "
      "t1, t2, t3, t4, t1_ol::int, t2_ol::int, t3_ol::int, t4_ol::int FROM readings "
      "ORDER BY set_id, sample";
const char* const kSqliteSets = "SELECT id, start, interval_s, samples, unit, kind, machine, "
                                "user_name, sha256 FROM sets ORDER BY id";
const char* const kPgSets = "SELECT id, to_char(start, 'YYYY-MM-DD HH24:MI:SS'), interval_s, "
                            "samples, unit, kind, machine, user_name, sha256 FROM sets ORDER BY id";
const char* const kSqliteHourly = "SELECT set_id, strftime('%Y-%m-%d %H:00', time), max(t1), "
                                  "count(*) FROM readings GROUP BY 1, 2 ORDER BY 1, 2";
const char* const kPgHourly = "SELECT set_id, to_char(date_trunc('hour', time), 'YYYY-MM-DD "
                              "HH24:00'), max(t1), count(*) FROM readings GROUP BY 1, 2 ORDER BY "
                              "1, 2";

} // namespace

class TestPgArchive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void opensByItsUri_data();
    void opensByItsUri();
    void sameAsSqlite_data();
    void sameAsSqlite();
    void twoMachinesAddAtOnce_data();
    void twoMachinesAddAtOnce();
    void serverGoneDuringAdd_data();
    void serverGoneDuringAdd();
    void readOnlyRoleIsRefused_data();
    void readOnlyRoleIsRefused();
    void foreignObjectsAreRefused_data();
    void foreignObjectsAreRefused();
    void commandLine_data();
    void commandLine();
    void copyBetweenEngines_data();
    void copyBetweenEngines();

private:
    [[nodiscard]] QString uri(const QString& role) const { return m_pg.socketUri(role, m_db); }
    // libpq's options for a second program's connection to the test's database.
    [[nodiscard]] QString judgeOptions() const
    {
        return QStringLiteral("host=%1 port=%2 user=admin dbname=%3")
            .arg(m_pg.socketFolder())
            .arg(m_pg.port())
            .arg(m_db);
    }

    realparts::PostgresServer m_pg;
    QString m_started;
    QString m_db;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPgArchive::initTestCase()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        TC4DL_REAL_PART_MISSING(QStringLiteral("Qt's PostgreSQL driver (libqt6sql6-psql)"));
    m_started = m_pg.start();
    if (!m_started.isEmpty())
        TC4DL_REAL_PART_MISSING(m_started);
}

void TestPgArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString why = m_pg.newDatabase(&m_db);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

// Every form of URI libpq reads, and every refusal before anything is written.
void TestPgArchive::opensByItsUri_data()
{
    QTest::addColumn<QString>("form"); // %S the socket folder, %P the port, %D the database
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("said"); // in the error's sentence
    const auto row
        = [](const char* name, const char* form, bool readOnly, Kind kind, const char* said) {
              QTest::newRow(name) << QString::fromLatin1(form) << readOnly << int(kind)
                                  << QString::fromLatin1(said);
          };
    row("the socket form", "postgresql://writer@/%D?host=%S&port=%P", false, Kind::None, "");
    row("the TCP form", "postgresql://writer@127.0.0.1:%P/%D", false, Kind::None, "");
    row("postgres:// with sslmode", "postgres://writer@127.0.0.1:%P/%D?sslmode=disable", false,
        Kind::None, "");
    row("the user as a parameter", "postgresql:///%D?host=%S&port=%P&user=writer", false,
        Kind::None, "");
    row("a wrong password in .pgpass", "postgresql://stranger@127.0.0.1:%P/%D", false,
        Kind::CannotOpen, "password authentication failed for user \"stranger\"");
    row("a password in the URI", "postgresql://writer:secret@127.0.0.1:%P/%D", false,
        Kind::PasswordInName, ".pgpass");
    row("a password as a parameter", "postgresql://writer@/%D?host=%S&port=%P&password=secret",
        false, Kind::PasswordInName, ".pgpass");
    row("no such database", "postgresql://writer@127.0.0.1:%P/nowhere", false, Kind::CannotOpen,
        "database \"nowhere\" does not exist");
    row("no server at the port", "postgresql://writer@127.0.0.1:1/%D", false, Kind::CannotOpen,
        "127.0.0.1");
    row("a role that may not create the tables", "postgresql://guest@/%D?host=%S&port=%P", false,
        Kind::CannotCreate, "the CREATE privilege on schema public");
    row("reading a database without an archive", "postgresql://reader@/%D?host=%S&port=%P", true,
        Kind::NoArchive, "there is no archive at");
}

void TestPgArchive::opensByItsUri()
{
    QFETCH(QString, form);
    QFETCH(bool, readOnly);
    QFETCH(int, kind);
    QFETCH(QString, said);
    const QString name = QString(form)
                             .replace(QStringLiteral("%S"), m_pg.socketFolder())
                             .replace(QStringLiteral("%P"), QString::number(m_pg.port()))
                             .replace(QStringLiteral("%D"), m_db);
    const Archive::Opened opened = Archive::open(
        name, archiveClock(), readOnly ? Archive::Access::ReadOnly : Archive::Access::ReadWrite);
    QCOMPARE(int(opened.error.kind), kind);
    const QString sentence = describe(opened.error);
    QVERIFY2(sentence.contains(said), qPrintable(sentence));
    QVERIFY2(!sentence.contains(QLatin1String("secret")), qPrintable(sentence));
    if (kind != int(Kind::None)) {
        QVERIFY(!opened.archive);
        return;
    }
    QVERIFY(opened.archive);
    const AddOutcome added = addImage(*opened.archive, days(1, 3));
    QVERIFY2(added.ok, qPrintable(describe(added.error)));
    QCOMPARE(added.newSets, 3);
    QCOMPARE(opened.archive->list().size(), std::size_t(3));
}

// The same memories give the same archive on both engines: ids, fields, bytes, readings, the
// view, a user's hourly query; a second add stores nothing new on either.
void TestPgArchive::sameAsSqlite_data()
{
    QTest::addColumn<QList<RecordedSet>>("sets");
    QTest::newRow("°C: the range's edges, beyond them and OL")
        << QList<RecordedSet> { withCounts(0x01, 60,
               { { 234, quint16(-2000), 13700, 13701 },
                   { quint16(-2001), 30000, 30001, quint16(-30001) } }) };
    QTest::newRow("°F: its own range") << QList<RecordedSet> { withCounts(
        0x02, 1, { { 24980, 24981, quint16(-3280), quint16(-3281) } }) };
    QTest::newRow("the counts' ends, times running backwards") << QList<RecordedSet> { withCounts(
        0x01, 0xFFFF, { { 0x8000, 0x7FFF, 0, 1 }, { 0xFFFF, 0, 0, 0 } }) };
    Counts twoHours;
    for (int j = 0; j < 120; ++j)
        twoHours << std::array<quint16, 4> { quint16(j * 3), quint16(j), 0, 0 };
    QTest::newRow("two hours at a minute, and sets of both units")
        << QList<RecordedSet> { withCounts(0x01, 60, twoHours), onDay(2, 7, 1),
               withCounts(0x02, 30, { { 1, 2, 3, 4 } }), onDay(3, 4, 2) };
    QTest::newRow("one set twice in a memory")
        << QList<RecordedSet> { onDay(4, 3, 5), onDay(5, 3, 6), onDay(4, 3, 5) };
}

void TestPgArchive::sameAsSqlite()
{
    QFETCH(QList<RecordedSet>, sets);
    const QString file = m_dir->filePath(QStringLiteral("archive.sqlite"));
    OpenOptions who;
    who.machine = QStringLiteral("bench-pc");
    who.user = QStringLiteral("ada");
    const Archive::Opened lite
        = Archive::open(file, archiveClock(), Archive::Access::ReadWrite, who);
    const Archive::Opened server = Archive::open(
        uri(QStringLiteral("writer")), archiveClock(), Archive::Access::ReadWrite, who);
    QVERIFY2(lite.archive, qPrintable(describe(lite.error)));
    QVERIFY2(server.archive, qPrintable(describe(server.error)));
    for (const int round : { 1, 2 }) {
        const AddOutcome a = addImage(*lite.archive, sets);
        const AddOutcome b = addImage(*server.archive, sets);
        QVERIFY2(b.ok, qPrintable(describe(b.error)));
        QCOMPARE(b.newSets, a.newSets);
        QCOMPARE(b.knownSets, a.knownSets);
        if (round == 2)
            QCOMPARE(b.newSets, 0);
    }
    const std::vector<ArchivedSet> l = lite.archive->list();
    const std::vector<ArchivedSet> s = server.archive->list();
    QCOMPARE(s.size(), l.size());
    std::vector<qint64> ids;
    for (std::size_t i = 0; i < l.size(); ++i) {
        QCOMPARE(s[i].id, l[i].id);
        QCOMPARE(s[i].start, l[i].start);
        QCOMPARE(s[i].interval, l[i].interval);
        QCOMPARE(s[i].samples, l[i].samples);
        QCOMPARE(s[i].celsius, l[i].celsius);
        QCOMPARE(s[i].added, l[i].added);
        QCOMPARE(s[i].lastSeen, l[i].lastSeen);
        QCOMPARE(s[i].source, l[i].source);
        QCOMPARE(s[i].kind, l[i].kind);
        QCOMPARE(s[i].machine, QStringLiteral("bench-pc"));
        QCOMPARE(s[i].user, QStringLiteral("ada"));
        QVERIFY(!s[i].doubtful);
        ids.push_back(s[i].id);
    }
    QCOMPARE(server.archive->image(ids)->data(), lite.archive->image(ids)->data());
    const CheckOutcome checked = server.archive->check();
    QVERIFY(checked.ok);
    QVERIFY(lite.archive->check().ok);
    const QString options = judgeOptions();
    const QString readings
        = rowsOf(QStringLiteral("QSQLITE"), file, QLatin1String(kSqliteReadings));
    QVERIFY(!readings.startsWith(QLatin1String("cannot")));
    QCOMPARE(rowsOf(QStringLiteral("QPSQL"), options, QLatin1String(kPgReadings)), readings);
    QCOMPARE(rowsOf(QStringLiteral("QPSQL"), options, QLatin1String(kPgSets)),
        rowsOf(QStringLiteral("QSQLITE"), file, QLatin1String(kSqliteSets)));
    QCOMPARE(rowsOf(QStringLiteral("QPSQL"), options, QLatin1String(kPgHourly)),
        rowsOf(QStringLiteral("QSQLITE"), file, QLatin1String(kSqliteHourly)));
}

// Two machines, each its own connection and role, add memories that share sets at the same
// moment: each set is stored once, by one of them, and the ids follow one another.
void TestPgArchive::twoMachinesAddAtOnce_data()
{
    QTest::addColumn<int>("firstFrom");
    QTest::addColumn<int>("firstTo");
    QTest::addColumn<int>("secondFrom");
    QTest::addColumn<int>("secondTo");
    QTest::newRow("the same memory") << 1 << 28 << 1 << 28;
    QTest::newRow("overlapping memories") << 1 << 20 << 10 << 28;
    QTest::newRow("one inside the other") << 1 << 28 << 5 << 9;
    QTest::newRow("nothing shared") << 1 << 14 << 15 << 28;
}

void TestPgArchive::twoMachinesAddAtOnce()
{
    QFETCH(int, firstFrom);
    QFETCH(int, firstTo);
    QFETCH(int, secondFrom);
    QFETCH(int, secondTo);
    {
        const Archive::Opened made = Archive::open(uri(QStringLiteral("writer")), archiveClock());
        QVERIFY2(made.archive, qPrintable(describe(made.error)));
    }
    struct Machine {
        QString role;
        QString name;
        QList<RecordedSet> sets;
        AddOutcome added;
        ArchiveError opened;
    };
    Machine machines[2] { { QStringLiteral("writer"), QStringLiteral("pc-1"),
                              days(firstFrom, firstTo), {}, {} },
        { QStringLiteral("ada"), QStringLiteral("pc-2"), days(secondFrom, secondTo), {}, {} } };
    std::latch ready(2);
    std::vector<std::thread> threads;
    for (Machine& m : machines)
        threads.emplace_back([&m, &ready, this] {
            OpenOptions who;
            who.machine = m.name;
            who.user = m.role;
            const Decoded d = decode(loggerimages::image(m.sets));
            Archive::Opened opened
                = Archive::open(uri(m.role), archiveClock(), Archive::Access::ReadWrite, who);
            ready.arrive_and_wait();
            if (!opened.archive) {
                m.opened = opened.error;
                return;
            }
            m.added = opened.archive->add(d.store, d.image, m.name);
        });
    for (std::thread& t : threads)
        t.join();
    for (const Machine& m : machines) {
        QVERIFY2(!m.opened.failed(), qPrintable(describe(m.opened)));
        QVERIFY2(m.added.ok, qPrintable(describe(m.added.error)));
    }
    const int all = std::max(firstTo, secondTo) - std::min(firstFrom, secondFrom) + 1;
    QCOMPARE(machines[0].added.newSets + machines[1].added.newSets, all);
    const Archive::Opened judge
        = Archive::open(uri(QStringLiteral("reader")), archiveClock(), Archive::Access::ReadOnly);
    QVERIFY2(judge.archive, qPrintable(describe(judge.error)));
    std::vector<ArchivedSet> sets = judge.archive->list();
    QCOMPARE(int(sets.size()), all);
    std::sort(sets.begin(), sets.end(),
        [](const ArchivedSet& a, const ArchivedSet& b) { return a.id < b.id; });
    for (int i = 0; i < all; ++i) {
        QCOMPARE(sets[std::size_t(i)].id, qint64(i + 1));
        // Only the machine whose memory held it can have added it.
        const ArchivedSet& s = sets[std::size_t(i)];
        const int day = fromDateTimeSerial(s.start).date().day();
        const bool inFirst = day >= firstFrom && day <= firstTo;
        const bool inSecond = day >= secondFrom && day <= secondTo;
        QVERIFY(inFirst || inSecond);
        if (!inSecond)
            QCOMPARE(s.machine, QStringLiteral("pc-1"));
        if (!inFirst)
            QCOMPARE(s.machine, QStringLiteral("pc-2"));
        QCOMPARE(s.user,
            s.machine == QLatin1String("pc-1") ? QStringLiteral("writer") : QStringLiteral("ada"));
    }
    QVERIFY(judge.archive->check().ok);
}

// The server goes away in the middle of an add: the add says so, and none of it is stored.
void TestPgArchive::serverGoneDuringAdd_data()
{
    QTest::addColumn<int>("stopAfter"); // sets written before the server stops
    QTest::newRow("after the first set") << 0;
    QTest::newRow("in the middle of a memory") << 200;
    QTest::newRow("after the last set") << 399;
}

void TestPgArchive::serverGoneDuringAdd()
{
    QFETCH(int, stopAfter);
    {
        const Archive::Opened opened = Archive::open(uri(QStringLiteral("writer")), archiveClock());
        QVERIFY2(opened.archive, qPrintable(describe(opened.error)));
        QVERIFY(addImage(*opened.archive, days(1, 3)).ok);
        QList<RecordedSet> many;
        for (int i = 0; i < 400; ++i) {
            RecordedSet s = onDay(10 + i / 24, 20, 100 + i);
            s.hour = loggerimages::bcd(i % 24);
            many << s;
        }
        opened.archive->setAddStepHook([&](int k) {
            if (k == stopAfter)
                m_pg.stop();
        });
        const AddOutcome added = addImage(*opened.archive, many);
        QVERIFY(!added.ok);
        QCOMPARE(added.newSets, 0);
        QVERIFY2(added.error.failed() && !describe(added.error).isEmpty(),
            qPrintable(describe(added.error)));
    }
    QVERIFY2(m_pg.restart().isEmpty(), "the server did not start again");
    const Archive::Opened again
        = Archive::open(uri(QStringLiteral("reader")), archiveClock(), Archive::Access::ReadOnly);
    QVERIFY2(again.archive, qPrintable(describe(again.error)));
    QCOMPARE(again.archive->list().size(), std::size_t(3));
    QVERIFY(again.archive->check().ok);
    QCOMPARE(rowsOf(QStringLiteral("QPSQL"), judgeOptions(),
                 QStringLiteral("SELECT count(*), max(last_id) FROM readings, archive_meta")),
        QStringLiteral("15|3"));
}

// A role that may only read lists and exports; what would change the archive is refused with
// the server's reason, and nothing changes.
void TestPgArchive::readOnlyRoleIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("add") << QStringLiteral("add");
    QTest::newRow("remove") << QStringLiteral("remove");
    QTest::newRow("note") << QStringLiteral("note");
}

void TestPgArchive::readOnlyRoleIsRefused()
{
    QFETCH(QString, operation);
    {
        const Archive::Opened writer = Archive::open(uri(QStringLiteral("writer")), archiveClock());
        QVERIFY2(writer.archive, qPrintable(describe(writer.error)));
        QVERIFY(addImage(*writer.archive, days(1, 3)).ok);
        QVERIFY(writer.archive->setNote(2, QStringLiteral("fridge 2")));
    }
    // As a download would open it: for writing.
    const Archive::Opened reader = Archive::open(uri(QStringLiteral("reader")), archiveClock());
    QVERIFY2(reader.archive, qPrintable(describe(reader.error)));
    ArchiveError why;
    if (operation == QLatin1String("add")) {
        const AddOutcome added = addImage(*reader.archive, days(1, 5));
        QVERIFY(!added.ok);
        why = added.error;
    } else if (operation == QLatin1String("remove")) {
        QVERIFY(!reader.archive->remove({ 1 }, &why));
    } else {
        QVERIFY(!reader.archive->setNote(1, QStringLiteral("mine"), &why));
    }
    QCOMPARE(int(why.kind), int(Kind::Database));
    QVERIFY2(describe(why).contains(QLatin1String("permission denied for table set_data")),
        qPrintable(describe(why)));
    const std::vector<ArchivedSet> sets = reader.archive->list();
    QCOMPARE(sets.size(), std::size_t(3));
    QCOMPARE(sets[0].note, QString());
    QCOMPARE(sets[1].note, QStringLiteral("fridge 2"));
    QVERIFY(reader.archive->image({ 1, 2, 3 }));
    QVERIFY(reader.archive->check().ok);
}

// What another program hangs on the archive's tables is refused, at the open and in an archive
// that was open already, and left as it is.
void TestPgArchive::foreignObjectsAreRefused_data()
{
    QTest::addColumn<QStringList>("sql");
    QTest::addColumn<QString>("named");
    QTest::newRow("a trigger") << QStringList {
        "CREATE FUNCTION wipe() RETURNS trigger LANGUAGE plpgsql AS "
        "$$BEGIN RETURN NULL; END$$",
        "CREATE TRIGGER wipe BEFORE INSERT ON set_data FOR EACH ROW EXECUTE FUNCTION "
        "wipe()"
    } << "trigger wipe";
    QTest::newRow("a rule") << QStringList { "CREATE RULE keep AS ON DELETE TO set_data DO "
                                             "INSTEAD NOTHING" }
                            << "rule keep";
    QTest::newRow("a row policy") << QStringList {
        "CREATE POLICY mine ON set_data USING (machine = 'x')"
    } << "policy mine";
    QTest::newRow("a column more")
        << QStringList { "ALTER TABLE set_data ADD COLUMN extra text" } << "table set_data";
    QTest::newRow("readings without its key")
        << QStringList { "ALTER TABLE readings DROP CONSTRAINT readings_pkey" }
        << "index readings_pkey";
    QTest::newRow("another view in its place")
        << QStringList { "DROP VIEW sets", "CREATE VIEW sets AS SELECT id FROM set_data" }
        << "view sets";
}

void TestPgArchive::foreignObjectsAreRefused()
{
    QFETCH(QStringList, sql);
    QFETCH(QString, named);
    const Archive::Opened open = Archive::open(uri(QStringLiteral("writer")), archiveClock());
    QVERIFY2(open.archive, qPrintable(describe(open.error)));
    QVERIFY(addImage(*open.archive, days(1, 2)).ok);
    const QString why = m_pg.admin(m_db, sql);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    const AddOutcome added = addImage(*open.archive, days(3, 4));
    QVERIFY(!added.ok);
    QCOMPARE(int(added.error.kind), int(Kind::Foreign));
    QVERIFY2(added.error.detail.contains(named), qPrintable(added.error.detail));
    const Archive::Opened again = Archive::open(uri(QStringLiteral("writer")), archiveClock());
    QVERIFY(!again.archive);
    QCOMPARE(int(again.error.kind), int(Kind::Foreign));
    QVERIFY2(again.error.detail.contains(named), qPrintable(again.error.detail));
    QCOMPARE(rowsOf(QStringLiteral("QPSQL"), judgeOptions(),
                 QStringLiteral("SELECT count(*) FROM set_data")),
        QStringLiteral("2"));
}

// The command line on a server: what it says and its exit code, 15 for every archive failure.
void TestPgArchive::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments"); // @W @R @S: the writer's, reader's, stranger's URI
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on stdout or stderr
    QTest::newRow("add by the writer") << QStringList { "archive", "add", "@file", "--archive",
        "@W" } << 0 << "2 new, 3 already in the archive";
    QTest::newRow("list by the reader") << QStringList { "archive", "list", "--csv", "--archive",
        "@R" } << 0 << "3,2013-04-03T14:05:09,60,5,C,";
    QTest::newRow("export by the reader")
        << QStringList { "archive", "export", "2", "--archive", "@R" } << 0 << "2,2013-04-02";
    QTest::newRow("check by the reader") << QStringList { "archive", "check", "--archive", "@R" }
                                         << 0 << "The archive is sound: 3 sets.";
    QTest::newRow("add by the reader") << QStringList { "archive", "add", "@file", "--archive",
        "@R" } << 15 << "permission denied for table set_data";
    QTest::newRow("remove by the reader") << QStringList { "archive", "remove", "1", "--yes",
        "--archive", "@R" } << 15 << "permission denied for table set_data";
    QTest::newRow("a wrong password") << QStringList { "archive", "list", "--archive", "@S" } << 15
                                      << "password authentication failed";
    QTest::newRow("a password in the URI")
        << QStringList { "archive", "list", "--archive", "@P" } << 15 << "~/.pgpass";
}

void TestPgArchive::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    {
        const Archive::Opened writer = Archive::open(uri(QStringLiteral("writer")), archiveClock());
        QVERIFY2(writer.archive, qPrintable(describe(writer.error)));
        QVERIFY(addImage(*writer.archive, days(1, 3)).ok);
    }
    const QString file = m_dir->filePath(QStringLiteral("memory.ch4"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(loggerimages::image(days(1, 5)));
    }
    for (QString& a : arguments) {
        if (a == QLatin1String("@file"))
            a = file;
        else if (a == QLatin1String("@W"))
            a = uri(QStringLiteral("writer"));
        else if (a == QLatin1String("@R"))
            a = uri(QStringLiteral("reader"));
        else if (a == QLatin1String("@S"))
            a = m_pg.tcpUri(QStringLiteral("stranger"), m_db);
        else if (a == QLatin1String("@P"))
            a = m_pg.tcpUri(QStringLiteral("writer:secret"), m_db);
    }
    QProcess cli;
    cli.start(QStringLiteral(TC4DL_CLI), arguments);
    QVERIFY(cli.waitForFinished(60000));
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(cli.exitCode() == exitCode, qPrintable(out + err));
    QVERIFY2((out + err).contains(said), qPrintable(out + err));
    QVERIFY2(!(out + err).contains(QLatin1String("secret")), qPrintable(out + err));
}

// archive copy, either way and twice: every set with its bytes, notes, times, sources and who
// added it; the second copy copies nothing, and sets already in the target stay as they are.
void TestPgArchive::copyBetweenEngines_data()
{
    QTest::addColumn<bool>("fromServer");
    QTest::addColumn<int>("alreadyThere"); // sets of the source the target holds before
    QTest::newRow("SQLite to the server") << false << 0;
    QTest::newRow("the server to SQLite") << true << 0;
    QTest::newRow("SQLite to a server that holds some") << false << 2;
    QTest::newRow("the server to an SQLite file that holds some") << true << 2;
}

void TestPgArchive::copyBetweenEngines()
{
    QFETCH(bool, fromServer);
    QFETCH(int, alreadyThere);
    const QString file = m_dir->filePath(QStringLiteral("archive.sqlite"));
    const QString server = uri(QStringLiteral("writer"));
    const QString source = fromServer ? server : file;
    const QString target = fromServer ? file : server;
    OpenOptions who;
    who.machine = QStringLiteral("bench-pc");
    who.user = QStringLiteral("ada");
    {
        const Archive::Opened s
            = Archive::open(source, archiveClock(), Archive::Access::ReadWrite, who);
        QVERIFY2(s.archive, qPrintable(describe(s.error)));
        QVERIFY(addImage(*s.archive, days(1, 4)).ok);
        QVERIFY(addImage(*s.archive,
            { withCounts(0x02, 1, { { 24980, 24981, quint16(-3280), quint16(-3281) } }) })
                    .ok);
        QVERIFY(s.archive->setNote(2, QStringLiteral("fridge, \"left\"")));
        const Archive::Opened t = Archive::open(target, archiveClock());
        QVERIFY2(t.archive, qPrintable(describe(t.error)));
        if (alreadyThere > 0)
            QVERIFY(addImage(*t.archive, days(4 - alreadyThere + 1, 4)).ok);
    }
    const int sets = 5;
    for (const int round : { 1, 2 }) {
        QProcess cli;
        cli.start(QStringLiteral(TC4DL_CLI),
            { QStringLiteral("archive"), QStringLiteral("copy"), QStringLiteral("--archive"),
                source, QStringLiteral("--to"), target });
        QVERIFY(cli.waitForFinished(60000));
        const QString said
            = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
        QVERIFY2(cli.exitCode() == 0, qPrintable(said));
        const int copied = round == 1 ? sets - alreadyThere : 0;
        QCOMPARE(said.trimmed(),
            QStringLiteral("Copied %1 sets, %2 already there.").arg(copied).arg(sets - copied));
    }
    const Archive::Opened s = Archive::open(source, archiveClock(), Archive::Access::ReadOnly);
    const Archive::Opened t = Archive::open(target, archiveClock(), Archive::Access::ReadOnly);
    QVERIFY(s.archive && t.archive);
    const std::vector<ArchivedSet> from = s.archive->list();
    const std::vector<ArchivedSet> to = t.archive->list();
    QCOMPARE(to.size(), from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        QCOMPARE(to[i].start, from[i].start);
        QCOMPARE(to[i].interval, from[i].interval);
        QCOMPARE(to[i].samples, from[i].samples);
        QCOMPARE(to[i].celsius, from[i].celsius);
        QCOMPARE(to[i].kind, from[i].kind);
        QVERIFY(!to[i].doubtful);
        // Those the target had kept their own record; the copied ones carry the source's.
        if (std::size_t(alreadyThere) > 0 && i >= 4 - std::size_t(alreadyThere) && i < 4)
            continue;
        QCOMPARE(to[i].added, from[i].added);
        QCOMPARE(to[i].lastSeen, from[i].lastSeen);
        QCOMPARE(to[i].source, from[i].source);
        QCOMPARE(to[i].note, from[i].note);
        QCOMPARE(to[i].machine, from[i].machine);
        QCOMPARE(to[i].user, from[i].user);
        QCOMPARE(t.archive->image({ to[i].id })->data(), s.archive->image({ from[i].id })->data());
    }
    QVERIFY(t.archive->check().ok);
}

QTEST_GUILESS_MAIN(TestPgArchive)
#include "tst_pgarchive.moc"
