#pragma once

#include "ui/add_trade/entry_rules.h"

#include <QString>

#include <optional>

class QWidget;

namespace pennaro {

// Asks the user to confirm or enter the TWD rate of quoteCurrency when no live rate could be had,
// starting from the approximate rate when there is one. The confirmed rates (USD = TWD ÷ 32), or
// nothing when the user cancels the save.
std::optional<entry::Rates> confirmFallbackFx(QWidget* parent, const QString& quoteCurrency,
                                              const std::optional<entry::Rates>& fallback);

} // namespace pennaro
