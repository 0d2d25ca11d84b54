#pragma once

namespace pennaro {

class AppDatabase;
class FxService;
class HomePage;

// Names the screens the home page opens that it cannot build itself: the shell is the one place
// that knows every screen.
void wireHomeDestinations(HomePage& home, AppDatabase& db, FxService& fx);

} // namespace pennaro
