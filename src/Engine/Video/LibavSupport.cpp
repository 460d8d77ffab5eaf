/*
 * Passes the codec libraries' messages to the engine's log, filtered by severity, and turns their
 * error codes into text; messages sent before `Initialise` has run do not come through here.
 */
#include "Engine/Video/LibavSupport.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "Engine/Core/Log.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

namespace Engine {
namespace {

void LogLine(void* avcl, int level, const char* fmt, va_list args) {
    if (level > AV_LOG_WARNING) return;
    char line[512];
    static int printPrefix = 1;  // libav's own state for splitting lines; only our callback uses it
    // The libraries may log from several threads at once, and `printPrefix` carries over from one
    // call to the next.
    static std::mutex lock;
    std::lock_guard guard(lock);
    av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &printPrefix);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return;
    if (level <= AV_LOG_ERROR)
        Log::Warning("Video", "codec: ", text);
    else
        Log::Debug("Video", "codec: ", text);
}

}  // namespace

void LibavSupport::Initialise() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&LogLine); });
}

std::string LibavSupport::ErrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

}  // namespace Engine
