// Reading and writing the text that a control shows, whatever its kind.
#pragma once

#include <QString>

class QWidget;

namespace platform::ui::detail {

// The control's text; lists and progress bars have none, and a QR code's is the
// text it encodes.
QString TextOf(const QWidget* control);
void SetTextOf(QWidget* control, const QString& text);

// A tooltip that shows the text as it is: a text that would pass for markup (one
// that begins with a tag) is escaped.
QString PlainToolTip(const QString& text);

}
