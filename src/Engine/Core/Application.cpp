#include "Engine/Core/Application.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"

namespace Engine {
namespace {
std::string& PersistentPath() {
    static std::string p;
    return p;
}
std::string& DataPathStorage() {
    static std::string p;
    return p;
}
}  // namespace

std::string Application::DefaultPersistentDataPath() {
    if (const char* env = std::getenv("RHYTHMORA_DATA_DIR"); env && *env) return env;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/Rhythmora";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/Rhythmora";
}

const std::string& Application::persistentDataPath() {
    if (PersistentPath().empty()) setPersistentDataPath(DefaultPersistentDataPath());
    return PersistentPath();
}

void Application::setPersistentDataPath(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    if (ec) Log::Error("Application", "cannot create data folder ", p, ": ", ec.message());
    PersistentPath() = p;
}

const std::string& Application::dataPath() {
    if (DataPathStorage().empty()) {
        std::error_code ec;
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        DataPathStorage() = ec ? std::filesystem::current_path().string() : exe.parent_path().string();
    }
    return DataPathStorage();
}

void Application::setDataPath(const std::string& path) { DataPathStorage() = path; }

NetworkReachability Application::internetReachability() {
    if (!App::Exists()) return NetworkReachability::ReachableViaLocalAreaNetwork;
    return App::Current().platform().networkReachable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                        : NetworkReachability::NotReachable;
}

bool Application::isHeadless() { return !App::Exists() || App::Current().platform().headless(); }

void Application::Quit() {
    if (App::Exists()) App::Current().RequestQuit();
}

int Screen::width() { return App::Exists() ? App::Current().platform().screenWidth() : 540; }
int Screen::height() { return App::Exists() ? App::Current().platform().screenHeight() : 960; }
float Screen::dpi() { return App::Exists() ? App::Current().platform().dpi() : 160.0f; }
Screen::SafeArea Screen::safeArea() {
    if (!App::Exists()) return {0, 0, 540, 960};
    Rect r = App::Current().platform().safeArea();
    return {r.x, r.y, r.width, r.height};
}

}  // namespace Engine
