// The live page's server on real loopback sockets: what it answers and what it refuses, the
// limits no client gets past (connections, event streams, request size, idle and slow clients),
// TLS, the events as they come, and the pieces below it (thinning, JSON, request rules, tokens,
// the QR code).

#include "AccessToken.h"
#include "Clock.h"
#include "DateTimeSerial.h"
#include "HistoryThinning.h"
#include "HttpExchange.h"
#include "LiveBoard.h"
#include "LiveJson.h"
#include "LivePageServer.h"
#include "LiveRecording.h"
#include "PageAddress.h"
#include "RealParts.h"
#include "RequestRules.h"
#include "SessionSamples.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace tc4dl;
using namespace tc4dl::live;
using httpexchange::exchange;
using httpexchange::get;
using liverecording::Recording;
using liverecording::residentBytes;

namespace {

const QByteArray kToken = "k3y-0f-the-l1ve-page_0123456789";

double at(int hour, int minute, int second)
{
    return dateTimeSerial(QDate(2026, 12, 10), QTime(hour, minute, second));
}

LiveSample sample(double serial, std::array<float, 4> values, bool celsius = true)
{
    LiveSample s;
    s.serial = serial;
    s.celsius = celsius;
    s.values = values;
    s.states.fill(ChannelState::Value);
    return s;
}

// A board with one meter and a server on a free loopback port, limits shortened where a row
// waits for one.
struct Served {
    explicit Served(QByteArray token = {}, ServerLimits limits = {},
        std::optional<QSslConfiguration> tls = std::nullopt)
    {
        board.addMeter(QStringLiteral("oven"));
        board.setChannelNames(QStringLiteral("oven"), { QStringLiteral("Ofen"), {}, {}, {} });
        board.addReading(QStringLiteral("oven"), sample(at(11, 6, 10), { 23.4f, 0, 0, 61.8f }));
        settings.token = std::move(token);
        settings.limits = limits;
        settings.tls = std::move(tls);
        QString why;
        started = server.start(settings, &why);
        if (!started)
            qWarning("server did not start: %s", qPrintable(why));
    }
    quint16 port() const { return server.port(); }

    LiveBoard board;
    SystemClock clock;
    ServerSettings settings;
    LivePageServer server { board, clock };
    bool started = false;
};

ServerLimits quickLimits()
{
    ServerLimits l;
    l.idleMs = 800;
    l.lingerMs = 300;
    return l;
}

} // namespace

class TestLivePage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thinning_data();
    void thinning();
    void thinningKeepsPeaksAndUnits();
    void json_data();
    void json();
    void decide_data();
    void decide();
    void language_data();
    void language();
    void tokenFile_data();
    void tokenFile();
    void tokenFileOthersMayRead();
    void qrCode();

    void answers_data();
    void answers();
    void hostileRequests_data();
    void hostileRequests();
    void pageCarriesItsTokenIntoACookie();
    void networkAddressNeedsToken();
    void eventsFollowTheBoard();
    void eventStreamsBeyondTheLimitAreRefused();
    void idleConnectionsAreRefusedAndCut();
    void slowClientIsCut();
    void tlsOnly();
};

void TestLivePage::thinning_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("maxPoints");
    QTest::addColumn<int>("expected");
    QTest::newRow("fits: as it is") << 1500 << 2000 << 1500;
    QTest::newRow("exactly the limit") << 2000 << 2000 << 2000;
    QTest::newRow("a day of seconds") << 86400 << 2000 << 2000;
    QTest::newRow("just over") << 2001 << 2000 << 2000;
    QTest::newRow("nothing") << 0 << 2000 << 0;
}

void TestLivePage::thinning()
{
    QFETCH(int, count);
    QFETCH(int, maxPoints);
    QFETCH(int, expected);
    std::vector<LiveSample> samples;
    for (int i = 0; i < count; ++i)
        samples.push_back(sample(at(0, 0, 0) + i * kSecondDays, { float(i % 100), 1, 2, 3 }));
    const QList<LiveSample> thinned = thinHistory(samples, maxPoints);
    QCOMPARE(thinned.size(), expected);
    for (qsizetype i = 1; i < thinned.size(); ++i)
        QVERIFY2(thinned[i].serial >= thinned[i - 1].serial, "points keep their order in time");
}

void TestLivePage::thinningKeepsPeaksAndUnits()
{
    std::vector<LiveSample> samples;
    for (int i = 0; i < 86400; ++i) {
        LiveSample s = sample(at(0, 0, 0) + i * kSecondDays, { 20, 20, 20, 20 }, i < 50000);
        if (i == 40001)
            s.values[0] = 900.5f; // one reading's peak
        if (i == 40002)
            s.values[1] = -150.0f;
        // Longer than two buckets: at least one is "OL" (or without value) throughout.
        if (i >= 60000 && i < 60200)
            s.states[2] = ChannelState::OverLimit;
        if (i >= 70000 && i < 70200)
            s.states[3] = ChannelState::NoValue;
        samples.push_back(s);
    }
    const QList<LiveSample> thinned = thinHistory(samples, 2000);
    QVERIFY(thinned.size() <= 2000);
    bool peak = false, dip = false, overLimit = false, noValue = false;
    for (const LiveSample& s : thinned) {
        peak |= s.values[0] == 900.5f && s.states[0] == ChannelState::Value;
        dip |= s.values[1] == -150.0f;
        overLimit |= s.states[2] == ChannelState::OverLimit;
        noValue |= s.states[3] == ChannelState::NoValue;
        // A point's unit is that of the readings it stands for: °F values never in a °C point.
        const bool celsiusTime = s.serial < at(0, 0, 0) + 50000 * kSecondDays;
        QCOMPARE(s.celsius, celsiusTime);
    }
    QVERIFY2(peak, "a one-reading peak survives thinning");
    QVERIFY2(dip, "and so does a dip");
    QVERIFY2(overLimit, "a run of OL is not thinned away");
    QVERIFY2(noValue, "nor is a channel without value");
}

void TestLivePage::json_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    LiveSample s = sample(at(11, 6, 10), { 23.4f, 0, 0, 61.8f });
    s.states[1] = ChannelState::NoValue;
    s.states[2] = ChannelState::OverLimit;
    QTest::newRow("reading: tenths as measured, OL and no value both null, OL named")
        << readingEventJson(QStringLiteral("oven"), s)
        << QByteArray(R"({"T1":23.4,"T2":null,"T3":null,"T4":61.8,"meter":"oven","ol":["T3"],)"
                      R"("time":"2026-12-10T11:06:10","unit":"C"})");
    LiveSample f = sample(at(0, 0, 0), { -0.1f, 1370.0f, -40.0f, 99.9f }, false);
    QTest::newRow("reading in °F") << readingEventJson(QStringLiteral("grill"), f)
                                   << QByteArray(R"({"T1":-0.1,"T2":1370,"T3":-40,"T4":99.9,)"
                                                 R"("meter":"grill","ol":[],)"
                                                 R"("time":"2026-12-10T00:00:00","unit":"F"})");
    QTest::newRow("alarm raised") << alarmEventJson(
        QStringLiteral("oven"), { at(11, 6, 10), QStringLiteral("T1>150"), 160.0, true })
                                  << QByteArray(
                                         R"({"alarm":"T1>150","meter":"oven","state":"raised",)"
                                         R"("time":"2026-12-10T11:06:10","value":160})");
    QTest::newRow("probe open cleared, no value")
        << alarmEventJson(
               QStringLiteral("oven"), { at(11, 6, 10), QStringLiteral("T3 OL"), {}, false })
        << QByteArray(R"({"alarm":"T3 OL","meter":"oven","state":"cleared",)"
                      R"("time":"2026-12-10T11:06:10","value":null})");
    QTest::newRow("link lost since the last reading")
        << statusEventJson(QStringLiteral("oven"), false, at(11, 6, 13))
        << QByteArray(R"({"connected":false,"meter":"oven","time":"2026-12-10T11:06:13"})");
}

void TestLivePage::json()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(json, expected);
}

void TestLivePage::decide_data()
{
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("get");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("authorization");
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("setCookie");
    const QByteArray none;
    const QByteArray bearer = "Bearer " + kToken;
    const QByteArray cookie = QByteArray(kTokenCookie) + '=' + kToken;
    QTest::newRow("loopback: no token asked")
        << none << true << "/" << none << none << 200 << false;
    QTest::newRow("no token") << kToken << true << "/api/current" << none << none << 401 << false;
    QTest::newRow("wrong token") << kToken << true << "/api/current"
                                 << QByteArray("Bearer k3y-0f-the-l1ve-page_0123456788") << none
                                 << 401 << false;
    QTest::newRow("token of another length")
        << kToken << true << "/api/current" << QByteArray("Bearer k3y") << none << 401 << false;
    QTest::newRow("token prefix") << kToken << true << "/api/current" << bearer.chopped(1) << none
                                  << 401 << false;
    QTest::newRow("other scheme") << kToken << true << "/api/current"
                                  << "Basic " + kToken << none << 401 << false;
    QTest::newRow("bearer") << kToken << true << "/api/current" << bearer << none << 200 << false;
    QTest::newRow("bearer, any case") << kToken << true << "/api/current"
                                      << "bEaReR  " + kToken << none << 200 << false;
    QTest::newRow("token in the address: page sets the cookie")
        << kToken << true << "/?token=" + QString::fromLatin1(kToken) << none << none << 200
        << true;
    QTest::newRow("token in the address of the API: no cookie")
        << kToken << true << "/api/current?token=" + QString::fromLatin1(kToken) << none << none
        << 200 << false;
    QTest::newRow("cookie") << kToken << true << "/api/events" << none
                            << "theme=dark; " + cookie + "; x=1" << 200 << false;
    QTest::newRow("cookie of another name")
        << kToken << true << "/api/events" << none << "x" + cookie << 401 << false;
    QTest::newRow("unknown path without token: nothing said")
        << kToken << true << "/etc/passwd" << none << none << 401 << false;
    QTest::newRow("unknown path") << none << true << "/index.html" << none << none << 404 << false;
    QTest::newRow("trailing slash")
        << none << true << "/api/current/" << none << none << 404 << false;
    QTest::newRow("read-only") << none << false << "/api/current" << none << none << 405 << false;
    QTest::newRow("history") << none << true << "/api/history?meter=oven&minutes=1440" << none
                             << none << 200 << false;
    QTest::newRow("history: too many minutes")
        << none << true << "/api/history?meter=oven&minutes=1441" << none << none << 400 << false;
    QTest::newRow("history: no minutes is an hour")
        << none << true << "/api/history?meter=oven" << none << none << 200 << false;
    QTest::newRow("history: minutes not a number")
        << none << true << "/api/history?meter=oven&minutes=1e3" << none << none << 400 << false;
    QTest::newRow("history: no meter")
        << none << true << "/api/history?minutes=5" << none << none << 400 << false;
    QTest::newRow("history: a meter name too long")
        << none << true << "/api/history?meter=" + QString(65, u'x') << none << none << 400
        << false;
}

void TestLivePage::decide()
{
    QFETCH(QByteArray, token);
    QFETCH(bool, get);
    QFETCH(QString, url);
    QFETCH(QByteArray, authorization);
    QFETCH(QByteArray, cookie);
    QFETCH(int, status);
    QFETCH(bool, setCookie);
    RequestHead head;
    head.get = get;
    head.url = QUrl(url);
    head.authorization = authorization;
    head.cookie = cookie;
    const Decision d = live::decide(head, token);
    QCOMPARE(d.status, status);
    QCOMPARE(d.setCookie, setCookie);
}

void TestLivePage::language_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("german");
    QTest::newRow("none") << QByteArray() << false;
    QTest::newRow("German") << QByteArray("de-DE,de;q=0.9,en;q=0.8") << true;
    QTest::newRow("English first") << QByteArray("en-US,en;q=0.9,de;q=0.8") << false;
    QTest::newRow("English alone, German weighed") << QByteArray("en-GB, de;q=0.99") << false;
    QTest::newRow("German alone") << QByteArray("de") << true;
    QTest::newRow("German by weight") << QByteArray("fr;q=1, en;q=0.3, de-AT;q=0.7") << true;
    QTest::newRow("German refused") << QByteArray("de;q=0, en;q=0.1") << false;
    QTest::newRow("neither") << QByteArray("fr-FR,it") << false;
    QTest::newRow("garbage weights") << QByteArray("de;q=abc,en;q=") << false;
    QTest::newRow("upper case") << QByteArray("DE-CH") << true;
    QTest::newRow("past the first items")
        << QByteArray(QByteArray("fr,").repeated(40) + "de") << false;
}

void TestLivePage::language()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, german);
    QCOMPARE(languageOf(header) == PageLanguage::German, german);
}

void TestLivePage::tokenFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("one line") << QByteArray("abcdefghijklmnop\n") << QByteArray("abcdefghijklmnop");
    QTest::newRow("CR LF and blanks")
        << QByteArray("  Ab-._~0123456789\r\n") << QByteArray("Ab-._~0123456789");
    QTest::newRow("generated") << makeToken() + '\n' << QByteArray();
    QTest::newRow("empty") << QByteArray("\n") << QByteArray();
    QTest::newRow("too short") << QByteArray("abcdefghijklmno") << QByteArray();
    QTest::newRow("too long") << QByteArray(257, 'a') << QByteArray();
    QTest::newRow("two lines") << QByteArray("abcdefghijklmnop\nqrstuvwxyz012345") << QByteArray();
    QTest::newRow("blank inside") << QByteArray("abcdefgh ijklmnop") << QByteArray();
    QTest::newRow("cookie breaker") << QByteArray("abcdefghijklmnop;x") << QByteArray();
    QTest::newRow("beyond the file limit") << QByteArray(5000, 'a') << QByteArray();
    QTest::newRow("NUL") << QByteArray("abcdefgh\0ijklmnop", 17) << QByteArray();
}

void TestLivePage::tokenFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, token);
    QString why;
    const std::optional<QByteArray> parsed = parseTokenFile(content, &why);
    if (QByteArray(QTest::currentDataTag()) == "generated") {
        QVERIFY2(parsed && parsed->size() == 43, qPrintable(why));
        QVERIFY(makeToken() != makeToken());
        return;
    }
    QCOMPARE(parsed.has_value(), !token.isEmpty());
    if (parsed)
        QCOMPARE(*parsed, token);
    else
        QVERIFY(!why.isEmpty());
}

void TestLivePage::tokenFileOthersMayRead()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("token")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kToken + '\n');
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QString why;
    QCOMPARE(readTokenFile(file.fileName(), &why).value_or(QByteArray()), kToken);
#ifdef Q_OS_UNIX
    QVERIFY(file.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QVERIFY(!readTokenFile(file.fileName(), &why));
    QVERIFY(why.contains(QStringLiteral("other users")));
#endif
    QVERIFY(!readTokenFile(dir.filePath(QStringLiteral("missing")), &why));
}

void TestLivePage::qrCode()
{
    const QByteArray url = pageUrl(QStringLiteral("192.168.1.20"), 8080, false, kToken).toUtf8();
    QCOMPARE(url, "http://192.168.1.20:8080/?token=" + kToken);
    QCOMPARE(pageUrl(QStringLiteral("::1"), 443, true, {}), QStringLiteral("https://[::1]:443/"));
    const std::optional<QrCode> qr = QrCode::encode(url);
    QVERIFY(qr);
    // A QR code's side is 17 + 4 x version modules, with its three finder patterns' corners dark.
    QCOMPARE((qr->size() - 17) % 4, 0);
    QVERIFY(qr->dark(0, 0) && qr->dark(qr->size() - 1, 0) && qr->dark(0, qr->size() - 1));
    QVERIFY(!qr->dark(-1, 0) && !qr->dark(qr->size(), 0));
    const QStringList lines = qr->terminalText(2).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), (qr->size() + 4 + 1) / 2);
    for (const QString& line : lines)
        QCOMPARE(line.size(), qr->size() + 4);
    // The quiet zone is light: the first line is full blocks only.
    QCOMPARE(lines.first(), QString(qr->size() + 4, QChar(0x2588)));
    QVERIFY(!QrCode::encode(QByteArray(8000, 'x')));
}

void TestLivePage::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("page, English") << get("/") << 200 << QByteArray("text/html; charset=utf-8")
                                   << QByteArray("<html lang=\"en\">");
    QTest::newRow("page, German") << get("/", "Accept-Language: de-DE,de;q=0.9\r\n") << 200
                                  << QByteArray("text/html; charset=utf-8")
                                  << QByteArray("<html lang=\"de\">");
    QTest::newRow("current") << get("/api/current") << 200 << QByteArray("application/json")
                             << QByteArray(R"("names":{"T1":"Ofen","T2":"T2")");
    QTest::newRow("history") << get("/api/history?meter=oven&minutes=1440") << 200
                             << QByteArray("application/json") << QByteArray(R"("minutes":1440)");
    QTest::newRow("history of no such meter")
        << get("/api/history?meter=grill") << 404 << QByteArray() << QByteArray();
    QTest::newRow("HEAD") << QByteArray("HEAD / HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << QByteArray()
                          << QByteArray();
}

void TestLivePage::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, contains);
    Served s;
    QVERIFY(s.started);
    const httpexchange::Reply r = exchange(s.port(), request);
    QCOMPARE(r.status, status);
    if (!type.isEmpty())
        QCOMPARE(r.header("content-type"), type);
    QVERIFY2(r.body.contains(contains), r.body.left(300).constData());
    // Every answer: no other origin, no guessing of types, nothing kept by a cache.
    const QByteArray policy = r.header("content-security-policy");
    QVERIFY2(policy.startsWith("default-src 'none'; script-src 'sha256-"), policy.constData());
    QVERIFY(policy.contains("connect-src 'self'"));
    QVERIFY(!policy.contains("unsafe") && !policy.contains("http"));
    QCOMPARE(r.header("x-content-type-options"), QByteArray("nosniff"));
    QCOMPARE(r.header("cache-control"), QByteArray("no-store"));
}

void TestLivePage::hostileRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<int>>("statuses"); // any of them; 0: closed without a status
    const QByteArray bearer = "Authorization: Bearer " + kToken + "\r\n";
    QTest::newRow("no token") << get("/api/current") << QList<int> { 401 };
    QTest::newRow("wrong token") << get(
        "/api/current", "Authorization: Bearer k3y-0f-the-l1ve-page_0123456788\r\n")
                                 << QList<int> { 401 };
    QTest::newRow("token of another length")
        << get("/api/current", "Authorization: Bearer " + kToken + "0\r\n") << QList<int> { 401 };
    QTest::newRow("token in another cookie")
        << get("/", "Cookie: tc4dl_livex=" + kToken + "\r\n") << QList<int> { 401 };
    QTest::newRow("passwd") << get("/../../etc/passwd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd, encoded")
        << get("/%2e%2e/%2e%2e/etc/passwd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd, encoded slashes")
        << get("/..%2f..%2fetc%2fpasswd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd, double encoded")
        << get("/%252e%252e/etc/passwd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd, backslashes")
        << get("/..\\..\\etc\\passwd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd behind the API")
        << get("/api/current/../../../etc/passwd", bearer) << QList<int> { 404 };
    QTest::newRow("passwd, no token") << get("/../../etc/passwd") << QList<int> { 401 };
    QTest::newRow("absolute URL") << get("file:///etc/passwd", bearer)
                                  << QList<int> { 0, 400, 404 };
    QTest::newRow("a write") << QByteArray(
        "POST /api/current HTTP/1.1\r\nHost: x\r\n" + bearer + "Content-Length: 2\r\n\r\n{}")
                             << QList<int> { 405 };
    QTest::newRow("100 KiB of headers")
        << get("/api/current", bearer + "X-Pad: " + QByteArray(100 * 1024, 'a') + "\r\n")
        << QList<int> { 431 };
    QTest::newRow("a long request line")
        << get("/api/current?pad=" + QByteArray(9000, 'a'), bearer) << QList<int> { 431 };
    QTest::newRow("a large body") << QByteArray("POST / HTTP/1.1\r\nHost: x\r\n" + bearer
        + "Content-Length: 20000\r\n\r\n" + QByteArray(20000, 'b'))
                                  << QList<int> { 431 };
    QTest::newRow("garbage") << QByteArray(
        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 junk\r\n\r\n")
                             << QList<int> { 0, 400, 408 };
    QTest::newRow("an upgrade to WebSocket")
        << get("/", bearer + "Connection: Upgrade\r\nUpgrade: websocket\r\n")
        << QList<int> { 0, 200, 400 };
}

void TestLivePage::hostileRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<int>, statuses);
    Served s(kToken, quickLimits());
    QVERIFY(s.started);
    const httpexchange::Reply r = exchange(s.port(), request);
    QVERIFY2(statuses.contains(r.status), qPrintable(QString::number(r.status)));
    if (r.status != 200) {
        // Nothing of the meters' data, and no file's either.
        QVERIFY2(!r.body.contains("oven") && !r.body.contains("root:"), r.body.constData());
    }
    // The server answers the next client as ever.
    const httpexchange::Reply next
        = exchange(s.port(), get("/api/current", "Authorization: Bearer " + kToken + "\r\n"));
    QCOMPARE(next.status, 200);
    QTRY_COMPARE(s.server.connections(), 0);
}

void TestLivePage::pageCarriesItsTokenIntoACookie()
{
    Served s(kToken);
    QVERIFY(s.started);
    const httpexchange::Reply page = exchange(s.port(), get("/?token=" + kToken));
    QCOMPARE(page.status, 200);
    const QByteArray cookie = page.header("set-cookie");
    QCOMPARE(
        cookie, QByteArray(kTokenCookie) + '=' + kToken + "; Path=/; HttpOnly; SameSite=Strict");
    // The cookie alone opens the API for the rest of the session.
    const QByteArray sent = cookie.left(cookie.indexOf(';'));
    QCOMPARE(exchange(s.port(), get("/api/current", "Cookie: " + sent + "\r\n")).status, 200);
    QVERIFY(!exchange(s.port(), get("/api/current", "Cookie: " + sent + "\r\n"))
                 .header("set-cookie")
                 .size());
}

void TestLivePage::networkAddressNeedsToken()
{
    LiveBoard board;
    SystemClock clock;
    LivePageServer server(board, clock);
    ServerSettings settings;
    settings.address = QHostAddress::AnyIPv4;
    QString why;
    QVERIFY(!server.start(settings, &why));
    QVERIFY2(why.contains(QStringLiteral("token")), qPrintable(why));
    QVERIFY(!server.isRunning());
    // Loopback in either protocol needs none.
    settings.address = QHostAddress::LocalHostIPv6;
    QVERIFY2(server.start(settings, &why), qPrintable(why));
    QVERIFY(server.urls().first().startsWith(QStringLiteral("http://[::1]:")));
}

void TestLivePage::eventsFollowTheBoard()
{
    Served s;
    QVERIFY(s.started);
    QTcpSocket stream;
    stream.connectToHost(QStringLiteral("127.0.0.1"), s.port());
    QVERIFY(stream.waitForConnected(5000));
    stream.write(get("/api/events"));
    QByteArray received;
    QTRY_VERIFY((received += stream.readAll()).contains("retry: 3000\n\n"));
    QVERIFY(received.startsWith("HTTP/1.1 200"));
    QVERIFY(received.contains("Content-Type: text/event-stream"));
    QVERIFY(!received.contains("Content-Length"));
    QTRY_COMPARE(s.server.streams(), 1);

    s.board.addReading(QStringLiteral("oven"), sample(at(11, 6, 11), { 160.0f, 1, 2, 3 }));
    s.board.alarmChanged(
        QStringLiteral("oven"), { at(11, 6, 11), QStringLiteral("T1>150"), 160.0, true });
    s.board.setConnected(QStringLiteral("oven"), false);
    QTRY_VERIFY((received += stream.readAll()).contains("event: status\n"));
    const qsizetype reading = received.indexOf("event: reading\ndata: {\"T1\":160,");
    const qsizetype alarm = received.indexOf("event: alarm\ndata: {\"alarm\":\"T1>150\"");
    const qsizetype status = received.indexOf("event: status\ndata: {\"connected\":false");
    QVERIFY2(reading > 0 && alarm > reading && status > alarm, received.constData());

    // The current state says the same.
    const QJsonObject current
        = QJsonDocument::fromJson(exchange(s.port(), get("/api/current")).body)
              .object()[QStringLiteral("meters")]
              .toArray()
              .first()
              .toObject();
    QCOMPARE(current[QStringLiteral("connected")].toBool(), false);
    QCOMPARE(
        current[QStringLiteral("alarms")].toArray().first().toString(), QStringLiteral("T1>150"));
    QCOMPARE(current[QStringLiteral("T1")].toDouble(), 160.0);

    stream.abort();
    QTRY_COMPARE(s.server.streams(), 0);
}

void TestLivePage::eventStreamsBeyondTheLimitAreRefused()
{
    Served s;
    QVERIFY(s.started);
    std::vector<std::unique_ptr<QTcpSocket>> streams;
    int open = 0;
    int refused = 0;
    for (int i = 0; i < 40; ++i) {
        streams.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket& stream = *streams.back();
        stream.connectToHost(QStringLiteral("127.0.0.1"), s.port());
        QVERIFY(stream.waitForConnected(5000));
        stream.write(get("/api/events"));
        // One after the other, so that exactly the last eight are the ones beyond.
        QVERIFY(stream.waitForReadyRead(5000));
        const QByteArray head = stream.readAll();
        open += head.startsWith("HTTP/1.1 200") ? 1 : 0;
        refused += head.startsWith("HTTP/1.1 503") ? 1 : 0;
    }
    QCOMPARE(open, 32);
    QCOMPARE(refused, 8);
    QCOMPARE(s.server.streams(), 32);
    // Every open stream gets the next reading.
    s.board.addReading(QStringLiteral("oven"), sample(at(11, 6, 12), { 1, 2, 3, 4 }));
    for (int i = 0; i < 32; ++i) {
        QByteArray got;
        QTRY_VERIFY((got += streams[std::size_t(i)]->readAll()).contains("event: reading"));
    }
    // A refused one's place is free once an open one goes.
    streams.front()->abort();
    QTRY_COMPARE(s.server.streams(), 31);
}

void TestLivePage::idleConnectionsAreRefusedAndCut()
{
    Served s({}, quickLimits());
    QVERIFY(s.started);
    Recording recording(s.board, QStringLiteral("oven"));
    const qint64 before = residentBytes();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 500; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QStringLiteral("127.0.0.1"), s.port());
    }
    for (auto& socket : idle)
        QVERIFY(socket->waitForConnected(5000));
    QTRY_COMPARE(s.server.connections(), 64);
    // Those beyond are told so at once; the 64 within are cut when their idle time is over.
    int refused = 0;
    int cut = 0;
    for (auto& socket : idle) {
        const httpexchange::Reply r = httpexchange::readReply(*socket, 5000);
        refused += r.status == 503 ? 1 : 0;
        cut += r.status == 408 || (r.status == 0 && r.closed) ? 1 : 0;
    }
    QCOMPARE(refused, 500 - 64);
    QCOMPARE(cut, 64);
    QTRY_COMPARE(s.server.connections(), 0);
    idle.clear();
    QCOMPARE(exchange(s.port(), get("/api/current")).status, 200);
    QTRY_VERIFY(recording.ticks.size() >= 3);
    QVERIFY2(recording.worstLateness() < 500, "the readings kept their one-second cadence");
    QVERIFY2(residentBytes() - before < 64 * 1024 * 1024, "memory stays bounded");
}

void TestLivePage::slowClientIsCut()
{
    Served s({}, quickLimits());
    QVERIFY(s.started);
    Recording recording(s.board, QStringLiteral("oven"));
    QTcpSocket slow;
    slow.connectToHost(QStringLiteral("127.0.0.1"), s.port());
    QVERIFY(slow.waitForConnected(5000));
    // A slowloris client: a byte of its request now and then, never the end of it.
    const QByteArray request = get("/api/current", "X-Slow: " + QByteArray(200, 's') + "\r\n");
    int sent = 0;
    QTimer drip;
    connect(&drip, &QTimer::timeout, &slow, [&] {
        if (sent < request.size() - 1 && slow.state() == QAbstractSocket::ConnectedState)
            slow.write(request.mid(sent++, 1));
    });
    drip.start(20);
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray answer;
    QTRY_VERIFY_WITH_TIMEOUT((answer += slow.readAll()).startsWith("HTTP/1.1 408")
            || slow.state() == QAbstractSocket::UnconnectedState,
        5000);
    QVERIFY2(elapsed.elapsed() < 3000, "cut after its idle time, not when it pleased");
    drip.stop();
    QTRY_COMPARE(s.server.connections(), 0);
    QTRY_VERIFY(recording.ticks.size() >= 2);
    QVERIFY(recording.worstLateness() < 500);
}

void TestLivePage::tlsOnly()
{
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
            QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert });
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        TC4DL_REAL_PART_MISSING(QStringLiteral("openssl could not make a certificate"));
    QString why;
    std::optional<QSslConfiguration> tls = loadTls(cert, key, &why);
    QVERIFY2(tls, qPrintable(why));
    QVERIFY(!loadTls(key, cert, &why));
    Served s(kToken, quickLimits(), tls);
    QVERIFY(s.started);
    QVERIFY(s.server.urls().first().startsWith(QStringLiteral("https://127.0.0.1:")));

    QSslSocket client;
    QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
    trust.setCaCertificates(QSslCertificate::fromPath(cert));
    client.setSslConfiguration(trust);
    client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), s.port());
    QVERIFY2(client.waitForEncrypted(10000), qPrintable(client.errorString()));
    client.write(get("/?token=" + kToken));
    const httpexchange::Reply r = httpexchange::readReply(client);
    QCOMPARE(r.status, 200);
    QVERIFY(r.header("set-cookie").endsWith("; Secure"));
    // Plain HTTP on the HTTPS port gets no page.
    const httpexchange::Reply plain = exchange(s.port(), get("/?token=" + kToken), 3000);
    QVERIFY(plain.status != 200);
    QVERIFY(!plain.body.contains("<html"));
    QTRY_COMPARE(s.server.connections(), 0);
}

QTEST_MAIN(TestLivePage)
#include "tst_livepage.moc"
