/*
 * Turns the argument list into a CommandLine in one pass from left to right, then checks which
 * options may stand together. The first problem ends the parse: its message goes into error and
 * the values read so far come back with it, so a caller has to look at error before using the
 * rest. Numbers go through one strict reader, and each option then applies its own range.
 */
#include "App/CommandLine.h"

#include <cstdlib>

namespace {
// strtod stops at the first character it cannot use, so the text counts as a number only if it
// stopped at the very end: "1e3" gives 1000, "12x" fails at the x. Empty text also stops at its
// end, hence the separate test.
bool ToNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && !s.empty();
}
}  // namespace

const std::vector<std::string>& CommandLine::Demos() {
    // Parse checks --demo against this list, while the usage text and its spelling of the names
    // are separate, so a new demo has to be added to both.
    static const std::vector<std::string> names{"panels", "style"};
    return names;
}

const char* CommandLine::Usage() {
    return "usage: rhythmora [--headless] [--frames N] [--data-dir DIR] [--fixed-delta SECONDS]\n"
           "                 [--screenshot PATH [--after SECONDS]] [--demo panels|style]\n"
           "                 [--play NAME] [--replay RUN_ID] [--input-script FILE]\n"
           "                 [--show SCREEN|list] [--import FILE]\n"
           "                 [--now \"YYYY-MM-DD HH:MM\"] [--size WxH]\n"
           "                 [--autoplay --song NAME [--endless-loops K] [--report FILE]\n"
           "                  [--autoplay-error RATE] [--seed N] [--jitter]]\n";
}

CommandLine CommandLine::Parse(const std::vector<std::string>& args) {
    CommandLine c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves i onto it, so the loop does not read it again as an
        // option. It is taken even if it starts with dashes: "--song --jitter" asks for a level
        // called "--jitter". At the end of the list it sets error and returns nothing, and the
        // caller then returns at once.
        auto value = [&](const char* what) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                c.error = std::string(a) + " needs " + what;
                return std::nullopt;
            }
            return args[++i];
        };
        double num = 0;
        if (a == "--headless") {
            c.headless = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad option further along still sets error.
            c.help = true;
        } else if (a == "--frames") {
            auto v = value("a frame count");
            if (!v) return c;
            // The comma stores the message first and then returns c; the other refusals use the
            // same form. A fraction is cut off by the cast below, so 2.7 runs 2 frames, while 0.5
            // is refused.
            if (!ToNumber(*v, num) || num < 1) return c.error = "bad frame count: " + *v, c;
            c.frames = static_cast<long long>(num);
        } else if (a == "--data-dir") {
            auto v = value("a folder");
            if (!v) return c;
            c.dataDir = *v;
        } else if (a == "--fixed-delta") {
            auto v = value("seconds");
            if (!v) return c;
            if (!ToNumber(*v, num) || num <= 0 || num > 1) return c.error = "bad fixed delta: " + *v, c;
            c.fixedDelta = num;
        } else if (a == "--screenshot") {
            auto v = value("a file path");
            if (!v) return c;
            c.screenshotPath = *v;
        } else if (a == "--size") {
            auto v = value("a window size WxH");
            if (!v) return c;
            // Splits at the first x: "1280x720" gives "1280" and "720". The test for a missing x
            // has to come first, since the substr calls rely on a real position. Both sides must
            // lie between 64 and 8192.
            const size_t x = v->find('x');
            double w = 0, h = 0;
            if (x == std::string::npos || !ToNumber(v->substr(0, x), w) || !ToNumber(v->substr(x + 1), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192)
                return c.error = "bad --size value: " + *v, c;
            c.windowWidth = static_cast<int>(w);
            c.windowHeight = static_cast<int>(h);
        } else if (a == "--after") {
            auto v = value("seconds");
            if (!v) return c;
            if (!ToNumber(*v, num) || num < 0) return c.error = "bad --after value: " + *v, c;
            c.screenshotAfter = num;
        } else if (a == "--demo") {
            auto v = value("a demo name");
            if (!v) return c;
            bool known = false;
            for (const auto& d : Demos()) known = known || d == *v;
            if (!known) return c.error = "unknown demo: " + *v, c;
            c.demo = *v;
        } else if (a == "--autoplay") {
            c.autoplay = true;
        } else if (a == "--jitter") {
            c.jitter = true;
        } else if (a == "--song" || a == "--play") {
            auto v = value("a level name");
            if (!v) return c;
            // a refers to the option's own element, so it still names --song or --play although
            // value() has moved i on.
            if (v->empty()) return c.error = a + " needs a level name", c;
            (a == "--song" ? c.song : c.play) = *v;
        } else if (a == "--endless-loops") {
            auto v = value("a loop count");
            if (!v) return c;
            // The range tests run before the cast, which keeps it within int; comparing with the
            // cast value then refuses fractions such as 2.5. Zero is accepted and stays distinct
            // from the default of -1, which means the option was not given.
            if (!ToNumber(*v, num) || num < 0 || num > 1000 || num != static_cast<int>(num))
                return c.error = "bad loop count: " + *v, c;
            c.endlessLoops = static_cast<int>(num);
        } else if (a == "--report") {
            auto v = value("a file path");
            if (!v) return c;
            c.reportPath = *v;
        } else if (a == "--autoplay-error") {
            auto v = value("a rate between 0 and 1");
            if (!v) return c;
            if (!ToNumber(*v, num) || num < 0 || num > 1)
                return c.error = "bad autoplay error rate: " + *v, c;
            c.autoplayError = num;
        } else if (a == "--seed") {
            auto v = value("a number");
            if (!v) return c;
            // The upper limit is the largest number that 32 unsigned bits can hold.
            if (!ToNumber(*v, num) || num < 0 || num > 4294967295.0) return c.error = "bad seed: " + *v, c;
            c.seed = static_cast<long long>(num);
        } else if (a == "--replay") {
            auto v = value("a run id");
            if (!v) return c;
            // Ids start at 1 because 0 stands for no replay. The upper limit stays below 2^53, up
            // to which a double holds every whole number exactly, so the id survives the trip
            // through num.
            if (!ToNumber(*v, num) || num < 1 || num > 9.0e15 || num != static_cast<long long>(num))
                return c.error = "bad run id: " + *v, c;
            c.replay = static_cast<long long>(num);
        } else if (a == "--input-script") {
            auto v = value("a file path");
            if (!v) return c;
            if (v->empty()) return c.error = "--input-script needs a file path", c;
            c.inputScript = *v;
        } else if (a == "--show") {
            auto v = value("a screen name");
            if (!v) return c;
            // An empty name is refused here because the checks after the loop take an empty show
            // to mean that the option was not given.
            if (v->empty()) return c.error = "--show needs a screen name", c;
            c.show = *v;
        } else if (a == "--import") {
            auto v = value("a song file (MP3 or WAV)");
            if (!v) return c;
            if (v->empty()) return c.error = "--import needs a song file", c;
            c.importFile = *v;
        } else if (a == "--now") {
            auto v = value("a local time \"YYYY-MM-DD HH:MM\"");
            if (!v) return c;
            c.now = Engine::DateTime::ParseLocal(*v);
            if (!c.now) return c.error = "bad --now value: " + *v + " (want \"YYYY-MM-DD HH:MM\")", c;
        } else {
            c.error = "unknown option: " + a;
            return c;
        }
    }
    // The combinations are checked only after the loop, so the order in which options were typed
    // does not matter.
    if (c.autoplay && c.song.empty()) return c.error = "--autoplay needs --song NAME", c;
    if (!c.autoplay && (!c.song.empty() || c.endlessLoops >= 0 || !c.reportPath.empty()))
        return c.error = "--song, --endless-loops and --report go with --autoplay", c;
    if (c.autoplay && !c.play.empty()) return c.error = "--play and --autoplay do not go together", c;
    if (c.replay > 0 && (c.autoplay || !c.play.empty() || !c.show.empty() || !c.demo.empty()))
        return c.error = "--replay plays a stored run by itself: drop --play, --autoplay, --show and --demo",
               c;
    if (!c.show.empty() && (c.autoplay || !c.play.empty() || !c.demo.empty()))
        return c.error = "--show opens one screen by itself: drop --play, --autoplay and --demo", c;
    // Here --replay is refused as well, as the checks above do not look at importFile.
    if (!c.importFile.empty() &&
        (c.autoplay || !c.play.empty() || c.replay > 0 || !c.show.empty() || !c.demo.empty()))
        return c.error =
                   "--import starts the game as usual: drop --play, --autoplay, --replay, --show and --demo",
               c;
    return c;
}
