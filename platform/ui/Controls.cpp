// Control calls on texts, numbers, check boxes, edit limits and progress bars.
// Each runs on the UI thread and checks its handle there.
#include "platform/ui/Controls.h"

#include "platform/ui/detail/ControlLookup.h"
#include "platform/ui/detail/ControlText.h"
#include "platform/ui/detail/UiCall.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace platform::ui {

using detail::ChangeableControl;
using detail::OnUi;
using detail::ReadableControl;

namespace {

// Decimal digits, with spaces around them allowed; 0 for anything else or for a
// number above 32 bits.
unsigned ParseUnsigned(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return 0;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    unsigned long long value = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(digit - '0');
        if (value > 0xffffffffULL)
            return 0;
    }
    return static_cast<unsigned>(value);
}

// The length of the longest start of text that fits limit bytes and does not
// end inside a UTF-8 character.
std::size_t CutOnCharacter(const QByteArray& text, std::size_t limit)
{
    if (static_cast<std::size_t>(text.size()) <= limit)
        return static_cast<std::size_t>(text.size());
    std::size_t length = limit;
    // Continuation bytes (10xxxxxx) belong to the character before them.
    while (length > 0 && (static_cast<unsigned char>(text[static_cast<qsizetype>(length)]) & 0xc0) == 0x80)
        --length;
    return length;
}

}

void SetItemText(Dialog* dialog, int id, const char* text)
{
    OnUi([=] {
        if (QWidget* control = ChangeableControl(dialog, id))
            detail::SetTextOf(control, QString::fromUtf8(text ? text : ""));
    });
}

std::size_t GetItemText(Dialog* dialog, int id, char* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        const QByteArray text = control ? detail::TextOf(control).toUtf8() : QByteArray();
        const std::size_t length = CutOnCharacter(text, capacity - 1);
        std::memcpy(buffer, text.constData(), length);
        buffer[length] = '\0';
        return length;
    });
}

void SetItemUnsigned(Dialog* dialog, int id, unsigned value)
{
    OnUi([=] {
        if (QWidget* control = ChangeableControl(dialog, id))
            detail::SetTextOf(control, QString::number(value));
    });
}

unsigned GetItemUnsigned(Dialog* dialog, int id)
{
    return OnUi([=] {
        QWidget* control = ReadableControl(dialog, id);
        return control ? ParseUnsigned(detail::TextOf(control).toStdString()) : 0u;
    });
}

void LimitText(Dialog* dialog, int id, int characters)
{
    OnUi([=] {
        if (auto* edit = ChangeableControl<QLineEdit>(dialog, id))
            edit->setMaxLength(characters > 0 ? characters : 32767);
    });
}

void EnableItem(Dialog* dialog, int id, bool enabled)
{
    OnUi([=] {
        if (QWidget* control = ChangeableControl(dialog, id))
            control->setEnabled(enabled);
    });
}

void SetChecked(Dialog* dialog, int id, bool checked)
{
    OnUi([=] {
        if (auto* box = ChangeableControl<QCheckBox>(dialog, id))
            box->setChecked(checked);
    });
}

bool IsChecked(Dialog* dialog, int id)
{
    return OnUi([=] {
        auto* box = ReadableControl<QCheckBox>(dialog, id);
        return box && box->isChecked();
    });
}

void SetProgressPosition(Dialog* dialog, int id, int position)
{
    OnUi([=] {
        auto* bar = ChangeableControl<QProgressBar>(dialog, id);
        const int value = std::clamp(position, 0, 100);
        if (bar && bar->value() != value) {
            bar->setValue(value);
            // QProgressBar repaints only for a change of at least one chunk's width,
            // so a bar first shown at a few percent would stay empty.
            bar->update();
        }
    });
}

}
