// WithLinkHidden: the key from the settings, hidden in a text.
#include "server/session/HiddenLink.h"

#include "server/text/LinkKeyText.h"
#include "settings/ServerSettings.h"

std::string WithLinkHidden(const char* text)
{
    // Hidden whether or not the link is on now: a key that was in use is no less a
    // secret after the box is cleared, since ticking it again brings it back.
    char key[LinkKeyCapacity];
    ReadLinkKey(key);
    return HideLinkKey(text, key);
}
