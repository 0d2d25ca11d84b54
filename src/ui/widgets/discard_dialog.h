#pragma once

#include <QString>

class QWidget;

namespace pennaro {

// "放棄未儲存的變更？" (or another question) with `text` explaining what would be lost: true only when
// the user chooses to leave without saving; Esc, "繼續編輯" and closing the dialog keep the page.
bool confirmDiscard(QWidget* parent, const QString& text,
                    const QString& title = QStringLiteral("放棄未儲存的變更？"));

} // namespace pennaro
