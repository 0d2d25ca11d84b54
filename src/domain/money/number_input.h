#pragma once

// Numbers as the user types them into a field. Input methods for Chinese type full-width digits, a
// full-width point and a full-width minus (０１２３４５６７８９．－); every number field reads them as
// their ASCII forms, so that "１２３．５" is 123.5 and never an unreadable text.

#include "domain/money/decimal.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace pennaro {

// The text trimmed, with full-width digits, point and minus turned into ASCII. Other characters
// (separators, letters) are kept, so that a parse still refuses them.
QString normalizedNumberInput(QStringView text);

// A typed number as an exact decimal: blank or unreadable text is none.
std::optional<Decimal> parseNumberInput(QStringView text);

// Whether a typed quantity or price lies beyond 10^12 either side of zero: such a figure is a slip on
// the keyboard, and the amounts made from it would no longer fit any screen.
bool exceedsTypedLimit(const Decimal& value);

} // namespace pennaro
