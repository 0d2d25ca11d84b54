#pragma once

// Keys of the settings store and the defaults that apply when a key is missing or blank.

#include <QLatin1StringView>

#include <array>
#include <utility>

namespace pennaro::keys {

inline constexpr char selectedAccount[] = "selected_account";
inline constexpr char displayCurrency[] = "display_currency";
inline constexpr char capitalAmount[] = "capital_amount";
inline constexpr char capitalCurrency[] = "capital_currency";
inline constexpr char legacyCapitalUsd[] = "capital_USD";
inline constexpr char legacyCapitalTwd[] = "capital_TWD";
inline constexpr char customStrategyTags[] = "custom_strategy_tags";
inline constexpr char customMistakeTags[] = "custom_mistake_tags";
inline constexpr char riskDailyLossLimit[] = "risk.dailyLossLimit";
inline constexpr char riskLossStreak[] = "risk.lossStreak";
// How many imports have added rows to the journal, counted up by each in its own transaction. A
// window that sees another program's commit reads just the new rows when this count moved and
// nothing else changed, and the whole journal otherwise. Not shown anywhere.
inline constexpr char journalAppends[] = "journal.appends";
// The folder the daily backup also writes its copy to; blank or absent: none.
inline constexpr char backupSecondFolder[] = "backup.secondFolder";
// The risk calculator's last inputs: a JSON object of its fields' texts by name, and the account
// filter its capital was typed for.
inline constexpr char riskCalculatorInputs[] = "risk.calculator";
// The main window's place: "x,y,width,height,maximised" of its normal geometry (maximised 0 or 1).
inline constexpr char windowGeometry[] = "window.geometry";
// The folder each file dialog was last used in.
inline constexpr char folderImport[] = "folder.import";
inline constexpr char folderImages[] = "folder.images";
inline constexpr char folderBackupExport[] = "folder.backupExport";
inline constexpr char folderBackupRestore[] = "folder.backupRestore";

// The fourteen fee and tax settings with their defaults, in the order the settings are listed.
inline constexpr std::array<std::pair<const char*, const char*>, 14> feeDefaults{{
    {"fee.tw.rate", "0.001425"},
    {"fee.tw.discount", "1.0"},
    {"fee.tw.min", "20"},
    {"fee.tw.stt", "0.003"},
    {"fee.tw.sttday", "0.0015"},
    {"fee.tw.stt.etf", "0.001"},
    {"fee.us.flat", "0"},
    {"fee.us.sec", "0.0000278"},
    {"fee.us.wht", "0.30"},
    {"fee.crypto.spot", "0.001"},
    {"fee.crypto.contract", "0.00055"},
    {"fee.commission", "0"},
    {"fee.fut.perlot", "50"},
    {"fee.fut.tax", "0.00002"},
}};

} // namespace pennaro::keys
