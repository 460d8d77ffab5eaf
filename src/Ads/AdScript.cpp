/*
 * Keeps one process-wide queue of show outcomes and a no-fill flag, both behind a single mutex.
 * Script words go through Parse into Next, which fills the queue or sets the flag, and a starting
 * show takes its outcome from the front.
 */
#include "Ads/AdScript.h"

#include <deque>
#include <mutex>

namespace {
struct State {
    std::mutex mutex;
    std::deque<AdScript::Outcome> shows;
    bool noFill = false;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

void AdScript::Next(Outcome outcome) {
    std::lock_guard lock(S().mutex);
    // The flag is rewritten by every command, but the queue is left alone by NoFill. After
    // "complete" then "nofill" one show is still queued; a following "early" clears the flag and
    // makes it two.
    S().noFill = outcome == Outcome::NoFill;
    if (outcome != Outcome::NoFill) S().shows.push_back(outcome);
}

bool AdScript::Parse(const std::string& word, Outcome& out) {
    if (word == "complete")
        out = Outcome::Complete;
    else if (word == "early")
        out = Outcome::CloseEarly;
    else if (word == "fail")
        out = Outcome::FailToShow;
    else if (word == "nofill")
        out = Outcome::NoFill;
    else
        return false;
    return true;
}

bool AdScript::Command(const std::string& word, std::string* error) {
    Outcome o;
    if (!Parse(word, o)) {
        if (error) *error = "unknown ad outcome '" + word + "' (complete, early, fail or nofill)";
        return false;
    }
    Next(o);
    return true;
}

const char* AdScript::Name(Outcome outcome) {
    switch (outcome) {
        case Outcome::Complete:
            return "complete";
        case Outcome::CloseEarly:
            return "early";
        case Outcome::FailToShow:
            return "fail";
        case Outcome::NoFill:
            return "nofill";
    }
    return "?";
}

std::optional<AdScript::Outcome> AdScript::TakeShowOutcome() {
    std::lock_guard lock(S().mutex);
    if (S().shows.empty()) return std::nullopt;
    Outcome o = S().shows.front();
    // Taking the outcome removes it under the same lock, so two shows starting together cannot get
    // the same one.
    S().shows.pop_front();
    return o;
}

bool AdScript::NoFill() {
    std::lock_guard lock(S().mutex);
    return S().noFill;
}

size_t AdScript::pending() {
    std::lock_guard lock(S().mutex);
    return S().shows.size();
}

void AdScript::Clear() {
    std::lock_guard lock(S().mutex);
    S().shows.clear();
    S().noFill = false;
}
