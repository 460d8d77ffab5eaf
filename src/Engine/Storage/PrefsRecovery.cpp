/*
 * Pulls preference rows out of the raw bytes of a database file and its write-ahead log, decoding
 * pages by hand instead of running queries. ReadFile loads the bytes; ReadRows settles the page
 * size and gives both images to a Reader, which lays committed log pages over the main file.
 * Reader::Read goes from the schema to the table's tree, marks the free list, then sweeps leaf
 * pages nothing has claimed. The per-page marks tie these steps together: a claimed page is not
 * read again, so damaged links cannot loop. The first row found for a key wins, so the order of
 * steps decides which value survives.
 */
#include "Engine/Storage/PrefsRecovery.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <unordered_set>

// The decoder follows SQLite's documented file format (database header, b-tree pages, cells,
// overflow chains, records, and the write-ahead log with its checksums). Every offset read from the
// file is checked against the page before it is used: the input is a file that failed its
// integrity check.

namespace Engine {
namespace {

constexpr char kMagic[] = "SQLite format 3";  // followed by a NUL: 16 bytes in all
constexpr std::uint32_t kWalMagicLittle = 0x377f0682;
constexpr std::uint32_t kWalMagicBig = 0x377f0683;
constexpr std::uint32_t kWalVersion = 3007000;
constexpr int kMaxTreeDepth = 24;  // far deeper than any tree of a few million rows
constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;
constexpr std::uint8_t kTableInterior = 0x05;
constexpr std::uint8_t kTableLeaf = 0x0d;
// Also the size of the fixed type array in DecodeRecord, so a caller's maxCols above it has no
// effect.
constexpr std::size_t kMaxColumns = 8;  // the preference table has 3, the schema table 5

std::uint32_t Be16(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 8) | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Le32(const std::uint8_t* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999 is
// not. The lower bound also keeps 0 out.
bool ValidPageSize(std::uint32_t ps) {
    return ps >= 512 && ps <= 65536 && (ps & (ps - 1)) == 0;
}

// SQLite's variable-length integer: 1 to 9 bytes, big-endian, 7 bits a byte except the ninth.
bool ReadVarint(const std::uint8_t* data, std::size_t end, std::size_t& pos, std::uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (pos >= end) return false;
        std::uint8_t b = data[pos++];
        // Eight bytes of 7 bits give 56, so the ninth adds all 8 of its bits to fill 64 and has no
        // continuation flag.
        if (i == 8) {
            out = (out << 8) | b;
            return true;
        }
        // Bytes 0x81 0x00 decode as 1, then (1 << 7) | 0 = 128.
        out = (out << 7) | (b & 0x7f);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// The running checksum of the log: pairs of 32-bit words in the byte order the log's magic names.
void WalChecksum(bool bigEndian, const std::uint8_t* p, std::size_t n, std::uint32_t& s0, std::uint32_t& s1) {
    // s0 and s1 carry over from call to call, so each result depends on everything summed before
    // it. The second line must use the s0 just updated. The sums wrap at 32 bits by design of the
    // unsigned type, and a tail shorter than 8 bytes would be ignored; callers pass multiples of
    // 8.
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint32_t x0 = bigEndian ? Be32(p + i) : Le32(p + i);
        std::uint32_t x1 = bigEndian ? Be32(p + i + 4) : Le32(p + i + 4);
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// One decoded value; kind tells which of the other fields counts. bytes is a view into the payload
// and dies with it, so text that must last has to be copied.
struct Column {
    enum Kind { Null, Int, Real, Text, Blob } kind = Null;
    std::int64_t i = 0;
    double r = 0.0;
    std::string_view bytes;
};

// Reads the header's list of serial types first, then the values in the same order. After a false
// return cols may hold the first few columns, so callers must test the result before using it.
bool DecodeRecord(std::string_view payload, std::vector<Column>& cols, std::size_t maxCols) {
    cols.clear();
    const auto* d = reinterpret_cast<const std::uint8_t*>(payload.data());
    std::size_t pos = 0;
    std::uint64_t headerSize = 0;
    // The header size includes its own varint, hence the check against pos. Keeping it within the
    // payload also means payload.size() - at below starts without underflow, and the length check
    // on each column keeps it so.
    if (!ReadVarint(d, payload.size(), pos, headerSize) || headerSize > payload.size() || headerSize < pos)
        return false;
    std::array<std::uint64_t, kMaxColumns> types{};
    std::size_t count = 0;
    while (pos < headerSize) {
        std::uint64_t t = 0;
        // The limit is headerSize, not the payload's end, so a broken type varint cannot run on
        // into the values.
        if (!ReadVarint(d, headerSize, pos, t) || count >= maxCols || count >= kMaxColumns) return false;
        types[count++] = t;
    }
    std::size_t at = headerSize;
    for (std::size_t col = 0; col < count; ++col) {
        const std::uint64_t t = types[col];
        Column c;
        std::size_t len = 0;
        if (t <= 7) {
            static constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8};
            len = kSizes[t];
        } else if (t == 10 || t == 11) {
            return false;  // reserved serial types: not a record
        } else if (t >= 12) {
            // Type 23 is odd, so text, of (23 - 12) / 2 = 5 bytes; type 12 is an empty blob and 13
            // an empty text. The length is compared while still 64 bits wide, before the cast
            // could cut it.
            std::uint64_t n = (t - 12) / 2;
            if (n > payload.size()) return false;
            len = static_cast<std::size_t>(n);
        }
        if (len > payload.size() - at) return false;
        const std::uint8_t* v = d + at;
        // Types without stored bytes are settled first, because the integer branch reads v[0],
        // which may lie past the payload when len is 0.
        if (t == 0) {
            c.kind = Column::Null;
        } else if (t == 8 || t == 9) {
            c.kind = Column::Int;
            c.i = t == 9 ? 1 : 0;
        } else if (t <= 6) {
            c.kind = Column::Int;
            // Starting from all ones keeps negative numbers negative: the single byte 0xFE becomes
            // ...FFFE, which is -2.
            std::uint64_t u = (v[0] & 0x80) ? ~std::uint64_t{0} : 0;  // sign extension
            for (std::size_t k = 0; k < len; ++k) u = (u << 8) | v[k];
            c.i = static_cast<std::int64_t>(u);
        } else if (t == 7) {
            c.kind = Column::Real;
            std::uint64_t u = 0;
            for (std::size_t k = 0; k < 8; ++k) u = (u << 8) | v[k];
            std::memcpy(&c.r, &u, sizeof c.r);
        } else {
            c.kind = (t % 2 == 1) ? Column::Text : Column::Blob;
            c.bytes = std::string_view(reinterpret_cast<const char*>(v), len);
        }
        at += len;
        cols.push_back(c);
    }
    return true;
}

// Works on pointers into the two images, so both must outlive it. Good for one Read: the marks are
// used up by it, and a second call would find page 1 already visited.
class Reader {
public:
    Reader(std::string_view main, std::string_view wal, std::uint32_t pageSize)
        : main_(main), pageSize_(pageSize) {
        // The log goes first because the page count depends on it. The count in turn must be set
        // before Page(1) is asked for, since Page refuses anything beyond it.
        LayWal(wal);
        std::uint64_t available = main_.size() / pageSize_;
        for (auto& [n, p] : walPages_) available = std::max<std::uint64_t>(available, n);
        std::uint64_t count = available;
        // The size given by the last commit in the log beats the one in the main header, which may
        // predate that commit.
        if (walDbSize_ != 0) {
            count = walDbSize_;
        } else if (main_.size() >= 100) {
            const auto* h = reinterpret_cast<const std::uint8_t*>(main_.data());
            std::uint32_t declared = Be32(h + 28);
            // The size in the header counts only while its change counter matches.
            if (declared != 0 && Be32(h + 24) == Be32(h + 92)) count = declared;
        }
        // A declared size is only believed as far as there are bytes: a header claiming 100 pages
        // over a file of 60 gives 60.
        pageCount_ = static_cast<std::uint32_t>(std::min(count, available));

        usable_ = pageSize_;
        // header_ stays null when page 1 lacks the magic; the encoding test and the free list are
        // then skipped. The reserved tail of each page is honoured only if at least 480 bytes
        // remain, otherwise the whole page is taken as usable.
        if (const std::uint8_t* p1 = Page(1); p1 && std::memcmp(p1, kMagic, 16) == 0) {
            header_ = p1;
            std::uint32_t reserved = p1[20];
            if (pageSize_ - reserved >= 480) usable_ = pageSize_ - reserved;
        }
        // Indexed by page number, so slot 0 exists but belongs to no page.
        marks_.assign(pageCount_ + 1, Unseen);
    }

    PrefsRecovery::Result Read() {
        PrefsRecovery::Result result;
        result.walFrames = walFrames_;
        if (pageCount_ == 0) return result;
        // Text in another encoding than UTF-8 is not ours: the store only writes UTF-8.
        if (header_ && Be32(header_ + 56) > 1) return result;

        std::uint32_t prefsRoot = 0;
        // A schema row has five columns; the first is the kind, the second the name and the fourth
        // the root page. Page 1 is the schema itself and cannot be the root. If no row fits,
        // prefsRoot stays 0 and the sweep below has to find everything.
        Walk(1, 0, result, [&](std::string_view payload) {
            if (!DecodeRecord(payload, cols_, 5) || cols_.size() != 5) return;
            if (cols_[0].kind == Column::Text && cols_[0].bytes == "table" && cols_[1].kind == Column::Text &&
                cols_[1].bytes == "prefs" && cols_[3].kind == Column::Int && cols_[3].i > 1 &&
                cols_[3].i <= pageCount_)
                prefsRoot = static_cast<std::uint32_t>(cols_[3].i);
        });
        std::unordered_set<std::string> seen;
        // Rows from the live tree arrive before those from stray pages, so a stale copy of a key
        // never replaces the tree's value.
        auto keep = [&](std::string_view payload) {
            PrefsRow row;
            if (!ToRow(payload, row) || !seen.insert(row.key).second) return;
            result.rows.push_back(std::move(row));
        };
        if (prefsRoot != 0) Walk(prefsRoot, 0, result, keep);
        // Must run between the walk and the sweep. Earlier, a damaged list could claim pages the
        // tree still uses; later, the sweep would bring back rows from freed pages.
        MarkFreeList();
        // Table pages the tree no longer reaches.
        for (std::uint32_t n = 2; n <= pageCount_; ++n) {
            if (marks_[n] != Unseen) continue;
            const std::uint8_t* p = Page(n);
            if (!p || p[0] != kTableLeaf) continue;
            marks_[n] = Visited;
            ++result.pagesRead;
            ForEachCell(p, 0, keep);
        }
        return result;
    }

private:
    // A page leaves Unseen once and does not return to it; every step tests for Unseen before
    // claiming a page.
    enum Mark : std::uint8_t { Unseen, Visited, Free, Overflow };

    // The log's copy of a page hides the main file's. Returns null for page 0, for numbers past
    // the count and for pages the main image does not hold in full, so every caller has to check.
    const std::uint8_t* Page(std::uint32_t n) const {
        if (n == 0 || n > pageCount_) return nullptr;
        if (auto it = walPages_.find(n); it != walPages_.end()) return it->second;
        std::uint64_t off = std::uint64_t{n - 1} * pageSize_;
        if (off + pageSize_ > main_.size()) return nullptr;
        return reinterpret_cast<const std::uint8_t*>(main_.data()) + off;
    }

    // Committed frames of the log, newest last; frames after the last commit, or after the first bad
    // checksum, never happened.
    void LayWal(std::string_view wal) {
        const auto* w = reinterpret_cast<const std::uint8_t*>(wal.data());
        if (wal.size() < 32) return;
        std::uint32_t magic = Be32(w);
        if ((magic != kWalMagicLittle && magic != kWalMagicBig) || Be32(w + 4) != kWalVersion ||
            Be32(w + 8) != pageSize_)
            return;
        bool big = magic == kWalMagicBig;
        std::uint32_t s0 = 0, s1 = 0;
        // The header's checksum covers its first 24 bytes, and the resulting s0 and s1 seed the
        // first frame's sum below.
        WalChecksum(big, w, 24, s0, s1);
        if (s0 != Be32(w + 24) || s1 != Be32(w + 28)) return;
        std::uint32_t salt1 = Be32(w + 16), salt2 = Be32(w + 20);
        std::unordered_map<std::uint32_t, const std::uint8_t*> uncommitted;
        int frames = 0;
        // Each step is a 24-byte frame header plus one page: with 4096-byte pages the frames start
        // at 32, 4152 and so on. A last frame cut short fails the bound.
        for (std::size_t off = 32; off + 24 + pageSize_ <= wal.size(); off += 24 + pageSize_) {
            const std::uint8_t* f = w + off;
            // Frames left from an earlier use of the log carry other salts, so the current content
            // ends here.
            if (Be32(f + 8) != salt1 || Be32(f + 12) != salt2) break;
            // The sum takes in the first 8 bytes of the frame header and the page, not the salts
            // or the stored sum. As it runs on from frame to frame, nothing after a mismatch can
            // be verified, hence break rather than continue.
            WalChecksum(big, f, 8, s0, s1);
            WalChecksum(big, f + 24, pageSize_, s0, s1);
            if (s0 != Be32(f + 16) || s1 != Be32(f + 20)) break;
            std::uint32_t page = Be32(f);
            if (page == 0) break;
            uncommitted[page] = f + 24;
            ++frames;
            // Only a frame with a nonzero size commits. With frames for page 3, page 5 (commit)
            // and page 3 again without a commit, the first two are laid, walFrames_ is 2 and the
            // third is dropped.
            if (std::uint32_t dbSize = Be32(f + 4); dbSize != 0) {
                for (auto& [n, p] : uncommitted) walPages_[n] = p;
                uncommitted.clear();
                walDbSize_ = dbSize;
                walFrames_ = frames;
            }
        }
        // A commit that shrank the database drops the pages past its end.
        for (auto it = walPages_.begin(); it != walPages_.end();)
            it = it->first > walDbSize_ ? walPages_.erase(it) : std::next(it);
    }

    // Follows the chain of trunk pages, each holding the next trunk, a leaf count and the leaf
    // numbers. Stops at the first implausible link and keeps the marks made so far; pages already
    // claimed by the tree are left alone.
    void MarkFreeList() {
        if (!header_) return;
        std::uint32_t trunk = Be32(header_ + 32);
        // Two words of the page go to the link and the count: 4096 usable bytes leave room for
        // 1022 leaves.
        const std::uint32_t maxLeaves = usable_ / 4 - 2;
        for (std::uint32_t guard = 0; guard < pageCount_; ++guard) {
            if (trunk == 0 || trunk > pageCount_ || marks_[trunk] != Unseen) return;
            marks_[trunk] = Free;
            const std::uint8_t* p = Page(trunk);
            if (!p) return;
            std::uint32_t leaves = Be32(p + 4);
            if (leaves > maxLeaves) return;
            for (std::uint32_t i = 0; i < leaves; ++i) {
                std::uint32_t leaf = Be32(p + 8 + 4 * i);
                if (leaf != 0 && leaf <= pageCount_ && marks_[leaf] == Unseen) marks_[leaf] = Free;
            }
            trunk = Be32(p);
        }
    }

    // Depth-first walk that hands on the payloads of the leaves below page n. A refused page costs
    // only its own branch and is counted in pagesSkipped; marking before descending is what stops
    // a child that points back to a parent.
    template <class Fn>
    void Walk(std::uint32_t n, int depth, PrefsRecovery::Result& result, Fn&& onPayload) {
        if (n == 0 || n > pageCount_ || marks_[n] != Unseen || depth > kMaxTreeDepth) {
            ++result.pagesSkipped;
            return;
        }
        marks_[n] = Visited;
        const std::uint8_t* p = Page(n);
        if (!p) {
            ++result.pagesSkipped;
            return;
        }
        // Page 1 carries the 100-byte database header before its tree header, yet cell offsets are
        // still measured from the start of the page.
        const std::uint32_t hdr = n == 1 ? 100 : 0;
        if (p[hdr] == kTableLeaf) {
            ++result.pagesRead;
            ForEachCell(p, hdr, onPayload);
        } else if (p[hdr] == kTableInterior) {
            std::uint32_t cells = Be16(p + hdr + 3);
            std::uint32_t ptrs = hdr + 12;
            // Cuts a damaged count down to what the page can hold: 65535 cells on a page of 4096
            // usable bytes become (4096 - 12) / 2 = 2042.
            if (ptrs + 2 * cells > usable_) cells = (usable_ - ptrs) / 2;
            for (std::uint32_t i = 0; i < cells; ++i) {
                std::uint32_t off = Be16(p + ptrs + 2 * i);
                if (off < ptrs || off + 4 > usable_) continue;
                Walk(Be32(p + off), depth + 1, result, onPayload);
            }
            // The rightmost child sits in the page header and not in a cell, so the loop alone
            // would miss it.
            Walk(Be32(p + hdr + 8), depth + 1, result, onPayload);
        } else {
            ++result.pagesSkipped;
        }
    }

    // Hands the payload of every cell of a table leaf page on, assembling overflow chains; a cell
    // whose bounds or chain are broken is skipped.
    template <class Fn>
    void ForEachCell(const std::uint8_t* p, std::uint32_t hdr, Fn&& onPayload) {
        if (hdr + 8 > usable_) return;
        std::uint32_t cells = Be16(p + hdr + 3);
        const std::uint32_t ptrs = hdr + 8;
        if (ptrs + 2 * cells > usable_) cells = (usable_ - ptrs) / 2;
        // How much of a payload stays on the leaf must be computed exactly as the writer did, or
        // the overflow pointer is read from the wrong place. With 4096 usable bytes maxLocal is
        // 4061 and minLocal 489.
        const std::uint64_t maxLocal = usable_ - 35;
        const std::uint64_t minLocal = (std::uint64_t{usable_ - 12} * 32 / 255) - 23;
        for (std::uint32_t i = 0; i < cells; ++i) {
            std::size_t pos = Be16(p + ptrs + 2 * i);
            if (pos < ptrs + 2 * cells || pos >= usable_) continue;
            std::uint64_t size = 0, rowid = 0;
            if (!ReadVarint(p, usable_, pos, size) || !ReadVarint(p, usable_, pos, rowid)) continue;
            std::uint64_t local = size;
            if (size > maxLocal) {
                // A payload of 5000 gives k = 489 + 4511 % 4092 = 908, leaving 4092 bytes, exactly
                // one overflow page. One of 4500 gives k = 4500, above 4061, so only 489 bytes
                // stay local.
                std::uint64_t k = minLocal + (size - minLocal) % (usable_ - 4);
                local = k <= maxLocal ? k : minLocal;
            }
            if (local > usable_ - pos) continue;
            if (local == size) {
                onPayload(std::string_view(reinterpret_cast<const char*>(p + pos), local));
                continue;
            }
            // No chain can be longer than the file has pages.
            if (pos + local + 4 > usable_ || size - local > std::uint64_t{pageCount_} * (usable_ - 4))
                continue;
            // The buffer is reused for the next overflowing cell, so onPayload must copy what it
            // wants to keep.
            buffer_.assign(reinterpret_cast<const char*>(p + pos), local);
            std::uint32_t next = Be32(p + pos + local);
            std::uint64_t left = size - local;
            chain_.clear();
            bool ok = true;
            while (left > 0) {
                // Page 0, the end-of-chain value, yields null here, so a chain that ends too early
                // counts as broken. The search in chain_ catches loops, since the pages are not
                // marked until the chain is complete.
                const std::uint8_t* o = next <= pageCount_ && marks_[next] == Unseen ? Page(next) : nullptr;
                if (!o || std::find(chain_.begin(), chain_.end(), next) != chain_.end()) {
                    ok = false;
                    break;
                }
                chain_.push_back(next);
                std::uint64_t take = std::min<std::uint64_t>(left, usable_ - 4);
                buffer_.append(reinterpret_cast<const char*>(o + 4), take);
                left -= take;
                next = Be32(o);
            }
            if (!ok) continue;
            // Only a whole chain claims its pages, so a broken pointer cannot hide a table page.
            for (std::uint32_t c : chain_) marks_[c] = Overflow;
            onPayload(buffer_);
        }
    }

    // Accepts exactly three columns: text key, integer type and a value that is not a blob. The
    // sweep passes in cells from any leaf page, so this test is what sorts out rows of another
    // shape. The type number is passed on without comparing it to the value's kind.
    bool ToRow(std::string_view payload, PrefsRow& row) {
        if (!DecodeRecord(payload, cols_, 3) || cols_.size() != 3) return false;
        if (cols_[0].kind != Column::Text || cols_[1].kind != Column::Int) return false;
        row.key.assign(cols_[0].bytes);
        row.type = cols_[1].i;
        switch (cols_[2].kind) {
            case Column::Null:
                row.value = std::monostate{};
                return true;
            case Column::Int:
                row.value = cols_[2].i;
                return true;
            case Column::Real:
                row.value = cols_[2].r;
                return true;
            case Column::Text:
                row.value = std::string(cols_[2].bytes);
                return true;
            case Column::Blob:
                return false;  // the store never writes one
        }
        return false;
    }

    std::string_view main_;
    std::uint32_t pageSize_;
    std::uint32_t usable_ = 0;
    std::uint32_t pageCount_ = 0;
    // Page 1 as Page returns it, so possibly the log's copy; null when it lacks the magic.
    const std::uint8_t* header_ = nullptr;
    std::unordered_map<std::uint32_t, const std::uint8_t*> walPages_;
    // 0 means that no commit was accepted from the log.
    std::uint32_t walDbSize_ = 0;
    int walFrames_ = 0;
    std::vector<std::uint8_t> marks_;
    std::vector<Column> cols_;
    std::vector<std::uint32_t> chain_;
    std::string buffer_;
};

std::uint32_t HeaderPageSize(std::string_view main) {
    if (main.size() < 100 || std::memcmp(main.data(), kMagic, 16) != 0) return 0;
    std::uint32_t ps = Be16(reinterpret_cast<const std::uint8_t*>(main.data()) + 16);
    // The field has 16 bits and cannot hold 65536, which is stored as 1.
    if (ps == 1) ps = 65536;
    return ValidPageSize(ps) ? ps : 0;
}

// Takes the field without testing the log's magic or checksum; LayWal does that before it uses any
// frame.
std::uint32_t WalPageSize(std::string_view wal) {
    if (wal.size() < 32) return 0;
    std::uint32_t ps = Be32(reinterpret_cast<const std::uint8_t*>(wal.data()) + 8);
    return ValidPageSize(ps) ? ps : 0;
}

}  // namespace

// The returned rows own their strings, so the two images are needed only during the call.
PrefsRecovery::Result PrefsRecovery::ReadRows(std::string_view mainFile, std::string_view walFile) {
    if (mainFile.size() > kMaxFileBytes) mainFile = mainFile.substr(0, kMaxFileBytes);
    if (walFile.size() > kMaxFileBytes) walFile = walFile.substr(0, kMaxFileBytes);
    std::uint32_t ps = HeaderPageSize(mainFile);
    if (ps == 0) ps = WalPageSize(walFile);
    if (ps != 0) return Reader(mainFile, walFile, ps).Read();
    // The header itself is gone: try every page size and keep the one that decodes the most rows.
    Result best;
    // No log is laid in these attempts, because its size field was not a valid page size and so
    // matches no candidate. A tie keeps the earlier candidate, and if none finds a row the result
    // stays empty.
    for (std::uint32_t candidate : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        Result r = Reader(mainFile, walFile, candidate).Read();
        if (r.rows.size() > best.rows.size()) best = std::move(r);
    }
    return best;
}

// A missing file is a success with exists false and out empty. False means the check or the read
// failed, with exists true if the file was found.
bool PrefsRecovery::ReadFile(const std::string& path, std::string& out, bool& exists) {
    out.clear();
    exists = false;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return false;
    int found = 0;
    if (vfs->xAccess(vfs, path.c_str(), SQLITE_ACCESS_EXISTS, &found) != SQLITE_OK) return false;
    if (!found) return true;
    exists = true;
    // Through the VFS rather than a plain open: closing a plain descriptor would drop the POSIX locks
    // another connection of this process holds on the same file.
    std::unique_ptr<char[]> storage(new char[static_cast<std::size_t>(vfs->szOsFile)]());
    // The VFS builds its file object in this zeroed block, so pMethods is null unless xOpen sets
    // it.
    auto* file = reinterpret_cast<sqlite3_file*>(storage.get());
    int outFlags = 0;
    int flags = SQLITE_OPEN_READONLY |
                (path.size() > 4 && path.ends_with("-wal") ? SQLITE_OPEN_WAL : SQLITE_OPEN_MAIN_DB);
    int rc = vfs->xOpen(vfs, path.c_str(), file, flags, &outFlags);
    bool ok = rc == SQLITE_OK;
    if (ok) {
        sqlite3_int64 size = 0;
        ok = file->pMethods->xFileSize(file, &size) == SQLITE_OK && size >= 0;
        if (ok) {
            std::size_t total = std::min<std::size_t>(static_cast<std::size_t>(size), kMaxFileBytes);
            out.resize(total);
            constexpr std::size_t kChunk = 1 << 20;
            // A file of 2.5 MiB takes three reads. A short read does not return SQLITE_OK, so a
            // file that shrinks meanwhile fails as a whole.
            for (std::size_t at = 0; ok && at < total; at += kChunk) {
                int n = static_cast<int>(std::min(kChunk, total - at));
                ok = file->pMethods->xRead(file, out.data() + at, n, static_cast<sqlite3_int64>(at)) ==
                     SQLITE_OK;
            }
        }
    }
    // xOpen may set pMethods even when it fails, and the file must then still be closed.
    if (file->pMethods) file->pMethods->xClose(file);
    if (!ok) out.clear();
    return ok;
}

}  // namespace Engine
