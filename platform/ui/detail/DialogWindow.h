// The window behind a Dialog handle: a QDialog built from a template that turns
// Qt's events into the messages of the dialog procedure. UI thread only.
#pragma once

#include "platform/ui/Dialog.h"

#include "platform/ui/detail/RefreshPace.h"

#include <QDialog>

#include <vector>

class QEventLoop;
class QTimer;

namespace platform::ui {

namespace detail {
class DialogWindow;
}

// A dialog's handle. Records are kept for the life of the process, so a handle that
// another thread still holds never names a newer dialog. Only the UI thread reads
// or writes the fields.
struct Dialog {
    detail::DialogWindow* Window = nullptr; // Null once the window is gone.
    DialogProcedure Procedure = nullptr;
    bool Ended = false;
    int Result = 0;
    QEventLoop* Loop = nullptr; // The loop of RunModalDialog while it runs.
};

namespace detail {

struct ControlEntry {
    int Id;
    ControlKind Kind;
    unsigned Style;
    QWidget* Widget;
};

class DialogWindow final : public QDialog {
public:
    DialogWindow(Dialog* record, const DialogTemplate& dialogTemplate, QWidget* owner);
    ~DialogWindow() override;

    Dialog* Record() const { return record_; }
    // The first control with this id, or null.
    const ControlEntry* Entry(int id) const;
    QWidget* Control(int id) const;
    const std::vector<ControlEntry>& Controls() const { return controls_; }

    // Calls the procedure unless the dialog has ended; returns what it returned.
    bool Send(const Message& message);
    // Gives the focus to the first control that takes it with the Tab key.
    void FocusFirstControl();
    void StartTimer(int periodMilliseconds);
    void StopTimer();

    int BaseX = 0;
    int BaseY = 0;
    // Above zero while the layer itself changes a list's selection, which must
    // not reach the procedure as a selection change.
    int QuietSelection = 0;

    // Qt closes a dialog from these; here only the procedure ends a dialog.
    void done(int) override { }
    void accept() override { }
    void reject() override { }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool HandleDialogKey(QKeyEvent* event);
    bool MayRepaintNow();

    Dialog* record_;
    std::vector<ControlEntry> controls_;
    QTimer* timer_ = nullptr;
    bool destroying_ = false;
    // Repaints keep the refresh pace: a window whose lists and texts change
    // thousands of times a second would otherwise spend its UI thread painting.
    RefreshPace repaintPace_;
};

// Keeps a list's own selection changes from reaching the procedure.
class QuietSelectionScope {
public:
    explicit QuietSelectionScope(DialogWindow* window)
        : window_(window)
    {
        ++window_->QuietSelection;
    }
    ~QuietSelectionScope() { --window_->QuietSelection; }
    QuietSelectionScope(const QuietSelectionScope&) = delete;
    QuietSelectionScope& operator=(const QuietSelectionScope&) = delete;

private:
    DialogWindow* window_;
};

}

}
