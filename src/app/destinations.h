#pragma once

namespace pennaro {

class AppDatabase;
class FxService;
class HomePage;

// Names every screen the home page opens: the shell is the one place that knows every screen.
void wireHomeDestinations(HomePage& home, AppDatabase& db, FxService& fx);

} // namespace pennaro
