// Test seams that read a dialog as the user sees it: places, texts, states and a
// screenshot. A dialog that is gone reads as empty.
#include "platform/ui/Testing.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/ControlText.h"
#include "platform/ui/detail/UiCall.h"

#include <QLineEdit>
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/StaticText.h"
#include <QPixmap>
#include <QProgressBar>

namespace platform::ui::testing {

using detail::LiveWindow;
using detail::OnUi;
using detail::ReadableControl;

namespace {

Rect RectOf(const QRect& rect)
{
    return Rect { rect.x(), rect.y(), rect.width(), rect.height() };
}

}

// An id that names no control gives 0, 0, 0, 0. Controls are direct children of the window, so
// Qt's parent-relative geometry() already counts from the client area's corner and needs no
// mapping.
Rect ControlGeometry(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control ? RectOf(control->geometry()) : Rect {};
    });
}

Rect WindowGeometry(Dialog* dialog)
{
    return OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return Rect {};
        // Position and size come from different rectangles: frameGeometry() includes the title bar
        // and borders, while width() and height() leave them out. A 300 by 200 client area in a
        // frame at 100, 50 gives 100, 50, 300, 200, however thick the frame is.
        const QPoint frame = window->frameGeometry().topLeft();
        return Rect { frame.x(), frame.y(), window->width(), window->height() };
    });
}

Rect ClientOrigin(Dialog* dialog)
{
    return OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return Rect {};
        // Mapping the client area's own corner leaves the frame out, so this point differs from
        // WindowGeometry's by the thickness of the left border and the title bar.
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        return Rect { origin.x(), origin.y(), window->width(), window->height() };
    });
}

bool IsVisible(Dialog* dialog)
{
    return OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        return window && window->isVisible();
    });
}

bool IsControlEnabled(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control && control->isEnabled();
    });
}

bool HasFocus(Dialog* dialog, int id)
{
    return OnUi([=] {
        // The window's own focus widget: it holds even while the window is not active.
        QWidget* control = ReadableControl(dialog, id);
        // LiveWindow needs no null check here: a control was found, so the window exists, and
        // nothing else runs on the UI thread between the two lookups.
        return control && LiveWindow(dialog)->focusWidget() == control;
    });
}

bool HasIcon(Dialog* dialog)
{
    return OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        return window && window->HasOwnIcon;
    });
}

std::string WindowTitle(Dialog* dialog)
{
    return OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        return window ? window->windowTitle().toStdString() : std::string();
    });
}

std::string ControlText(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control ? detail::TextOf(control).toStdString() : std::string();
    });
}

int ControlLimit(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* edit = ReadableControl<QLineEdit>(dialog, id);
        // The cast yields null for a control that is not an edit box, so such an id reads 0, just
        // as a missing one does.
        return edit ? edit->maxLength() : 0;
    });
}

int ProgressPosition(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* bar = ReadableControl<QProgressBar>(dialog, id);
        return bar ? bar->value() : 0;
    });
}

int ListCurrentIndex(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* list = ReadableControl<detail::ListBox>(dialog, id);
        // Read from the layer's own list, so it is right even before the view's next refresh. None
        // is -1, because 0 is the first entry.
        return list ? list->Current() : -1;
    });
}

std::string ListEntryText(Dialog* dialog, int id, int index)
{
    return OnUi([=] {
        auto* list = ReadableControl<detail::ListBox>(dialog, id);
        return list ? list->Text(index).toStdString() : std::string();
    });
}

void DialogBaseUnits(Dialog* dialog, int* baseX, int* baseY)
{
    // The pointers are copied but their targets belong to the caller, which works because OnUi
    // returns only after the block has run. Both must be non-null: they are written even when the
    // dialog is gone, as 0.
    OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        *baseX = window ? window->BaseX : 0;
        *baseY = window ? window->BaseY : 0;
    });
}

bool SaveScreenshot(Dialog* dialog, const std::string& pngPath)
{
    return OnUi([&] {
        detail::DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return false;
        // The picture shows the lists as they are, not as of their last refresh.
        for (QWidget* child : window->findChildren<QWidget*>()) {
            // Found by dynamic_cast because ListBox declares no Q_OBJECT, so Qt's own type search
            // could not tell it from a plain QListView.
            if (auto* list = dynamic_cast<detail::ListBox*>(child))
                list->Refresh();
            else if (auto* text = dynamic_cast<detail::StaticText*>(child))
                text->Refresh();
        }
        // grab() has the widget paint itself instead of copying the screen, so windows lying over
        // it do not show and the frame is missing. The format is PNG whatever the path's
        // extension.
        return window->grab().save(QString::fromStdString(pngPath), "PNG");
    });
}

}
