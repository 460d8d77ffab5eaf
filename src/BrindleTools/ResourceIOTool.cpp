/*
 * Loads and stores whole text files, passing the content through the same UTF-8 repair in both
 * directions. Failures raised as std::exception in either method end in its catch block, which
 * logs them and returns an empty string or false. An empty result from reading can therefore mean
 * an empty file, a missing one or a failed read.
 */
#include "BrindleTools/ResourceIOTool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "BrindleTools/FileTool.h"
#include "BrindleTools/TextEncoding.h"
#include "Engine/Core/Log.h"

namespace BrindleTools {
namespace fs = std::filesystem;

std::string ResourceIOTool::ReadStringByFile(const std::string& path) {
    std::error_code ec;
    // A folder fails this test too, and the error_code overload turns a failed status query into
    // false instead of an exception.
    if (!fs::is_regular_file(path, ec)) {
        Engine::Log::Debug("ResourceIOTool", "path dont exists ! : ", path);
        return {};
    }
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error(std::strerror(errno));
        // The extra parentheses keep this line from being parsed as a function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("read error");
        // A UTF-8 byte-order mark is not part of the text.
        if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
        return TextEncoding::ToValidUtf8(bytes);
    } catch (const std::exception& e) {
        Engine::Log::Error("ResourceIOTool", "Load text fail ! message:", e.what());
        return {};
    }
}

bool ResourceIOTool::WriteStringByFile(const std::string& path, const std::string& content) {
    try {
        FileTool::CreatFilePath(path);
        std::string bytes = TextEncoding::ToValidUtf8(content);
        std::string temp = path + ".temp";
        {
            // The inner scope closes the stream before the rename, which some platforms refuse for
            // an open file.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error(std::string(std::strerror(errno)) + ": " + path);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // Pushes buffered bytes out now, so a full disk shows in the stream state before the
            // old file is replaced.
            out.flush();
            if (!out) throw std::runtime_error("write error: " + path);
        }
        std::error_code ec;
        fs::rename(temp, path, ec);
        if (ec) {
            fs::remove(temp, ec);
            throw std::runtime_error(ec.message() + ": " + path);
        }
        return true;
    } catch (const std::exception& e) {
        Engine::Log::Error("ResourceIOTool", "File Create Fail! \n", e.what());
        return false;
    }
}

}  // namespace BrindleTools
