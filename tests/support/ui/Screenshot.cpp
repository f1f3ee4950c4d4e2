// A dialog's window grabbed into a PNG file.
#include "tests/support/ui/Screenshot.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/StaticText.h"
#include "platform/ui/detail/UiCall.h"

#include <QImage>
#include <QPixmap>

namespace httpd::test::gui {

// The window is looked up, brought up to date and rendered within one OnUi call. grab() renders
// the widgets themselves rather than copying the screen, so other windows lying over the dialog do
// not get into the picture.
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

namespace {

// Gives a null image when the control cannot be read, which both callers below take as the sign
// that it is gone. It touches widgets directly, so it must be called from inside OnUi. The
// conversion fixes the layout at one 32-bit 0xAARRGGBB value a pixel, which GrabControl relies on
// when it copies whole rows.
QImage ControlImage(platform::ui::Dialog* dialog, int id)
{
    QWidget* control = platform::ui::detail::ReadableControl(dialog, id);
    return control ? control->grab().toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
}

}

// A null image has no width and no height, so a control that is gone leaves Pixels empty and the
// loop unentered.
Picture GrabControl(platform::ui::Dialog* dialog, int id)
{
    return platform::ui::detail::OnUi([&] {
        const QImage image = ControlImage(dialog, id);
        Picture picture;
        picture.Width = image.width();
        picture.Height = image.height();
        // A control 100 units wide on a screen of ratio 2 gives a Width of 200.
        picture.DevicePixelRatio = image.devicePixelRatio();
        picture.Pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            // Rows are appended top to bottom without gaps, as Picture::At expects: with a Width
            // of 200, At(3, 2) reads element 403.
            const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            picture.Pixels.insert(picture.Pixels.end(), row, row + image.width());
        }
        return picture;
    });
}

bool SaveControlScreenshot(platform::ui::Dialog* dialog, int id, const std::string& pngPath)
{
    return platform::ui::detail::OnUi([&] {
        const QImage image = ControlImage(dialog, id);
        return !image.isNull() && image.save(QString::fromStdString(pngPath), "PNG");
    });
}

}
