// Reading the widgets behind a dialog's controls, on the UI thread.
#include "tests/support/ui/WindowQueries.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/ControlText.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/QrCodeView.h"
#include "platform/ui/detail/StaticText.h"
#include "platform/ui/detail/UiCall.h"
#include "platform/ui/detail/WrappedText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QToolTip>

namespace httpd::test::gui {

using platform::ui::ControlKind;
using platform::ui::Dialog;
using platform::ui::detail::DialogWindow;
using platform::ui::detail::LiveWindow;
using platform::ui::detail::OnUi;
using platform::ui::detail::ReadableControl;

namespace {

// Counts the paint events of the widget it watches; a child of that widget.
class PaintCounter : public QObject {
public:
    // Parenting to the watched widget settles ownership: Qt deletes the counter along with the
    // control, so the plain new in PaintCount needs no matching delete.
    explicit PaintCounter(QWidget* watched)
        : QObject(watched)
    {
        // PaintCount finds the counter again by this name, so the two strings must stay equal. If
        // they differed, each call would install another counter and return 0.
        setObjectName(QStringLiteral("PaintCounter"));
        watched->installEventFilter(this);
    }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Count;
        // False passes the event on, so the control still paints itself; true would swallow the
        // events being counted.
        return false;
    }
};

Rect RectOf(const QRect& rect)
{
    return Rect { rect.x(), rect.y(), rect.width(), rect.height() };
}

// Takes the first class that matches, so the order of the tests counts where one widget class
// derives from another.
std::optional<ControlKind> KindOf(const QWidget* control)
{
    if (qobject_cast<const QGroupBox*>(control))
        return ControlKind::GroupBox;
    if (dynamic_cast<const platform::ui::detail::ListBox*>(control))
        return ControlKind::ListBox;
    if (qobject_cast<const QLineEdit*>(control))
        return ControlKind::Edit;
    // Has to come before the QLabel test below. A StaticText is also a QLabel, as ShownText relies
    // on, and would otherwise be reported as SelectableText.
    if (dynamic_cast<const platform::ui::detail::StaticText*>(control))
        return ControlKind::Static;
    if (qobject_cast<const QProgressBar*>(control))
        return ControlKind::ProgressBar;
    if (qobject_cast<const QCheckBox*>(control))
        return ControlKind::CheckBox;
    if (qobject_cast<const QPushButton*>(control))
        return ControlKind::PushButton;
    // Two widget classes stand for this one kind. SelectedText reads the QLabel form,
    // ShowsWholeText and CopiedSelection the WrappedText form.
    if (qobject_cast<const QLabel*>(control) || dynamic_cast<const platform::ui::detail::WrappedText*>(control))
        return ControlKind::SelectableText;
    if (dynamic_cast<const platform::ui::detail::QrCodeView*>(control))
        return ControlKind::QrCode;
    // ControlKindOf therefore gives the same empty answer for a widget of no known class as for a
    // control that is gone.
    return std::nullopt;
}

}

Rect ControlGeometry(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        // A missing control gives four zeros, which ExpectTemplateArrangement reports through its
        // checks that width and height are above 0.
        return control ? RectOf(control->geometry()) : Rect {};
    });
}

Rect WindowGeometry(Dialog* dialog)
{
    return OnUi([=] {
        DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return Rect {};
        // The frame's corner includes the title bar and borders, while width() and height() leave
        // them out. With a border of 8 and a title bar of 30 pixels, a frame at 100,100 has its
        // client area at 108,130: this function returns the first pair, ClientOrigin the second,
        // and both the same size.
        const QPoint frame = window->frameGeometry().topLeft();
        return Rect { frame.x(), frame.y(), window->width(), window->height() };
    });
}

Rect ClientOrigin(Dialog* dialog)
{
    return OnUi([=] {
        DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return Rect {};
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        return Rect { origin.x(), origin.y(), window->width(), window->height() };
    });
}

bool IsVisible(Dialog* dialog)
{
    return OnUi([=] {
        DialogWindow* window = LiveWindow(dialog);
        // Qt also counts a minimised or covered window as visible, so false means hidden or gone.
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
        // The control is tested first, so the window is dereferenced only after a control was
        // found in it.
        return control && LiveWindow(dialog)->focusWidget() == control;
    });
}

bool HasIcon(Dialog* dialog)
{
    return OnUi([=] {
        // Without one of its own, a window shows the application's icon.
        DialogWindow* window = LiveWindow(dialog);
        // Qt sets this attribute when setWindowIcon is called on the window itself, whereas
        // windowIcon() would also return the inherited icon.
        return window && window->testAttribute(Qt::WA_SetWindowIcon);
    });
}

std::string WindowTitle(Dialog* dialog)
{
    return OnUi([=] {
        DialogWindow* window = LiveWindow(dialog);
        return window ? window->windowTitle().toStdString() : std::string();
    });
}

std::optional<ControlKind> ControlKindOf(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control ? KindOf(control) : std::nullopt;
    });
}

std::string ControlText(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control ? platform::ui::detail::TextOf(control).toStdString() : std::string();
    });
}

int ControlLimit(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* edit = ReadableControl<QLineEdit>(dialog, id);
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
        auto* list = ReadableControl<platform::ui::detail::ListBox>(dialog, id);
        // Missing lists read as -1 because 0 is the index of the first entry.
        return list ? list->Current() : -1;
    });
}

std::string ListEntryText(Dialog* dialog, int id, int index)
{
    return OnUi([=] {
        auto* list = ReadableControl<platform::ui::detail::ListBox>(dialog, id);
        return list ? list->Text(index).toStdString() : std::string();
    });
}

std::string ListEntryToolTip(Dialog* dialog, int id, int index)
{
    return OnUi([=] {
        auto* list = ReadableControl<platform::ui::detail::ListBox>(dialog, id);
        if (!list)
            return std::string();
        // What the pointer resting on the entry sends the view.
        list->Refresh();
        // The refresh above comes first because the row's rectangle is taken from the view, which
        // may lag behind the entries. The point is in viewport coordinates, and the event also
        // needs it in screen coordinates.
        const QPoint at = list->visualRect(list->model()->index(index, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        // sendEvent delivers before it returns, so the accepted flag can be read straight after,
        // and the event may live on the stack.
        QCoreApplication::sendEvent(list->viewport(), &help);
        // A view that shows no tooltip ignores the event; the last tooltip may take a
        // moment to go.
        const std::string shown
            = help.isAccepted() && QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
        // Hidden only after the text has been copied, so that this tooltip does not linger into
        // the next query.
        QToolTip::hideText();
        return shown;
    });
}

std::string ShownText(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* label = ReadableControl<QLabel>(dialog, id);
        // The cast gives null for a null label as well as for another kind of label, so both skip
        // the refresh.
        if (auto* text = dynamic_cast<platform::ui::detail::StaticText*>(label))
            text->Refresh();
        return label ? label->text().toStdString() : std::string();
    });
}

std::string ControlToolTip(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        if (auto* text = dynamic_cast<platform::ui::detail::StaticText*>(control))
            text->Refresh();
        return control ? control->toolTip().toStdString() : std::string();
    });
}

std::string SelectedText(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* label = ReadableControl<QLabel>(dialog, id);
        return label ? label->selectedText().toStdString() : std::string();
    });
}

bool ShowsWholeText(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* wrapped = ReadableControl<platform::ui::detail::WrappedText>(dialog, id);
        if (!wrapped)
            return false;
        // It wraps anywhere, so it is whole when its lines take no more than its height.
        const QSizeF size = wrapped->document()->size();
        const qreal lineHeight = wrapped->fontMetrics().lineSpacing();
        // The document's height is taken as a number of lines, hence the multiplication. Three
        // lines at a spacing of 15 need 45 pixels: a viewport of 44 still passes through the one
        // pixel of tolerance, one of 43 does not.
        return size.height() * lineHeight <= wrapped->viewport()->height() + 1;
    });
}

std::string CopiedSelection(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* wrapped = ReadableControl<platform::ui::detail::WrappedText>(dialog, id);
        if (!wrapped)
            return std::string();
        // Goes through the real clipboard, so the result includes whatever the widget does to the
        // text on copying. The call replaces the clipboard's content and leaves the whole text
        // selected.
        wrapped->selectAll();
        wrapped->copy();
        return QGuiApplication::clipboard()->text().toStdString();
    });
}

int EditCursorPosition(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* edit = ReadableControl<QLineEdit>(dialog, id);
        // 0 is a real position, before the first character, so a missing box reads as -1.
        return edit ? edit->cursorPosition() : -1;
    });
}

int PaintCount(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* control = ReadableControl<QWidget>(dialog, id);
        if (!control)
            return 0;
        // The first call for a control finds no counter, installs one and returns 0; if the
        // control is then painted twice, the next call returns 2. Only direct children are
        // searched, so a counter on a nested widget is not mistaken for this one's.
        auto* counter = control->findChild<PaintCounter*>(QStringLiteral("PaintCounter"), Qt::FindDirectChildrenOnly);
        if (!counter)
            counter = new PaintCounter(control);
        return counter->Count;
    });
}

}
