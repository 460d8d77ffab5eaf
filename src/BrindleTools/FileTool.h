#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrindleTools/FileEncoding.h"
#include "Engine/Core/Routine.h"

namespace Engine {
class AudioClip;
struct Sprite;
}  // namespace Engine

namespace BrindleTools {

// File and single-fetch utilities. The fetch routines are timed routines: start them on one of your
// components (StartRoutine(FileTool::DownLoadFile(...))); they call back on the main thread and stop,
// without calling back, when that component is destroyed. Nothing here raises errors to its caller:
// failures are logged and reported by return values or callbacks.
class FileTool {
public:
    using CompleteEvent = std::function<void(bool)>;
    using ProgressEvent = std::function<void(float)>;
    using AudioClipEvent = std::function<void(std::shared_ptr<Engine::AudioClip>)>;
    using SpriteEvent = std::function<void(std::shared_ptr<Engine::Sprite>)>;
    using NameList = std::optional<std::vector<std::string>>;

    // DownLoadFile writes this much per frame so a large file never stalls one.
    static constexpr size_t downloadPieceLen = 20480;
    static constexpr int downloadTimeout = 30;  // seconds

    // Fetches `url` and writes the body to `savePath`, one piece per frame, reporting the share
    // written after each piece. The bytes go to savePath + ".temp" and take the final name once all
    // are written. A save path outside the persistent data folder is refused (complete(false)), and
    // so is a body longer than `maxBytes` (0: any length), which leaves no file behind.
    static Engine::Routine DownLoadFile(std::string url, std::string savePath,
                                        CompleteEvent OnDownloadCompleteEvent,
                                        ProgressEvent OnDownloadProgressEvent = nullptr,
                                        uint64_t maxBytes = 0);
    // An MP3 from a web address or a file path, as an audio clip; nullptr when it fails.
    static Engine::Routine GetAudioClipFromPatch(std::string url, AudioClipEvent complete);
    // A PNG or JPEG from a web address or a file path, as a sprite of the whole texture. No callback
    // at all when it fails; an undecodable image gives the 8x8 placeholder texture. With
    // `decodeOffMainThread` the picture is decoded on the network thread, so no frame waits for it.
    static Engine::Routine IEGetSprite2dFromUrl(std::string url, SpriteEvent result,
                                                bool decodeOffMainThread = false);

    static void CreatFilePath(const std::string& filepath);
    static void CreatPath(const std::string& path);
    // Every file under `path`: the files of a folder first, then each subfolder in turn, by name.
    static std::vector<std::string> GetAllFileNamesByPath(const std::string& path,
                                                          const NameList& expandNames);
    static bool ExpandFilter(const std::string& name, const NameList& expandNames);
    static std::string RemoveExpandName(const std::string& name);

    static bool CompareFiles(const std::string& filePath1, const std::string& filePath2);
    static bool CopyFile(const std::string& srcPath, const std::string& tarPath);
    static bool CopyFiles(const std::string& srcPath, const std::string& tarPath);
    // All bytes of the file; nullopt (and "File is not Exists" logged) for a missing file.
    static std::optional<std::string> GetBytesFromFile(const std::string& filePath);
    static std::shared_ptr<Engine::Sprite> GetSprite2dFromFile(const std::string& filePath);
    // Empties the folder; stops at the first item that cannot be deleted and returns false.
    static bool DeleteDirectory(const std::string& path);
    // Empties the folder depth first, skipping what cannot be deleted.
    static void SafeDeleteDirectory(const std::string& path);
    static bool CopyDirectory(const std::string& sourcePath, const std::string& destinationPath);
    static void SafeCopyDirectory(const std::string& sourcePath, const std::string& destinationPath);
    static std::string GetExpandName(const std::string& name);
    static std::string GetFileNameByPath(const std::string& path);
    static std::string GetFileNameByString(const std::string& path);
    static std::string GetUpperPath(const std::string& path);
    // Moves the file to the full path `newName`; an existing file there is left alone (false).
    static bool ChangeFileName(const std::string& path, const std::string& newName);
    static bool ConvertFileEncoding(const std::string& sourceFile, const std::string& destFile,
                                    FileEncoding targetEncoding);
    static FileEncoding GetEncodingType(const std::string& fileName);
    // False for bytes that are not UTF-8; bytes that end inside a character are reported as the error
    // "非预期的byte格式" (logged, and in `error` when given).
    static bool IsUTF8Bytes(std::string_view data, std::string* error = nullptr);
    static void RecursionFileExecute(const std::string& path, const std::optional<std::string>& expandName,
                                     const std::function<void(const std::string&)>& handle);

    // Whether `path` lies strictly inside `folder` once "." and ".." and symbolic links of the
    // existing part are resolved. Save paths built from outside names are checked with it.
    static bool IsInsideFolder(const std::string& path, const std::string& folder);
    // A plain file name: not empty, no "/" or "\", not "." or "..", no control characters.
    static bool IsSafeFileName(const std::string& name);
};

}  // namespace BrindleTools
