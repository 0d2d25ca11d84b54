#pragma once

#include <QString>

namespace pennaro::test {

// The test run's throw-away home: HOME, which the test mains point at a temporary folder. (On Windows
// QDir::homePath() is the profile folder whatever HOME says.)
QString testHome();

// A fresh, empty folder under the test run's temporary home; removed when the test program ends.
QString freshDir();

} // namespace pennaro::test
