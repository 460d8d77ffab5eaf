/*
 * Writes small config.json files into the test's data folder, applies them and checks where the
 * values end up: the content server, the encryption settings, the policy pages and the
 * connectivity probe. Bootstrap::RegisterSettings has to run first, as it makes the setting names
 * known to ConfigFile. The targets are static, so each test must leave them as it found them. A
 * last test covers basic command line parsing and needs no engine.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "App/Bootstrap.h"
#include "App/CommandLine.h"
#include "App/ConfigFile.h"
#include "BrindleTools/AESUtils.h"
#include "BrindleTools/NetworkChecker.h"
#include "Records/GameConfig.h"
#include "Support/TestSupport.h"

namespace {

// Restores the content server and the encryption settings after each test. Tests that change other
// settings put those back themselves.
class ConfigFileTest : public rhtest::EngineTest {
protected:
    void TearDown() override {
        BrindleTools::AESUtils::ResetSettings();
        GameConfig::contentServer = saved_;
        EngineTest::TearDown();
    }
    std::string saved_ = GameConfig::contentServer;
};

TEST_F(ConfigFileTest, AppliesKnownSettingsSkipsBadOnesAndNeverLogsSecrets) {
    Bootstrap::RegisterSettings();
    std::string path = dataDir() + "/config.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before ApplyFile reads it.
    std::ofstream(path) << R"({"contentServer":"http://127.0.0.1:9999","aesKey":"MySecretKeyText","bogus":"x",
                              "appPackageId":12,"aesIvConstant":"000102030405060708090a0b0c0d0e0f"})";
    rhtest::LogCapture cap;
    EXPECT_TRUE(ConfigFile::ApplyFile(path));
    EXPECT_EQ(GameConfig::contentServer, "http://127.0.0.1:9999");
    EXPECT_EQ(BrindleTools::AESUtils::aesKey(), "MySecretKeyText");
    // The 32 hex digits make 16 bytes, and the last pair, 0f, lands at index 15.
    EXPECT_EQ(BrindleTools::AESUtils::aesKetByte()[15], 0x0f);
    // "bogus" is no known setting and appPackageId is given as a bare number, not a string. Both
    // are reported by name, and the rest of the file still applies.
    EXPECT_TRUE(cap.Contains("bogus"));
    EXPECT_TRUE(cap.Contains("appPackageId"));
    EXPECT_FALSE(cap.Contains("MySecretKeyText"));
    // A piece from the middle of the hex text is searched for, so a partly logged value would be
    // noticed too.
    EXPECT_FALSE(cap.Contains("0a0b0c"));

    std::ofstream(path) << R"({"aesIvConstant":"xyz"})";
    EXPECT_TRUE(ConfigFile::ApplyFile(path));
    EXPECT_TRUE(cap.Contains("32 hex digits"));
    EXPECT_EQ(BrindleTools::AESUtils::aesKetByte()[15], 0x0f) << "a bad value leaves the last good one";

    std::ofstream(path) << "[not an object";
    // Only text that cannot be read as an object makes ApplyFile return false. A refused value or
    // a missing file still counts as success.
    EXPECT_FALSE(ConfigFile::ApplyFile(path));
    EXPECT_TRUE(ConfigFile::ApplyFile(dataDir() + "/missing.json")) << "a missing file is simply skipped";
}

TEST_F(ConfigFileTest, PolicyPagesLiveAtTheirPathsOnTheConfiguredHost) {
    const std::string savedHost = GameConfig::policyHost;
    // As long as no policy host is configured, the pages are expected on the content server.
    EXPECT_EQ(GameConfig::TermsUrl(), GameConfig::contentServer + "/protocol/tos.html");
    EXPECT_EQ(GameConfig::PrivacyPolicyUrl(), GameConfig::contentServer + "/protocol/privacy.html");
    Bootstrap::RegisterSettings();
    std::string path = dataDir() + "/config.json";
    // The host is given with a trailing slash, and the addresses expected below have a single
    // slash before "protocol".
    std::ofstream(path) << R"({"policyHost":"https://policies.example.org/"})";
    EXPECT_TRUE(ConfigFile::ApplyFile(path));
    EXPECT_EQ(GameConfig::TermsUrl(), "https://policies.example.org/protocol/tos.html");
    EXPECT_EQ(GameConfig::PrivacyPolicyUrl(), "https://policies.example.org/protocol/privacy.html");
    // The fixture does not restore this one. The checks above are all EXPECTs, so a failure among
    // them does not skip this line.
    GameConfig::policyHost = savedHost;
}

TEST_F(ConfigFileTest, TheConnectivityProbeIsOurContentServerUnlessConfigured) {
    Bootstrap::RegisterSettings();
    Bootstrap::LoadConfiguration();
    // The address is built from the content server in force, so it is compared with that setting
    // and not with a fixed text.
    EXPECT_EQ(BrindleTools::NetworkChecker::ProbeUrl(),
              GameConfig::contentServer + "/Rhythmora/conf/version_v2.json");
    std::string path = dataDir() + "/config.json";
    std::ofstream(path) << R"({"connectivityProbe":"http://127.0.0.1:1/ping"})";
    EXPECT_TRUE(ConfigFile::ApplyFile(path));
    EXPECT_EQ(BrindleTools::NetworkChecker::ProbeUrl(), "http://127.0.0.1:1/ping");
    // The probe address outlives the test and is not covered by the fixture.
    BrindleTools::NetworkChecker::ResetProbeUrl();
}

TEST(CommandLineTest, ParsesOptionsAndRejectsBadValues) {
    auto c = CommandLine::Parse(
        {"--headless", "--frames", "120", "--data-dir", "/tmp/x", "--fixed-delta", "0.01"});
    EXPECT_TRUE(c.error.empty());
    EXPECT_TRUE(c.headless);
    EXPECT_EQ(c.frames, 120);
    EXPECT_EQ(c.dataDir, "/tmp/x");
    EXPECT_DOUBLE_EQ(c.fixedDelta, 0.01);
    // The list holds a missing value, a frame count of 0, one that is no number, a frame step that
    // is too long, a negative time and an unknown option.
    for (auto bad : std::vector<std::vector<std::string>>{{"--frames"},
                                                          {"--frames", "0"},
                                                          {"--frames", "ten"},
                                                          {"--fixed-delta", "2"},
                                                          {"--after", "-1"},
                                                          {"--what"}})
        EXPECT_FALSE(CommandLine::Parse(bad).error.empty()) << bad[0];
}

}  // namespace
