// Control calls by id. Each may be called from any thread: off the UI thread it is
// carried out on the UI thread while the caller waits. A call on a dialog that has
// ended, or on an id that the dialog lacks, has no effect and returns 0 or empty
// (ListAddString -1, ListGetSelection -1). Reading calls still read an ended dialog
// until its window is destroyed; after that they too return 0 or empty.
#pragma once

#include <cstddef>

namespace platform::ui {

struct Dialog;

// Replaces the control's text; a null text leaves it empty. Text is UTF-8.
void SetItemText(Dialog* dialog, int id, const char* text);

// Copies the control's text into buffer, cut to capacity - 1 bytes on a character
// boundary, and terminates it. Returns the number of bytes copied.
std::size_t GetItemText(Dialog* dialog, int id, char* buffer, std::size_t capacity);

// Writes an unsigned number in decimal as the control's text.
void SetItemUnsigned(Dialog* dialog, int id, unsigned value);

// The control's text as an unsigned decimal number: 0 when it is empty, holds
// anything but digits, or does not fit 32 bits.
unsigned GetItemUnsigned(Dialog* dialog, int id);

// Caps the number of characters that the user can type into an edit box.
void LimitText(Dialog* dialog, int id, int characters);

// Lets the user use the control, or greys it out and lets nobody click it.
void EnableItem(Dialog* dialog, int id, bool enabled);

void SetChecked(Dialog* dialog, int id, bool checked);
bool IsChecked(Dialog* dialog, int id);

// List boxes. Indices count from 0; ListAddString appends and returns the new index,
// or -1 when nothing was added.
int ListAddString(Dialog* dialog, int id, const char* text);
void ListSetItemData(Dialog* dialog, int id, int index, void* data);
void* ListGetItemData(Dialog* dialog, int id, int index);
// Removes the entry; the entries after it move up, and removing the selected
// entry leaves no selection.
void ListDeleteString(Dialog* dialog, int id, int index);
int ListGetCount(Dialog* dialog, int id);
// The selected index, or -1 when nothing is selected.
int ListGetSelection(Dialog* dialog, int id);
// Makes the entry current and scrolls it into view; in a list whose style lets
// nothing be selected it is only the current entry.
void ListSetCurrent(Dialog* dialog, int id, int index);

// Progress bar of range 0 to 100; a position above 100 shows a full bar.
void SetProgressPosition(Dialog* dialog, int id, int position);

}
