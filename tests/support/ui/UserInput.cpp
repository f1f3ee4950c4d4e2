// The user's actions as QtTest's key and mouse events, sent to the widgets behind
// a dialog's controls.
#include "tests/support/ui/UserInput.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/UiCall.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <optional>

namespace httpd::test::gui {

using platform::ui::Dialog;
using platform::ui::detail::DialogWindow;
using platform::ui::detail::LiveWindow;
using platform::ui::detail::OnUi;
using platform::ui::detail::ReadableControl;

namespace {

// Where the user clicks a button: a check box toggles only when its box or its
// label is hit, and the middle of a wide check box may be neither.
QPoint ClickPoint(QAbstractButton* button)
{
    auto* box = qobject_cast<QCheckBox*>(button);
    if (!box)
        return button->rect().center();
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
}

// The id of the control that this widget stands for, if any.
std::optional<int> IdOf(const DialogWindow* window, const QWidget* widget)
{
    for (const platform::ui::detail::ControlEntry& entry : window->Controls()) {
        if (entry.Widget == widget)
            return entry.Id;
    }
    return std::nullopt;
}

Qt::Key KeyOf(char32_t character)
{
    if (character >= 'a' && character <= 'z')
        return static_cast<Qt::Key>(Qt::Key_A + static_cast<int>(character - 'a'));
    // Qt's codes of the printable ASCII keys are the characters themselves.
    if (character >= 0x20 && character < 0x7f)
        return static_cast<Qt::Key>(character);
    return Qt::Key_unknown;
}

}

void PressKey(Dialog* dialog, Key key)
{
    OnUi([=] {
        DialogWindow* window = LiveWindow(dialog);
        if (!window)
            return;
        QWidget* target = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(target, key == Key::Escape ? Qt::Key_Escape : Qt::Key_Return);
    });
}

void ClickControl(Dialog* dialog, int id)
{
    OnUi([=] {
        if (auto* button = ReadableControl<QAbstractButton>(dialog, id))
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, ClickPoint(button));
    });
}

void DoubleClickControl(Dialog* dialog, int id)
{
    OnUi([=] {
        if (QWidget* control = ReadableControl(dialog, id))
            QTest::mouseDClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
    });
}

std::vector<int> TabThroughControls(Dialog* dialog)
{
    return OnUi([=] {
        std::vector<int> visited;
        DialogWindow* window = LiveWindow(dialog);
        QWidget* first = window ? window->focusWidget() : nullptr;
        if (!first)
            return visited;
        // Each control is visited once at most before the focus is back.
        const std::size_t mostStops = window->Controls().size();
        QWidget* focused = first;
        do {
            std::optional<int> id = IdOf(window, focused);
            visited.push_back(id ? *id : -1);
            QTest::keyClick(focused, Qt::Key_Tab);
            focused = window->focusWidget();
        } while (focused && focused != first && visited.size() <= mostStops);
        return visited;
    });
}

void SelectListEntry(Dialog* dialog, int id, int index)
{
    OnUi([=] {
        auto* list = ReadableControl<platform::ui::detail::ListBox>(dialog, id);
        if (!list || index < 0 || index >= list->Count())
            return;
        // The view shows the entries as of its last refresh, which its timer would
        // bring up to date before a user could see the entry.
        list->Refresh();
        const QModelIndex row = list->model()->index(index, 0);
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(row).center());
    });
}

void RequestClose(Dialog* dialog)
{
    OnUi([=] {
        if (DialogWindow* window = LiveWindow(dialog))
            window->close();
    });
}

void Minimize(Dialog* dialog)
{
    OnUi([=] {
        // The state change itself reaches the dialog as the window manager's would;
        // showMinimized() would also show the window again after the procedure hid it.
        DialogWindow* window = LiveWindow(dialog);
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
        QPointer<QLineEdit> edit = ReadableControl<QLineEdit>(dialog, id);
        for (char32_t character : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
            // A key may take the box away.
            if (!edit)
                return;
            QTest::sendKeyEvent(
                QTest::Click, edit.data(), KeyOf(character), QString::fromUcs4(&character, 1), Qt::NoModifier);
        }
    });
}

}
