#pragma once

// pennaro-cli: a thin command-line front over the same domain and data functions as the screens.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace pennaro::cli {

// A wrong command line: printed with the usage, exit code 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int exitOk = 0;
inline constexpr int exitFailure = 1;
inline constexpr int exitUsage = 2;

// Runs the command line (without the program name); writes its JSON to stdout and errors to stderr.
int run(const QStringList& arguments);

} // namespace pennaro::cli
