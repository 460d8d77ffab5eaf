#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "server/FileHandle.h"
#include "server/HttpRequest.h"

namespace ServerTools {

// What a handler answers. The body comes from memory or from a slice of a file already open (never
// opened again by name, so a path swapped after the check cannot change what is sent). The server
// writes it in chunks and can be told to misbehave (stop early, dawdle) for fault tests.
struct HttpResponse {
    int status = 200;
    HeaderList headers;
    std::string body;
    std::shared_ptr<FileHandle> file;  // when set, the body is bytes [fileOffset, fileOffset + fileLength)
    int64_t fileOffset = 0;
    int64_t fileLength = 0;
    bool sendContentLength = true;  // false: no Content-Length; the body ends with the connection...
    bool chunked = false;           // ...unless it is sent chunked (then its terminator ends it)
    int64_t dropAfter = -1;         // 0 or more: end the connection after this many body bytes
    bool dropAbortive = false;      // end it with a reset instead of an orderly close
    int delayPerChunkMs = 0;
    size_t chunkSize = 16384;
    bool close = false;  // close the connection after this answer

    int64_t BodyLength() const { return file ? fileLength : static_cast<int64_t>(body.size()); }
};

}  // namespace ServerTools
