// A dialog's window grabbed into a PNG file.
#include "tests/support/ui/Screenshot.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/StaticText.h"
#include "platform/ui/detail/UiCall.h"

#include <QPixmap>

namespace httpd::test::gui {

bool SaveScreenshot(platform::ui::Dialog* dialog, const std::string& pngPath)
{
    return platform::ui::detail::OnUi([&] {
        platform::ui::detail::DialogWindow* window = platform::ui::detail::LiveWindow(dialog);
        if (!window)
            return false;
        // Lists and texts show their changes at the refresh pace; the picture shows
        // them as they are, not as of their last refresh.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (auto* list = dynamic_cast<platform::ui::detail::ListBox*>(child))
                list->Refresh();
            else if (auto* text = dynamic_cast<platform::ui::detail::StaticText*>(child))
                text->Refresh();
        }
        return window->grab().save(QString::fromStdString(pngPath), "PNG");
    });
}

}
