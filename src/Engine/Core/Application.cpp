/*
 * Answers app-wide questions about folders, network and screen, and opens web addresses. Network,
 * headless and screen queries go to the running App's platform and use fixed answers when no App
 * exists. The two folder paths and the URL opener live in function-local statics, filled by their
 * setters or, for the paths, on first reading.
 */
#include "Engine/Core/Application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that the opener
// inherits the environment.
extern char** environ;

namespace Engine {
namespace {
// A steady clock is unaffected by changes to the system date, so the time since launch cannot run
// backwards.
const std::chrono::steady_clock::time_point kLaunched = std::chrono::steady_clock::now();
}  // namespace

double Application::msSinceLaunch() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kLaunched).count();
}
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
    // A variable that is set but empty counts as unset. This first one is used as it stands, while
    // the others get the game's folder appended: HOME=/home/user alone gives
    // /home/user/.local/share/Rhythmora.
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
    // Trailing slashes are cut, so "/data//" is stored as "/data", but a lone "/" stays.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    // A failure is logged and the path is stored all the same, so callers cannot take the folder's
    // existence for granted.
    if (ec) Log::Error("Application", "cannot create data folder ", p, ": ", ec.message());
    PersistentPath() = p;
}

const std::string& Application::dataPath() {
    if (DataPathStorage().empty()) {
        std::error_code ec;
        // On Linux this link names the running binary: /opt/game/play gives /opt/game. If it
        // cannot be read, the working directory is used.
        auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        DataPathStorage() = ec ? std::filesystem::current_path().string() : exe.parent_path().string();
    }
    return DataPathStorage();
}

void Application::setDataPath(const std::string& path) {
    DataPathStorage() = path;
}

NetworkReachability Application::internetReachability() {
    if (!App::Exists()) return NetworkReachability::ReachableViaLocalAreaNetwork;
    // The platform's answer is a plain yes or no, so the carrier network value is not reported
    // here.
    return App::Current().platform().networkReachable() ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                        : NetworkReachability::NotReachable;
}

namespace {
std::function<bool(const std::string&)>& Opener() {
    static std::function<bool(const std::string&)> o;
    return o;
}
bool SafeUrl(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    // As unsigned char, UTF-8 bytes from 0x80 up stay large. As signed values they would be
    // negative and be refused as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '`') return false;
    return true;
}
}  // namespace

void Application::SetUrlOpener(std::function<bool(const std::string&)> opener) {
    Opener() = std::move(opener);
}

bool Application::OpenURL(const std::string& url) {
    // Runs ahead of a replaced opener as well, so that opener receives only addresses that passed.
    if (!SafeUrl(url)) {
        Log::Warning("Application", "refused to open address '", url, "'");
        return false;
    }
    if (Opener()) return Opener()(url);
    // The address goes to xdg-open as one argument; no shell ever sees it.
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
    // posix_spawnp looks the program up in PATH and returns an error number directly, with 0 for
    // success.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("Application", "no URL opener available");
        return false;
    }
    // Reap the opener when it exits so it does not linger as a zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    // True means that the opener was started, not that it managed to show the page.
    return true;
}

bool Application::isHeadless() {
    return !App::Exists() || App::Current().platform().headless();
}

void Application::Quit() {
    if (App::Exists()) App::Current().RequestQuit();
}

int Screen::width() {
    // Without an App the screen is 540 by 960, and safeArea returns that same full rectangle, so
    // the numbers must change together.
    return App::Exists() ? App::Current().platform().screenWidth() : 540;
}
int Screen::height() {
    return App::Exists() ? App::Current().platform().screenHeight() : 960;
}
float Screen::dpi() {
    return App::Exists() ? App::Current().platform().dpi() : 160.0f;
}
Screen::SafeArea Screen::safeArea() {
    if (!App::Exists()) return {0, 0, 540, 960};
    Rect r = App::Current().platform().safeArea();
    return {r.x, r.y, r.width, r.height};
}

}  // namespace Engine
