/*
 * Gives fills identifying keys and an order among those of the same second, writing both into the
 * caller's span without moving its elements. A key is a hash over a text of the fill's fields;
 * assignFillKeys() first keys each fill as if it were unique, then numberOccurrences() finds equal
 * keys and rekeys the repeats. That second step relies on the keys being set already.
 * rankEqualTimes() does not use the keys and may run before or after.
 */
#include "domain/trading/fills.h"

#include <QCryptographicHash>
#include <QHashFunctions>

#include <algorithm>
#include <numeric>

namespace pennaro {

namespace {

QString canonical(const Amount& amount)
{
    const std::optional<Decimal> value = amount.decimal();
    // An amount that yields no decimal contributes its own text, so such a fill still gets a key.
    return value ? value->toString() : amount.toString();
}

FillKey digest(const QString& text)
{
    const QByteArray bytes = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    FillKey key{};
    // Keeps the leading bytes of the hash. SHA-256 yields 32, so FillKey must not be longer than
    // that.
    std::copy_n(reinterpret_cast<const std::uint8_t*>(bytes.constData()), key.size(), key.begin());
    return key;
}

// The identifying text of a fill without its occurrence.
QString identityText(const Fill& fill)
{
    const QString head = QString::number(fill.accountId) + u'|' + AssetClassX::code(fill.assetClass) + u'|' +
                         fill.symbol + u'|' + fill.contractMonth + u'|';
    // With an execution id, quantity, price and time stay out of the text, so a row whose price
    // changed keeps its key. The "exec|" and "fill|" prefixes keep the two forms apart. Any change
    // to the layout changes the keys.
    if (fill.executionRef && !fill.executionRef->isEmpty())
        return QStringLiteral("exec|") + head + *fill.executionRef;
    return QStringLiteral("fill|") + head + SideX::code(fill.side) + u'|' + canonical(fill.quantity) + u'|' +
           canonical(fill.price) + u'|' + QString::number(fill.executedAt.toSecsSinceEpoch()) + u'|' +
           fill.source + u'|' + fill.orderRef.value_or(QString());
}

bool hasExecutionRef(const Fill& fill) { return fill.executionRef && !fill.executionRef->isEmpty(); }

} // namespace

QString FillEffectX::code(FillEffect value)
{
    switch (value) {
    case FillEffect::open:
        return QStringLiteral("open");
    case FillEffect::close:
        return QStringLiteral("close");
    case FillEffect::unknown:
        // Unknown has no code: it becomes the null string, which fromCode() reads as unknown
        // again.
        break;
    }
    return QString();
}

FillEffect FillEffectX::fromCode(QStringView code)
{
    if (code == u"open")
        return FillEffect::open;
    if (code == u"close")
        return FillEffect::close;
    return FillEffect::unknown;
}

QString fillKeyHex(const FillKey& key)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())).toHex());
}

FillKey fillKeyOf(const Fill& fill, int occurrence)
{
    const QString identity = identityText(fill);
    // The first of identical rows keys by its fields alone, so most fills are hashed once.
    if (occurrence <= 1 || hasExecutionRef(fill))
        return digest(identity);
    // The second identical row hashes its text with "|#2" appended, the third with "|#3".
    return digest(identity + QStringLiteral("|#") + QString::number(occurrence));
}

void assignFillKeys(std::span<Fill> fills)
{
    for (Fill& f : fills)
        f.key = fillKeyOf(f, 1);
    numberOccurrences(fills);
}

void numberOccurrences(std::span<Fill> fills)
{
    // The keys sorted beside their indices: a million fills are compared in one contiguous list.
    std::vector<std::pair<FillKey, std::size_t>> order;
    order.reserve(fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i)
        order.emplace_back(fills[i].key, i);
    // Equal keys sort by index, so the earliest row of a run keeps its key: of identical fills at
    // 4, 7 and 9, fill 7 becomes occurrence 2 and fill 9 occurrence 3. The list holds copies of
    // the keys, so rekeying does not disturb the runs.
    std::sort(order.begin(), order.end());
    for (std::size_t run = 0; run < order.size();) {
        std::size_t end = run + 1;
        while (end < order.size() && order[end].first == order[run].first)
            ++end;
        // The same execution id twice is one fill listed twice; the same fields twice are two fills.
        if (end - run > 1 && !hasExecutionRef(fills[order[run].second])) {
            for (std::size_t k = run + 1; k < end; ++k)
                fills[order[k].second].key = fillKeyOf(fills[order[k].second], int(k - run + 1));
        }
        run = end;
    }
}

void rankEqualTimes(std::span<Fill> fills)
{
    if (fills.empty())
        return;
    // Only the first and last rows decide the direction; when their times are equal the file
    // counts as oldest first.
    const bool newestFirst = fills.back().executedAt < fills.front().executedAt;
    struct Slot {
        std::size_t hash;
        std::int64_t seconds;
        std::size_t chronological; // position in the file read oldest first
        std::size_t index;
    };
    std::vector<Slot> entries;
    entries.reserve(fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i) {
        const Fill& f = fills[i];
        // Positions whose hashes collide share a count: their ranks stay in file order, only not
        // consecutive, which is all the ordering needs.
        const std::size_t hash = qHashMulti(0, f.accountId, int(f.assetClass), f.symbol, f.contractMonth);
        // In a newest-first file of four rows, row index 1 gets chronological place 2 and row
        // index 2 gets place 1, so if they share a position and second, the lower row ranks first.
        entries.push_back({hash, f.executedAt.toSecsSinceEpoch(), newestFirst ? fills.size() - 1 - i : i, i});
    }
    std::sort(entries.begin(), entries.end(), [](const Slot& a, const Slot& b) {
        if (a.hash != b.hash)
            return a.hash < b.hash;
        if (a.seconds != b.seconds)
            return a.seconds < b.seconds;
        return a.chronological < b.chronological;
    });
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const bool sameSecond =
            k > 0 && entries[k - 1].hash == entries[k].hash && entries[k - 1].seconds == entries[k].seconds;
        // Reads the rank just written for the previous entry, so the loop must run upward in
        // sorted order. Three fills of one second get 0, 1 and 2, and the next second starts again
        // at 0.
        fills[entries[k].index].timeRank = sameSecond ? fills[entries[k - 1].index].timeRank + 1 : 0;
    }
}

PositionKey positionOf(const Fill& fill)
{
    // The same four fields that rankEqualTimes() hashes, so its ranks count within one position.
    return {fill.accountId, fill.assetClass, fill.symbol, fill.contractMonth};
}

// Tests the leading text only: "0050" passes, "2330" and an empty symbol do not.
bool isTwEtfCode(QStringView symbol) { return symbol.startsWith(u"00"); }

} // namespace pennaro
