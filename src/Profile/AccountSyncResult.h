#pragma once

// How the last sync of the profile with the account server ended.
enum class AccountSyncResult {
    None,           // no sync has finished yet
    NotConfigured,  // no account server address: nothing was sent
    SignInFailed,
    FetchFailed,  // the server's snapshot could not be fetched
    InSync,       // the server already held this profile's figures
    Merged,       // the server's larger figures were taken; it already held everything else
    Uploaded,     // the server now holds this profile's snapshot
    UploadFailed,
};
