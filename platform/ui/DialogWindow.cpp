// The dialog window: its frame from the template, and Qt's events turned into the
// procedure's messages. The window never closes itself: the close box, Escape and
// Enter only reach the procedure.
#include "platform/ui/detail/DialogWindow.h"

#include "platform/ui/detail/ControlFactory.h"
#include "platform/ui/detail/DialogLife.h"
#include "platform/ui/detail/DialogUnits.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace platform::ui::detail {

namespace {

Qt::WindowFlags FlagsFor(const DialogTemplate& dialogTemplate, bool owned)
{
    // An ownerless dialog is the program's main window, with its own taskbar entry.
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (dialogTemplate.Style & TitleBar)
        flags |= Qt::WindowTitleHint;
    if (dialogTemplate.Style & SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (dialogTemplate.Style & MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

}

DialogWindow::DialogWindow(Dialog* record, const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner, FlagsFor(dialogTemplate, owner != nullptr))
    , record_(record)
{
    setWindowTitle(QString::fromUtf8(dialogTemplate.Caption ? dialogTemplate.Caption : ""));
    setFont(DialogFont(dialogTemplate));
    BaseUnits(font(), &BaseX, &BaseY);
    setFixedSize(ToPixels(dialogTemplate.Width, BaseX, 4), ToPixels(dialogTemplate.Height, BaseY, 8));
    setSizeGripEnabled(false);
    controls_ = BuildControls(this, dialogTemplate.Controls);
    // Escape and Enter must reach the dialog before the focused control acts on them.
    for (const ControlEntry& entry : controls_)
        entry.Widget->installEventFilter(this);
    if (owner) {
        setWindowModality(Qt::WindowModal);
        move(owner->mapToGlobal(QPoint(0, 0)));
    } else {
        move(0, 0);
    }
}

DialogWindow::~DialogWindow()
{
    // Children that go away now (a list emptied, say) must reach no procedure.
    destroying_ = true;
    if (record_->Loop)
        record_->Loop->quit();
    ForgetDialog(record_);
}

const ControlEntry* DialogWindow::Entry(int id) const
{
    for (const ControlEntry& entry : controls_) {
        if (entry.Id == id)
            return &entry;
    }
    return nullptr;
}

QWidget* DialogWindow::Control(int id) const
{
    const ControlEntry* entry = Entry(id);
    return entry ? entry->Widget : nullptr;
}

bool DialogWindow::Send(const Message& message)
{
    if (destroying_ || record_->Ended || !record_->Procedure)
        return false;
    return record_->Procedure(record_, message);
}

void DialogWindow::FocusFirstControl()
{
    for (const ControlEntry& entry : controls_) {
        if ((entry.Widget->focusPolicy() & Qt::TabFocus) && entry.Widget->isEnabled()) {
            entry.Widget->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void DialogWindow::StartTimer(int periodMilliseconds)
{
    if (!timer_) {
        timer_ = new QTimer(this);
        connect(timer_, &QTimer::timeout, this, [this] { (void)Send(Message { MessageKind::Timer }); });
    }
    timer_->start(periodMilliseconds);
}

void DialogWindow::StopTimer()
{
    if (timer_)
        timer_->stop();
}

bool DialogWindow::HandleDialogKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: {
        Message message { MessageKind::Command };
        message.ControlId = CommandEscape;
        (void)Send(message);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A focused push button takes Enter as a click, which sends its own command.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->window() == this && button->isEnabled()) {
            button->click();
            return true;
        }
        Message message { MessageKind::Command };
        message.ControlId = CommandEnter;
        (void)Send(message);
        return true;
    }
    default:
        return false;
    }
}

bool DialogWindow::MayRepaintNow()
{
    if (repaintPace_.Due()) {
        repaintPace_.Refreshed();
        return true;
    }
    // Qt posts no further update request until this one is handled, so one later
    // request repaints everything that changed meanwhile.
    repaintPace_.Request(
        this, [this] { QCoreApplication::postEvent(this, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority); });
    return false;
}

bool DialogWindow::event(QEvent* event)
{
    if (event->type() == QEvent::UpdateRequest && !MayRepaintNow())
        return true;
    return QDialog::event(event);
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && HandleDialogKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    if (!HandleDialogKey(event))
        QDialog::keyPressEvent(event);
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    // The close box, Alt+F4 and the window manager only ask: the procedure decides.
    event->ignore();
    (void)Send(Message { MessageKind::Close });
}

void DialogWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized;
        const bool now = windowState() & Qt::WindowMinimized;
        if (was != now) {
            Message message { MessageKind::Size };
            message.Minimized = now;
            (void)Send(message);
        }
    }
    QDialog::changeEvent(event);
}

}
