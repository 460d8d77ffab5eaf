/*
 * Gives engine tests a private world: SetUp points the persistent data path at a new folder before
 * the App is built, and the Step methods then drive it frame by frame. LogCapture works apart from
 * that, as a log sink for its own lifetime.
 */
#include "Support/TestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Resources/Resources.h"

namespace rhtest {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rhythmora-test-XXXXXX").string();
    char* p = mkdtemp(tmpl.data());
    path_ = p ? p : tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void EngineTest::SetUp() {
    Engine::Log::ConfigureFromEnvironment(Engine::LogLevel::Error);
    temp_ = std::make_unique<TempDir>();
    Engine::Application::setPersistentDataPath(temp_->path());
#ifdef RH_BIN_DIR
    Engine::Resources::SetRoot(std::string(RH_BIN_DIR) + "/Resources");
#endif
    auto p = std::make_unique<Engine::HeadlessPlatform>(1.0 / 60.0);
    platform_ = p.get();
    app_ = std::make_unique<Engine::App>(std::move(p));
}

void EngineTest::TearDown() {
    // The App owns the platform, so platform_ dangles from here until it is cleared; the data
    // folder goes only after the App that used it.
    app_.reset();
    platform_ = nullptr;
    temp_.reset();
}

void EngineTest::Step(int n) {
    for (int i = 0; i < n; ++i) app_->Frame();
}

void EngineTest::StepSeconds(double seconds) {
    // Summed 1/60 steps carry rounding error. For 0.5 seconds, 30 frames may land a hair short,
    // and without the 1e-9 a 31st would run.
    double end = platform_->Now() + seconds - 1e-9;
    while (platform_->Now() < end) app_->Frame();
}

namespace {
std::mutex g_captureMutex;
}

LogCapture::LogCapture() {
    id_ = Engine::Log::AddSink([this](Engine::LogLevel, std::string_view cat, std::string_view msg) {
        std::lock_guard lock(g_captureMutex);
        lines.push_back(std::string(cat) + ": " + std::string(msg));
    });
}

LogCapture::~LogCapture() {
    Engine::Log::RemoveSink(id_);
}

bool LogCapture::Contains(const std::string& text) const {
    std::lock_guard lock(g_captureMutex);
    for (auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace rhtest
