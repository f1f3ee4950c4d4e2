// UseDarkPalette over QApplication's palette.
#include "tests/support/ui/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace httpd::test::gui {

void UseDarkPalette(bool dark)
{
    if (!dark) {
        // The style's palette replaces the dark one completely, so no dark colour is left over.
        QApplication::setPalette(QApplication::style()->standardPalette());
        return;
    }
    QPalette palette;
    const QColor ground(0x20, 0x22, 0x26), text(0xe8, 0xe8, 0xe8);
    // Setting a role without a colour group sets it for active, inactive and disabled widgets
    // alike, so disabled text is light too.
    for (QPalette::ColorRole role : { QPalette::Window, QPalette::Base, QPalette::Button })
        palette.setColor(role, ground);
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(role, text);
    QApplication::setPalette(palette);
}

}
