/*
 * Splits script text into numbered lines of words and writes words back in script form. Load()
 * reads a file and hands it to Parse(), which runs SplitLine() on each line and stops at the first
 * error. Quote() escapes the same two characters that SplitLine() unescapes.
 */
#include "Engine/Script/InputScript.h"

#include <fstream>
#include <sstream>

namespace Engine {

namespace {
bool IsSpace(char c) {
    // The carriage return counts as space so that files with CRLF endings do not leave it on the
    // last word.
    return c == ' ' || c == '\t' || c == '\r';
}

// The words of one line; false with the reason in `why`.
bool SplitLine(const std::string& line, std::vector<std::string>& words, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        // A '#' opens a comment only where a word could start, so a#b is a single word.
        if (i >= line.size() || line[i] == '#') break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char c = line[i++];
                // Other backslashes are kept: "a\"b" gives a"b, while "a\n" keeps both the
                // backslash and the n.
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    word += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                why = "a quote is not closed";
                return false;
            }
            // "a"b is refused, but a comment may directly follow the closing quote.
            if (i < line.size() && !IsSpace(line[i]) && line[i] != '#') {
                why = "a closing quote must end its word";
                return false;
            }
        } else {
            while (i < line.size() && !IsSpace(line[i])) {
                if (line[i] == '"') {
                    why = "a quote inside a word; quote the whole word";
                    return false;
                }
                word += line[i++];
            }
        }
        // A pair of quotes with nothing between them still adds an empty word.
        words.push_back(std::move(word));
    }
    return true;
}
}  // namespace

bool InputScript::Parse(const std::string& text, InputScript& out, std::string& error) {
    out.lines.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so messages point at the right place in the
        // file.
        ++number;
        Line l;
        l.number = number;
        std::string why;
        if (!SplitLine(line, l.words, why)) {
            error = "script line " + std::to_string(number) + ": " + why;
            // Lines read before the error are dropped, so a failed parse leaves no partial script.
            // A file that cannot be opened leaves `out` untouched.
            out.lines.clear();
            return false;
        }
        if (!l.words.empty()) out.lines.push_back(std::move(l));
    }
    return true;
}

bool InputScript::Load(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input script " + path;
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), out, error);
}

std::string InputScript::Quote(const std::string& word) {
    std::string q = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + "\"";
}

std::string InputScript::Word(const std::string& word) {
    // An empty word would vanish if written bare, and a leading '#' would turn into a comment.
    if (word.empty() || word.find_first_of(" \t\"#\\") != std::string::npos) return Quote(word);
    return word;
}

}  // namespace Engine
