/*
 * Checks the dialog that shows promoted apps as a grid of icons, three to a row. A test writes a
 * catalogue file, has the promotion manager parse it, and then opens the panel, which takes the
 * list on its first frame and adds its icons one by one. The tests step the game clock and read
 * the icons back from the panel's content. The catalogue has to be in place before the panel first
 * runs, because the grid is built once and kept.
 */
#include <gtest/gtest.h>

#include "DialogFixture.h"
#include "Engine/Resources/Resources.h"
#include "Engine/UI/RectTransform.h"
#include "Records/MainSceneEvent.h"

using namespace dialogtest;
using namespace promotest;

namespace {

class MoreGamePanelTest : public DialogTest {
protected:
    // A catalogue of `n` apps, without pictures: the grid is what is looked at.
    PromoManager* Catalogue(int n) {
        std::vector<Gift> gifts;
        for (int i = 0; i < n; ++i) gifts.push_back(App("com.b.app" + std::to_string(i)));
        rhtest::WriteFile(CachedCatalogue(), CatalogueXml(gifts));
        // The manager is made on the first call and kept; later calls only rewrite the cached file
        // and have it parsed again. Its address points at an empty directory.
        if (!promo) promo = MakeFetched("file://" + empty.path() + "/");
        promo->ParseAppData();
        return promo;
    }
    // Icons come in child order, so position 6 is the seventh one added; children without an
    // AppIcon are passed over.
    std::vector<AppIcon*> Icons(MoreGamePanel* p) {
        std::vector<AppIcon*> out;
        for (Engine::Transform* t : p->content->children())
            if (auto* icon = t->gameObject()->GetComponent<AppIcon>()) out.push_back(icon);
        return out;
    }
    PromoManager* promo = nullptr;
    rhtest::TempDir empty;
};

TEST_F(MoreGamePanelTest, TheGridIsAsHighAsItsWholeRowsAndSevenAppsLeaveTheSeventhBelowIt) {
    struct Case {
        int apps;
        float height;
    };
    // Only full rows count, at 136 each: 7 / 3 gives 2 rows and 272, while 2 / 3 gives none and 0.
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 136}, Case{7, 272}, Case{9, 408}}) {
        Catalogue(c.apps);
        auto* panel =
            Engine::Resources::Instantiate(MoreGamePanel::kTemplate, canvas)->GetComponent<MoreGamePanel>();
        const float width = panel->content->rect().width;
        // 0.22 seconds an app is a little more than the 0.2 between icons, so all of them have
        // arrived: 1.64 seconds for seven.
        StepSeconds(0.1 + 0.22 * c.apps);
        EXPECT_FLOAT_EQ(panel->content->rect().height, c.height) << c.apps << " apps";
        EXPECT_FLOAT_EQ(panel->content->rect().width, width);
        ASSERT_EQ(Icons(panel).size(), static_cast<size_t>(c.apps));
        if (c.apps == 7) {
            // Rows of 136 from the top: the seventh icon's row starts where the grid ends.
            auto* seventh = static_cast<Engine::RectTransform*>(Icons(panel)[6]->transform());
            // The centre of the third row lies at 2 * 136 + 68 = 340 below the top. Its upper edge
            // is therefore at 272, exactly the grid's height, and the first of three columns has
            // its centre at a sixth of the width.
            EXPECT_FLOAT_EQ(seventh->anchoredPosition().y, -136 * 2.5f);
            EXPECT_LE(seventh->anchoredPosition().y + 68, -c.height + 0.01f);
            EXPECT_FLOAT_EQ(seventh->anchoredPosition().x, width / 6);
        }
        // Each case puts another panel on the same canvas, so the finished one is switched off
        // before the next.
        panel->gameObject()->SetActive(false);
    }
}

TEST_F(MoreGamePanelTest, IconsArriveOneEveryFifthOfASecondEachWithItsOwnApp) {
    Catalogue(7);
    auto* panel = dynamic_cast<MoreGamePanel*>(ui->ShowPanel(T::MOREGAME, true));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->appList.size(), 0u);  // taken on its first frame
    Step();
    EXPECT_EQ(panel->appList.size(), 7u);
    EXPECT_EQ(Icons(panel).size(), 1u);
    std::vector<double> added{platform().Now()};
    // The first icon is there already and the other six need 1.2 seconds, so the rest of the two
    // seconds would show an eighth.
    while (platform().Now() - added[0] < 2.0) {
        const size_t before = Icons(panel).size();
        Step();
        if (Icons(panel).size() != before) {
            EXPECT_EQ(Icons(panel).size(), before + 1);
            added.push_back(platform().Now());
        }
    }
    ASSERT_EQ(added.size(), 7u);
    // Arrivals are seen only at whole frames, hence a tolerance of one and a half frames, 0.025
    // seconds.
    for (size_t i = 1; i < added.size(); ++i) EXPECT_NEAR(added[i] - added[i - 1], 0.2, 1.5 / 60) << i;
    const auto icons = Icons(panel);
    for (size_t i = 0; i < icons.size(); ++i) {
        EXPECT_EQ(icons[i]->index, static_cast<int>(i));
        EXPECT_FALSE(icons[i]->isDefault);
        EXPECT_TRUE(icons[i]->isShowName);
    }
}

class RedDotListener : public Engine::Component {
public:
    int heard = 0;
};

TEST_F(MoreGamePanelTest, ClosingTellsTheMenuToRedrawItsRedDotsAndTheGridIsBuiltOnce) {
    Catalogue(4);
    auto* listener = Engine::SceneObject::Create("menu")->AddComponent<RedDotListener>();
    MainSceneBus::AddListener(MainSceneEvent::TaskRedRefresh, listener,
                              [listener](Engine::Component*) { ++listener->heard; });
    auto* panel = dynamic_cast<MoreGamePanel*>(ui->ShowPanel(T::MOREGAME, true));
    StepSeconds(1);
    ui->HidePanel(T::MOREGAME, true);
    // Read before Settle: the notification goes out within the closing call itself, and opening
    // the panel sent none.
    EXPECT_EQ(listener->heard, 1);
    Settle();
    EXPECT_FALSE(ui->IsActive(T::MOREGAME));

    // The list has changed since; the grid stays as built. The back key closes it too.
    Catalogue(6);
    ui->ShowPanel(T::MOREGAME, true);
    // Long enough for six icons at 0.2 seconds apart, so a grid built anew would show more than
    // four.
    StepSeconds(1.5);
    EXPECT_EQ(Icons(panel).size(), 4u);
    platform().InjectKeyPress(Engine::KeyCode::Escape);
    Step(2);
    EXPECT_EQ(listener->heard, 2);
    Settle();
    EXPECT_FALSE(ui->IsActive(T::MOREGAME));
}

TEST_F(MoreGamePanelTest, AnEmptyCatalogueSaysSo) {
    Catalogue(0);
    auto* panel = dynamic_cast<MoreGamePanel*>(ui->ShowPanel(T::MOREGAME, true));
    Step(2);
    EXPECT_TRUE(panel->transform()->FindDeep("empty")->gameObject()->activeInHierarchy());
    EXPECT_TRUE(Icons(panel).empty());
}

}  // namespace
