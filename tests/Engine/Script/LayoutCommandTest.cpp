// The `layout` command on small screens built for it: overlapping labels, cut labels and pictures
// that did not load are reported by name through a script run on the headless app; a clean screen
// passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/SceneManager.h"
#include "Engine/Net/WebRequest.h"
#include "Engine/Render/Sprite.h"
#include "Engine/Render/Texture.h"
#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScriptBuiltins.h"
#include "Engine/Script/ScriptRunner.h"
#include "Engine/UI/Image.h"
#include "Engine/UI/LayoutCheck.h"
#include "Engine/UI/RawImage.h"
#include "Engine/UI/RectMask2D.h"
#include "Engine/UI/ScrollRect.h"
#include "Engine/UI/Text.h"
#include "Engine/UI/UITestSupport.h"
#include "Support/NetTestSupport.h"

using namespace Engine;

namespace {

// Each test starts with an empty canvas, fills it through Label() and Picture(), and then checks
// it in one of two ways: RunLayout() goes through a real script, Messages() asks the checker
// directly.
class LayoutCommandTest : public uitest::UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        ScriptBuiltins::Register();
        canvas = MakeCanvas("Canvas", true);  // 720x1280 reference units
    }

    Text* Label(const std::string& name, const std::string& s, Vector2 pos, Vector2 size, int fontSize = 40,
                Transform* parent = nullptr) {
        auto* t = Make<Text>(name, parent ? parent : canvas->transform(), pos, size);
        t->setText(s);
        t->setFontSize(fontSize);
        t->setAlignment(TextAnchor::MiddleCenter);
        return t;
    }
    Image* Picture(const std::string& name, Vector2 pos, std::shared_ptr<Texture> tex) {
        auto* img = Make<Image>(name, canvas->transform(), pos, {120, 120});
        // The sprite gets the same name as its object, while the reports name the object by its
        // path.
        img->setSprite(Sprite::Create(std::move(tex), name));
        return img;
    }

    // Runs a script on the headless app (by default "wait 0.1 / layout"); the failure line, or ""
    // when it passed.
    std::string RunLayout(const std::string& text = "wait 0.1\nlayout\n") {
        InputScript script;
        std::string error;
        EXPECT_TRUE(InputScript::Parse(text, script, error)) << error;
        ScriptRunner* runner = ScriptRunner::Launch(std::move(script), error);
        EXPECT_TRUE(runner) << error;
        if (!runner) return "no runner";
        // The outcome is read from the runner after the loop, so there is nothing to do at the end
        // of the script.
        runner->onFinished = [](int) {};
        const double end = platform().Now() + 5;
        while (!runner->finished() && platform().Now() < end) Step();
        EXPECT_TRUE(runner->finished());
        // A passing script gives an empty string, so a test can compare with "" and see the
        // failure text when that does not hold.
        return runner->exitCode() == 0 ? "" : runner->failure();
    }

    // Runs the checker on the canvas as it stands, with no script and no frames in between, so a
    // test can change an object and ask again at once.
    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& f : LayoutCheck::Run()) out.push_back(f.message);
        return out;
    }

    Canvas* canvas = nullptr;
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(LayoutCommandTest, ACleanScreenPasses) {
    // Vertically the title takes 360 to 440, the body 100 to 300 and the icon -160 to -40, so none
    // of them touch.
    Label("Title", "Settings", {0, 400}, {600, 80}, 56);
    Label("Body", "Music and sounds, vibration and the language of the game", {0, 200}, {600, 200});
    Picture("Icon", {0, -100}, Texture::Solid(Color{1, 0, 0, 1}, 16));
    Make<Image>("Backdrop", canvas->transform(), {0, 0}, {720, 1280});  // a plain panel, no sprite
    EXPECT_EQ(RunLayout(), "");
}

TEST_F(LayoutCommandTest, OverlapCutAndPlaceholderAreNamedInTheFailure) {
    Label("Title", "Daily reward", {0, 300}, {600, 80});
    // Only 10 units above the title and 40 to its right, so the two texts run through each other.
    Label("Subtitle", "Come back tomorrow", {40, 310}, {600, 80});
    Label("Caption", "This caption has far too many words for its box", {0, 0}, {200, 60}, 30);
    Picture("Cover", {0, -300}, Texture::Placeholder());
    const std::string failure = RunLayout();
    EXPECT_TRUE(Has(failure, "3 faults: ")) << failure;
    EXPECT_TRUE(
        Has(failure, "overlap: 'Canvas/Title' \"Daily reward\" and 'Canvas/Subtitle' \"Come back tomorrow\""))
        << failure;
    // The report shortens a long text to its first words and three dots, and counts the lines that
    // are shown.
    EXPECT_TRUE(Has(failure, "cut: 'Canvas/Caption' \"This caption has far too many...\" shows 1 of its"))
        << failure;
    EXPECT_TRUE(Has(failure, "placeholder: 'Canvas/Cover' draws the placeholder texture")) << failure;
}

TEST_F(LayoutCommandTest, CutTexts) {
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* reported;  // "" for none
    } cases[] = {
        {"fits",
         [&] {
             Label("L", "Play", {0, 0}, {300, 80});
         },
         ""},
        {"lines dropped",
         [&] {
             // At font size 40 the words need several lines at this width, but a height of 60 has
             // room for one.
             Label("L", "one two three four five six", {0, 0}, {150, 60});
         },
         "shows 1 of its"},
        {"runs out of its rect",
         [&] {
             Text* t = Label("L", "A long title on one line", {0, 0}, {200, 60});
             // Without wrapping the title stays on one line and runs past its 200 units, so
             // nothing is dropped but the text leaves its rectangle.
             t->setHorizontalOverflow(HorizontalWrapMode::Overflow);
         },
         " of its rect"},
        {"word wider than the box",
         [&] {
             Text* t = Label("L", "Achievements", {0, 0}, {120, 200});
             // Letting the text overflow downwards rules out dropped lines, so the broken word is
             // the only fault left to report.
             t->setVerticalOverflow(VerticalWrapMode::Overflow);
         },
         "breaks a word inside"},
        {"off the screen",
         [&] {
             // The canvas is 720 wide, so its right edge is at 360. A text centred at 390 crosses
             // it.
             Label("L", "Coins", {390, 0}, {200, 80});
         },
         "off the screen's right edge"},
        {"cut by a mask",
         [&] {
             // The mask is 16 units high, too low for letters of size 40, although the label's own
             // rectangle has plenty of room.
             auto* box = Make<Image>("Box", canvas->transform(), {0, 0}, {300, 16});
             box->gameObject()->AddComponent<RectMask2D>();
             Label("L", "Continue", {0, 0}, {300, 80}, 40, box->transform());
         },
         "by the mask of 'Canvas/Box'"},
        {"a row scrolled half out of its list",
         [&] {
             auto* view = Make<Image>("List", canvas->transform(), {0, 0}, {300, 200});
             view->gameObject()->AddComponent<RectMask2D>();
             auto* content = MakeRect("Content", view->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0, 0}, {300, 600});
             view->gameObject()->AddComponent<ScrollRect>()->setContent(content);
             // The list ends at y = 100, right through the middle of the row. That is no fault,
             // unlike in the plain mask case above, because the ScrollRect lets the player bring
             // the row into view.
             Label("Row", "Song three", {0, 100}, {300, 80}, 40, content);
         },
         ""},
        {"a row of a list scrolled past the screen's edge",
         [&] {
             auto* view = Make<Image>("List", canvas->transform(), {0, -500}, {300, 400});
             view->gameObject()->AddComponent<RectMask2D>();
             auto* content = MakeRect("Content", view->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f},
                                      {0, 0}, {300, 600});
             view->gameObject()->AddComponent<ScrollRect>()->setContent(content);
             // The row's centre is at -500 - 140 = -640, exactly on the bottom edge of the 1280
             // high canvas.
             Label("Row", "Song nine", {0, -140}, {300, 80}, 40, content);  // across the bottom edge
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.build();
        const std::vector<std::string> found = Messages();
        if (*c.reported == '\0') {
            // The streamed part is evaluated only when the expectation fails, so front() is never
            // called on an empty list.
            EXPECT_TRUE(found.empty()) << found.front();
        } else {
            // Exactly one report: the same cut must not be listed a second time under another
            // cause.
            ASSERT_EQ(found.size(), 1u);
            EXPECT_TRUE(Has(found[0], "cut: ")) << found[0];
            EXPECT_TRUE(Has(found[0], c.reported)) << found[0];
        }
        // Clears the canvas for the next case. The loop walks over a copy, since destroying a
        // child changes the list it would otherwise be iterating.
        for (Transform* child : std::vector<Transform*>(canvas->transform()->children()))
            DestroyImmediate(child->gameObject());
    }
}

TEST_F(LayoutCommandTest, ShadowsAndTextsHiddenUnderACardAreNoOverlap) {
    // A drop shadow: the same words two units down and right, drawn first.
    Label("Shadow", "Fever!", {2, 298}, {400, 80});
    Label("Title", "Fever!", {0, 300}, {400, 80});
    // A screen's label under a dialog card, and the card's own label over it.
    Label("ScreenLabel", "Song list", {0, 0}, {400, 80});
    auto* card = Make<Image>("Card", canvas->transform(), {0, 0}, {600, 300});
    // Both labels are centred at the origin, one under the card and one on it. Only the opaque
    // card between them keeps this from being an overlap.
    Label("CardLabel", "Out of coins", {0, 0}, {400, 80}, 40, card->transform());
    EXPECT_TRUE(Messages().empty()) << Messages().front();

    // A dimmer's shade (70 %) hides nothing: the label under it still reads through it.
    card->setColor(Color{0, 0, 0, 0.7f});
    const auto found = Messages();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(Has(found[0], "overlap: 'Canvas/ScreenLabel' \"Song list\" and 'Canvas/Card/CardLabel'"))
        << found[0];
}

TEST_F(LayoutCommandTest, ARowScrolledUnderItsListsEdgeDoesNotOverlapTheTitleAboveIt) {
    auto* view = Make<Image>("List", canvas->transform(), {0, 0}, {400, 200});
    view->setColor(Color{1, 1, 1, 0.1f});
    view->gameObject()->AddComponent<RectMask2D>();
    auto* content =
        MakeRect("Content", view->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 600});
    view->gameObject()->AddComponent<ScrollRect>()->setContent(content);
    // Half of the row's text is above the list's top edge (100), where the title is.
    Label("Row", "Song three", {0, 100}, {400, 80}, 40, content);
    // The title's rectangle spans 102 to 142, just above the list's edge at 100. The row's text
    // does reach that high, but the mask cuts that part away, and only what shows counts.
    Label("Title", "All songs", {0, 122}, {400, 40}, 30);
    EXPECT_TRUE(Messages().empty()) << Messages().front();

    // Scrolled down into the list, the same row shows under the title: that overlaps.
    Rt(view)->setAnchoredPosition({0, 30});
    // The list's top edge is now at 130 and the row is centred there, so the visible half of the
    // row reaches into the title's 102 to 142.
    const auto found = Messages();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(Has(found[0], "overlap: 'List/Content/Row' \"Song three\" and 'Canvas/Title' \"All songs\""))
        << found[0];
}

TEST_F(LayoutCommandTest, IdleWaitsForALoadOnTheMachinesClock) {
    // A server that takes 0.3 s of real time: headless frames would pass 10 s of game time meanwhile.
    rhtest::ScriptedServer server([](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        r.body = "catalogue";
    });
    auto slow = WebRequest::Get(server.url("/apps.json"));
    slow->SendWebRequest();
    // The limit is well below the server's 0.3 s, so this run has to give up while the request is
    // still in flight. The failure says what it was waiting for.
    const std::string early = RunLayout("until idle 0.05\n");
    EXPECT_TRUE(Has(early, "until idle: did not hold within 0.05 s; 1 web request(s) in flight")) << early;
    // The same request is still running and finishes well within this limit. The script then
    // confirms that idle holds before the result is checked.
    EXPECT_EQ(RunLayout("until idle 5\nexpect idle\n"), "");
    EXPECT_EQ(slow->result(), WebRequest::Result::Success);
}

TEST_F(LayoutCommandTest, PicturesThatDidNotLoadAndCharactersTheFontLacks) {
    Picture("Placeholder", {-200, 300}, Texture::Placeholder());
    auto* missing = Make<Image>("Missing", canvas->transform(), {200, 300}, {100, 100});
    // Setting null on an image that never had a sprite counts as a failed load. Plain, which was
    // never given anything, and Cleared, which had a sprite before, are both fine.
    missing->setSprite(nullptr);  // what a failed Resources::Load<Sprite> hands over
    auto* raw = Make<RawImage>("Cover", canvas->transform(), {-200, 0}, {100, 100});
    // Bytes that are no picture give the placeholder texture, so this one is reported as not
    // decoded.
    raw->setTexture(Texture::FromEncoded("not a picture"));
    // Unlike an Image without a sprite, which is a plain rectangle, a RawImage without a texture
    // is a fault.
    Make<RawImage>("Blank", canvas->transform(), {200, 0}, {100, 100});
    // Fine: a plain rectangle, a real picture, and a sprite taken away on purpose.
    Make<Image>("Plain", canvas->transform(), {-200, -300}, {100, 100});
    Picture("Real", {0, -300}, Texture::Solid(Color{0, 1, 0, 1}));
    Picture("Cleared", {200, -300}, Texture::Solid(Color{0, 0, 1, 1}))->setSprite(nullptr);
    // Faded out entirely: not shown, not reported.
    Picture("Hidden", {0, 500}, Texture::Placeholder())->setColor(Color{1, 1, 1, 0});
    // Characters the font has not got come out as boxes.
    Label("Name", "Caf\xC3\xA9 \xEE\x80\x80\xEE\x80\x81", {0, -450}, {400, 80});
    // Accented letters alone raise no report, so in the label above only the two characters after
    // the word are counted, as characters and not as bytes.
    Label("Accents", "Caf\xC3\xA9 cr\xC3\xA8me", {0, -550}, {400, 80});

    std::vector<std::string> found = Messages();
    // The order of the reports is not part of the check, so they are sorted to match the
    // alphabetical list below.
    std::sort(found.begin(), found.end());
    // Comparing the whole list also proves that the objects meant to be fine were not reported.
    EXPECT_EQ(
        found,
        (std::vector<std::string>{
            "placeholder: 'Canvas/Blank' has no texture",
            "placeholder: 'Canvas/Cover' draws the placeholder texture: its picture did not decode",
            "placeholder: 'Canvas/Missing' has no sprite: its picture did not load",
            "placeholder: 'Canvas/Name' \"Caf\xC3\xA9 \xEE\x80\x80\xEE\x80\x81\" draws 2 characters its font "
            "lacks as boxes",
            "placeholder: 'Canvas/Placeholder' draws the placeholder texture: its picture did not decode",
        }));
}

}  // namespace
