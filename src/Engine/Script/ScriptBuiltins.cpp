/*
 * Fills the script command table with the player's actions, the checks and the conditions that
 * until and expect share. A command's check judges its words without acting; its start reads the
 * same words again and returns a step that is called once a frame until it stops answering
 * Running. Steps outlive the call that made them, so they hold copies of what they need.
 * Conditions are looked up by word, and one that does not hold says in `seen` what there was
 * instead, which ends up in the failure message. Actions go through ScriptInput as taps, drags and
 * keys at screen points.
 */
#include "Engine/Script/ScriptBuiltins.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Core/App.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Net/WebRequestSystem.h"
#include "Engine/Render/RenderSystem.h"
#include "Engine/Script/InputScript.h"
#include "Engine/Script/ScreenQuery.h"
#include "Engine/Script/ScriptCommands.h"
#include "Engine/Script/ScriptInput.h"
#include "Engine/Storage/PlayerPrefs.h"
#include "Engine/UI/LayoutCheck.h"
#include "Engine/UI/Text.h"

namespace Engine {

namespace {

using Status = ScriptStatus;

// The whole word must be a finite number: "12" and "1e3" pass, while "12px", "inf" and an empty
// word do not. `out` may be written even when the answer is false, so use it only after a true.
bool ToNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

std::string FormatSeconds(double s) {
    std::ostringstream o;
    o << s << " s";
    return o.str();
}

// ---- conditions ----

// The stored value of a key as text, whatever its type; false when the key is absent.
bool StoredText(const std::string& key, std::string& out, bool& isFloat) {
    if (!PlayerPrefs::HasKey(key)) return false;
    isFloat = false;
    // A key of another type reads as the default given: two different defaults tell the type.
    if (PlayerPrefs::GetInt(key, 0) == PlayerPrefs::GetInt(key, 1)) {
        // Both defaults gave the same number, so it came from the store: an int 5 reads as 5 and
        // 5, while a key of another type reads as 0 and 1 and falls to the next test.
        out = std::to_string(PlayerPrefs::GetInt(key));
    } else if (PlayerPrefs::GetFloat(key, 0.0f) == PlayerPrefs::GetFloat(key, 1.0f)) {
        // The stream prints six significant digits at most, so this text can differ from the exact
        // value. `isFloat` tells PrefHolds to compare as numbers when the texts differ.
        std::ostringstream o;
        o << PlayerPrefs::GetFloat(key);
        out = o.str();
        isFloat = true;
    } else {
        out = PlayerPrefs::GetString(key);
    }
    return true;
}

bool PrefHolds(const ScriptArgs& a, std::string& seen) {
    std::string stored;
    bool isFloat = false;
    if (!StoredText(a[0], stored, isFloat)) {
        seen = "no value is stored at " + InputScript::Quote(a[0]);
        return false;
    }
    bool same = stored == a[1];
    double want = 0;
    if (!same && isFloat && ToNumber(a[1], want)) {
        const double have = PlayerPrefs::GetFloat(a[0]);
        // The tolerance is relative above 1 and absolute below it: 0.001 when 1000 is wanted,
        // 0.000001 when 0.25 is. It absorbs the rounding of a float set against a double: 0.1
        // stored as a float is off by about 0.0000000015.
        same = std::fabs(have - want) <= 1e-6 * std::max(1.0, std::fabs(want));
    }
    if (!same) seen = InputScript::Quote(a[0]) + " holds " + InputScript::Quote(stored);
    return same;
}

// A headless frame takes microseconds of the machine's time: while a script waits on something
// outside the game's clock (a load, a file), each frame lasts as long as it says, so a limit means
// the same seconds on both clocks.
void PaceToMachineClock() {
    // With a window this returns at once. The clamp keeps a single sleep at 0.1 s or less and
    // turns a negative frame time into no sleep.
    if (App::Current().platform().headless())
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::clamp(Time::unscaledDeltaTime, 0.0f, 0.1f)));
}

// The holds functions index their arguments without testing the size. They rely on ParseCondition,
// which compares the word count with argumentCount (the number after the usage) before until or
// expect calls them. A null check means that the count is all there is to verify.
void RegisterConditions() {
    ScriptCommands::RegisterCondition("object",
                                      {"object NAME", 1, nullptr, [](const ScriptArgs& a, std::string& seen) {
                                           if (ScreenQuery::FindActiveObject(a[0])) return true;
                                           seen = "no active object named " + InputScript::Quote(a[0]);
                                           return false;
                                       }});
    ScriptCommands::RegisterCondition(
        "text", {"text \"T\"", 1, nullptr, [](const ScriptArgs& a, std::string& seen) {
                     if (ScreenQuery::IsTextShown(a[0])) return true;
                     // Gathered only when the text is not there, so that the failure can show what
                     // the screen had instead; ListForMessage stops at 12 items by default.
                     std::vector<std::string> texts;
                     for (const auto& t : ScreenQuery::ShownTexts()) texts.push_back(t.text->text());
                     seen = "texts on the screen: " + ScreenQuery::ListForMessage(texts);
                     return false;
                 }});
    // The opposites, for waiting until something has gone.
    ScriptCommands::RegisterCondition(
        "noobject", {"noobject NAME", 1, nullptr, [](const ScriptArgs& a, std::string& seen) {
                         if (!ScreenQuery::FindActiveObject(a[0])) return true;
                         seen = "an active object is named " + InputScript::Quote(a[0]);
                         return false;
                     }});
    ScriptCommands::RegisterCondition(
        "notext", {"notext \"T\"", 1, nullptr, [](const ScriptArgs& a, std::string& seen) {
                       if (!ScreenQuery::IsTextShown(a[0])) return true;
                       // "it" works because until and expect put the condition as written in
                       // front: notext "Loading" fails with that text first and this after it.
                       seen = "the screen shows it";
                       return false;
                   }});
    ScriptCommands::RegisterCondition("pref", {"pref KEY VALUE", 2, nullptr, PrefHolds});
    // Loads finish on the machine's clock, not the game's: a headless script that looks at a
    // screen filled from the network waits for them.
    ScriptCommands::RegisterCondition("idle", {"idle", 0, nullptr, [](const ScriptArgs&, std::string& seen) {
                                                   auto* net = App::Current().FindSystem<WebRequestSystem>();
                                                   // Without a web request system there is nothing to
                                                   // wait for, so the condition holds.
                                                   const size_t n = net ? net->inFlight() : 0;
                                                   if (n == 0) return true;
                                                   // Sleeps only when the answer is no. Without it, a
                                                   // headless "until idle 10" could run through its ten
                                                   // game seconds in a moment of real time and fail
                                                   // before a reply had a chance to arrive.
                                                   PaceToMachineClock();
                                                   seen = std::to_string(n) + " web request(s) in flight";
                                                   return false;
                                               }});
    // For a test or a tool outside the game to say when the script may go on.
    ScriptCommands::RegisterCondition(
        "file", {"file \"PATH\"", 1, nullptr, [](const ScriptArgs& a, std::string& seen) {
                     // The error_code overload does not throw: a path that cannot be examined
                     // counts as not there yet, and until goes on waiting. A directory at the path
                     // satisfies the condition too.
                     std::error_code ec;
                     if (std::filesystem::exists(a[0], ec)) return true;
                     PaceToMachineClock();
                     seen = "no file at " + InputScript::Quote(a[0]);
                     return false;
                 }});
}

// ---- until / expect ----

// The condition a line names and where its own arguments end; "" or why not.
std::string ParseCondition(const ScriptArgs& a, bool allowSeconds, const ScriptCommands::Condition*& c,
                           double* seconds) {
    // `allowSeconds` tells the two callers apart: until passes true and may end with a time limit,
    // expect passes false and may not.
    if (a.empty())
        return "needs a condition: " + std::string(allowSeconds ? "until" : "expect") + " WORD ...";
    // Null when the word is unknown, so a caller has to see an empty answer from this function
    // before it uses `c`.
    c = ScriptCommands::FindCondition(a[0]);
    if (!c) return "unknown condition '" + a[0] + "'";
    const size_t n = c->argumentCount;
    const std::string usage = (allowSeconds ? "until " : "expect ") + c->usage + (allowSeconds ? " [S]" : "");
    // The word, its n arguments and one more make n + 2. In "until pref coins 5 20", `a` holds
    // four words and pref takes two arguments, so 20 is the limit; the same words after expect are
    // refused as one too many.
    if (a.size() == n + 2 && allowSeconds) {
        double s = 0;
        if (!ScriptCommands::ToSeconds(a.back(), s)) return "bad time limit '" + a.back() + "': " + usage;
        // Written only when the line gives a time, so the caller's default stands otherwise. The
        // checks pass null because they only judge the line.
        if (seconds) *seconds = s;
    } else if (a.size() != n + 1) {
        return "takes " + std::to_string(n) + (n == 1 ? " argument" : " arguments") + ": " + usage;
    }
    // The condition's own check sees just its arguments, without the word before them or the time
    // limit after them.
    if (c->check) {
        std::string why = c->check(ScriptArgs(a.begin() + 1, a.begin() + 1 + static_cast<long>(n)));
        if (!why.empty()) return why;
    }
    return "";
}

// How the line wrote it, for its messages: "until panel GAMEOVER".
std::string Describe(const char* command, const ScriptArgs& a, size_t n) {
    // Stops after n arguments, which leaves the time limit out: the message for a failed until
    // states it separately. The second bound keeps the loop inside `a` if it holds fewer words.
    std::string s = std::string(command) + " " + a[0];
    for (size_t i = 1; i <= n && i < a.size(); ++i) s += " " + InputScript::Word(a[i]);
    return s;
}

// until tests its condition again on each call of its step, up to a limit; expect tests once, when
// the command starts.
void RegisterUntilExpect() {
    ScriptCommands::Register(
        "until", {"until WORD ARGS [S]",
                  [](const ScriptArgs& a) {
                      const ScriptCommands::Condition* c = nullptr;
                      return ParseCondition(a, true, c, nullptr);
                  },
                  [](const ScriptArgs& a) -> ScriptStep {
                      const ScriptCommands::Condition* c = nullptr;
                      double limit = ScriptBuiltins::kDefaultUntilSeconds;
                      // Parsed a second time because the check keeps nothing: this pass sets `c`
                      // and, if the line has a time, `limit`.
                      std::string why = ParseCondition(a, true, c, &limit);
                      if (!why.empty()) return [why] { return Status::Failed(why); };
                      const size_t n = c->argumentCount;
                      // Copied for the step, which runs in later frames when the caller's `a` may
                      // be gone.
                      ScriptArgs args(a.begin() + 1, a.begin() + 1 + static_cast<long>(n));
                      const std::string word = a[0];
                      const std::string what = Describe("until", a, n);
                      const double start = Time::unscaledTime;
                      return [word, args, what, limit, start]() {
                          // Looked up by word on each call instead of keeping the pointer from the
                          // start, so the step uses whatever is registered under that word at the
                          // time.
                          const ScriptCommands::Condition* now = ScriptCommands::FindCondition(word);
                          if (!now) return Status::Failed("unknown condition '" + word + "'");
                          std::string seen;
                          // Tested before the limit, so a condition that comes true in the last
                          // frame still passes, and a limit of 0 still gets one test.
                          if (now->holds(args, seen)) return Status::Done();
                          // The small addend forgives rounding in the subtraction: 9.9999999995 s
                          // elapsed counts as 10 and does not cost another frame.
                          if (Time::unscaledTime - start + 1e-9 < limit) return Status::Running();
                          // `seen` comes from the test just made, so the message gives the state
                          // at the end of the wait: "until idle: did not hold within 10 s; 2 web
                          // request(s) in flight".
                          return Status::Failed(what + ": did not hold within " + FormatSeconds(limit) +
                                                (seen.empty() ? "" : "; " + seen));
                      };
                  }});
    ScriptCommands::Register("expect", {"expect WORD ARGS",
                                        [](const ScriptArgs& a) {
                                            const ScriptCommands::Condition* c = nullptr;
                                            return ParseCondition(a, false, c, nullptr);
                                        },
                                        [](const ScriptArgs& a) -> ScriptStep {
                                            const ScriptCommands::Condition* c = nullptr;
                                            std::string why = ParseCondition(a, false, c, nullptr);
                                            if (!why.empty()) return [why] { return Status::Failed(why); };
                                            // All the words after the first are arguments here, as
                                            // ParseCondition has refused a trailing time.
                                            ScriptArgs args(a.begin() + 1, a.end());
                                            std::string seen;
                                            // The verdict is reached here, in the start; the step
                                            // below only hands it over, so later changes in the
                                            // game cannot alter it.
                                            const bool ok = c->holds(args, seen);
                                            const std::string what = Describe("expect", a, c->argumentCount);
                                            return [ok, what, seen] {
                                                return ok ? Status::Done()
                                                          : Status::Failed(what + ": does not hold" +
                                                                           (seen.empty() ? "" : "; " + seen));
                                            };
                                        }});
}

// ---- actions ----

std::string CheckNumbers(const ScriptArgs& a, size_t n, const std::string& usage, bool lastIsSeconds) {
    // The count comes first, which makes the indexing below valid. Even positions are x and odd
    // ones y, both limits included, and with `lastIsSeconds` the last word is a time instead. For
    // "drag 100 200 100 1300 0.5", index 3 is a y of 1300, beyond 1280, so the line is refused.
    std::string why = ScriptCommands::CountIs(a, n, usage);
    if (!why.empty()) return why;
    for (size_t i = 0; i < n; ++i) {
        double v = 0;
        const bool seconds = lastIsSeconds && i + 1 == n;
        if (seconds ? !ScriptCommands::ToSeconds(a[i], v) : !ToNumber(a[i], v))
            return "bad " + std::string(seconds ? "time" : "coordinate") + " '" + a[i] + "': " + usage;
        // A negative coordinate is a valid number and gets this far, so it is reported as outside
        // the frame; a negative time has already failed in ToSeconds.
        if (!seconds &&
            (v < 0 || v > (i % 2 == 0 ? ScriptInput::kReferenceWidth : ScriptInput::kReferenceHeight)))
            return "'" + a[i] + "' lies outside the 720x1280 reference frame: " + usage;
    }
    return "";
}

// Reads words i and i + 1 with no test of its own: strtof turns a word that is no number into 0,
// so CheckNumbers must have accepted the arguments before.
Vector2 Point(const ScriptArgs& a, size_t i) {
    return ScriptInput::ReferenceToScreen(
        {std::strtof(a[i].c_str(), nullptr), std::strtof(a[i + 1].c_str(), nullptr)});
}

// Serves both tap and tap-any. Labels are tried in the order written, and the first that
// FindButton accepts is tapped, even if a later one would match as well. The search happens once,
// when the command starts: it does not wait for a button to appear, so a script puts an until in
// front for that.
ScriptStep TapButton(const ScriptArgs& labels) {
    std::string firstWhy;
    for (const std::string& label : labels) {
        ScreenQuery::PressableButton b;
        std::string why;
        if (ScreenQuery::FindButton(label, b, why)) {
            Log::Debug("Script", "tap ", InputScript::Quote(label), " at ", b.tapPoint.x, ", ", b.tapPoint.y);
            return ScriptInput::Tap(b.tapPoint);
        }
        // With a single label, FindButton's own reason becomes the failure message.
        if (firstWhy.empty()) firstWhy = why;
    }
    // With several labels the reason for the first alone would mislead, so the message names all
    // that were tried and the buttons that could be pressed instead.
    if (labels.size() > 1) {
        std::vector<std::string> there;
        for (const auto& p : ScreenQuery::PressableButtons())
            there.push_back(ScreenQuery::LabelOf(*p.button));
        firstWhy = "none of " + ScreenQuery::ListForMessage(labels) +
                   " is a visible, interactable button; buttons on the screen: " +
                   ScreenQuery::ListForMessage(there);
    }
    // A start can answer only with a step, so the failure travels as one that reports it when
    // called.
    return [firstWhy] { return Status::Failed(firstWhy); };
}

void RegisterActions() {
    ScriptCommands::Register("wait", {"wait S",
                                      [](const ScriptArgs& a) {
                                          double s = 0;
                                          // The size is tested first, so `a[0]` is not read from
                                          // an empty list.
                                          if (a.size() != 1 || !ScriptCommands::ToSeconds(a[0], s))
                                              return std::string("takes a time in seconds: wait S");
                                          // Spelled out as std::string because the lambda's return
                                          // type is deduced, and its returns must agree on one
                                          // type.
                                          return std::string();
                                      },
                                      [](const ScriptArgs& a) -> ScriptStep {
                                          double s = 0;
                                          ScriptCommands::ToSeconds(a[0], s);
                                          // The end is fixed once, so frame lengths do not add up
                                          // to an error: the wait is over in the first frame at or
                                          // past it, and "wait 0" is over at the first call.
                                          const double end = Time::unscaledTime + s;
                                          return [end] {
                                              return Time::unscaledTime + 1e-9 >= end ? Status::Done()
                                                                                      : Status::Running();
                                          };
                                      }});
    ScriptCommands::Register(
        "tap", {"tap \"T\"", [](const ScriptArgs& a) { return ScriptCommands::CountIs(a, 1, "tap \"T\""); },
                [](const ScriptArgs& a) { return TapButton(a); }});
    ScriptCommands::Register(
        "tap-any", {"tap-any \"A\" \"B\" ...",
                    [](const ScriptArgs& a) {
                        return a.empty() ? std::string("needs one label or more: tap-any \"A\" \"B\" ...")
                                         : std::string();
                    },
                    [](const ScriptArgs& a) { return TapButton(a); }});
    // Unlike tap, this looks for no button: the tap goes to the point, whatever is there.
    ScriptCommands::Register(
        "tap-at", {"tap-at X Y", [](const ScriptArgs& a) { return CheckNumbers(a, 2, "tap-at X Y", false); },
                   [](const ScriptArgs& a) { return ScriptInput::Tap(Point(a, 0)); }});
    ScriptCommands::Register(
        "drag", {"drag X1 Y1 X2 Y2 S",
                 [](const ScriptArgs& a) { return CheckNumbers(a, 5, "drag X1 Y1 X2 Y2 S", true); },
                 [](const ScriptArgs& a) {
                     // Words 0 to 3 are the two points and word 4 the time, the same layout that
                     // CheckNumbers verified.
                     double s = 0;
                     ScriptCommands::ToSeconds(a[4], s);
                     return ScriptInput::Drag(Point(a, 0), Point(a, 2), s);
                 }});
    ScriptCommands::Register("key", {"key NAME",
                                     [](const ScriptArgs& a) {
                                         KeyCode k;
                                         if (a.size() != 1) return std::string("takes a key name: key NAME");
                                         // Parsed here only to see whether the name is known; the
                                         // start parses it again for the key itself.
                                         if (!ScriptInput::ParseKey(a[0], k))
                                             return "unknown key '" + a[0] +
                                                    "' (keys: " + ScriptInput::KeyNames() + ")";
                                         return std::string();
                                     },
                                     [](const ScriptArgs& a) {
                                         KeyCode k = KeyCode::None;
                                         ScriptInput::ParseKey(a[0], k);
                                         return ScriptInput::Key(k);
                                     }});
    ScriptCommands::Register(
        "screenshot",
        {"screenshot FILE",
         [](const ScriptArgs& a) { return ScriptCommands::CountIs(a, 1, "screenshot FILE"); },
         [](const ScriptArgs& a) -> ScriptStep {
             const std::string path = a[0];
             if (App::Current().platform().headless()) {
                 // The same script runs headless for its checks and in a window for its pictures.
                 std::fprintf(stderr, "screenshot %s skipped: no window in a headless run\n", path.c_str());
                 Log::Warning("Script", "screenshot ", path, " skipped: no window in a headless run");
                 // An empty step, as the note above is all that a headless run does for this
                 // command.
                 return nullptr;
             }
             // Shared by the callback and the step, since either may outlive the other: if the
             // script ends before the picture is written, the callback still has a valid place to
             // put its answer.
             auto result = std::make_shared<int>(-1);  // -1 pending, 0 failed, 1 written
             App::Current().GetSystem<RenderSystem>().RequestScreenshot(
                 path, Time::unscaledTime, [result](bool ok) { *result = ok ? 1 : 0; });
             return [result, path] {
                 if (*result < 0) return Status::Running();
                 return *result ? Status::Done() : Status::Failed(path + " could not be written");
             };
         }});
    ScriptCommands::Register(
        "layout", {"layout", [](const ScriptArgs& a) { return ScriptCommands::CountIs(a, 0, "layout"); },
                   [](const ScriptArgs&) -> ScriptStep {
                       int texts = 0, pictures = 0;
                       // The check runs in full as the command starts, on the interface as it
                       // stands then. The two counts serve only the note for a pass.
                       const std::vector<LayoutCheck::Finding> found = LayoutCheck::Run(&texts, &pictures);
                       if (found.empty()) {
                           // What was looked at, so a pass on an empty screen shows as one.
                           std::fprintf(stderr, "layout: %d text%s and %d picture%s, no faults\n", texts,
                                        texts == 1 ? "" : "s", pictures, pictures == 1 ? "" : "s");
                           return nullptr;
                       }
                       // Every fault on a line of its own, for tools that sort them; the failure
                       // names the first few.
                       std::string why =
                           std::to_string(found.size()) + (found.size() == 1 ? " fault: " : " faults: ");
                       for (size_t i = 0; i < found.size(); ++i) {
                           std::fprintf(stderr, "layout fault: %s\n", found[i].message.c_str());
                           Log::Warning("Script", "layout fault: ", found[i].message);
                           // Only the first three go into the failure, with a separator before all
                           // but the first: five faults read "5 faults: A; B; C; and 2 more".
                           if (i < 3) why += (i ? "; " : "") + found[i].message;
                       }
                       if (found.size() > 3) why += "; and " + std::to_string(found.size() - 3) + " more";
                       return [why] { return Status::Failed(why); };
                   }});
    ScriptCommands::Register(
        "quit", {"quit", [](const ScriptArgs& a) { return ScriptCommands::CountIs(a, 0, "quit"); },
                 [](const ScriptArgs&) -> ScriptStep { return [] { return Status::Quit(); }; }});
}

}  // namespace

// Has to run before a script's lines are checked, since CheckLine refuses a name that is not in
// the table. The order of the three calls is free: conditions are looked up when a line is checked
// or started, not when until and expect are registered. A second call replaces the same entries.
void ScriptBuiltins::Register() {
    RegisterConditions();
    RegisterUntilExpect();
    RegisterActions();
}

}  // namespace Engine
