// One event filter on the application that sees each window as it is shown, for
// the parts of the test support that act on windows when they appear: the program
// itself has no hook for tests. UI thread only.
#pragma once

class QWidget;

namespace httpd::test::gui::detail {

// From now on, calls handler with every top-level window that is being shown,
// before the window handles its own show event. A handler given twice is called
// once. Needs the application to exist.
void WatchShownWindows(void (*handler)(QWidget* window));

}
