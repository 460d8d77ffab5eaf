/*
 * Opens the toast through the panel manager and checks how it sizes itself to its text and when it
 * closes. The fixture shows it without animation and records the sizes of text box and card at
 * once, as the reference for the sizing tests. The measuring helpers write into the toast's own
 * text component, so a test sets the text it wants after measuring. The timing tests step the
 * clock to just before a deadline and then just past it, reading isHide for the request to close
 * and IsActive for the end of the close animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Engine/UI/EventSystem.h"
#include "Engine/UI/Text.h"
#include "Panel/TipPanel.h"
#include "PanelFixture.h"

using Engine::RectTransform;
using Engine::Vector2;
using paneltest::PanelTest;

namespace {

class TipPanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        tip = dynamic_cast<TipPanel*>(ui->ShowPanel(T::TIP, false));
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(tip->tipText);
        ASSERT_TRUE(tip->tipText->font()) << "the interface font must be in the build's Resources/Fonts";
        // Both sizes are read before a test sets a text, because SetTextSize changes them.
        templateBox = Size(tip->tipText->rectTransform());
        templateCard = Size(tip->bgform.get());
    }
    static Vector2 Size(Engine::Transform* t) { return static_cast<RectTransform*>(t)->size(); }
    Vector2 Box() { return Size(tip->tipText->rectTransform()); }
    Vector2 Card() { return Size(tip->bgform.get()); }
    // The longest start of a plain sentence that is at most `target` units wide in the toast.
    std::string TextOfWidth(float target) {
        // The trailing space keeps the last and first words apart when the sentence repeats.
        const std::string words =
            "Got 500 coins for watching the whole video, thank you for playing along today ";
        std::string best, s;
        for (int i = 0; s.size() < 400; ++i) {
            s.push_back(words[i % words.size()]);
            tip->tipText->setText(s);
            // The last prefix that fits wins, so the result falls short of the target by about one
            // character.
            if (tip->tipText->preferredWidth() <= target) best = s;
        }
        // Leaves the toast empty, so the text under test can only come from the call that follows.
        tip->tipText->setText("");
        return best;
    }
    // Leaves the measured string in the toast.
    float WidthOf(const std::string& s) {
        tip->tipText->setText(s);
        return tip->tipText->preferredWidth();
    }

    TipPanel* tip = nullptr;
    Vector2 templateBox, templateCard;
};

TEST_F(TipPanelTest, TheTemplateCardIsTheTextBoxPlusItsMargins) {
    EXPECT_FLOAT_EQ(templateCard.x, templateBox.x + TipPanel::kCardExtraWidth);
    EXPECT_FLOAT_EQ(templateCard.y, templateBox.y + TipPanel::kCardExtraHeight);
    EXPECT_EQ(tip->textSizeMinWidth, 200);
    EXPECT_EQ(tip->textSizeMaxWidth, 500);
    EXPECT_FLOAT_EQ(templateBox.x, 200.0f);
}

TEST_F(TipPanelTest, TheCardFollowsTheTextWidthUpToTheLimitThenWraps) {
    struct Case {
        float target;  // text width aimed at, in canvas units
        float lo;      // the text found is at least this wide
    };
    // One case for each way of sizing: up to 200 units the template stays, between 200 and 500 the
    // box takes the text's width, and above 500 it stops at 500 and wraps.
    for (const Case& c : {Case{200, 190}, Case{300, 290}, Case{800, 780}}) {
        SCOPED_TRACE(c.target);
        const std::string s = TextOfWidth(c.target);
        const float w = WidthOf(s);
        // Makes sure the text found really lies in the band its case is about, for example 290 to
        // 300 units, before the sizes are judged by it.
        ASSERT_GE(w, c.lo);
        ASSERT_LE(w, c.target);
        tip->SetTextSize(tip->tipText.get(), s);
        EXPECT_EQ(tip->tipText->text(), s);
        if (c.target <= 200) {
            EXPECT_EQ(Box(), templateBox) << "short texts keep the template size";
            EXPECT_EQ(Card(), templateCard);
        } else if (c.target <= 500) {
            EXPECT_FLOAT_EQ(Box().x, w);
            EXPECT_FLOAT_EQ(Box().y, templateBox.y);
            EXPECT_FLOAT_EQ(Card().x, w + 50);
            EXPECT_FLOAT_EQ(Card().y, templateBox.y + 60);
        } else {
            const float h = Box().y;
            EXPECT_FLOAT_EQ(Box().x, 500);
            EXPECT_EQ(h, std::ceil(tip->tipText->preferredHeight())) << "the wrapped height, rounded up";
            EXPECT_GT(h, templateBox.y) << "wraps onto more lines";
            // The width limit plus the card's margin: 500 + 50.
            EXPECT_FLOAT_EQ(Card().x, 550);
            EXPECT_FLOAT_EQ(Card().y, h + 60);
        }
    }
}

TEST_F(TipPanelTest, AShortMessageAfterALongOneGetsTheTemplateSizeBack) {
    tip->SetTextSize(tip->tipText.get(), TextOfWidth(800));
    ASSERT_FLOAT_EQ(Card().x, 550);
    tip->SetTextSize(tip->tipText.get(), "OK");
    EXPECT_EQ(Box(), templateBox);
    EXPECT_EQ(Card(), templateCard);
    // This box takes its width from the text, so its height is what would show a leftover of the
    // wrapped size.
    const std::string mid = TextOfWidth(300);
    tip->SetTextSize(tip->tipText.get(), mid);
    EXPECT_FLOAT_EQ(Box().y, templateBox.y) << "not the wrapped height of the long text";
}

TEST_F(TipPanelTest, SizingNeedsBothTheTextAndTheCard) {
    // The width is still measured on the real text; only the target handed to SetTextSize is null.
    tip->SetTextSize(nullptr, TextOfWidth(800));
    EXPECT_EQ(Card(), templateCard);
    // This second reference lets the card be measured and put back after the panel has let go of
    // it.
    auto card = tip->bgform;
    tip->bgform.reset();
    tip->SetTextSize(tip->tipText.get(), TextOfWidth(800));
    EXPECT_EQ(Size(card.get()), templateCard);
    EXPECT_EQ(Box(), templateBox);
    tip->bgform = card;
}

TEST_F(TipPanelTest, TheToastClosesItselfWhenItsTimeIsUp) {
    ui->ShowTip("Saved", 1.0f);
    EXPECT_EQ(tip->tipText->text(), "Saved");
    EXPECT_FLOAT_EQ(tip->timeHide, 1.0f);
    StepSeconds(0.9);
    EXPECT_FALSE(tip->isHide);
    // Now 1.05 s in: the countdown has run out and the close has begun, but the panel stays active
    // until the animation ends.
    StepSeconds(0.15);
    EXPECT_TRUE(tip->isHide);
    EXPECT_TRUE(ui->IsActive(T::TIP)) << "still playing its close animation";
    const float left = tip->timeHide;
    StepSeconds(0.4);
    EXPECT_FALSE(ui->IsActive(T::TIP));
    EXPECT_FLOAT_EQ(tip->timeHide, left) << "the countdown stopped once it asked to close";
}

TEST_F(TipPanelTest, ShowTipWhileShowingReplacesTheTextAndRestartsTheCountdown) {
    ui->ShowTip("first", 1.0f);
    StepSeconds(0.8);
    ui->ShowTip("Got 100 coins.", 1.5f);
    EXPECT_EQ(tip->tipText->text(), "Got 100 coins.");
    EXPECT_FLOAT_EQ(tip->timeHide, 1.5f);
    // The first countdown would have ended at 1.0 s. The second starts at 0.8 s and ends at 2.3 s,
    // so the checks fall at 2.2 s and 2.35 s.
    StepSeconds(1.4);
    EXPECT_FALSE(tip->isHide) << "the first countdown would have ended long ago";
    EXPECT_TRUE(ui->IsActive(T::TIP));
    StepSeconds(0.15);
    EXPECT_TRUE(tip->isHide);
}

TEST_F(TipPanelTest, ShowTipDuringTheCloseAnimationOpensItAgain) {
    ui->ShowTip("first", 0.5f);
    // About 0.05 s into the close animation.
    StepSeconds(0.55);
    ASSERT_TRUE(tip->isHide);
    ui->ShowTip("second", 1.0f);
    EXPECT_FALSE(tip->isHide);
    // Long enough for the interrupted close to have finished, yet short of the new 1 s countdown,
    // so a toast still active shows that the old close no longer counts.
    StepSeconds(0.6);
    EXPECT_TRUE(ui->IsActive(T::TIP));
    EXPECT_EQ(tip->tipText->text(), "second");
}

TEST_F(TipPanelTest, DelayHideClosesAfterItsTime) {
    // The long countdown keeps the toast's own timer out of the way, so only the DelayHide routine
    // can close it here.
    ui->ShowTip("wait", 100.0f);
    tip->StartRoutine(tip->DelayHide(0.5f));
    StepSeconds(0.45);
    EXPECT_FALSE(tip->isHide);
    StepSeconds(0.1);
    EXPECT_TRUE(tip->isHide);
}

TEST_F(TipPanelTest, TheToastNeverBlocksTouches) {
    ui->ShowTip("Got 100 coins.", 3.0f);
    StepSeconds(0.5);
    Engine::Vector3 corners[4];
    static_cast<RectTransform*>(tip->bgform.get())->GetWorldCorners(corners);
    // Corners 0 and 2 are opposite, so their average is the card's centre.
    const Engine::Vector2 centre{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
    std::vector<Engine::RaycastResult> hits;
    app().GetSystem<Engine::EventSystem>().RaycastAll(centre, hits);
    EXPECT_TRUE(hits.empty());
}

}  // namespace
