#pragma once

#include "ui/home/home_context.h"

#include <functional>

class QWidget;

namespace pennaro {

// The capital on which the monthly return is computed, edited from the home screen's return card.
//
// Under an account filter that leaves exactly one account the amount becomes that account's
// initial capital (converted through the current USD rate when the account keeps another currency
// than the display currency). With no single account it is stored in the settings, unless several
// accounts already carry capital, which is then edited on the accounts screen (a message says so).
// onSaved runs after a write, so the home screen can reload its capital.
void editCapital(QWidget* parent, const HomeContext& context, std::function<void()> onSaved);

} // namespace pennaro
