/*
 * Tells rows that are not trades from trades by the words in their cells. findKindColumns picks
 * the telling columns from the headers and some sample rows, and kindOfRow then applies that
 * choice to each row, returning the first reason that fits. totalOrNote needs no such columns and
 * judges a row by its shape and its total words, while the option tests look at a single category
 * or symbol. Cell words are folded before they are compared, so the word tables must be written in
 * lower case and Traditional characters to match.
 */
#include "domain/csv/row_kinds.h"

#include "domain/csv/csv_mapping.h"

#include <algorithm>
#include <initializer_list>

namespace pennaro {

namespace {

using Words = std::initializer_list<QStringView>;

// Lower case, single spaces, Simplified characters in their Traditional form.
QString folded(QStringView text)
{
    QString out = normHeader(text);
    // One character is exchanged for one, in place, so a table needs no second entry for the
    // Simplified spelling of characters that traditionalForm knows.
    for (QChar& c : out)
        c = traditionalForm(c);
    return out;
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// A Latin word matches only as a whole word ("int" is not in "interest"); a Chinese one anywhere.
bool hasWord(const QString& text, QStringView word)
{
    // Chinese is written without spaces, so there is no word border to test and a hit anywhere
    // counts.
    if (word.isEmpty() || !isAsciiLetter(word.front()))
        return text.contains(word);
    // The search goes on after a hit inside a longer word: in "interest int" the hit at 0 fails
    // because "e" follows, and the one at 9 passes.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        const qsizetype end = at + word.size();
        // Only ASCII letters join a word. Digits, spaces and punctuation end it, so "div:" and
        // "fee2" hold the words "div" and "fee".
        const bool startsWord = at == 0 || !isAsciiLetter(text.at(at - 1));
        const bool endsWord = end >= text.size() || !isAsciiLetter(text.at(end));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

bool hasAny(const QString& text, Words words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView w) { return hasWord(text, w); });
}

bool headerHas(const QString& header, Words words)
{
    // Plain substring search, unlike hasWord, because headers are often run together: "ordertype"
    // is found by "type".
    return std::any_of(words.begin(), words.end(), [&](QStringView w) { return header.contains(w); });
}

QString cellAt(const QStringList& row, int column)
{
    // A row shorter than the header reads as blank in its missing columns, and so does a column of
    // -1.
    return column >= 0 && column < row.size() ? folded(row.at(column)) : QString();
}

// The words of cash movements and other rows that are not trades, by reason, as brokers and exchanges
// write them in their action, type and transaction-code columns.
struct KindWords {
    SkipReason reason;
    Words words;
};

// The order is part of the rule, since kindOfRow takes the first entry with a hit: "credit
// interest" holds words of both dividend and balance and is reported as dividend. Put a new entry
// where such overlaps come out right.
const KindWords kKindWords[] = {
    {SkipReason::dividend,
     {u"dividend",     u"dividends", u"div",         u"cdiv",    u"mdiv",         u"interest", u"int",
      u"dtax",         u"slip",      u"foreign tax", u"nra tax", u"tax withheld", u"staking",  u"airdrop",
      u"distribution", u"股息",      u"配息",        u"股利",    u"利息",         u"除息"}},
    {SkipReason::transfer,
     {u"deposit",   u"deposits", u"withdraw", u"withdrawal",     u"transfer", u"transferred", u"transfers",
      u"wire",      u"ach",      u"receive",  u"received funds", u"send",     u"journal",     u"journaled",
      u"moneylink", u"funds",    u"rec",      u"入金",           u"出金",     u"轉帳",        u"存入",
      u"提領",      u"劃撥",     u"匯款",     u"充值",           u"提現",     u"劃轉",        u"划轉",
      u"充幣",      u"提幣"}},
    {SkipReason::conversion, {u"convert", u"conversion", u"兌換", u"換匯", u"閃兌"}},
    {SkipReason::balance, {u"balance", u"credit", u"餘額"}},
    {SkipReason::feeRow, {u"fee", u"fees", u"gold", u"afee", u"dfee"}},
    {SkipReason::split, {u"split", u"spl", u"stock split", u"reverse split", u"分割", u"拆股", u"合股"}},
};

// Searched with hasWord, so the Latin entries need whole words while the single character 撤 hits
// in any text that contains it.
const Words kUnfilledStates = {u"cancelled",
                               u"canceled",
                               u"cancel",
                               u"rejected",
                               u"expired",
                               u"failed",
                               u"unfilled",
                               u"not filled",
                               u"撤",
                               u"刪單",
                               u"失敗",
                               u"失效",
                               u"拒絕",
                               u"未成交",
                               u"取消"};
const Words kTotalWords = {u"total", u"subtotal", u"sub total", u"grand total", u"合計", u"小計", u"總計"};

} // namespace

QString skipReasonLabel(SkipReason reason)
{
    // The switch has no default, which lets a compiler warn when a new reason lacks its label. The
    // return below it covers values outside the enum.
    switch (reason) {
    case SkipReason::none:
        return QString();
    case SkipReason::total:
        return QStringLiteral("小計或合計列");
    case SkipReason::note:
        return QStringLiteral("說明文字");
    case SkipReason::dividend:
        return QStringLiteral("股息或利息");
    case SkipReason::transfer:
        return QStringLiteral("出入金或轉帳");
    case SkipReason::conversion:
        return QStringLiteral("換匯");
    case SkipReason::balance:
        return QStringLiteral("餘額列");
    case SkipReason::unfilled:
        return QStringLiteral("未成交的委託");
    case SkipReason::lotDetail:
        return QStringLiteral("分批明細");
    case SkipReason::option:
        return QStringLiteral("選擇權");
    case SkipReason::feeRow:
        return QStringLiteral("費用列");
    case SkipReason::split:
        return QStringLiteral("股票分割");
    }
    return QString();
}

int SkipCounts::total() const
{
    int sum = 0;
    for (const int n : byReason)
        sum += n;
    return sum;
}

QString SkipCounts::describe() const
{
    QStringList parts;
    // byReason is indexed by the numeric value of the reason, so the parts come in the order of
    // the enum. Index 0 and reasons without a count are left out; two conversions read "換匯 2".
    for (int i = 1; i < skipReasonCount; ++i)
        if (byReason[std::size_t(i)] > 0)
            parts.append(skipReasonLabel(SkipReason(i)) + u' ' + QString::number(byReason[std::size_t(i)]));
    return parts.join(u'、');
}

RowKindColumns findKindColumns(const QStringList& headers, const QList<QStringList>& sampleRows,
                               const QMap<QString, int>& mapping)
{
    RowKindColumns columns;
    // The column mapped as the side is checked for kind words whatever its header says, because
    // many files put dividends and transfers in the same column as buy and sell.
    if (const auto side = mapping.constFind(QStringLiteral("side")); side != mapping.cend())
        columns.kinds.append(side.value());
    for (int col = 0; col < headers.size(); ++col) {
        const QString header = folded(headers.at(col));
        if (header.isEmpty())
            continue;
        const QString compact = compactHeader(header);
        // The `contains` test keeps the side column from being entered twice when its header
        // matches as well, as "action" does.
        if (headerHas(header, {u"type", u"trans code", u"activity", u"action", u"類型", u"業務"}) &&
            !columns.kinds.contains(col))
            columns.kinds.append(col);
        // The first matching column wins, for the status as for the detail level below; option
        // columns are all collected.
        if (columns.status < 0 && headerHas(header, {u"status", u"狀態", u"state"}))
            columns.status = col;
        if (columns.detail < 0 && (compact == u"levelofdetail" || compact == u"datadiscriminator"))
            columns.detail = col;
        if (headerHas(header, {u"strike", u"履約價", u"put/call", u"權別", u"買賣權", u"call/put"}))
            columns.optionMarks.append(col);
    }
    // The side column was put in first, out of turn. Sorting restores the file's order, so that in
    // kindOfRow the leftmost telling cell decides.
    std::sort(columns.kinds.begin(), columns.kinds.end());
    // Orders repeat executions only if the sample holds both kinds. A file that lists orders alone
    // keeps them as its trades, so the sample must reach far enough to show both.
    if (columns.detail >= 0) {
        bool orders = false, executions = false;
        for (const QStringList& row : sampleRows) {
            const QString value = cellAt(row, columns.detail);
            orders = orders || value == u"order";
            executions = executions || value == u"execution" || value == u"trade";
        }
        columns.ordersRepeatExecutions = orders && executions;
    }
    return columns;
}

SkipReason kindOfRow(const QStringList& row, const RowKindColumns& columns)
{
    if (columns.detail >= 0) {
        const QString detail = cellAt(row, columns.detail);
        if (detail.contains(u"closed") && detail.contains(u"lot"))
            return SkipReason::lotDetail;
        // With the executions present, an order row is their sum: counting it too would enter the
        // same trade twice.
        if (columns.ordersRepeatExecutions && detail == u"order")
            return SkipReason::total;
    }
    for (const int col : columns.optionMarks) {
        const QString value = cellAt(row, col);
        // A filled strike or right marks an option. Zero and dashes are how files with mixed
        // products leave these cells for a stock.
        if (!value.isEmpty() && value != u"0" && value != u"-" && value != u"--")
            return SkipReason::option;
    }
    for (const int col : columns.kinds) {
        const QString value = cellAt(row, col);
        if (value.isEmpty())
            continue;
        // Compared as the whole cell, before the word tables, so a longer text that merely
        // mentions "call" is not taken for an option.
        if (value == u"call" || value == u"put")
            return SkipReason::option;
        for (const KindWords& kind : kKindWords)
            if (hasAny(value, kind.words))
                return kind.reason;
    }
    // Comes last, so a cancelled deposit is reported as a transfer and not as an unfilled order.
    if (columns.status >= 0 && hasAny(cellAt(row, columns.status), kUnfilledStates))
        return SkipReason::unfilled;
    return SkipReason::none;
}

bool unfilledOrder(const QStringList& row, const RowKindColumns& columns, bool quantityZeroOrBlank)
{
    // A blank or zero quantity means an unfilled order only in a file that has a status column;
    // without one it is no evidence.
    if (columns.status < 0)
        return false;
    return quantityZeroOrBlank || hasAny(cellAt(row, columns.status), kUnfilledStates);
}

bool optionCategory(const QString& category)
{
    const QString value = folded(category);
    // The short codes must be the whole text, while "option" may stand anywhere: "Equity and Index
    // Options" matches.
    return value == u"opt" || value == u"fop" || value.contains(u"option") || value.contains(u"選擇權");
}

namespace {

bool allDigits(QStringView text)
{
    // Empty text is no number. isNumber relies on this to refuse "5." and ".5", where one side of
    // the point is empty.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= '0' && c.unicode() <= '9';
    });
}

bool allUpper(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 'A' && c.unicode() <= 'Z';
    });
}

bool isNumber(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    // Only the first point splits, so "1.2.3" fails on its right part "2.3".
    return dot < 0 ? allDigits(text) : allDigits(text.left(dot)) && allDigits(text.mid(dot + 1));
}

// An expiry as brokers spell it: "19JAN24" or "1/19/2024".
bool isExpiry(QStringView text)
{
    if (text.size() >= 6 && text.size() <= 7) {
        // Three letters of month and two digits of year leave the day: 2 digits in "19JAN24", 1 in
        // "5JAN24". The size test above keeps this at 1 or 2.
        const qsizetype days = text.size() - 5;
        if (allDigits(text.left(days)) && allUpper(text.mid(days, 3)) && allDigits(text.right(2)))
            return true;
    }
    const auto parts = text.split(u'/');
    // Checks the form and not the calendar; the strike and right that optionSymbol wants next to
    // it make the match specific.
    return parts.size() == 3 && allDigits(parts[0]) && parts[0].size() <= 2 && allDigits(parts[1]) &&
           parts[1].size() <= 2 && allDigits(parts[2]) && parts[2].size() >= 2 && parts[2].size() <= 4;
}

} // namespace

bool optionSymbol(const QString& symbol)
{
    // "AAPL 19JAN24 190 C", "AAPL 1/19/2024 190.00 C": an expiry, a strike and the right.
    const QString text = symbol.trimmed();
    // A cheap way out for ordinary symbols before any splitting or copying.
    if (text.size() < 15)
        return false;
    const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
    // The three parts must be neighbours but may stand anywhere, so a root of several words does
    // not matter. Symbols of fewer than three words skip the loop.
    for (qsizetype i = 0; i + 2 < words.size(); ++i)
        if (isExpiry(words[i]) && isNumber(words[i + 1]) && (words[i + 2] == u"C" || words[i + 2] == u"P"))
            return true;
    // "AAPL240119C00190000", the exchanges' own code: the root, six digits of expiry, the right and
    // eight digits of strike.
    QString code = text;
    // The root may be padded with spaces: "AAPL  240119C00190000" becomes one run of characters.
    code.remove(u' ');
    qsizetype root = 0;
    while (root < code.size() && root < 6 && code.at(root).unicode() >= 'A' && code.at(root).unicode() <= 'Z')
        ++root;
    const QStringView rest = QStringView(code).mid(root);
    // For "AAPL240119C00190000" the root is 4 long and 15 characters remain: "240119", "C" and
    // "00190000". The length is tested before rest[6] is read, which keeps that index in range.
    return root >= 1 && rest.size() == 15 && allDigits(rest.left(6)) &&
           (rest[6] == u'C' || rest[6] == u'P') && allDigits(rest.right(8));
}

SkipReason totalOrNote(const QStringList& row, int headerColumns)
{
    int filled = 0;
    int lastFilled = -1;
    for (int col = 0; col < row.size(); ++col) {
        const QString value = folded(row.at(col));
        if (value.isEmpty())
            continue;
        ++filled;
        lastFilled = col;
        // A Latin total word must be the whole cell, open it before a space or colon, or end it
        // after a space: "total: 5" and "sub total" match, "totals" does not. Chinese ones match
        // anywhere in the cell.
        const bool total = std::any_of(kTotalWords.begin(), kTotalWords.end(), [&](QStringView w) {
            return value == w || value.startsWith(w.toString() + u' ') ||
                   value.startsWith(w.toString() + u':') || value.endsWith(u' ' + w.toString()) ||
                   (!isAsciiLetter(w.front()) && value.contains(w));
        });
        // Returns before the note tests, so a line with nothing but 合計 in it is a total and not a
        // note.
        if (total)
            return SkipReason::total;
    }
    // True when every cell under the header is blank and text stands only to the right of it: with
    // two header columns, a row of two blanks followed by "a" and "b".
    const bool pastHeader = filled > 0 && headerColumns > 0 && [&] {
        // The smaller of the two lengths is used because a row may be shorter than its header.
        for (int col = 0; col < std::min<int>(headerColumns, int(row.size())); ++col)
            if (!row.at(col).trimmed().isEmpty())
                return false;
        return true;
    }();
    // One filled cell is a note only in a table of three or more columns, as in a narrower one it
    // could be a real, half-empty row. A blank row gives `none`, and a headerColumns of 0 switches
    // both note tests off.
    if ((filled == 1 && headerColumns >= 3) || pastHeader)
        return SkipReason::note;
    Q_UNUSED(lastFilled);
    return SkipReason::none;
}

} // namespace pennaro
