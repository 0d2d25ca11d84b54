#include "services/fx_service.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pennaro {
namespace {

using namespace std::chrono_literals;

struct CannedReply {
    int status = 200;
    QByteArray body;
    bool silent = false; // accept the request and never answer
};

// A loopback HTTP/1.1 server that answers every request with the current canned reply and keeps
// the path of each request it saw.
class RatesServer
{
public:
    RatesServer()
    {
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] { acceptPending(); });
        _server.listen(QHostAddress::LocalHost, 0);
    }

    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }
    bool listening() const { return _server.isListening(); }
    void setReply(CannedReply reply) { _reply = std::move(reply); }
    void setReply(const QByteArray& body) { _reply = CannedReply{200, body, false}; }
    const QStringList& paths() const { return _paths; }
    void close() { _server.close(); }

private:
    void acceptPending()
    {
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                for (qsizetype end; (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                    const QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    answer(*socket, head);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket& socket, const QByteArray& head)
    {
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        _paths.append(requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString());
        if (_reply.silent)
            return;
        const QByteArray response = "HTTP/1.1 " + QByteArray::number(_reply.status) +
                                    " Canned\r\n"
                                    "Content-Type: application/json\r\n"
                                    "Content-Length: " +
                                    QByteArray::number(_reply.body.size()) +
                                    "\r\n"
                                    "Connection: close\r\n\r\n" +
                                    _reply.body;
        socket.write(response);
        socket.disconnectFromHost();
    }

    QTcpServer _server;
    CannedReply _reply;
    QStringList _paths;
};

// Runs the event loop until the future is done; the generous guard only keeps a broken build from
// hanging the run.
template <typename T>
T await(QFuture<T> future)
{
    const QDeadlineTimer guard(60s);
    while (!future.isFinished() && !guard.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_TRUE(future.isFinished());
    return future.isFinished() ? future.result() : T{};
}

Decimal dec(const char* text) { return *Decimal::parse(std::string_view(text)); }

QByteArray successWith(const QByteArray& rates)
{
    return R"({"result":"success","base_code":"X","rates":)" + rates + "}";
}

class FxServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test talks to loopback only, whatever proxy the environment names.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(server.listening());
    }

    std::unique_ptr<FxService> makeService(std::chrono::milliseconds timeout = kFxServiceTimeout)
    {
        return std::make_unique<FxService>(server.baseUrl(), timeout);
    }

    RatesServer server;
};

TEST_F(FxServiceTest, OtherCurrencyTakesBothRatesFromItsOwnBase)
{
    server.setReply(successWith(R"({"EUR":1,"TWD":35.123456,"USD":1.0875})"));
    const auto service = makeService();

    const auto snapshot = await(service->ratesFor(QStringLiteral("EUR")));

    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->toTwd.toString(), QStringLiteral("35.123456"));
    EXPECT_EQ(snapshot->toUsd.toString(), QStringLiteral("1.0875"));
    EXPECT_EQ(server.paths(), QStringList{QStringLiteral("/v6/latest/EUR")});
}

TEST_F(FxServiceTest, RatesAreReadExactlyFromTheirShortestText)
{
    // Exponent forms and numeric texts both come through exactly, with no binary noise.
    server.setReply(successWith(R"({"TWD":7.7e-4,"USD":"0.0000238","IRR":1})"));
    const auto service = makeService();

    const auto snapshot = await(service->ratesFor(QStringLiteral("IRR")));

    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->toTwd.toString(), QStringLiteral("0.00077"));
    EXPECT_EQ(snapshot->toUsd.toString(), QStringLiteral("0.0000238"));
}

TEST_F(FxServiceTest, SecondCallForACurrencyIsServedFromTheCache)
{
    server.setReply(successWith(R"({"JPY":1,"TWD":0.21,"USD":0.0067})"));
    const auto service = makeService();

    const auto first = await(service->ratesFor(QStringLiteral("JPY")));
    server.setReply(successWith(R"({"JPY":1,"TWD":9,"USD":9})"));
    const auto second = await(service->ratesFor(QStringLiteral("jpy")));

    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(server.paths().size(), 1);
}

TEST_F(FxServiceTest, LowerCaseStablecoinIsPricedAsTheDollarAndCachedUnderItsOwnCode)
{
    server.setReply(successWith(R"({"USD":1,"TWD":32.47})"));
    const auto service = makeService();

    const auto first = await(service->ratesFor(QStringLiteral("usdt")));
    const auto second = await(service->ratesFor(QStringLiteral("USDT")));

    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->toTwd.toString(), QStringLiteral("32.47"));
    EXPECT_EQ(first->toUsd.toString(), QStringLiteral("1"));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(server.paths(), QStringList{QStringLiteral("/v6/latest/USD")});
}

TEST_F(FxServiceTest, EveryDollarCodeAsksForTheUsdBase)
{
    // The reply's own USD rate is ignored: a dollar is one dollar.
    server.setReply(successWith(R"({"USD":1.5,"TWD":31})"));
    const auto service = makeService();

    for (const char* code : {"USD", "USDT", "usdc", "BUSD", "Dai", "TUSD"}) {
        SCOPED_TRACE(code);
        const auto snapshot = await(service->ratesFor(QString::fromLatin1(code)));
        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(*snapshot, (FxSnapshot{dec("31"), dec("1")}));
    }
    EXPECT_EQ(server.paths(), QStringList(6, QStringLiteral("/v6/latest/USD")));
}

TEST_F(FxServiceTest, TaiwanDollarDerivesItsUsdRateCutAfterTenPlaces)
{
    struct Case {
        const char* rates;
        const char* toUsd;
    };
    const std::vector<Case> cases{
        {R"({"USD":1,"TWD":32})", "0.03125"},
        // 1 / 29.7 = 0.03367003367…: cut, where rounding would end in 7.
        {R"({"USD":1,"TWD":29.7})", "0.0336700336"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rates);
        server.setReply(successWith(c.rates));
        const auto service = makeService();

        const auto snapshot = await(service->ratesFor(QStringLiteral("twd")));

        ASSERT_TRUE(snapshot.has_value());
        EXPECT_EQ(snapshot->toTwd.toString(), QStringLiteral("1"));
        EXPECT_EQ(snapshot->toUsd.toString(), QString::fromLatin1(c.toUsd));
        EXPECT_EQ(server.paths().last(), QStringLiteral("/v6/latest/USD"));
    }
}

TEST_F(FxServiceTest, RejectedRepliesGiveNothingAndAreNotCached)
{
    struct Case {
        const char* name;
        const char* code;
        CannedReply reply;
    };
    const std::vector<Case> cases{
        {"result is not success",
         "EUR",
         {200, R"({"result":"error","error-type":"unsupported-code"})", false}},
        {"result without error type",
         "EUR",
         {200, R"({"result":"failure","rates":{"TWD":1,"USD":1}})", false}},
        {"server error", "EUR", {500, successWith(R"({"TWD":35,"USD":1.1})"), false}},
        {"not found", "EUR", {404, "", false}},
        {"malformed JSON", "EUR", {200, R"({"result":"success","rates":{"TWD":35,)", false}},
        {"JSON array", "EUR", {200, "[1,2]", false}},
        {"empty body", "EUR", {200, "", false}},
        {"rates missing", "EUR", {200, R"({"result":"success"})", false}},
        {"rates not an object", "EUR", {200, R"({"result":"success","rates":[35,1.1]})", false}},
        {"TWD rate missing", "EUR", {200, successWith(R"({"USD":1.1})"), false}},
        {"USD rate missing", "EUR", {200, successWith(R"({"TWD":35})"), false}},
        {"TWD rate is text", "EUR", {200, successWith(R"({"TWD":"abc","USD":1.1})"), false}},
        {"TWD rate is null", "USDT", {200, successWith(R"({"TWD":null,"USD":1})"), false}},
        {"TWD rate is a boolean", "USD", {200, successWith(R"({"TWD":true,"USD":1})"), false}},
        {"TWD rate is padded text", "USD", {200, successWith(R"({"TWD":" 32","USD":1})"), false}},
        {"USD rate is an object", "EUR", {200, successWith(R"({"TWD":35,"USD":{"v":1}})"), false}},
        {"zero divisor for the Taiwan dollar", "TWD", {200, successWith(R"({"TWD":0,"USD":1})"), false}},
        {"negative rate", "EUR", {200, successWith(R"({"TWD":-35,"USD":1.1})"), false}},
        {"zero rate", "EUR", {200, successWith(R"({"TWD":35,"USD":0})"), false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RatesServer local;
        ASSERT_TRUE(local.listening());
        local.setReply(c.reply);
        FxService service(local.baseUrl());
        const QString code = QString::fromLatin1(c.code);

        EXPECT_FALSE(await(service.ratesFor(code)).has_value());
        EXPECT_FALSE(await(service.ratesFor(code)).has_value());
        EXPECT_EQ(local.paths().size(), 2);
    }
}

TEST_F(FxServiceTest, ServerThatNeverAnswersTimesOutAndALaterCallTriesAgain)
{
    server.setReply(CannedReply{200, {}, true});
    const auto service = makeService(300ms);

    EXPECT_FALSE(await(service->ratesFor(QStringLiteral("EUR"))).has_value());

    server.setReply(successWith(R"({"TWD":35,"USD":1.1})"));
    const auto retried = await(service->ratesFor(QStringLiteral("EUR")));
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ(*retried, (FxSnapshot{dec("35"), dec("1.1")}));
    EXPECT_EQ(server.paths().size(), 2);
}

TEST_F(FxServiceTest, UnreachableServiceGivesNothing)
{
    const QUrl address = server.baseUrl();
    server.close();
    FxService service(address);

    EXPECT_FALSE(await(service.ratesFor(QStringLiteral("EUR"))).has_value());
}

TEST_F(FxServiceTest, CodeStaysOneEncodedPathSegment)
{
    server.setReply(successWith(R"({"TWD":35,"USD":1.1})"));
    const auto service = makeService();

    await(service->ratesFor(QStringLiteral("../x?y=1")));

    EXPECT_EQ(server.paths(), QStringList{QStringLiteral("/v6/latest/..%2FX%3FY%3D1")});
}

TEST_F(FxServiceTest, OverlappingCallsForOneCurrencyBothResolve)
{
    server.setReply(successWith(R"({"TWD":35,"USD":1.1})"));
    const auto service = makeService();

    auto first = service->ratesFor(QStringLiteral("EUR"));
    auto second = service->ratesFor(QStringLiteral("eur"));
    const auto a = await(first);
    const auto b = await(second);

    ASSERT_TRUE(a.has_value());
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*a, *b);
    const qsizetype requests = server.paths().size();
    EXPECT_LE(requests, 2);
    const auto cached = await(service->ratesFor(QStringLiteral("EUR")));
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(*cached, *a);
    EXPECT_EQ(server.paths().size(), requests);
}

TEST_F(FxServiceTest, PendingCallResolvesEmptyWhenTheServiceGoesAway)
{
    server.setReply(CannedReply{200, {}, true});
    auto service = makeService();

    auto future = service->ratesFor(QStringLiteral("EUR"));
    const QDeadlineTimer guard(60s);
    while (server.paths().isEmpty() && !guard.hasExpired())
        QCoreApplication::processEvents();
    service.reset();

    ASSERT_TRUE(future.isFinished());
    EXPECT_FALSE(future.result().has_value());
}

} // namespace
} // namespace pennaro
