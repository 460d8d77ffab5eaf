#pragma once
#include <string>

namespace BrindleTools {

// The analytics sink. Events go to "analytics.jsonl" in the persistent data folder, one JSON
// object per line with name, label and value; they are written whether or not Init ran, and
// each line says whether the sink had been initialised (the player accepted the privacy terms).
class OurGameAnalysis {
public:
    static void Init(const std::string& appName, bool isDebug);
    static bool initialized() { return initialized_; }
    static void Event(const std::string& eventName);
    static void Event(const std::string& eventName, const std::string& lable);
    static void Event(const std::string& eventName, const std::string& lable, const std::string& value);
    static std::string SinkPath();
    // Forget the initialisation (a new App in tests).
    static void Reset();

private:
    static void Write(const std::string& name, const std::string* label, const std::string& value);
    static inline bool initialized_ = false;
    static inline bool debug_ = false;
    static inline std::string appName_;
};

}  // namespace BrindleTools
