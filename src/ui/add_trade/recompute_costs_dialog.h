#pragma once

#include "domain/trading/tax_calculator.h"

#include <QString>

class QWidget;

namespace pennaro {

enum class CostsAnswer { recompute, keep, cancel };

// Asks whether an edited trade whose stored fee and tax did not come from the fee settings (a
// broker's amounts from an import) should have them computed again, showing both pairs in the
// quote currency. Closing the dialog or "取消" gives cancel: the save stops and nothing is written.
CostsAnswer askRecomputeCosts(QWidget* parent, const FeeTax& stored, const FeeTax& recomputed,
                              const QString& quoteCurrency);

} // namespace pennaro
