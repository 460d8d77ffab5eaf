#include "Records/JsonArrayReader.h"

#include <simdjson.h>

#include <memory>
#include <string>

namespace {

// A parser keeps its buffers between documents, so one per thread saves allocations on every
// file. An action that itself reads a file gets a parser of its own for that read.
struct ParserSlot {
    simdjson::dom::parser parser;
    bool busy = false;
};

ParserSlot& Slot() {
    thread_local ParserSlot slot;
    return slot;
}

}  // namespace

void JsonArrayReader::Prepare(size_t bytes) {
    ParserSlot& slot = Slot();
    if (slot.busy) return;
    // A document of the size asked for, shaped like a chart: parsing it touches every buffer.
    std::string doc = "[";
    while (doc.size() + 40 < bytes) doc += "[1200,\"0\",1,0,\"0.5\",0,1.5,2],";
    doc.back() = ']';
    if (doc.size() < 2) doc = "[]";
    simdjson::dom::element root;
    if (slot.parser.parse(doc.data(), doc.size(), true).get(root)) return;  // nothing more to set up
}

size_t JsonArrayReader::ForEach(std::string_view json, const JsonAction& action) {
    if (json.size() >= 3 && json.compare(0, 3, "\xEF\xBB\xBF") == 0) json.remove_prefix(3);

    ParserSlot& slot = Slot();
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &slot.parser;
    const bool usingSlot = !slot.busy;
    if (usingSlot) {
        slot.busy = true;
    } else {
        own = std::make_unique<simdjson::dom::parser>();
        parser = own.get();
    }
    struct Release {
        ParserSlot& s;
        bool active;
        ~Release() {
            if (active) s.busy = false;
        }
    } release{slot, usingSlot};

    simdjson::dom::element root;
    if (auto e = parser->parse(json.data(), json.size(), true).get(root))
        throw Error(std::string("not JSON: ") + simdjson::error_message(e));
    simdjson::dom::array array;
    if (root.get_array().get(array)) throw Error("not a JSON array");
    size_t n = 0;
    for (simdjson::dom::element element : array) {
        action(element);
        ++n;
    }
    return n;
}
