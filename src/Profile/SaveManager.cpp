/*
 * Keeps a versioned snapshot of the player's coins, stars, song results and themes in a packed
 * save file and matches it with the copy on an account server. Start writes the first snapshot,
 * and a sync asked for earlier waits for it. SyncWithAccount signs in if there is no user id, then
 * SyncRound fetches the server's copy, OnSyncReply merges it and UploadForSync sends the result if
 * the two still differ. Each path of a sync ends in FinishSync, which releases syncing_ and starts
 * a round that was asked for meanwhile. GetHttpData is a separate, simpler exchange that compares
 * versions and leaves the sync state alone.
 */
#include "Profile/SaveManager.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "BrindleTools/ResourceIOTool.h"
#include "BrindleTools/ZipUtils.h"
#include "Catalogue/DataManager.h"
#include "Engine/Core/Application.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/ManagerInstance.h"
#include "Engine/Core/SceneManager.h"
#include "Engine/Core/SceneObject.h"
#include "Profile/AccountReply.h"
#include "Profile/DeviceIdentity.h"
#include "Profile/PlayerLocalData.h"
#include "Records/GameConfig.h"
#include "Records/SongData.h"

namespace {
constexpr const char* kLog = "SaveManager";

// Replies are logged for diagnosis; a hostile one could be huge.
std::string Shortened(const std::string& text) {
    // A 250-character reply is logged as its first 200 characters and "...".
    constexpr size_t kMax = 200;
    return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

// Account ids the server hands out: short, and safe in an address and a log.
bool PlausibleUserId(const std::string& id) {
    // Accepts 1 to 64 ASCII letters, digits, '-' and '_'. The ranges are spelled out so that the
    // answer does not depend on the locale.
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
              c == '_'))
            return false;
    return true;
}
}  // namespace

SaveManager* SaveManager::Instance() {
    return Engine::FindOrCreateManager(instance_, "SaveManager");
}

void SaveManager::Awake() {
    instance_ = Engine::Ref<SaveManager>(this);
    Engine::DontDestroyOnLoad(gameObject());
    filePath = Engine::Application::persistentDataPath() + kSaveFileName;
    // Empty until the first sign-in has stored an id; SyncWithAccount takes that as the sign to
    // call SignIn.
    userId = PlayerLocalData::GetUserId();
}

// The order matters: the snapshot is on disk before any sync can look for it, and started_ is set
// before SyncWithAccount is called, which would otherwise just postpone itself again.
void SaveManager::Start() {
    SaveGameDataToJson(CreatSaveDataFromLocal());
    started_ = true;
    if (syncAtStart_) {
        syncAtStart_ = false;
        SyncWithAccount();
    }
}

void SaveManager::OnDestroy() {
    // The test keeps a second instance from clearing the pointer to the live one when it is
    // destroyed.
    if (instance_ == this) instance_.reset();
}

// ---- the snapshot ----

SaveData SaveManager::SnapshotOfProfile(int version) const {
    // Reads the profile without changing it or the stored version, so it also serves for
    // comparisons. CreatSaveDataFromLocal is the variant that takes a new version number.
    SaveData d;
    d.isUpdate = false;
    d.version = version;
    d.person.coin = PlayerLocalData::Coin();
    d.person.star = PlayerLocalData::PlayerStar();
    for (SongData* song : DataManager::Instance()->GetAllSongList("normal")) {
        // A player's own songs stay on this device: on another one the same id is another song.
        if (DataManager::IsMySong(*song)) continue;
        SongSaveData e;
        e.id = song->LevelID;
        e.star = song->LevelStar;
        e.score = song->LevelScore;
        e.unlock = true;
        e.fav = song->IsFavorite;
        d.songList.push_back(e);
    }
    for (int id = SaveData::kFirstSavedTheme; id <= SaveData::kLastSavedTheme; ++id)
        if (PlayerLocalData::GetThemeUnlock(id)) d.themeList.push_back(id);
    return d;
}

SaveData SaveManager::CreatSaveDataFromLocal() {
    // A version stored out of range (a damaged or hostile merge) restarts the count rather than
    // overflowing it.
    int stored = std::clamp(PlayerLocalData::GetSaveVersion(), 0, SaveData::kMaxVersion - 1);
    int v = stored + 1;
    // The number is stored before the caller writes the file. If that write fails, the file's
    // version is behind the stored one, and UploadForSync sees from this that the file is out of
    // date.
    PlayerLocalData::SetSaveVersion(v);
    return SnapshotOfProfile(v);
}

void SaveManager::SaveGameDataToJson(const SaveData& data) {
    // Written to a temporary name and renamed: a crash leaves the old file or the new one.
    BrindleTools::ResourceIOTool::WriteStringByFile(filePath, data.ToPacked());
}

// Returns the unpacked JSON text, or "" when the file is missing, too large, empty or damaged.
// Callers treat these cases alike, as having no local snapshot.
std::string SaveManager::LoadGameDataFromJson() {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(filePath, ec)) return "";
    auto size = std::filesystem::file_size(filePath, ec);
    // The size is tested before the file is read, so an oversized one is not loaded into memory.
    if (ec || size > SaveData::kMaxPackedBytes) {
        Engine::Log::Error(kLog, "save file is damaged (", ec ? ec.message() : "too large", "); ignored");
        return "";
    }
    std::string packed = BrindleTools::ResourceIOTool::ReadStringByFile(filePath);
    if (packed.empty()) return "";
    std::string error;
    auto json = SaveData::Unpack(packed, &error);
    if (!json) {
        Engine::Log::Error(kLog, "save file is damaged (", error, "); ignored");
        return "";
    }
    return *json;
}

// Takes over a snapshot's figures and its version, so the next snapshot made here is numbered one
// above it. The save file itself is not rewritten.
void SaveManager::UpdateLocalData(const SaveData& saveData) {
    MergeFigures(saveData, true);
    PlayerLocalData::SetSaveVersion(saveData.version);
}

// Raises local figures to the incoming ones and does not lower them: with 120 coins here and 90 in
// the snapshot, 120 stays. Favourites are the exception, since a mark has no larger value; with
// takeFavourites the incoming mark wins either way. Returns whether anything changed, which later
// decides between Merged and InSync.
bool SaveManager::MergeFigures(const SaveData& s, bool takeFavourites) {
    bool changed = false;
    if (s.person.coin > PlayerLocalData::Coin()) {
        PlayerLocalData::SetCoin(s.person.coin);
        changed = true;
    }
    if (s.person.star > PlayerLocalData::PlayerStar()) {
        PlayerLocalData::SetPlayerStar(s.person.star);
        changed = true;
    }
    auto* catalogue = DataManager::Instance();
    for (const auto& e : s.songList) {
        SongData* song = catalogue->GetLevelDataByLevelID(e.id);
        if (!song) continue;                         // a level this catalogue does not have
        if (DataManager::IsMySong(*song)) continue;  // another device's own song had this id
        // Score and star are compared separately, so the merged song can hold the score of one
        // device and the stars of the other.
        if (e.score > song->LevelScore) {
            song->SetLevelScore(e.score);
            changed = true;
        }
        if (e.star > song->LevelStar) {
            song->SetLevelStar(e.star);
            changed = true;
        }
        // Only a change is posted: the catalogue's favourite list takes each post as a new entry.
        if (takeFavourites && e.fav != song->IsFavorite) {
            song->SetFavorite(e.fav);
            changed = true;
        }
    }
    for (int id : s.themeList) {
        // Ids outside the saved range are skipped, so a snapshot cannot set a theme that
        // SnapshotOfProfile would not export. Themes are only unlocked here; one missing from the
        // snapshot stays as it is.
        if (id < SaveData::kFirstSavedTheme || id > SaveData::kLastSavedTheme) continue;
        if (!PlayerLocalData::GetThemeUnlock(id)) {
            PlayerLocalData::SetThemeUnlock(id, 1);
            changed = true;
        }
    }
    return changed;
}

// Compares what would be uploaded and leaves the version out. It is one-sided: songs found only in
// theirs are ignored, because a level missing from this catalogue could not be matched by any
// upload from here.
bool SaveManager::SameFigures(const SaveData& mine, const SaveData& theirs) {
    if (mine.person.coin != theirs.person.coin || mine.person.star != theirs.person.star) return false;
    // As sets, order and repeats do not count: 3, 5, 5 equals 5, 3.
    if (std::set<int>(mine.themeList.begin(), mine.themeList.end()) !=
        std::set<int>(theirs.themeList.begin(), theirs.themeList.end()))
        return false;
    std::map<int, const SongSaveData*> byId;
    for (const auto& e : theirs.songList) byId[e.id] = &e;
    // Stands in for a song the other side lacks. A local song whose star, score and mark equal
    // these defaults is then no difference and causes no upload.
    const SongSaveData none;
    for (const auto& e : mine.songList) {
        auto it = byId.find(e.id);
        const SongSaveData& t = it == byId.end() ? none : *it->second;
        if (e.star != t.star || e.score != t.score || e.fav != t.fav) return false;
    }
    return true;
}

// ---- the server ----

void SaveManager::GetGameDataFromHttp() {
    // The Ref is passed as a parameter, not captured: a coroutine keeps its parameters in its own
    // frame, while captures would be gone with the temporary lambda once it is suspended. The test
    // after the wait covers a manager destroyed in the meantime.
    StartRoutine([](Engine::Ref<SaveManager> self) -> Engine::Routine {
        co_await Engine::WaitForSecondsRealtime(0.1f);
        if (self) self->GetHttpData();
    }(Engine::Ref<SaveManager>(this)));
}

void SaveManager::GetHttpData() {
    Engine::Ref<SaveManager> self(this);
    // The higher version wins as a whole here: server 7 against local 5 is taken over, server 5
    // against local 7 is answered with an upload, and equal versions do nothing. The reply comes
    // later, so self is tested before use.
    HttpSever::Instance()->GetUserInfo(userId, [self](bool success, const std::string& text) {
        if (!self) return;
        if (!success) {
            Engine::Log::Debug(kLog, "fetching the account's snapshot failed: ", Shortened(text));
            return;
        }
        AccountReply reply = AccountReply::Parse(text);
        if (reply.snapshot == AccountReply::Snapshot::None) {
            self->PostHttpData();  // the server has no snapshot yet
            return;
        }
        // Preset for a reply whose data is not text; in that case FromPacked is not called and
        // could not fill in a reason.
        std::string error = "\"per_data\" is not text";
        std::optional<SaveData> server;
        if (reply.snapshot == AccountReply::Snapshot::Packed)
            server = SaveData::FromPacked(reply.perData, &error);
        if (!server) {
            Engine::Log::Debug(kLog, "the server's snapshot cannot be read (", error,
                               "); uploading this one");
            self->PostHttpData();
            return;
        }
        std::string local = self->LoadGameDataFromJson();
        if (local.empty()) {
            self->UpdateLocalData(*server);
            Engine::Log::Debug(kLog, "no local snapshot: took the server's, version ", server->version);
            return;
        }
        auto mine = SaveData::FromJson(local, &error);
        if (!mine) {
            Engine::Log::Debug(kLog, "the local snapshot cannot be read (", error, "); uploading");
            self->PostHttpData();
            return;
        }
        if (mine->version < server->version)
            self->UpdateLocalData(*server);
        else if (server->version < mine->version)
            self->PostHttpData();
    });
}

void SaveManager::SendLocalSnapshot(HttpSever::Action done) {
    std::string local = LoadGameDataFromJson();
    if (local.empty()) {
        // An empty snapshot would replace the account's real one.
        Engine::Log::Error(kLog, "no local snapshot to upload");
        // The callback still runs, with false, so a sync waiting for it reaches FinishSync.
        // Without the call syncing_ would stay set and later syncs would only queue up.
        if (done) done(false, "");
        return;
    }
    HttpSever::Instance()->UpdateUserInfo(userId, BrindleTools::ZipUtils::CompressString(local),
                                          std::move(done));
}

void SaveManager::PostHttpData() {
    SendLocalSnapshot([](bool success, const std::string& text) {
        Engine::Log::Debug(kLog,
                           success ? "snapshot uploaded: " : "snapshot upload failed: ", Shortened(text));
    });
}

// ---- the account flow ----

void SaveManager::SyncWithAccount() {
    // The tests go from lasting to momentary: no server configured, start-up not done, a round
    // already running. The last two remember the request in a flag, so several requests during one
    // round lead to a single extra round.
    if (GameConfig::accountServer.empty()) {
        lastSync_ = AccountSyncResult::NotConfigured;
        return;
    }
    if (!started_) {
        syncAtStart_ = true;  // after the start-up snapshot
        return;
    }
    if (syncing_) {
        syncAgain_ = true;  // one more round once this one ends, with the figures of then
        return;
    }
    syncing_ = true;
    if (userId.empty())
        SignIn();
    else
        SyncRound(0);
}

void SaveManager::SyncAfterRun() {
    if (GameConfig::accountServer.empty()) {
        lastSync_ = AccountSyncResult::NotConfigured;
        return;
    }
    // A new snapshot, with a raised version, is written before the sync so that the finished run
    // is part of it. Before Start this is skipped, since Start writes one itself.
    if (started_) SaveGameDataToJson(CreatSaveDataFromLocal());
    SyncWithAccount();
}

void SaveManager::SignIn() {
    Engine::Ref<SaveManager> self(this);
    HttpSever::Instance()->QuickLogin(
        DeviceIdentity::Get(), "", [self](bool success, const std::string& text) {
            if (!self) return;
            if (!success) {
                Engine::Log::Warning(kLog, "signing in to the account server failed: ", Shortened(text));
                self->FinishSync(AccountSyncResult::SignInFailed);
                return;
            }
            std::string id = AccountReply::Parse(text).userId;
            // Checked before it is stored, because the id is kept across starts and sent with
            // later requests. A refused id leaves userId empty, so the next sync signs in again.
            if (!PlausibleUserId(id)) {
                Engine::Log::Warning(kLog, "the account server's sign-in answer has no usable user id");
                self->FinishSync(AccountSyncResult::SignInFailed);
                return;
            }
            PlayerLocalData::SetUserId(id);
            self->userId = id;
            Engine::Log::Info(kLog, "signed in to the account server");
            self->SyncRound(0);
        });
}

// Fetches the server's copy anew on each attempt, so a retry merges what the other device has just
// uploaded. attempt starts at 0 and is raised only after a 409 answer.
void SaveManager::SyncRound(int attempt) {
    Engine::Ref<SaveManager> self(this);
    HttpSever::Instance()->GetUserInfo(userId, [self, attempt](bool success, const std::string& text) {
        if (!self) return;
        if (!success) {
            Engine::Log::Warning(kLog, "fetching the account's snapshot failed: ", Shortened(text));
            self->FinishSync(AccountSyncResult::FetchFailed);
            return;
        }
        self->OnSyncReply(AccountReply::Parse(text), attempt);
    });
}

void SaveManager::OnSyncReply(const AccountReply& reply, int attempt) {
    // Stays empty when the server has no snapshot or one that cannot be read. Merging is then
    // skipped and the local profile is uploaded in its place.
    std::optional<SaveData> server;
    if (reply.snapshot == AccountReply::Snapshot::Packed) {
        std::string error;
        server = SaveData::FromPacked(reply.perData, &error);
        if (!server)
            Engine::Log::Warning(kLog, "the server's snapshot cannot be read (", error, "); replacing it");
    } else if (reply.snapshot == AccountReply::Snapshot::Unreadable) {
        Engine::Log::Warning(kLog, "the server's snapshot is not text; replacing it");
    }
    bool merged = false;
    if (server) {
        // A newer snapshot brings its favourite marks and version too; an older one only the
        // figures it holds that are larger.
        if (server->version > PlayerLocalData::GetSaveVersion()) {
            // With server version 9 and 80 coins against version 6 and 50 here, the profile ends
            // with 80 coins and version 9. If a local score is still better, the upload that
            // follows goes out as version 10.
            merged = MergeFigures(*server, true);
            PlayerLocalData::SetSaveVersion(server->version);
        } else {
            merged = MergeFigures(*server, false);
        }
        // Compared after the merge, so an upload is made only if this device has something the
        // server lacks. SnapshotOfProfile is used because CreatSaveDataFromLocal would raise the
        // version just for looking.
        if (SameFigures(SnapshotOfProfile(PlayerLocalData::GetSaveVersion()), *server)) {
            FinishSync(merged ? AccountSyncResult::Merged : AccountSyncResult::InSync);
            return;
        }
    }
    UploadForSync(server, merged, attempt);
}

void SaveManager::UploadForSync(const std::optional<SaveData>& server, bool merged, int attempt) {
    // The save file goes up as it is when it already holds the profile and is newer than the
    // server's; otherwise a fresh snapshot is written first. Its version is then above the
    // server's, which is what the server asks of an update.
    std::string local = LoadGameDataFromJson();
    auto file = local.empty() ? std::nullopt : SaveData::FromJson(local);
    // The file must match the profile, be no older than the stored version and be above the
    // server's. With the file and the stored version at 8, server 7 lets it go as it is, while
    // server 8 makes a new snapshot with version 9. OnSyncReply has already raised the stored
    // version to at least the server's, which is why adding one is enough.
    bool current = file && SameFigures(SnapshotOfProfile(file->version), *file) &&
                   file->version >= PlayerLocalData::GetSaveVersion() &&
                   (!server || file->version > server->version);
    if (!current) SaveGameDataToJson(CreatSaveDataFromLocal());
    Engine::Ref<SaveManager> self(this);
    SendLocalSnapshot([self, attempt, merged](bool success, const std::string& text) {
        if (!self) return;
        if (success) {
            Engine::Log::Info(kLog, "profile uploaded to the account server");
            self->FinishSync(AccountSyncResult::Uploaded);
            return;
        }
        // Another device got a newer snapshot in first: take it and try once more.
        if (AccountReply::Parse(text).code == "409" && attempt < kStaleRetries) {
            self->SyncRound(attempt + 1);
            return;
        }
        Engine::Log::Warning(kLog, "uploading the profile failed: ", Shortened(text));
        // After a merge the device has gained the server's figures even though the upload failed,
        // so the result is Merged. UploadFailed means that nothing was taken over in this round.
        self->FinishSync(merged ? AccountSyncResult::Merged : AccountSyncResult::UploadFailed);
    });
}

void SaveManager::FinishSync(AccountSyncResult result) {
    // Cleared before the call below, because SyncWithAccount would otherwise see a running round
    // and only set syncAgain_ again. syncAgain_ is reset first for the same reason: one remembered
    // request gives one more round. syncCount_ goes up once per finished sync, retries included.
    syncing_ = false;
    lastSync_ = result;
    ++syncCount_;
    if (syncAgain_) {
        syncAgain_ = false;
        SyncWithAccount();
    }
}
