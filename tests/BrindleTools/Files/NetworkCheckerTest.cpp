/*
 * Runs the connectivity check as a routine and judges it by its callback and by what scripted
 * servers recorded. An explicitly set address is always probed here, while a default one is not:
 * the platform's reachability answers instead.
 */
#include <gtest/gtest.h>

#include "BrindleTools/NetworkChecker.h"
#include "BrindleTools/NetworkTool.h"
#include "Engine/Core/Component.h"
#include "Engine/Core/SceneObject.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Support/NetTestSupport.h"
#include "Support/TestSupport.h"

using namespace BrindleTools;

namespace {
class Host : public Engine::Component {};

class NetworkCheckerTest : public rhtest::EngineTest {
protected:
    void TearDown() override {
        // The probe address is static, so it would carry over into later tests.
        NetworkChecker::ResetProbeUrl();
        EngineTest::TearDown();
    }
    // Returns how often the callback ran, so callers can insist on exactly one; 0 means no answer
    // within the time limit, and result then keeps its old value. The extra frames leave room for
    // a wrong second call.
    int Probe(bool& result) {
        int calls = 0;
        auto* host = Engine::SceneObject::Create("host")->AddComponent<Host>();
        host->StartRoutine(NetworkChecker::CheckGoogleConnectivity([&](bool ok) {
            ++calls;
            result = ok;
        }));
        rhtest::WaitFor([&] { return calls > 0; }, 15, [&] { Step(); });
        Step(3);
        return calls;
    }
};
}  // namespace

TEST_F(NetworkCheckerTest, AHeadRequestToTheProbeAddressDecides) {
    rhtest::ScriptedServer up(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.body = "home"; });
    NetworkChecker::SetProbeUrl(up.url("/"));
    bool ok = false;
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_TRUE(ok);
    ASSERT_EQ(up.count(), 1u);
    EXPECT_EQ(up.seen()[0].method, "HEAD");

    rhtest::ScriptedServer failing(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.status = 503; });
    NetworkChecker::SetProbeUrl(failing.url("/"));
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_FALSE(ok);

    // A free port has no listener, so the connection itself fails. ok is set to true first because
    // the 503 case left it false.
    NetworkChecker::SetProbeUrl("http://127.0.0.1:" + std::to_string(rhtest::FreePort()) + "/");
    ok = true;
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_FALSE(ok);
}

TEST_F(NetworkCheckerTest, HeadlessRunsAnswerFromThePlatformUnlessAnAddressIsConfigured) {
    // The app's default (its content server) is not probed headless: a run without the server
    // must not count as offline, and one that is told the network is gone must.
    rhtest::ScriptedServer server(
        [](const ServerTools::HttpRequest&, ServerTools::HttpResponse& r) { r.body = "home"; });
    NetworkChecker::SetDefaultProbeUrl(server.url("/"));
    EXPECT_EQ(NetworkChecker::ProbeUrl(), server.url("/"));
    bool ok = false;
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_TRUE(ok);
    platform().setNetworkReachable(false);
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_FALSE(ok);
    EXPECT_EQ(server.count(), 0u);
    EXPECT_EQ(app().FindSystem<Engine::WebRequestSystem>(), nullptr);  // no request was ever made

    // A configured address is probed headless too, and wins over the default.
    NetworkChecker::SetProbeUrl(server.url("/probe"));
    EXPECT_EQ(NetworkChecker::ProbeUrl(), server.url("/probe"));
    EXPECT_EQ(Probe(ok), 1);
    EXPECT_TRUE(ok);
    // The count covers the whole test, so this one request is the configured probe and the two
    // checks before it sent none.
    ASSERT_EQ(server.count(), 1u);
    EXPECT_EQ(server.seen()[0].path, "/probe");
}

TEST_F(NetworkCheckerTest, NetworkToolFollowsTheDevicesReachability) {
    rhtest::LogCapture log;
    EXPECT_TRUE(NetworkTool::IsNetworkReachability());
    EXPECT_TRUE(log.Contains("WiFi"));
    platform().setNetworkReachable(false);
    EXPECT_FALSE(NetworkTool::IsNetworkReachability());
    EXPECT_TRUE(log.Contains("请连接网络"));
}
