// The dialog templates and the icon of the program.
#pragma once

#include "platform/ui/DialogTemplate.h"

extern const platform::ui::DialogTemplate MainDialogTemplate; // 101, "Lintrawen HTTPd"
extern const platform::ui::DialogTemplate OptionsDialogTemplate; // 103, "Configure Options"
extern const platform::ui::IconImage MainIcon; // 102, 16 x 16, 16 colours
