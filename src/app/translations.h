#pragma once

class QCoreApplication;

namespace pennaro {

// Makes the toolkit's own texts read in Traditional Chinese like the rest of the program: Taiwan's
// locale becomes the default (month and weekday names of the date picker) and Qt's own translations
// (the buttons of standard dialogs, the file dialog, the calendar's tooltips) are loaded from Qt's
// translations folder or from a "translations" folder beside the program. Returns whether Qt's
// translations were found; without them those few texts stay in English.
bool installChineseTranslations(QCoreApplication& app);

} // namespace pennaro
