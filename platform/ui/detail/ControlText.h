// Reading and writing the text that a control shows, whatever its kind.
#pragma once

#include <QString>

class QWidget;

namespace platform::ui::detail {

// The control's text; lists and progress bars have none.
QString TextOf(const QWidget* control);
void SetTextOf(QWidget* control, const QString& text);

}
