#pragma once
#include <string>

namespace BrindleTools {

// Whole-file text reads and writes, UTF-8.
class ResourceIOTool {
public:
    // The whole file as text; "" for a missing file ("path dont exists ! : " + path is logged) or
    // a failed read ("Load text fail ! message:" + message).
    static std::string ReadStringByFile(const std::string& path);
    // Writes the text as UTF-8, creating the folder when missing and replacing any file there. The
    // bytes go to a temporary name first, so a failed write never leaves half a file behind.
    // A failure is logged as "File Create Fail! \n" + message and gives false.
    static bool WriteStringByFile(const std::string& path, const std::string& content);
};

}  // namespace BrindleTools
