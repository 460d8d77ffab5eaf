#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

// Every finished run the player played, kept in a database of its own in the data folder
// ("history.db", beside the preference store but never in it): the song, the mode, when, the
// score and stars, each landing's judgement and timing, and what is needed to play the run again
// (its seed, the settings that shape it and the steering it was played with).
//
// Durable like the preference store: WAL journal, every run committed with a full sync before Add
// returns. A file SQLite finds damaged, or one that is no history at all, is moved aside as
// "history.db.damaged.N" (with its journal) and a fresh history starts: the game never stops for
// it. A file that cannot be opened for a passing fault (full disk, locked, read-only) is left as
// it is and runs are not kept until the next start.
class RunHistory {
public:
    // One landing as the history keeps it.
    struct Landing {
        int tile = 0;           // the tile's place in the run (the run's jump index)
        int judgement = 0;      // Judgement::Perfect or Judgement::Cool
        float lateral = 0.0f;   // |ball x - tile x| at the landing
        double noteTimeMs = 0;  // the note's time in the song
        double errorMs = 0;     // heard music time at the landing minus the note time: < 0 early
        bool operator==(const Landing&) const = default;
    };

    // One piece of the run's steering, at its place on the run clock. `frame` is the run frame
    // it came in before (the run controller's frames since the set-up), which orders pieces that
    // share a clock time.
    struct Steer {
        enum class Kind : uint8_t {
            Move = 0,        // the ball's x after a drag (value)
            Start = 1,       // the run started or resumed (value 1 after a revive)
            Revive = 2,      // a revive offer answered (value 1 taken, 0 declined)
            Pause = 3,       // the run paused (lifted finger of a first run, lost focus)
            Settings = 4,    // the pause button opened the settings
            ResumeTouch = 5  // touch came back after the settings closed
        };
        Kind kind = Kind::Move;
        uint32_t frame = 0;
        double time = 0;  // run clock, seconds since the set-up
        float value = 0;
        bool operator==(const Steer&) const = default;
    };

    struct Run {
        int64_t id = 0;
        std::string song;
        std::string mode;      // "normal", "endless", ...
        int64_t playedAt = 0;  // seconds since 1970 when it ended (local clock)
        int score = 0;
        int stars = 0;
        bool cleared = false;  // finished the song (false: failed)
        uint32_t seed = 0;     // the run's random sequence; 0: it cannot be replayed
        int sceneIndex = 0;
        int ballSkin = 0;
        int audioOffsetMs = 0;
        int startLane = 2;  // the lane and decoy count the track carried over from the run before
        int startDecoys = 2;
        std::vector<Landing> landings;
        std::vector<Steer> steering;
    };

    // What the history screen lists: a run without its landings and steering.
    struct Summary {
        int64_t id = 0;
        std::string song;
        std::string mode;
        int64_t playedAt = 0;
        int score = 0;
        int stars = 0;
        bool cleared = false;
        int perfect = 0, cool = 0;
    };

    // The history of the current data folder ("history.db"), opened at the first use and again
    // when the data folder changes.
    static RunHistory& Shared();

    RunHistory() = default;
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    // Opens (or creates) a history at `path`; what is wrong with a damaged file is logged.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    const std::string& path() const { return path_; }

    // Stores a run; its id (> 0), or 0 when it could not be kept.
    int64_t Add(const Run& run);
    std::optional<Run> Find(int64_t id);
    // The latest runs of `song` (every song when empty), newest first.
    std::vector<Summary> Recent(const std::string& song, int limit);
    // The songs with runs, the most recently played first.
    std::vector<std::string> Songs();
    // The best run of `song` by score (ties: the earlier), if it has any.
    std::optional<Summary> Best(const std::string& song);

    // The packed forms kept in the database (little-endian, fixed width), public for the tests of
    // damaged rows.
    static std::string PackLandings(const std::vector<Landing>& landings);
    static bool UnpackLandings(const std::string& bytes, std::vector<Landing>& out);
    static std::string PackSteering(const std::vector<Steer>& steering);
    static bool UnpackSteering(const std::string& bytes, std::vector<Steer>& out);

private:
    bool OpenLocked(const std::string& path);
    void CloseLocked();

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string path_;
};
