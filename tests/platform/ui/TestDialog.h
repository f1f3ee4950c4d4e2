// A small dialog of our own with one control of each kind, and a procedure that
// records every message it gets, for the tests of the UI layer.
#pragma once

#include "platform/ui/Dialog.h"
#include "tests/support/ui/AppearingDialogs.h"
#include "tests/support/ui/EventPump.h"
#include "tests/support/ui/MessageBoxAnswers.h"
#include "tests/support/ui/Screenshot.h"
#include "tests/support/ui/TestDialogs.h"
#include "tests/support/ui/UserInput.h"
#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <vector>

namespace uitest {

enum : int {
    IdGroup = 100,
    IdList,
    IdQuietList,
    IdEdit,
    IdNumber,
    IdReadOnly,
    IdLabel,
    IdRightLabel,
    IdProgress,
    IdButton,
    IdOtherButton,
    IdAutoCheck,
    IdManualCheck,
    IdDisabledCheck,
};

extern const platform::ui::DialogTemplate TestTemplate; // "Layer Test", the desktop's face at 8 pt.
// The same controls in DejaVu Sans Mono, whose metrics the layout tests know, at 8
// and at 16 pt.
extern const platform::ui::DialogTemplate FixedFontTemplate;
extern const platform::ui::DialogTemplate LargeFixedFontTemplate;
extern const platform::ui::DialogTemplate ButtonFirstTemplate; // A push button takes the first focus.

// What the recording procedure saw, and how it answers. UI thread only.
struct Recorder {
    std::vector<platform::ui::Message> Messages;
    // Called for every message when set; its answer is the procedure's.
    std::function<bool(platform::ui::Dialog*, const platform::ui::Message&)> React;

    int Count(platform::ui::MessageKind kind) const;
    // The commands received, in order.
    std::vector<platform::ui::Message> Commands() const;
};
extern Recorder Recorded;

// Records the message, then answers as React does (true when React is unset).
bool RecordingProcedure(platform::ui::Dialog* dialog, const platform::ui::Message& message);

// Pumps events until done() holds or the limit passes.
bool PumpFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// A fixture with the test dialog open (ownerless, shown) and a fresh recorder.
class OpenDialog : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::ui::Dialog* dialog = nullptr;
};

}
