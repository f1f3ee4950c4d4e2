// The template's arrangement compared with the window's, pair by pair. Positions
// and sizes are each converted once, by factors of at least one pixel a unit for
// any readable font, so their order and their equalities carry over exactly. Kept
// controls are looked up in the template as they were.
#include "tests/support/ui/TemplateArrangement.h"

#include "tests/support/ui/WindowQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace httpd::test::gui {

using platform::ui::ControlTemplate;

namespace {

struct Placed {
    const ControlTemplate* Control;
    std::array<int, 4> Units; // X, Y, width and height.
    std::array<int, 4> Pixels;
};

constexpr const char* MeasureNames[] = { "x", "y", "width", "height" };

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// The controls that the window can be asked about: ids used once in the template.
std::vector<Placed> AddressedControls(platform::ui::Dialog* dialog, const platform::ui::DialogTemplate& dialogTemplate)
{
    std::vector<Placed> placed;
    for (const ControlTemplate& control : dialogTemplate.Controls) {
        const auto sameId = [&control](const ControlTemplate& other) { return other.Id == control.Id; };
        if (std::count_if(dialogTemplate.Controls.begin(), dialogTemplate.Controls.end(), sameId) != 1)
            continue;
        const Rect pixels = ControlGeometry(dialog, control.Id);
        placed.push_back({ &control, { control.X, control.Y, control.Width, control.Height },
            { pixels.X, pixels.Y, pixels.Width, pixels.Height } });
    }
    return placed;
}

}

void ExpectTemplateArrangement(platform::ui::Dialog* dialog, const platform::ui::DialogTemplate& dialogTemplate)
{
    const Rect client = WindowGeometry(dialog);
    const std::vector<Placed> placed = AddressedControls(dialog, dialogTemplate);
    for (const Placed& control : placed) {
        SCOPED_TRACE(control.Control->Id);
        EXPECT_EQ(ControlKindOf(dialog, control.Control->Id), control.Control->Kind);
        const auto [x, y, width, height] = control.Pixels;
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        EXPECT_TRUE(x >= 0 && y >= 0 && x + width <= client.Width && y + height <= client.Height)
            << "outside the window";
    }
    for (auto a = placed.begin(); a != placed.end(); ++a) {
        for (auto b = a + 1; b != placed.end(); ++b) {
            for (std::size_t measure = 0; measure < 4; ++measure) {
                EXPECT_EQ(Sign(a->Pixels[measure] - b->Pixels[measure]), Sign(a->Units[measure] - b->Units[measure]))
                    << MeasureNames[measure] << " of controls " << a->Control->Id << " and " << b->Control->Id;
            }
        }
    }
}

void ExpectControlsKept(const platform::ui::DialogTemplate& dialogTemplate, std::span<const KeptControl> kept)
{
    for (const KeptControl& control : kept) {
        const auto same = [&control](const ControlTemplate& now) {
            return now.Id == control.Id && now.Kind == control.Kind && std::string_view(now.Text) == control.Text
                && now.X == control.X && now.Y == control.Y && now.Width == control.Width
                && now.Height == control.Height;
        };
        EXPECT_TRUE(std::any_of(dialogTemplate.Controls.begin(), dialogTemplate.Controls.end(), same))
            << "control " << control.Id << " \"" << control.Text << "\" at " << control.X << "," << control.Y << " of "
            << control.Width << "x" << control.Height << " is no longer in template " << dialogTemplate.Id
            << " as it was";
    }
}

}
