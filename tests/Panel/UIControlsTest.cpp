/*
 * Drives the tab bar, slider, toggle, progress bars, countdown ring and spinner as a player and as
 * calling code would. Listeners append what they are told to local vectors, so a test can compare
 * the number and order of events with the state the control ends in. Geometry is read after
 * stepping frames, because knobs, fills and underlines are compared by their place on screen.
 * Several tests set the same value from code and by touch to pin which of the two notifies
 * listeners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Engine/Core/Time.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/Text.h"
#include "Panel/MyButton.h"
#include "Panel/UIControls.h"
#include "Panel/UIProgressBar.h"
#include "Panel/UISlider.h"
#include "Panel/UISpinner.h"
#include "Panel/UITabBar.h"
#include "Panel/UIToggle.h"
#include "StyleFixture.h"

namespace {

using Engine::Rect;
using Engine::Vector2;

class UIControlsTest : public styletest::StyleTest {};

TEST_F(UIControlsTest, ATappedTabIsToldSelectedRecolouredAndUnderlined) {
    UITabBar* bar = UIControls::TabBar(canvas, {"New", "All", "Hot", "Favourite"}, 656);
    ASSERT_EQ(bar->tabs.size(), 4u);
    std::vector<int> told;
    bar->onTabClicked.AddListener([&](int i) { told.push_back(i); });
    // Selecting from code with false shows the underline at full width at once. It must also tell
    // nobody, as the list checked after the tap holds 2 and no 1.
    bar->Select(1, false);
    EXPECT_EQ(bar->selected(), 1);
    EXPECT_FLOAT_EQ(bar->underline->localScale().x, 1.0f);
    Step(1);

    Tap(bar->tabs[2]->transform());
    EXPECT_EQ(told, std::vector<int>{2});
    EXPECT_EQ(bar->selected(), 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->Caption(i)->color(), i == 2 ? bar->selectedColor : bar->normalColor) << i;
    // The underline jumps under the tab and grows in from nothing.
    EXPECT_LT(bar->underline->localScale().x, 0.5f);
    // The extra 0.05 seconds carries the clock past the end of the growth, so the final scale is
    // read and not a late frame of it.
    StepSeconds(UIStyle::kTabUnderlineSeconds + 0.05);
    EXPECT_NEAR(bar->underline->localScale().x, 1.0f, 1e-3f);
    EXPECT_NEAR(Centre(bar->underline.get()).x, Centre(bar->tabs[2]->transform()).x, 0.5f);
    EXPECT_LT(Centre(bar->underline.get()).y, Centre(bar->tabs[2]->transform()).y);

    // A bar whose screen decides what a tap means does not select by itself.
    bar->selectOnClick = false;
    // The listener still hears tab 0, but the selection stays at 2 until the screen calls Select.
    Tap(bar->tabs[0]->transform());
    EXPECT_EQ(told, (std::vector<int>{2, 0}));
    EXPECT_EQ(bar->selected(), 2);
}

TEST_F(UIControlsTest, TabCaptionsShareOneSizeAndEachKeepsInsideItsOwnTab) {
    struct Case {
        const char* name;
        std::vector<std::string> captions;
        float width;
        bool shrunk;  // smaller than the body size
    };
    // The last two rows share their captions and differ in width alone, so the shrinking in the
    // third can only come from the lack of room.
    const std::vector<Case> cases = {
        {"room for all", {"Daily", "Achievements"}, 576, false},
        {"long beside short", {"New", "All", "Hot", "Favourite", "My songs"}, 656, false},
        {"too long for the row", {"New", "All", "Hot", "Favourite", "My songs"}, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UITabBar* bar = UIControls::TabBar(canvas, c.captions, c.width);
        const int size = bar->Caption(0)->fontSize();
        // Walks along the tab edges in the bar's own units, measured from its middle. A bar 576
        // wide starts at -288, each tab adds its width, and the walk must end at 288, which rules
        // out gaps and overlaps.
        float left = -c.width / 2;
        for (size_t i = 0; i < c.captions.size(); ++i) {
            Engine::Text* caption = bar->Caption(static_cast<int>(i));
            EXPECT_EQ(caption->fontSize(), size) << c.captions[i];
            // Best fit would size each caption by itself and break the shared size, so it has to
            // be off.
            EXPECT_FALSE(caption->resizeTextForBestFit()) << c.captions[i];
            auto* tab = static_cast<Engine::RectTransform*>(bar->tabs[i]->transform());
            // Side by side from one end of the bar to the other, each caption within its tab.
            EXPECT_NEAR(tab->anchoredPosition().x - tab->sizeDelta().x / 2, left, 0.01f) << c.captions[i];
            left += tab->sizeDelta().x;
            EXPECT_LE(caption->preferredWidth(), tab->sizeDelta().x) << c.captions[i];
        }
        EXPECT_NEAR(left, c.width / 2, 0.01f);
        EXPECT_EQ(size < UIStyle::kBodySize, c.shrunk) << size;
    }
}

TEST_F(UIControlsTest, ASliderTakesTheValueUnderTheFingerAndTellsEachStep) {
    UISlider* slider = UIControls::Slider(canvas, 400);
    std::vector<float> begins, drags, changes;
    slider->onBeginDrag.AddListener([&](float v) { begins.push_back(v); });
    slider->onDrag.AddListener([&](float v) { drags.push_back(v); });
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });
    Step(1);
    const Rect track = OnScreen(slider->track.get());
    EXPECT_NEAR(track.width, 400, 0.5f);
    // Turns a fraction of the track into a screen point at mid height: on a track 400 pixels wide,
    // 0.25 is 100 pixels from its left end.
    auto at = [&](float f) { return Vector2{track.x + track.width * f, track.y + track.height / 2}; };

    Press(at(0.25f));
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_NEAR(begins[0], 0.25f, 1e-3f);
    EXPECT_NEAR(slider->value(), 0.25f, 1e-3f);
    Move(at(0.5f));
    Move(at(0.75f));
    Move({track.x + track.width + 300, track.y});  // past the end
    Release({track.x + track.width + 300, track.y});
    ASSERT_GE(drags.size(), 2u);
    EXPECT_NEAR(drags.back(), 1.0f, 1e-6f) << "clamped at the end";
    EXPECT_FLOAT_EQ(slider->value(), 1.0f);
    // The press changes the value once and each drag once more, so three drags go with four
    // changes.
    EXPECT_EQ(changes.size(), drags.size() + 1);
    Step(1);
    // Fill and knob show the value.
    EXPECT_NEAR(Centre(slider->knob.get()).x, track.x + track.width, 0.5f);
    EXPECT_NEAR(OnScreen(slider->fill.get()).width, track.width, 0.5f);

    // A screen with rules of its own hears the values and sets the slider itself.
    slider->followPointer = false;
    slider->setValue(0.5f);
    // Cleared after the value is set from code, so whatever that call may have reported cannot
    // count against the check below.
    changes.clear();
    Press(at(0.1f));
    Release(at(0.1f));
    EXPECT_NEAR(begins.back(), 0.1f, 1e-3f);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    EXPECT_TRUE(changes.empty());
    Step(1);
    EXPECT_NEAR(Centre(slider->knob.get()).x, track.x + track.width * 0.5f, 0.5f);
    EXPECT_NEAR(OnScreen(slider->fill.get()).width, track.width * 0.5f, 0.5f);

    // Ordering comparisons with NaN are false, so a plain clamp can let it through. The slider
    // must end at 0 instead.
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
    slider->setValue(-3);
    EXPECT_FLOAT_EQ(slider->value(), 0.0f);
}

TEST_F(UIControlsTest, ASwitchFlipsOnATapAndSaysSoButNotWhenSetFromCode) {
    UIToggle* toggle = UIControls::Toggle(canvas);
    std::vector<bool> told;
    toggle->onValueChanged.AddListener([&](bool on) { told.push_back(on); });
    toggle->setIsOn(true);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(toggle->track->color(), toggle->onColor);
    // Read with no frame in between: setting from code puts the knob at its end straight away,
    // while the tap below is given 0.4 seconds to slide it.
    EXPECT_FLOAT_EQ(toggle->knob->anchoredPosition().x, toggle->knobTravel);
    Step(1);
    Tap(toggle->transform());
    EXPECT_EQ(told, std::vector<bool>{false});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(toggle->track->color(), toggle->offColor);
    StepSeconds(0.4);
    EXPECT_NEAR(toggle->knob->anchoredPosition().x, -toggle->knobTravel, 1e-3f);
    // Without this a travel of 0 would satisfy both knob checks with a knob that never moves.
    EXPECT_GT(toggle->knobTravel, 0);
}

TEST_F(UIControlsTest, AProgressBarFillsToItsValueWithARoundEndAndCarriesItsMarker) {
    UIProgressBar* bar = UIControls::ChestBar(canvas, 400);
    ASSERT_TRUE(bar->marker);
    ASSERT_EQ(bar->ticks.size(), 3u);
    Step(1);
    const Rect track = OnScreen(bar->track.get());
    EXPECT_FALSE(bar->fill->gameObject()->activeSelf()) << "an empty bar shows no fill";

    struct Case {
        float value;
        int litTicks;
    };
    // The cases bracket where ticks light: the second somewhere above 0.25 and by 0.5, the third
    // above 0.6 and by 1. The value 0.6 shows that progress between ticks adds none.
    for (const Case c : {Case{0.25f, 1}, Case{0.5f, 2}, Case{0.6f, 2}, Case{1.0f, 3}}) {
        bar->setValue(c.value);
        Step(1);
        const Rect fill = OnScreen(bar->fill.get());
        // The fill stops short of the value by the inset, while the marker sits on it exactly. At
        // 0.25 of 400 the marker is at 100 and the fill ends at 100 minus the inset.
        EXPECT_NEAR(fill.x + fill.width, track.x + track.width * c.value - bar->inset, 0.5f) << c.value;
        EXPECT_NEAR(Centre(bar->marker.get()).x, track.x + track.width * c.value, 0.5f) << c.value;
        int lit = 0;
        for (auto& t : bar->ticks) lit += t->color() == UIStyle::Palette::textPrimary ? 1 : 0;
        EXPECT_EQ(lit, c.litTicks) << c.value;
    }
    // A sliver of progress is a dot, never a fill narrower than it is high.
    bar->setValue(0.01f);
    Step(1);
    const Rect dot = OnScreen(bar->fill.get());
    EXPECT_GE(dot.width, dot.height - 0.5f);

    // Infinity counts as no value and gives 0, unlike a finite excess such as 7, which is clamped
    // to 1.
    bar->setValue(std::numeric_limits<float>::infinity());
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
    bar->setValue(7);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);

    bar->setValue(0);
    bar->DOValue(0.75f, 0.5f);
    StepSeconds(0.25);
    // Half way through the tween the bounds are wide, so the test does not fix the easing curve.
    // The second wait brings the total to 0.65 seconds, past the 0.5 asked for.
    EXPECT_GT(bar->value(), 0.1f);
    EXPECT_LT(bar->value(), 0.75f);
    StepSeconds(0.4);
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
}

TEST_F(UIControlsTest, TheFillFollowsWhenTheBarIsResized) {
    UIProgressBar* bar = UIControls::ProgressBar(canvas, 400);
    bar->setValue(0.5f);
    Step(1);
    // Only the bar's own size is changed and the value is not set again, so the fill has to follow
    // the resize by itself. Half of 600 puts its end at 300, less the inset.
    static_cast<Engine::RectTransform*>(bar->transform())->setSizeDelta({600, UIStyle::kProgressHeight});
    Step(2);
    const Rect track = OnScreen(bar->track.get()), fill = OnScreen(bar->fill.get());
    EXPECT_NEAR(fill.x + fill.width, track.x + 300 - bar->inset, 0.5f);
}

TEST_F(UIControlsTest, TheCountdownRingIsARadialFillAndTheSpinnerTurnsInRealTime) {
    Engine::Image* ring = UIControls::CountdownRing(canvas, 120);
    EXPECT_EQ(ring->type(), Engine::Image::Type::Filled);
    EXPECT_EQ(ring->fillMethod(), Engine::Image::FillMethod::Radial360);
    EXPECT_NE(ring->sprite(), nullptr);

    Engine::Image* spinner = UIControls::Spinner(canvas);
    auto* spin = spinner->gameObject()->GetComponent<UISpinner>();
    ASSERT_NE(spin, nullptr);
    Engine::Time::timeScale = 0;  // a paused game still shows it loading
    StepSeconds(0.5);
    // The time scale is static and outlives the test, so it goes back to 1 as soon as the paused
    // stretch is over.
    Engine::Time::timeScale = 1;
    // Half a second of turning is expected, give or take a thirtieth of a second's worth: at 360
    // degrees a second, 180 plus or minus 12.
    EXPECT_NEAR(spin->angle(), spin->degreesPerSecond * 0.5f, spin->degreesPerSecond / 30);
}

}  // namespace
