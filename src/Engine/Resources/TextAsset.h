#pragma once
#include <string>
#include <vector>

namespace Engine {

// A packaged file read as text and bytes.
struct TextAsset {
    std::string name;
    std::string text;  // the file's bytes, unchanged
    const std::string& bytes() const { return text; }
};

}  // namespace Engine
