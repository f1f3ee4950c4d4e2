// Template controls to Qt widgets: the widget of each kind, its style bits, its
// place in pixels and its notifications.
#include "platform/ui/detail/ControlFactory.h"

#include "platform/ui/detail/DialogUnits.h"
#include "platform/ui/detail/ListBox.h"
#include "platform/ui/detail/QrCodeView.h"
#include "platform/ui/detail/StaticText.h"
#include "platform/ui/detail/WrappedText.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

namespace platform::ui::detail {

namespace {

// A check box that only toggles itself when its style says so.
class DialogCheckBox final : public QCheckBox {
public:
    DialogCheckBox(const QString& text, QWidget* parent, bool autoCheck)
        : QCheckBox(text, parent)
        , autoCheck_(autoCheck)
    {
    }

protected:
    // Qt calls this on a click, before it emits clicked. Without autoCheck the mark stays as it
    // was, and the dialog procedure, told by the same click, has to change it itself.
    void nextCheckState() override
    {
        if (autoCheck_)
            QCheckBox::nextCheckState();
    }

private:
    bool autoCheck_;
};

// Runs the window's procedure with a command message that carries the control's id and what
// happened to it. The procedure's answer is dropped, as no control here depends on it.
void SendCommand(DialogWindow* window, int id, int notification)
{
    Message message { MessageKind::Command };
    message.ControlId = id;
    message.Notification = notification;
    (void)window->Send(message);
}

QWidget* MakeGroupBox(const QString& text, DialogWindow* window)
{
    // The frame holds no children: the controls inside it are the dialog's own,
    // drawn over it.
    return new QGroupBox(text, window);
}

QWidget* MakeListBox(const ControlTemplate& control, DialogWindow* window)
{
    const int id = control.Id;
    const bool notifies = (control.Style & NotifySelection) != 0;
    // The callback keeps copies of the id and the style bit, not a reference to the template,
    // which need not live as long as the widget. QuietSelection is read at each selection change,
    // so code that raises it above zero silences the list for just that time.
    auto* list = new ListBox(window, !(control.Style & NoSelection), [window, id, notifies] {
        if (notifies && window->QuietSelection == 0)
            SendCommand(window, id, NotifySelectionChanged);
    });
    if (!(control.Style & Border))
        list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(
        control.Style & VerticalScrollAlways ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QWidget* MakeEdit(const ControlTemplate& control, const QString& text, DialogWindow* window)
{
    auto* edit = new QLineEdit(text, window);
    edit->setFrame((control.Style & Border) != 0);
    edit->setReadOnly((control.Style & ReadOnly) != 0);
    // The conditional binds more loosely than the bar, so the choice is between AlignCenter, which
    // centres both ways, and left combined with vertical centring.
    edit->setAlignment(control.Style & CenterText ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    // The pattern also matches no digits at all, so the user can empty the field: typing "12" is
    // taken, "12a" is refused. It checks typing and pasting only; text set by the program is not
    // filtered. The edit is the validator's parent and deletes it.
    if (control.Style & DigitsOnly)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QWidget* MakeStatic(const ControlTemplate& control, const QString& text, DialogWindow* window)
{
    // Wrapping is on unless the style turns it off. Text too wide for its place is elided in the
    // middle when asked for, and otherwise handled by the Smaller mode.
    return new StaticText(window, text, (control.Style & RightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
        !(control.Style & NoWordWrap),
        control.Style & ElideMiddle ? StaticText::TooWide::ElideMiddle : StaticText::TooWide::Smaller);
}

QWidget* MakeSelectableText(const ControlTemplate& control, const QString& text, DialogWindow* window)
{
    if (control.Style & WrapLines)
        return new WrappedText(window, text);
    auto* label = new QLabel(text, window);
    // Shown as it is, never read as markup, and taken whole by a selection.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

QWidget* MakeQrCode(const QString& text, DialogWindow* window)
{
    auto* code = new QrCodeView(window);
    code->Show(text);
    return code;
}

QWidget* MakeProgressBar(DialogWindow* window)
{
    auto* bar = new QProgressBar(window);
    // The bar's value is a percentage: it starts at 0 and is full at 100.
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
}

QWidget* MakePushButton(const ControlTemplate& control, const QString& text, DialogWindow* window)
{
    auto* button = new QPushButton(text, window);
    // No default button: Enter reaches the procedure as command 1 instead.
    button->setAutoDefault(false);
    button->setDefault(false);
    const int id = control.Id;
    // The window is the connection's context object, so Qt drops the connection when the window is
    // destroyed and the lambda cannot run with a dead pointer.
    QObject::connect(button, &QPushButton::clicked, window, [window, id] { SendCommand(window, id, NotifyClicked); });
    return button;
}

QWidget* MakeCheckBox(const ControlTemplate& control, const QString& text, DialogWindow* window)
{
    auto* box = new DialogCheckBox(text, window, (control.Style & AutoCheck) != 0);
    const int id = control.Id;
    // Connected to clicked, not toggled: setting the mark from code sends no command, and a box
    // without AutoCheck still reports its clicks although its mark does not change.
    QObject::connect(box, &QCheckBox::clicked, window, [window, id] { SendCommand(window, id, NotifyClicked); });
    return box;
}

QWidget* MakeWidget(const ControlTemplate& control, DialogWindow* window)
{
    const QString text = QString::fromUtf8(control.Text ? control.Text : "");
    switch (control.Kind) {
    case ControlKind::GroupBox:
        return MakeGroupBox(text, window);
    case ControlKind::ListBox:
        return MakeListBox(control, window);
    case ControlKind::Edit:
        return MakeEdit(control, text, window);
    case ControlKind::Static:
        return MakeStatic(control, text, window);
    case ControlKind::ProgressBar:
        return MakeProgressBar(window);
    case ControlKind::PushButton:
        return MakePushButton(control, text, window);
    case ControlKind::CheckBox:
        return MakeCheckBox(control, text, window);
    case ControlKind::SelectableText:
        return MakeSelectableText(control, text, window);
    case ControlKind::QrCode:
        return MakeQrCode(text, window);
    }
    return nullptr;
}

Qt::FocusPolicy FocusPolicyFor(const ControlTemplate& control)
{
    // The style bit wins over the kind: with TabStop even a static text takes the focus by Tab and
    // by click. Without it the kind decides.
    if (control.Style & TabStop)
        return Qt::StrongFocus;
    switch (control.Kind) {
    case ControlKind::ListBox:
    case ControlKind::Edit:
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::SelectableText: // Focused by the click that selects, so that Ctrl+C copies.
        // Out of the Tab order, but a click still gives them the focus.
        return Qt::ClickFocus;
    default:
        return Qt::NoFocus;
    }
}

}

// Makes the widgets in template order, which is also Qt's default Tab order and stacking order, so
// reordering a template changes both. The window is each widget's parent and owns it; the returned
// entries only point to the widgets and must not outlive them.
std::vector<ControlEntry> BuildControls(DialogWindow* window, std::span<const ControlTemplate> controls)
{
    std::vector<ControlEntry> entries;
    entries.reserve(controls.size());
    for (const ControlTemplate& control : controls) {
        QWidget* widget = MakeWidget(control, window);
        if (!widget)
            continue;
        // Template places are in dialog units: across, quarters of BaseX; down, eighths of BaseY.
        // With a BaseX of 8 and a BaseY of 16, a Width of 50 becomes 100 pixels and a Height of 14
        // becomes 28.
        widget->setGeometry(ToPixels(control.X, window->BaseX, 4), ToPixels(control.Y, window->BaseY, 8),
            ToPixels(control.Width, window->BaseX, 4), ToPixels(control.Height, window->BaseY, 8));
        // Replaces the policy the widget's own class chose, so the template alone decides what Tab
        // reaches.
        widget->setFocusPolicy(FocusPolicyFor(control));
        if (control.Style & Disabled)
            widget->setEnabled(false);
        entries.push_back({ control.Id, control.Kind, control.Style, widget });
    }
    // Frames go to the back, so that the controls inside them are drawn on top.
    for (const ControlEntry& entry : entries) {
        // Needs a loop of its own, after every widget exists. Each lowered frame goes beneath all
        // its siblings, earlier frames included: frames A and then B end up with B at the very
        // back. Only the stacking changes; the entries keep template order.
        if (entry.Kind == ControlKind::GroupBox)
            entry.Widget->lower();
    }
    return entries;
}

}
