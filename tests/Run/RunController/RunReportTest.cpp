// The run report's text: written by the JSON library, every value as it stood (doubles to the
// last digit, names escaped), one member per line and one landing, death or loop per line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "Run/RunReport.h"

TEST(RunReportTest, WrittenByTheJsonLibraryOneEntryPerLineNothingRounded) {
    RunReport::Document doc;
    doc["song"] = "Say \"We\"\tSorry\\ 曲";
    doc["score"] = 1500;
    doc["fullCombo"] = false;
    doc["meanErrorMs"] = -0.0004;
    doc["options"] = {{"jitter", true}, {"autoplayError", 0.3f}};
    doc["landings"] = RunReport::Document::array();
    for (int i = 0; i < 2; ++i) {
        RunReport::Document l;
        l["noteTimeMs"] = 535.7142857142857 * (i + 1);
        l["ballX"] = static_cast<double>(-0.6f);
        l["decoyX"] = {0.0, 0.6};
        l["loop"] = i;
        doc["landings"].push_back(l);
    }
    doc["loops"] = RunReport::Document::array();
    const std::string text = RunReport::Write(doc);

    // Read back, it is the very document: no decimal lost, no character changed.
    EXPECT_EQ(RunReport::Document::parse(text), doc);
    EXPECT_EQ(RunReport::Document::parse(text)["landings"][0]["ballX"].get<double>(),
              static_cast<double>(-0.6f));

    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], R"(  "song": "Say \"We\"\tSorry\\ 曲",)");
    EXPECT_EQ(lines[5], R"(  "options": {"jitter":true,"autoplayError":0.30000001192092896},)");
    EXPECT_EQ(lines[6], R"(  "landings": [)");
    EXPECT_EQ(
        lines[7],
        R"(    {"noteTimeMs":535.7142857142857,"ballX":-0.6000000238418579,"decoyX":[0.0,0.6],"loop":0},)");
    EXPECT_EQ(lines[9], "  ],");
    EXPECT_EQ(lines[10], R"(  "loops": [])");
    EXPECT_EQ(lines[11], "}");
}

TEST(RunReportTest, ANameThatIsNotUtf8IsWrittenNotThrown) {
    RunReport::Document doc;
    doc["song"] = std::string("bad \xff\xfe name");
    std::string text;
    ASSERT_NO_THROW(text = RunReport::Write(doc));
    RunReport::Document back;
    ASSERT_NO_THROW(back = RunReport::Document::parse(text));
    EXPECT_TRUE(back["song"].is_string());
}
