// The text of a control of any kind, as Qt holds it.
#include "platform/ui/detail/ControlText.h"

#include "platform/ui/detail/QrCodeView.h"
#include "platform/ui/detail/StaticText.h"
#include "platform/ui/detail/WrappedText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace platform::ui::detail {

QString TextOf(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* text = dynamic_cast<const StaticText*>(control))
        return text->Current();
    if (auto* wrapped = dynamic_cast<const WrappedText*>(control))
        return wrapped->Current();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    if (auto* code = dynamic_cast<const QrCodeView*>(control))
        return code->Text();
    return {};
}

void SetTextOf(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // The same text again leaves the field as the user has scrolled it.
        if (edit->text() == text)
            return;
        edit->setText(text);
        // A text set by the program shows from its start, as the user reads it: a
        // request line's method and the beginning of a path say the most.
        edit->setCursorPosition(0);
    } else if (auto* shown = dynamic_cast<StaticText*>(control))
        shown->Show(text);
    else if (auto* wrapped = dynamic_cast<WrappedText*>(control))
        wrapped->Show(text);
    else if (auto* label = qobject_cast<QLabel*>(control)) {
        // The same text again keeps what the user has selected in it.
        if (label->text() != text)
            label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
    else if (auto* code = dynamic_cast<QrCodeView*>(control))
        code->Show(text);
}

QString PlainToolTip(const QString& text)
{
    // Plain text keeps the tooltip's own wrapping of a text wider than the screen.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

}
