#pragma once

#include "domain/money/decimal.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace pennaro {

// A public, keyless latest-rates service answering GET /v6/latest/{CODE} with "result" and "rates".
inline constexpr char kFxServiceBaseUrl[] = "https://open.er-api.com";
inline constexpr std::chrono::milliseconds kFxServiceTimeout{10000};

// The rates of one currency: TWD and USD per one unit of it.
struct FxSnapshot {
    Decimal toTwd;
    Decimal toUsd;

    bool operator==(const FxSnapshot& other) const = default;
};

// Fetches current exchange rates over HTTP and keeps them for the rest of the run.
// Lives on the interface thread; every call and every result happens there. Never throws:
// a failed lookup resolves to an empty optional and leaves the cache untouched, so the next
// call tries again.
class FxService : public QObject
{
    Q_OBJECT

public:
    explicit FxService(QUrl baseUrl = QUrl(QString::fromLatin1(kFxServiceBaseUrl)),
                       std::chrono::milliseconds timeout = kFxServiceTimeout, QObject* parent = nullptr);
    ~FxService() override;

    // TWD and USD per one unit of `code` (any letter case); stablecoins count as the US dollar.
    // Ready at once when the currency is cached; an empty optional when the rates cannot be had.
    QFuture<std::optional<FxSnapshot>> ratesFor(const QString& code);

    // True for the codes of dollar stablecoins, which are priced as USD.
    static bool isStablecoin(const QString& upperCode);

private:
    using RatesHandler = std::function<void(std::optional<QJsonObject>)>;

    // Requests the rates against one base currency; `done` gets the "rates" object or nothing.
    void _fetchBase(const QString& base, RatesHandler done);
    static std::optional<QJsonObject> _ratesOfReply(QNetworkReply& reply);
    static std::optional<FxSnapshot> _snapshotFor(const QString& code, const QJsonObject& rates);
    // A JSON value's text form as a decimal; numbers pass through their shortest text form.
    static std::optional<Decimal> _dec(const QJsonValue& value);

    QUrl _baseUrl;
    std::chrono::milliseconds _timeout;
    QHash<QString, FxSnapshot> _cache;
    QNetworkAccessManager* _http; // child of this object
};

} // namespace pennaro
