// Save snapshots from outside: the packed text of a save file or a server, a server's answer.
// Reading never crashes and stays within its bounds, and whatever reads as a snapshot writes
// and packs back to the same snapshot. The first byte picks the form of the rest:
//   0: packed text as it stands        1: snapshot JSON, packed first
//   2: gzip bytes, Base64 added first  3: an account server's answer
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "BrindleTools/Base64.h"
#include "BrindleTools/ZipUtils.h"
#include "Profile/AccountReply.h"
#include "Records/SaveData.h"

namespace {
void Check(const std::optional<SaveData>& d) {
    if (!d) return;
    if (d->songList.size() > SaveData::kMaxSongs || d->version < 0 || d->version > SaveData::kMaxVersion)
        std::abort();
    for (const auto& s : d->songList)
        if (s.star < 0 || s.star > SaveData::kMaxLevelStar || s.score < 0) std::abort();
    for (int t : d->themeList)
        if (t < SaveData::kFirstSavedTheme || t > SaveData::kLastSavedTheme) std::abort();
    auto again = SaveData::FromJson(d->ToJson());
    if (!again || *again != *d) std::abort();
    auto unpacked = SaveData::FromPacked(d->ToPacked());
    if (!unpacked || *unpacked != *d) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            Check(SaveData::FromPacked(rest));
            break;
        case 1:
            Check(SaveData::FromPacked(BrindleTools::ZipUtils::CompressString(rest)));
            break;
        case 2:
            Check(SaveData::FromPacked(BrindleTools::Base64::Encode(rest)));
            break;
        case 3: {
            AccountReply r = AccountReply::Parse(rest);
            if (r.snapshot == AccountReply::Snapshot::Packed) Check(SaveData::FromPacked(r.perData));
            break;
        }
    }
    return 0;
}
