#pragma once

// Row records and companions of the journal's tables. They are plain values with no knowledge of
// SQL, so domain code (trade construction, analytics) builds and reads them without the data layer.

#include "domain/money/amount.h"
#include "domain/trading/code_text.h"
#include "domain/trading/opt_text.h"
#include "domain/trading/row_hash.h"
#include "domain/trading/trade_time.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pennaro {

// A column of a companion: absent (the table default applies on insert, the stored value stays on
// update) or present. For a nullable column T is std::optional<...>, so present may be null.
template <class T>
class Value
{
public:
    Value() = default;
    Value(T value) : m_present(true), m_value(std::move(value)) {} // NOLINT: implicit by design
    template <class U>
    requires std::is_constructible_v<T, U&&> &&(!std::is_same_v<std::decay_t<U>, Value>)Value(U&& value)
        : m_present(true), m_value(std::forward<U>(value))
    {} // NOLINT
    static Value absent() { return Value(); }

    bool present() const { return m_present; }
    const T& value() const
    {
        if (!m_present)
            throw std::logic_error("absent companion column");
        return m_value;
    }
    bool operator==(const Value&) const = default;

private:
    bool m_present = false;
    T m_value{};
};

// A value bound to an SQL statement: NULL, an integer or a text.
using SqlValue = std::variant<std::nullptr_t, std::int64_t, QString>;
using SqlColumns = std::vector<std::pair<const char*, SqlValue>>;

// Thrown before any SQL is sent when an insert lacks required columns; names every such field.
class InvalidDataError : public std::runtime_error
{
public:
    explicit InvalidDataError(const QStringList& fields)
        : std::runtime_error(("invalid data: missing required " + fields.join(", ")).toStdString()),
          m_fields(fields)
    {}
    const QStringList& fields() const { return m_fields; }

private:
    QStringList m_fields;
};

using OptInt = std::optional<std::int64_t>;
using OptDateTime = std::optional<QDateTime>;

struct Account {
    std::int64_t id = 0;
    QString name;
    QString broker;
    QString type;
    QString currency;
    QString initialCapital;
    QString feeProfile;
    bool isActive = true;
    std::int64_t sortOrder = 0;
    OptText note;
    QDateTime createdAt;
    bool operator==(const Account&) const = default;
};

// One row of `trades`. Codes, symbols and tags are held as numbers of their texts, amounts as packed
// coefficients, date-times as epoch seconds and the row hash as its bytes, so a million records fit in memory; each still reads
// back exactly the text that was stored.
struct Trade {
    std::int64_t id = 0;
    std::int64_t accountId = 1;
    Amount quantity;
    Amount price;
    Amount grossAmount;
    Amount fee;
    Amount tax;
    Amount fxToTwd;
    Amount fxToUsd;
    OptAmount exitPrice;
    OptAmount leverage;
    OptAmount realizedPnl;
    OptAmount stopLoss;
    OptAmount mfePrice;
    OptAmount maePrice;
    TradeTime openedAt;
    TradeTime createdAt;
    OptTradeTime closedAt;
    OptInt rating;
    OptText sourceRef;
    OptText takeProfit;
    OptText imagePath;
    OptText extras;
    OptText note;
    RowHash rowHash;
    // Codes last, side by side: four bytes each.
    CodeText assetClass;
    CodeText symbol;
    CodeText kind;
    OptCode side;
    CodeText tradeFlag;
    CodeText quoteCurrency;
    CodeText feeCurrency;
    CodeText source;
    OptCode direction;
    OptCode strategyTag;
    OptCode mistakeTags;
    CodeText status;
    bool operator==(const Trade&) const = default;
};

struct AppSetting {
    QString key;
    QString value;
    bool operator==(const AppSetting&) const = default;
};

struct Execution {
    std::int64_t id = 0;
    std::int64_t tradeId = 0;
    QString side;
    QDateTime executedAt;
    QString price;
    QString quantity;
    QString fee;
    QString tax;
    OptText note;
    std::int64_t sortOrder = 0;
    OptInt fillId; // the stored fill this row is the trade's share of; none for a row of an older version
    bool operator==(const Execution&) const = default;
};

struct Instrument {
    QString symbol;
    QString name;
    QString assetClass;
    QString pointValue;
    QString tickSize;
    QString currency;
    QString taxRule;
    OptText margin;
    bool isBuiltIn = false;
    bool operator==(const Instrument&) const = default;
};

// Companions: every column absent unless set. insert(...) takes exactly the required columns.
struct AccountsCompanion {
    Value<std::int64_t> id;
    Value<QString> name;
    Value<QString> broker;
    Value<QString> type;
    Value<QString> currency;
    Value<QString> initialCapital;
    Value<QString> feeProfile;
    Value<bool> isActive;
    Value<std::int64_t> sortOrder;
    Value<OptText> note;
    Value<QDateTime> createdAt;

    static AccountsCompanion insert(QString name);
    SqlColumns toColumns() const;
    QStringList missingRequired() const;
    bool operator==(const AccountsCompanion&) const = default;
};

struct TradesCompanion {
    Value<std::int64_t> id;
    Value<QString> assetClass;
    Value<QString> symbol;
    Value<QString> kind;
    Value<OptText> side;
    Value<QString> tradeFlag;
    Value<QString> quantity;
    Value<QString> price;
    Value<QString> quoteCurrency;
    Value<QString> grossAmount;
    Value<QString> fee;
    Value<QString> feeCurrency;
    Value<QString> tax;
    Value<QDateTime> openedAt;
    Value<QString> fxToTwd;
    Value<QString> fxToUsd;
    Value<QString> source;
    Value<OptText> sourceRef;
    Value<QString> rowHash;
    Value<OptText> direction;
    Value<OptText> exitPrice;
    Value<OptText> leverage;
    Value<OptText> realizedPnl;
    Value<OptText> takeProfit;
    Value<OptText> stopLoss;
    Value<OptInt> rating;
    Value<OptText> imagePath;
    Value<OptText> strategyTag;
    Value<OptText> mistakeTags;
    Value<QString> status;
    Value<OptText> extras;
    Value<OptText> note;
    Value<QDateTime> createdAt;
    Value<std::int64_t> accountId;
    Value<OptText> mfePrice;
    Value<OptText> maePrice;
    Value<OptDateTime> closedAt;

    static TradesCompanion insert(QString assetClass, QString symbol, QString quantity, QString price,
                                  QString quoteCurrency, QString grossAmount, QString feeCurrency,
                                  QDateTime openedAt, QString fxToTwd, QString fxToUsd, QString rowHash);
    SqlColumns toColumns() const;
    QStringList missingRequired() const;
    bool operator==(const TradesCompanion&) const = default;
};

struct AppSettingsCompanion {
    Value<QString> key;
    Value<QString> value;

    static AppSettingsCompanion insert(QString key, QString value);
    SqlColumns toColumns() const;
    QStringList missingRequired() const;
    bool operator==(const AppSettingsCompanion&) const = default;
};

struct ExecutionsCompanion {
    Value<std::int64_t> id;
    Value<std::int64_t> tradeId;
    Value<QString> side;
    Value<QDateTime> executedAt;
    Value<QString> price;
    Value<QString> quantity;
    Value<QString> fee;
    Value<QString> tax;
    Value<OptText> note;
    Value<std::int64_t> sortOrder;
    Value<OptInt> fillId;

    static ExecutionsCompanion insert(std::int64_t tradeId, QString side, QDateTime executedAt, QString price,
                                      QString quantity);
    SqlColumns toColumns() const;
    QStringList missingRequired() const;
    bool operator==(const ExecutionsCompanion&) const = default;
};

struct InstrumentsCompanion {
    Value<QString> symbol;
    Value<QString> name;
    Value<QString> assetClass;
    Value<QString> pointValue;
    Value<QString> tickSize;
    Value<QString> currency;
    Value<QString> taxRule;
    Value<OptText> margin;
    Value<bool> isBuiltIn;

    static InstrumentsCompanion insert(QString symbol, QString assetClass);
    SqlColumns toColumns() const;
    QStringList missingRequired() const;
    bool operator==(const InstrumentsCompanion&) const = default;
};

} // namespace pennaro
