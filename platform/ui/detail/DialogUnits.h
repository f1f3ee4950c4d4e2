// Dialog units to pixels from the dialog font's metrics, as on the original
// platform, and the dialog font itself.
#pragma once

#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QString>

namespace platform::ui::detail {

// Remembers the desktop's default sans-serif face; called by InitializeControls.
void ChooseDialogFontFamily();
const QString& DesktopSansFamily();

// The template's font; "MS Sans Serif" stands for the desktop's sans-serif face.
QFont DialogFont(const DialogTemplate& dialogTemplate);

// Horizontal base unit: the average width of the Latin letters; vertical: the
// font's height.
void BaseUnits(const QFont& font, int* baseX, int* baseY);

// units * base / divisor, rounded to the nearest integer as MulDiv rounds.
int ToPixels(int units, int base, int divisor);

}
