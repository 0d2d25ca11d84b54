#pragma once

// Buy and sell as exports write them: English words and codes (Buy, SLD, Sell Short, BTO, "YOU BOUGHT
// …", Close Long), Traditional and Simplified Chinese (買進, 卖出, 沽空, 平多), and the codes of Taiwan
// brokers (現買, 沖賣, 資買, 券賣, 集買, OT賣, 融資買進, 現沖賣出, 新買, 平賣); whether a fill opens or
// closes a position; and the day-trade mark. Pure functions over cell texts.

#include "domain/trading/enums.h"

#include <QStringView>

#include <optional>

namespace pennaro::importing {

enum class PositionEffect { unknown, open, close };

struct SideReading {
    Side side = Side::buy;
    PositionEffect effect = PositionEffect::unknown;
    bool dayTrade = false; // 沖買, 現沖賣出, 當沖
};

// The side a cell names; none for a blank cell and for a text that is no side word ("X", "-1").
std::optional<SideReading> readSide(QStringView text);

// What an opening/closing cell says of a fill on `side`: "O", "C", "C;P", "Open", "TO CLOSE", 新倉,
// 平倉, or the trade class beside the side (融資 opens a buy, 融券 opens a sale; 現沖 and 當沖 mark a
// day trade). Unknown for blank or other texts.
struct OpenCloseReading {
    PositionEffect effect = PositionEffect::unknown;
    bool dayTrade = false;
};
OpenCloseReading readOpenClose(QStringView text, Side side);

// The direction of the position a fill belongs to: a closing sell closed a long.
Direction directionOf(const SideReading& reading);

} // namespace pennaro::importing
