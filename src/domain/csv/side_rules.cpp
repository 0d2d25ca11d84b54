/*
 * Reads a side cell as buy or sell, with an opening or closing effect and a day-trade mark where
 * the text tells them. readSide tries the English table on the raw text, then on the form that
 * normalized gives, and only then calls chineseSide, which strips known parts until a bare action
 * is left. readOpenClose reads a second cell against a side already known, and falls back on
 * readSide for whole side words. directionOf turns a finished reading into long or short. No state
 * is kept between calls, and an unmatched text gives no side or an unknown effect.
 */
#include "domain/csv/side_rules.h"

#include "domain/csv/number_rules.h"

#include <QList>
#include <QString>

#include <algorithm>

namespace pennaro::importing {

namespace {

using Effect = PositionEffect;

// The text has to be in the form normalized gives (lower case, single spaces, Traditional
// characters), because englishSide and chineseSide compare it for equality. An entry written
// "Buy-Open" would not match there.
struct Word {
    QStringView text;
    Side side;
    // Unknown where the word gives the side alone: "buy" may open a long or cover a short, while
    // "long" can only open.
    Effect effect;
};

// English words and codes, lower case, "-" and "_" written as spaces.
constexpr Word englishWords[] = {
    {u"buy", Side::buy, Effect::unknown},        {u"b", Side::buy, Effect::unknown},
    {u"bot", Side::buy, Effect::unknown},        {u"bought", Side::buy, Effect::unknown},
    {u"bid", Side::buy, Effect::unknown},        {u"purchase", Side::buy, Effect::unknown},
    {u"long", Side::buy, Effect::open},          {u"buy to open", Side::buy, Effect::open},
    {u"bto", Side::buy, Effect::open},           {u"buy open", Side::buy, Effect::open},
    {u"open long", Side::buy, Effect::open},     {u"buy to close", Side::buy, Effect::close},
    {u"buy to cover", Side::buy, Effect::close}, {u"btc", Side::buy, Effect::close},
    {u"buy close", Side::buy, Effect::close},    {u"buy cover", Side::buy, Effect::close},
    {u"cover", Side::buy, Effect::close},        {u"close short", Side::buy, Effect::close},
    {u"sell", Side::sell, Effect::unknown},      {u"s", Side::sell, Effect::unknown},
    {u"sld", Side::sell, Effect::unknown},       {u"sold", Side::sell, Effect::unknown},
    {u"ask", Side::sell, Effect::unknown},       {u"short", Side::sell, Effect::open},
    {u"sell short", Side::sell, Effect::open},   {u"short sell", Side::sell, Effect::open},
    {u"ss", Side::sell, Effect::open},           {u"sell to open", Side::sell, Effect::open},
    {u"sto", Side::sell, Effect::open},          {u"sell open", Side::sell, Effect::open},
    {u"open short", Side::sell, Effect::open},   {u"sell to close", Side::sell, Effect::close},
    {u"stc", Side::sell, Effect::close},         {u"sell close", Side::sell, Effect::close},
    {u"close long", Side::sell, Effect::close},
};

// Order types after "buy" or "sell" in trading-platform reports ("buy limit", "sell stop").
constexpr QStringView orderTypes[] = {u"limit", u"stop", u"stop limit", u"market", u"mkt", u"lmt", u"stp"};

// Chinese words that are not built of the parts below, in Traditional characters.
constexpr Word chineseWords[] = {
    {u"多", Side::buy, Effect::open},
    {u"做多", Side::buy, Effect::open},
    {u"多單", Side::buy, Effect::open},
    {u"買多", Side::buy, Effect::open},
    {u"開多", Side::buy, Effect::open},
    {u"多頭", Side::buy, Effect::open},
    {u"平空", Side::buy, Effect::close},
    {u"空", Side::sell, Effect::open},
    {u"做空", Side::sell, Effect::open},
    {u"空單", Side::sell, Effect::open},
    {u"賣空", Side::sell, Effect::open},
    {u"開空", Side::sell, Effect::open},
    {u"空頭", Side::sell, Effect::open},
    {u"沽空", Side::sell, Effect::open},
    {u"平多", Side::sell, Effect::close},
};

// Simplified characters of side words as their Traditional forms.
QString traditional(QString text)
{
    static constexpr std::pair<char16_t, char16_t> pairs[] = {{u'买', u'買'},
                                                              {u'卖', u'賣'},
                                                              {u'进', u'進'},
                                                              {u'开', u'開'},
                                                              {u'仓', u'倉'},
                                                              {u'现', u'現'},
                                                              {u'冲', u'沖'},
                                                              {u'资', u'資'},
                                                              {u'单', u'單'},
                                                              {u'当', u'當'},
                                                              {u'头', u'頭'},
                                                              {u'盘', u'盤'}};
    // One character replaces one, so the length stays the same. No Traditional form stands on the
    // left of a pair, so a replaced character is not changed again by the rest of the inner loop.
    for (QChar& c : text)
        for (const auto& [simplified, full] : pairs)
            if (c.unicode() == simplified)
                c = QChar(full);
    return text;
}

// Lower case, full-width forms narrowed, "-" and "_" as spaces, white space runs as one space.
QString normalized(QStringView text)
{
    QString t = narrowWidth(text).toLower();
    // Done before simplified, so that the new spaces are collapsed too: "Sell_-_Short" ends as
    // "sell short", and a cell of "-" alone ends empty, which readSide takes as no side.
    for (QChar& c : t)
        if (c == u'-' || c == u'_')
            c = QLatin1Char(' ');
    return traditional(t.simplified());
}

// Moves the view past the prefix, or leaves it untouched when the prefix is absent. The characters
// belong to the string held by readSide, which outlives the call.
bool takePrefix(QStringView& t, QStringView prefix)
{
    if (!t.startsWith(prefix))
        return false;
    t = t.mid(prefix.size());
    return true;
}

// Asks for at least one character besides the suffix, so a successful cut never leaves the text
// empty.
bool takeSuffix(QStringView& t, QStringView suffix)
{
    if (t.size() <= suffix.size() || !t.endsWith(suffix))
        return false;
    t.chop(suffix.size());
    return true;
}

// Taiwan and Chinese codes built of parts: a trade class (現, 現股, 集, OT, 沖, 現沖, 當沖, 資, 融資, 券,
// 融券), an opening or closing mark (新, 平, 開倉, 平倉, 新倉), and the action (買, 買進, 買入, 賣, 賣出,
// 沽, 沽出).
std::optional<SideReading> chineseSide(QStringView t)
{
    // Whole words go first because the stripping below would spoil them: 平空 would lose 平 and leave
    // 空, which is no action, so the cell would name no side.
    for (const Word& word : chineseWords)
        if (t == word.text)
            return SideReading{word.side, word.effect, false};
    SideReading reading;
    enum class Credit { none, margin, shortSale } credit = Credit::none;
    // Parts may come in another order than the groups below, so passes repeat until one takes
    // nothing. For 新資買 the first pass takes 新, the second 資, the third nothing, and 買 is left.
    // Each part taken shortens the text, so the loop ends.
    for (bool more = true; more;) {
        more = false;
        // The "ot" is lower case because the text already is. Once one of these is taken, the ||
        // skips the others until the next pass.
        for (const QStringView plain : {QStringView(u"現股"),
                                        QStringView(u"普通"),
                                        QStringView(u"整股"),
                                        QStringView(u"零股"),
                                        QStringView(u"集"),
                                        QStringView(u"ot")})
            more = more || takePrefix(t, plain);
        for (const QStringView day : {QStringView(u"現沖"), QStringView(u"當沖"), QStringView(u"沖")})
            if (takePrefix(t, day))
                reading.dayTrade = more = true;
        // In 現股買 the longer 現股 is gone by now. Were 現 tested before it, 股買 would be left, which
        // names no action.
        if (takePrefix(t, u"現"))
            more = true;
        for (const QStringView margin : {QStringView(u"融資"), QStringView(u"資")})
            if (takePrefix(t, margin))
                credit = Credit::margin, more = true;
        for (const QStringView borrowed : {QStringView(u"融券"), QStringView(u"券")})
            if (takePrefix(t, borrowed))
                credit = Credit::shortSale, more = true;
        for (const QStringView opening : {QStringView(u"新"), QStringView(u"開倉")})
            if (takePrefix(t, opening))
                reading.effect = Effect::open, more = true;
        // The longer mark comes first: taking 平 from 平倉賣出 would leave 倉賣出, which is not an action.
        for (const QStringView closing : {QStringView(u"平倉"), QStringView(u"平")})
            if (takePrefix(t, closing))
                reading.effect = Effect::close, more = true;
    }
    // The mark may also follow the action, as in 買進開倉. A mark found here replaces one read from
    // the front.
    for (const QStringView opening : {QStringView(u"開倉"), QStringView(u"新倉")})
        if (takeSuffix(t, opening))
            reading.effect = Effect::open;
    if (takeSuffix(t, u"平倉"))
        reading.effect = Effect::close;
    // Drops a space left between the parts and the action, as in "現股 買進" or "買進 開倉".
    t = t.trimmed();
    if (t == u"買" || t == u"買進" || t == u"買入") {
        reading.side = Side::buy;
    } else if (t == u"賣" || t == u"賣出" || t == u"沽" || t == u"沽出") {
        reading.side = Side::sell;
    } else if (t == u"沽空") {
        // Reached only with other parts around the word, since 沽空 alone was answered by
        // chineseWords. It sets the effect to open whatever mark was read before.
        reading.side = Side::sell;
        reading.effect = Effect::open;
    } else {
        // The remainder must be exactly an action, so 融資餘額 gives no side although 融資 was
        // recognised. So does 平倉 alone, which leaves an empty text; readOpenClose is what reads
        // that one.
        return std::nullopt;
    }
    if (reading.effect == Effect::unknown && credit != Credit::none) {
        // A margin purchase opens a position and its sale closes it; a short sale opens and its
        // purchase covers it.
        const bool opening = (credit == Credit::margin) == (reading.side == Side::buy);
        // For 資賣 the tests are true and false, which differ, so it closes; for 券賣 both are false,
        // so it opens. An explicit opening or closing mark skips this step and stands.
        reading.effect = opening ? Effect::open : Effect::close;
    }
    return reading;
}

std::optional<SideReading> englishSide(QStringView t)
{
    for (const Word& word : englishWords)
        if (t == word.text)
            return SideReading{word.side, word.effect, false};
    // "YOU BOUGHT APPLE INC (AAPL)", "Sold 100 XYZ @ 12.5"
    for (const auto& [prefix, side] : {std::pair{QStringView(u"you bought "), Side::buy},
                                       std::pair{QStringView(u"you sold "), Side::sell},
                                       std::pair{QStringView(u"bought "), Side::buy},
                                       std::pair{QStringView(u"sold "), Side::sell}})
        if (t.startsWith(prefix))
            return SideReading{side, Effect::unknown, false};
    // Unlike "bought ", a leading "buy " is not enough: the rest must be exactly an order type.
    // "buy stop limit" is a buy, while "buy" before other words falls through to no side.
    for (const auto& [prefix, side] :
         {std::pair{QStringView(u"buy "), Side::buy}, std::pair{QStringView(u"sell "), Side::sell}})
        if (t.startsWith(prefix))
            for (const QStringView type : orderTypes)
                if (t.mid(prefix.size()) == type)
                    return SideReading{side, Effect::unknown, false};
    return std::nullopt;
}

} // namespace

std::optional<SideReading> readSide(QStringView text)
{
    // The common words as they stand, before the text is normalised.
    const QStringView plain = text.trimmed();
    // A cell such as "SLD" is answered here without building a new string. "Sell_Short" fails here
    // and matches in englishSide, once its underscore is a space.
    for (const Word& word : englishWords)
        if (plain.compare(word.text, Qt::CaseInsensitive) == 0)
            return SideReading{word.side, word.effect, false};
    const QString t = normalized(text);
    if (t.isEmpty())
        return std::nullopt;
    if (const auto english = englishSide(t))
        return english;
    return chineseSide(t);
}

// The tests run from whole words, through trade classes and letter codes, to full side words, and
// the first that applies decides. The side is needed because a trade class alone does not tell
// opening from closing.
OpenCloseReading readOpenClose(QStringView text, Side side)
{
    const QString t = normalized(text);
    OpenCloseReading reading;
    if (t.isEmpty())
        return reading;
    static constexpr QStringView opening[] = {
        u"open", u"opening", u"to open", u"open position", u"新倉", u"開倉", u"新", u"開", u"建倉"};
    static constexpr QStringView closing[] = {
        u"close", u"closing", u"to close", u"close position", u"平倉", u"平", u"沖銷"};
    for (const QStringView word : opening)
        if (t == word)
            return {Effect::open, false};
    for (const QStringView word : closing)
        if (t == word)
            return {Effect::close, false};
    // The same rule as at the end of chineseSide, with the class and the side coming from separate
    // cells: 融資 opens beside a buy and closes beside a sell, and 融券 does the reverse.
    if (t == u"融資" || t == u"資" || t == u"融券" || t == u"券") {
        const bool margin = t.endsWith(u'資');
        reading.effect = margin == (side == Side::buy) ? Effect::open : Effect::close;
        return reading;
    }
    // Marks the day trade but leaves the effect unknown, since the class does not say which leg
    // this fill is.
    if (t == u"現沖" || t == u"當沖" || t == u"沖" || t == u"現股當沖") {
        reading.dayTrade = true;
        return reading;
    }
    // Codes joined by ";" ("O", "C;P", "O;P"): only O and C say anything of the position.
    bool open = false, close = false, codes = true;
    for (const QStringView code : QStringView(t).split(u';')) {
        const QStringView c = code.trimmed();
        // Each piece must be one to three letters a to z, so "c;p" counts as codes, while 融資買進, or
        // "o;" with its empty second piece, goes on to readSide.
        codes = codes && !c.isEmpty() && c.size() <= 3 &&
                std::all_of(c.begin(), c.end(), [](QChar l) { return l >= u'a' && l <= u'z'; });
        open = open || c == u"o";
        close = close || c == u"c";
    }
    // With both "o" and "c", or with neither, the cell settles nothing and the effect stays
    // unknown: "c;p" closes, "o;c" and "p" are unknown.
    if (codes) {
        if (open != close)
            reading.effect = open ? Effect::open : Effect::close;
        return reading;
    }
    // A trade class column that holds whole side words (融資買進, 現沖賣出).
    if (const auto word = readSide(text); word && word->side == side)
        return {word->effect, word->dayTrade};
    // Also the answer when the word contradicts the given side: 融資買進 beside a sell is ignored, not
    // allowed to override it.
    return reading;
}

Direction directionOf(const SideReading& reading)
{
    // An unknown effect counts as opening, so a plain buy is long and a plain sell short. Only a
    // close flips the side: "buy to cover" belongs to a short.
    const bool closing = reading.effect == PositionEffect::close;
    return (reading.side == Side::buy) != closing ? Direction::long_ : Direction::short_;
}

} // namespace pennaro::importing
