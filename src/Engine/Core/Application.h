#pragma once
#include <functional>
#include <string>

namespace Engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };
enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer };

// App-wide facts and switches, as game code asks for them.
class Application {
public:
    static const std::string& persistentDataPath();
    // Sets and creates the folder. Chosen once at start from --data-dir, RHYTHMORA_DATA_DIR or the default.
    static void setPersistentDataPath(const std::string& path);
    static std::string DefaultPersistentDataPath();
    // Folder of the running executable; Resources/ sits beside it.
    static const std::string& dataPath();
    static void setDataPath(const std::string& path);

    static inline std::string version = "0.1.0";
    static inline std::string identifier = "com.rhythmora.game";
    static inline std::string productName = "Rhythmora";
    static inline int targetFrameRate = 60;
    static inline bool runInBackground = false;
    static inline bool isFocused = true;
    static inline RuntimePlatform platform = RuntimePlatform::LinuxPlayer;

    static NetworkReachability internetReachability();
    // Opens an http(s) address in the system's browser or store app, without a shell.
    // Tests replace the opener to see what would have opened.
    static bool OpenURL(const std::string& url);
    static void SetUrlOpener(std::function<bool(const std::string&)> opener);
    static bool isHeadless();
    // Milliseconds since the engine was loaded (before main() runs): start-up timings.
    static double msSinceLaunch();
    static void Quit();
};

// Screen size and safe area of the current platform.
class Screen {
public:
    static int width();
    static int height();
    static float dpi();
    struct SafeArea {
        float x, y, width, height;
    };
    static SafeArea safeArea();
};

}  // namespace Engine
