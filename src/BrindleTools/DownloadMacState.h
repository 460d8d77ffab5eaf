/*
 * Gives the stages of a download attempt and the fixed text that logs show for them.
 */
#pragma once
#include <cstdint>

namespace BrindleTools {

// Where a download task is in its attempt.
enum class DownloadMacState : int32_t {
    None = 0,
    ResetSize = 1,
    Download = 2,
    Md5 = 3,
    Complete = 4,
    Error = 5,
};

inline const char* ToString(DownloadMacState s) {
    switch (s) {
        case DownloadMacState::None:
            return "None";
        case DownloadMacState::ResetSize:
            return "ResetSize";
        case DownloadMacState::Download:
            return "Download";
        case DownloadMacState::Md5:
            return "Md5";
        case DownloadMacState::Complete:
            return "Complete";
        case DownloadMacState::Error:
            return "Error";
    }
    // Reached for a value outside the enumerators, such as a cast 7; with no default case,
    // compilers can warn when a new state is left out.
    return "?";
}

}  // namespace BrindleTools
