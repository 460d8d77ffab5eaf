// The run report's layout: what the measurement scripts and the byte-for-byte comparisons of
// autoplayed runs read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Run/RunReport.h"

TEST(RunReportTest, OneMemberPerLineOneLandingPerLineThreeDecimals) {
    RunReport::Document doc;
    doc["song"] = "Say \"We\"\tSorry\\";
    doc["score"] = 1500;
    doc["fullCombo"] = false;
    doc["meanErrorMs"] = -0.0004;
    doc["landings"] = RunReport::Document::array();
    for (int i = 0; i < 2; ++i) {
        RunReport::Document l;
        l["noteTimeMs"] = 535.7142857 * (i + 1);
        l["kind"] = "Normal";
        l["loop"] = i;
        doc["landings"].push_back(l);
    }
    EXPECT_EQ(RunReport::Write(doc),
              "{\n"
              "  \"song\": \"Say \\\"We\\\"\\u0009Sorry\\\\\",\n"
              "  \"score\": 1500,\n"
              "  \"fullCombo\": false,\n"
              "  \"meanErrorMs\": -0.000,\n"
              "  \"landings\": [\n"
              "    {\"noteTimeMs\": 535.714, \"kind\": \"Normal\", \"loop\": 0},\n"
              "    {\"noteTimeMs\": 1071.429, \"kind\": \"Normal\", \"loop\": 1}\n"
              "  ]\n"
              "}\n");
    // Whatever the layout, it is JSON.
    EXPECT_EQ(nlohmann::json::parse(RunReport::Write(doc))["landings"][1]["loop"], 1);

    RunReport::Document none;
    none["landingCount"] = 0u;
    none["landings"] = RunReport::Document::array();
    EXPECT_EQ(RunReport::Write(none), "{\n  \"landingCount\": 0,\n  \"landings\": []\n}\n");
}
