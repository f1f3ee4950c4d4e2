// Message boxes found by the filter on show events, read from the QMessageBox and
// answered with a mouse click on one of its buttons.
#include "tests/support/ui/MessageBoxAnswers.h"

#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"
#include "tests/support/ui/ShowWatch.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace httpd::test::gui {

using platform::ui::MessageButtons;
using platform::ui::MessageIcon;
using platform::ui::MessageResult;

namespace {

using Responder = std::function<MessageResult(const MessageBoxRequest&)>;

// UI thread only.
Responder& CurrentResponder()
{
    static Responder responder;
    return responder;
}

std::optional<MessageIcon> IconOf(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical:
        return MessageIcon::Error;
    case QMessageBox::Question:
        return MessageIcon::Question;
    case QMessageBox::Information:
        return MessageIcon::Information;
    default:
        return std::nullopt;
    }
}

std::optional<MessageButtons> ButtonsOf(QMessageBox::StandardButtons buttons)
{
    if (buttons == QMessageBox::Ok)
        return MessageButtons::Ok;
    if (buttons == (QMessageBox::Yes | QMessageBox::No))
        return MessageButtons::YesNo;
    return std::nullopt;
}

std::optional<MessageResult> ResultOf(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageResult::Ok;
    case QMessageBox::Yes:
        return MessageResult::Yes;
    case QMessageBox::No:
        return MessageResult::No;
    default:
        return std::nullopt;
    }
}

QMessageBox::StandardButton ButtonFor(MessageResult answer)
{
    switch (answer) {
    case MessageResult::Ok:
        return QMessageBox::Ok;
    case MessageResult::Yes:
        return QMessageBox::Yes;
    case MessageResult::No:
        return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

MessageBoxRequest Read(QMessageBox* box)
{
    auto* owner = dynamic_cast<platform::ui::detail::DialogWindow*>(box->parentWidget());
    QPushButton* defaultButton = box->defaultButton();
    return MessageBoxRequest {
        owner ? owner->Record() : nullptr,
        box->text().toStdString(),
        box->windowTitle().toStdString(),
        IconOf(box->icon()),
        ButtonsOf(box->standardButtons()),
        defaultButton ? ResultOf(box->standardButton(defaultButton)) : std::nullopt,
    };
}

// The box is shown before its loop starts, and a box closed before then would
// leave that loop waiting: the answer comes from inside the loop.
void Answer(QMessageBox* box, MessageResult answer)
{
    QAbstractButton* button = box->button(ButtonFor(answer));
    if (!button) {
        ADD_FAILURE() << "the message box \"" << box->text().toStdString() << "\" has no button for answer "
                      << static_cast<int>(answer);
        QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Escape); });
        return;
    }
    // The button is the timer's context: gone, it takes the click with it.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

void OnWindowShown(QWidget* window)
{
    auto* box = qobject_cast<QMessageBox*>(window);
    if (!box)
        return;
    // Copied: the responder may set another responder while it runs.
    Responder responder = CurrentResponder();
    if (responder)
        Answer(box, responder(Read(box)));
}

}

void SetMessageBoxResponder(std::function<MessageResult(const MessageBoxRequest&)> responder)
{
    platform::ui::detail::OnUi([&] {
        detail::WatchShownWindows(OnWindowShown);
        CurrentResponder() = std::move(responder);
    });
}

}
