#pragma once

#include <QString>

namespace pennaro::test {

// A fresh, empty folder under the test run's temporary home; removed when the test program ends.
QString freshDir();

}  // namespace pennaro::test
