/*
 * Checks VersionData::Read, which fills a version record from JSON text and reports whether it was
 * filled, lacked a key or was not an object. One table of replies drives a single loop that
 * compares the result, the members and the name of the missing key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Records/VersionData.h"

namespace {

// One reply and what Read must produce from it. Rows that fail expect empty members, and missing
// is set only when a key is absent.
struct Case {
    const char* name;
    std::string text;
    VersionData::ReadResult result;
    std::string version, md5;
    bool update;
    std::string missing;
};

TEST(VersionDataTest, ReadsTheFourMembersByTheirTextAndOnlyTheStringTrueAsksForAnUpdate) {
    using R = VersionData::ReadResult;
    const std::string md5 = "770f8ad43441a51fbbcc3f87168370a3";
    // Scalars are taken as text, so the number 2 gives "2" and null gives an empty string. A null
    // member still counts as present; an absent key fails the read, even dailysongmd5, whose value
    // is not compared here.
    const std::vector<Case> cases{
        {"as the server writes it",
         R"({"version":"1.2.0","md5":")" + md5 + R"(","dailysongmd5":"d","update":"true"})", R::Filled,
         "1.2.0", md5, true, ""},
        {"update as a JSON boolean", R"({"version":"1","md5":"m","dailysongmd5":"d","update":true})",
         R::Filled, "1", "m", false, ""},
        {"update in another case", R"({"version":"1","md5":"m","dailysongmd5":"d","update":"True"})",
         R::Filled, "1", "m", false, ""},
        {"a number and a null", R"({"version":2,"md5":null,"dailysongmd5":"d","update":"false"})", R::Filled,
         "2", "", false, ""},
        {"upper-case digits kept as they came",
         R"({"version":"1","md5":"ABC","dailysongmd5":"","update":""})", R::Filled, "1", "ABC", false, ""},
        {"a key missing", R"({"version":"1","md5":"m","update":"true"})", R::MissingKey, "", "", false,
         "dailysongmd5"},
        {"an array", R"(["version","md5","dailysongmd5","update"])", R::NotAnObject, "", "", false, ""},
        {"not JSON", "<html>502 Bad Gateway</html>", R::NotAnObject, "", "", false, ""},
        {"empty", "", R::NotAnObject, "", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionData v;
        // Starts from a used record, so a failed read that left old contents in place would be
        // caught by the checks below.
        v.version = "left over";
        std::string missing;
        EXPECT_EQ(VersionData::Read(c.text, v, &missing), c.result);
        EXPECT_EQ(v.version, c.version);
        EXPECT_EQ(v.md5, c.md5);
        EXPECT_EQ(v.isNeedUpdate, c.update);
        EXPECT_EQ(missing, c.missing);
        if (c.result != R::Filled) {
            EXPECT_TRUE(v.empty());
        }
    }
}

}  // namespace
