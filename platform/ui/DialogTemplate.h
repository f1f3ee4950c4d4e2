// Dialog templates as plain data: a dialog's caption, size, font and controls in
// dialog units. The layer turns a template into widgets; tests read it directly.
#pragma once

#include <cstddef>
#include <span>

namespace platform::ui {

enum class ControlKind {
    GroupBox,
    ListBox,
    Edit,
    Static,
    ProgressBar,
    PushButton,
    CheckBox,
    SelectableText, // A line of text that the user can select and copy.
    QrCode, // The QR code of its text, dark on white; no code for an empty text.
};

// Style bits of a control; each kind honours the bits that make sense for it.
enum ControlStyle : unsigned {
    StyleNone = 0,
    Border = 1u << 0,
    TabStop = 1u << 1,
    VerticalScrollAlways = 1u << 2, // List box: the vertical scroll bar is always shown.
    NotifySelection = 1u << 3, // List box: selection changes reach the procedure.
    NoSelection = 1u << 4, // List box: the user can select nothing.
    NoIntegralHeight = 1u << 5, // List box: keeps its exact height.
    ReadOnly = 1u << 6, // Edit box.
    AutoHorizontalScroll = 1u << 7, // Edit box.
    DigitsOnly = 1u << 8, // Edit box: only 0-9 can be typed.
    CenterText = 1u << 9, // Edit box.
    RightAligned = 1u << 10, // Static text.
    NoWordWrap = 1u << 11, // Static text.
    AutoCheck = 1u << 12, // Check box: toggles itself when clicked.
    Disabled = 1u << 13,
    ElideMiddle = 1u << 14, // Static text: a text too wide is shortened in the middle, whole in its tooltip.
    WrapLines = 1u << 15, // Selectable text: a text too wide goes on in the control's further lines.
};

struct ControlTemplate {
    int Id; // -1 for a control that no code addresses.
    ControlKind Kind;
    const char* Text;
    int X, Y, Width, Height; // Dialog units.
    unsigned Style;
};

enum DialogStyle : unsigned {
    DialogStyleNone = 0,
    TitleBar = 1u << 0,
    SystemMenu = 1u << 1, // Gives the title bar its close box.
    MinimizeBox = 1u << 2,
    DialogFrame = 1u << 3,
};

struct DialogTemplate {
    int Id;
    const char* Caption;
    int Width, Height; // Dialog units.
    const char* FontName; // "MS Sans Serif" stands for the desktop's default sans-serif face.
    int FontPointSize;
    unsigned Style;
    std::span<const ControlTemplate> Controls;
};

// A 16-colour icon as XPM text lines, as the resource files hold it.
struct IconImage {
    const char* const* XpmLines;
};

}
