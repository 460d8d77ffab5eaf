#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace simdjson::dom {
class element;
}

// One element of a data file's top-level JSON array, as handed to a record reader. It is valid
// during the callback only (include <simdjson.h> to look inside).
using JsonElement = simdjson::dom::element;
using JsonAction = std::function<void(const JsonElement& element)>;

// Reads a JSON document that must be an array and hands its elements, in order, to an action.
//
// The whole document is parsed and checked first: text that is not JSON, not an array, or has
// content after the array fails before any element is handed out. Elements handed out before a
// failure of the action stay handed out; the action's exception reaches the caller unchanged.
class JsonArrayReader {
public:
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // Returns the number of elements handed out. A leading UTF-8 byte-order mark is skipped.
    static size_t ForEach(std::string_view json, const JsonAction& action);
    // Sets up this thread's parser for documents up to `bytes` long (its buffers allocated and
    // touched, the CPU's kernel chosen): the first chart of a fresh process then loads as fast as
    // the next. The app calls it once at start-up on the main thread.
    static void Prepare(size_t bytes = 128 * 1024);
};
