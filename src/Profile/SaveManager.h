#pragma once
#include <optional>
#include <string>

#include "Engine/Core/Component.h"
#include "Engine/Core/Ref.h"
#include "Profile/AccountSyncResult.h"
#include "Profile/HttpSever.h"
#include "Records/SaveData.h"

class AccountReply;

// The profile as one snapshot: written to the save file when the manager starts, and mirrored
// with the account server.
//
// The account flow: when an account server is configured, SyncWithAccount (called at start-up)
// signs in once with this installation's random identifier, keeps the account id in the profile
// and reconciles; the results screen calls SyncAfterRun() once the run's figures are stored.
// A reconcile takes every figure the server holds that is larger than the profile's (never
// lowering one), then uploads a fresh snapshot unless the server already holds the same figures.
// Without the setting nothing is sent anywhere.
class SaveManager : public Engine::Component {
public:
    static constexpr const char* kSaveFileName = "/SavaData/data.json";

    static SaveManager* Instance();
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    std::string filePath;
    std::string userId;

    // A snapshot of the profile; raises the stored "SaveVersion" by one.
    SaveData CreatSaveDataFromLocal();
    void SaveGameDataToJson(const SaveData& data);
    // The save file's JSON text; "" when there is none or it is damaged (logged).
    std::string LoadGameDataFromJson();
    // GetHttpData 0.1 s later.
    void GetGameDataFromHttp();
    // Fetches the server's snapshot and reconciles by version: merge a newer one, upload when the
    // server's is older, missing or unreadable, nothing when equal.
    void GetHttpData();
    // Uploads the save file's snapshot.
    void PostHttpData();
    // Merges a newer snapshot into the profile: larger coins, stars and bests, the server's
    // favourite marks, its themes unlocked, its version. Never lowers a figure.
    void UpdateLocalData(const SaveData& saveData);

    // ---- the account flow ----
    void SyncWithAccount();
    void SyncAfterRun();
    bool IsSyncing() const { return syncing_ || syncAtStart_; }
    AccountSyncResult LastSyncResult() const { return lastSync_; }
    int SyncCount() const { return syncCount_; }

private:
    static constexpr int kStaleRetries = 1;

    // The profile's snapshot at a given version, without touching the stored one.
    SaveData SnapshotOfProfile(int version) const;
    // Larger coins, stars, bests; themes; the favourite marks only when asked. True when the
    // profile changed.
    bool MergeFigures(const SaveData& s, bool takeFavourites);
    static bool SameFigures(const SaveData& mine, const SaveData& theirs);
    void SendLocalSnapshot(HttpSever::Action done);
    void SignIn();
    void SyncRound(int attempt);
    void OnSyncReply(const AccountReply& reply, int attempt);
    void UploadForSync(const std::optional<SaveData>& server, bool merged, int attempt);
    void FinishSync(AccountSyncResult result);

    bool started_ = false;
    bool syncing_ = false;
    bool syncAtStart_ = false;
    bool syncAgain_ = false;
    AccountSyncResult lastSync_ = AccountSyncResult::None;
    int syncCount_ = 0;
    static inline Engine::Ref<SaveManager> instance_;
};
