#pragma once

// Qt strings in GoogleTest's failure messages as their text rather than their bytes.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
