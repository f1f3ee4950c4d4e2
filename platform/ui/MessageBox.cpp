// ShowMessageBox: a modal QMessageBox over the owner's window, in a nested loop so
// that timers and calls from other threads go on.
#include "platform/ui/MessageBox.h"

#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogWindow.h"
#include "platform/ui/detail/UiCall.h"

#include <QMessageBox>

namespace platform::ui {

namespace {

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

MessageResult ShowQtBox(
    QWidget* owner, const QString& text, const QString& caption, MessageIcon icon, MessageButtons buttons)
{
    const bool yesNo = buttons == MessageButtons::YesNo;
    QMessageBox box(QtIcon(icon), caption, text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    if (yesNo)
        box.setDefaultButton(QMessageBox::Yes);
    if (owner)
        box.setWindowModality(Qt::WindowModal);
    const int answer = box.exec();
    if (!yesNo)
        return MessageResult::Ok;
    // Closed without a button (the close box, Escape), it says no.
    return answer == QMessageBox::Yes ? MessageResult::Yes : MessageResult::No;
}

}

MessageResult ShowMessageBox(
    Dialog* owner, const char* text, const char* caption, MessageIcon icon, MessageButtons buttons)
{
    return detail::OnUi([=] {
        return ShowQtBox(detail::LiveWindow(owner), QString::fromUtf8(text ? text : ""),
            QString::fromUtf8(caption ? caption : "Error"), icon, buttons);
    });
}

}
