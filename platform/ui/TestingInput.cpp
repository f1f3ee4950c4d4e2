// Test seams that act as the user: keys, clicks, list selection, the close and
// minimise boxes, and typing. Each takes the path that the user's action takes.
#include "platform/ui/Testing.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/UiCall.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include "platform/ui/detail/ListBox.h"
#include <QPointer>

namespace platform::ui::testing {

using detail::LiveWindow;
using detail::OnUi;
using detail::ReadableControl;

namespace {

// Presses and releases a key at the widget, as the keyboard would.
void SendKey(QWidget* target, int key, const QString& text)
{
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    // The press may have taken the widget away.
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

int KeyOf(char32_t character)
{
    if (character >= 'a' && character <= 'z')
        return Qt::Key_A + static_cast<int>(character - 'a');
    // Qt's codes of the printable ASCII keys are the characters themselves.
    if (character >= 0x20 && character < 0x7f)
        return static_cast<int>(character);
    return Qt::Key_unknown;
}

}

void PressKey(Dialog* dialog, Key key)
{
    OnUi([=] {
        detail::DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return;
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        if (key == Key::Escape)
            SendKey(target, Qt::Key_Escape, QStringLiteral("\x1b"));
        else
            SendKey(target, Qt::Key_Return, QStringLiteral("\r"));
    });
}

void ClickControl(Dialog* dialog, int id)
{
    OnUi([=] {
        // click() does nothing on a disabled button, as a mouse click does nothing.
        if (auto* button = ReadableControl<QAbstractButton>(dialog, id))
            button->click();
    });
}

void SelectListEntry(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        auto* list = ReadableControl<detail::ListBox>(dialog, id);
        if (!list || !list->isEnabled())
            return;
        if (list->focusPolicy() & Qt::ClickFocus)
            list->setFocus(Qt::MouseFocusReason);
        // Not in a quiet scope: the change reaches the procedure as a user's does.
        list->SelectAsUser(index);
    });
}

void RequestClose(Dialog* dialog)
{
    OnUi([=] {
        if (detail::DialogWindow* window = LiveWindow(dialog)) {
            QCloseEvent event;
            QCoreApplication::sendEvent(window, &event);
        }
    });
}

void Minimize(Dialog* dialog)
{
    OnUi([=] {
        // The state change itself reaches the dialog as the window manager's would;
        // showMinimized() would also show the window again after the procedure hid it.
        detail::DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return;
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        // The platform confirms the new state later; taken in now, a late
        // confirmation cannot undo a restore that the test makes next.
        QCoreApplication::processEvents();
    });
}

void TypeText(Dialog* dialog, int id, const std::string& text)
{
    OnUi([&] {
        auto* edit = ReadableControl<QLineEdit>(dialog, id);
        if (!edit || !edit->isEnabled())
            return;
        QPointer<QLineEdit> guard(edit);
        for (char32_t character :
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
            if (!guard)
                return;
            SendKey(edit, KeyOf(character), QString::fromUcs4(&character, 1));
        }
    });
}

}
