// The desktop's theme as a test sets it.
#pragma once

namespace httpd::test::gui {

// Gives every window of the program a dark palette (light text on dark ground), as
// a dark desktop theme does, or the style's own palette again. UI thread only.
void UseDarkPalette(bool dark);

}
