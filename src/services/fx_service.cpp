/*
 * Looks up what one unit of a currency is worth in TWD and USD, over HTTP, and remembers the
 * answers. ratesFor() serves a cached snapshot or starts _fetchBase(), whose finished handler
 * passes the reply through _ratesOfReply() and hands the table to a callback; that callback builds
 * the snapshot, caches it and resolves the caller's future. Each step reports failure as an empty
 * optional, so a timeout, a bad body and a missing rate look the same to the caller. The cache has
 * no expiry, and failures never enter it.
 */
#include "services/fx_service.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace pennaro {

namespace {

using SnapshotResult = std::optional<FxSnapshot>;

// Division of a rate keeps this many places, cut toward zero.
constexpr int kDerivedRatePlaces = 10;

// Guarantees that every future handed out resolves exactly once, even when the request is torn
// down with the service, so a caller waiting on it is never left hanging.
class PendingResult
{
public:
    PendingResult() { _promise.start(); }
    // Runs when the last holder lets go, for instance when the reply's handler is destroyed
    // without having been called.
    ~PendingResult()
    {
        if (!_resolved)
            resolve(std::nullopt);
    }
    PendingResult(const PendingResult&) = delete;
    PendingResult& operator=(const PendingResult&) = delete;

    QFuture<SnapshotResult> future() { return _promise.future(); }

    void resolve(SnapshotResult result)
    {
        _resolved = true;
        _promise.addResult(std::move(result));
        _promise.finish();
    }

private:
    QPromise<SnapshotResult> _promise;
    bool _resolved = false;
};

// Wraps a known result in a finished future, so that a cached lookup returns the same type as a
// fetched one.
QFuture<SnapshotResult> readyResult(SnapshotResult result)
{
    QPromise<SnapshotResult> promise;
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return promise.future();
}

} // namespace

FxService::FxService(QUrl baseUrl, std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), _baseUrl(std::move(baseUrl)), _timeout(timeout), _http(new QNetworkAccessManager(this))
{}

FxService::~FxService()
{
    // Cut the replies loose while the cache still exists; their pending futures resolve empty.
    for (QNetworkReply* reply : _http->findChildren<QNetworkReply*>())
        reply->disconnect(this);
    // Deletes the replies with it, as they are its children. Left to the QObject destructor, this
    // would happen only after _cache is gone.
    delete _http;
}

// Compares exactly, so the code must already be in upper case; ratesFor() sees to that before it
// asks.
bool FxService::isStablecoin(const QString& upperCode)
{
    static const std::array<QString, 5> stablecoins{QStringLiteral("USDT"),
                                                    QStringLiteral("USDC"),
                                                    QStringLiteral("BUSD"),
                                                    QStringLiteral("DAI"),
                                                    QStringLiteral("TUSD")};
    return std::find(stablecoins.begin(), stablecoins.end(), upperCode) != stablecoins.end();
}

QFuture<std::optional<FxSnapshot>> FxService::ratesFor(const QString& code)
{
    const QString upper = code.toUpper();
    if (const auto cached = _cache.constFind(upper); cached != _cache.constEnd()) {
        return readyResult(*cached);
    }

    const bool pricedAgainstUsd =
        upper == QLatin1String("USD") || upper == QLatin1String("TWD") || isStablecoin(upper);
    // TWD is read from the USD table as well, and _snapshotFor() derives its dollar value by
    // division. Other codes are requested as their own base.
    const QString base = pricedAgainstUsd ? QStringLiteral("USD") : upper;

    // Shared because RatesHandler is a std::function, which needs a copyable callable, while
    // PendingResult cannot be copied.
    auto pending = std::make_shared<PendingResult>();
    QFuture<SnapshotResult> future = pending->future();
    _fetchBase(base, [this, upper, pending](std::optional<QJsonObject> rates) {
        SnapshotResult snapshot;
        // An exception must not leave this handler, which runs inside Qt's signal delivery; it
        // becomes an empty result instead.
        try {
            if (rates)
                snapshot = _snapshotFor(upper, *rates);
        } catch (...) {
            snapshot.reset();
        }
        // Cached before the future resolves, so a continuation that asks for the same code again
        // already finds it.
        if (snapshot)
            _cache.insert(upper, *snapshot);
        pending->resolve(std::move(snapshot));
    });
    return future;
}

void FxService::_fetchBase(const QString& base, RatesHandler done)
{
    QUrl url = _baseUrl;
    QString path = url.path();
    // Keeps the join to a single slash: a base path of "/api/" becomes "/api" and then
    // "/api/v6/latest/USD".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The code is encoded as one path segment, so a code read from a file cannot steer the request.
    path += QStringLiteral("/v6/latest/") + QString::fromLatin1(QUrl::toPercentEncoding(base));
    // The path is already percent-encoded; setPath's default mode would take the percent signs
    // literally and encode them again.
    url.setPath(path, QUrl::StrictMode);

    QNetworkReply* reply = _http->get(QNetworkRequest(url));
    // With the reply as context the timer dies with it, so it cannot touch a deleted reply.
    // abort() emits finished, which sends a timeout through the same handler as any other failure.
    QTimer::singleShot(_timeout, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        // The reply is still emitting its signal here, so it may only be deleted later, from the
        // event loop.
        reply->deleteLater();
        std::optional<QJsonObject> rates;
        try {
            rates = _ratesOfReply(*reply);
        } catch (...) {
            rates.reset();
        }
        done(std::move(rates));
    });
}

std::optional<QJsonObject> FxService::_ratesOfReply(QNetworkReply& reply)
{
    // An aborted (timed out) or broken transfer may still carry a status; only a complete 200 counts.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200 || reply.error() != QNetworkReply::NoError)
        return std::nullopt;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;

    const QJsonObject body = document.object();
    if (body.value(QLatin1String("result")).toString() != QLatin1String("success"))
        return std::nullopt;
    const QJsonValue rates = body.value(QLatin1String("rates"));
    if (!rates.isObject())
        return std::nullopt;
    return rates.toObject();
}

std::optional<FxSnapshot> FxService::_snapshotFor(const QString& code, const QJsonObject& rates)
{
    // A rate of zero or below is never a real price and would poison every row that stores it.
    const auto rate = [&rates](QLatin1String key) -> std::optional<Decimal> {
        // A missing key gives an undefined JSON value, which _dec() turns into an empty optional.
        std::optional<Decimal> value = _dec(rates.value(key));
        if (value && value->sign() <= 0)
            return std::nullopt;
        return value;
    };
    const Decimal one = Decimal::fromInt(1);

    const std::optional<Decimal> twd = rate(QLatin1String("TWD"));
    if (!twd)
        return std::nullopt;
    // Here the table is based on USD, so its TWD entry is already the price of one unit and the
    // dollar value is exactly one.
    if (code == QLatin1String("USD") || isStablecoin(code))
        return FxSnapshot{*twd, one};
    if (code == QLatin1String("TWD")) {
        const std::optional<Decimal> usd = rate(QLatin1String("USD"));
        if (!usd)
            return std::nullopt;
        // Inverts the dollar-based table: with USD 1 and TWD 32, one TWD is 1 / 32 = 0.03125 USD.
        return FxSnapshot{one, usd->divide(*twd, kDerivedRatePlaces)};
    }
    const std::optional<Decimal> usd = rate(QLatin1String("USD"));
    if (!usd)
        return std::nullopt;
    // The table is based on the code itself, so both entries are already per one unit of it.
    return FxSnapshot{*twd, *usd};
}

std::optional<Decimal> FxService::_dec(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        // The shortest form that reads back as the same double keeps binary noise out: 0.1 becomes
        // "0.1", not "0.10000000000000001".
        return Decimal::parse(QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest));
    case QJsonValue::String:
        return Decimal::parse(value.toString());
    default:
        return std::nullopt;
    }
}

} // namespace pennaro
