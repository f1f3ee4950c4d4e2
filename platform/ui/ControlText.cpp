// The text of a control of any kind, as Qt holds it.
#include "platform/ui/detail/ControlText.h"

#include "platform/ui/detail/StaticText.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace platform::ui::detail {

QString TextOf(const QWidget* control)
{
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* text = dynamic_cast<const StaticText*>(control))
        return text->Current();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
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
    else if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(control))
        box->setTitle(text);
}

}
