/*
 * Checks assets that come from a maker function registered under a path. Load runs the maker on
 * the first request and hands out the kept result until the path is unloaded or gets a new maker.
 * The lookup goes by type as well as path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Resources/Resources.h"

namespace {

struct Drawing {
    std::string what;
};

TEST(GeneratedAssetTest, MadeAtTheFirstLoadKeptAfterwardsAndReplacedByANewMaker) {
    int made = 0;
    Engine::Resources::RegisterGenerated<Drawing>("Pictures/Test/generated_a", [&made] {
        ++made;
        return std::make_shared<Drawing>(Drawing{"first"});
    });
    EXPECT_TRUE(Engine::Resources::HasGenerated<Drawing>("Pictures/Test/generated_a"));
    EXPECT_EQ(made, 0) << "nothing is drawn until someone asks";
    auto a = Engine::Resources::Load<Drawing>("Pictures/Test/generated_a");
    // A second load must share the first object: same pointer, and the maker's count stays at 1.
    auto again = Engine::Resources::Load<Drawing>("Pictures/Test/generated_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->what, "first");
    EXPECT_EQ(a, again);
    EXPECT_EQ(made, 1);

    // A new maker also drops the kept result, so the next load gives the second drawing, while a
    // keeps holding the first.
    Engine::Resources::RegisterGenerated<Drawing>(
        "Pictures/Test/generated_a", [] { return std::make_shared<Drawing>(Drawing{"second"}); });
    EXPECT_EQ(Engine::Resources::Load<Drawing>("Pictures/Test/generated_a")->what, "second");
    EXPECT_EQ(a->what, "first") << "what was handed out before stays as it was";

    // Once unloaded it is made again on the next load.
    Engine::Resources::Unload("Pictures/Test/generated_a");
    EXPECT_NE(Engine::Resources::Load<Drawing>("Pictures/Test/generated_a"), nullptr);
}

TEST(GeneratedAssetTest, AnUnknownPathOrAMakerThatFailsLoadsNothing) {
    EXPECT_EQ(Engine::Resources::Load<Drawing>("Pictures/Test/never_registered"), nullptr);
    EXPECT_FALSE(Engine::Resources::HasGenerated<Drawing>("Pictures/Test/never_registered"));
    // A maker may return null: the path is registered, yet Load answers null just as for an
    // unknown path.
    Engine::Resources::RegisterGenerated<Drawing>("Pictures/Test/failing",
                                                  [] { return std::shared_ptr<Drawing>(); });
    EXPECT_EQ(Engine::Resources::Load<Drawing>("Pictures/Test/failing"), nullptr);
    // The same path under another type is another asset.
    EXPECT_EQ(Engine::Resources::Load<std::string>("Pictures/Test/generated_a"), nullptr);
}

}  // namespace
