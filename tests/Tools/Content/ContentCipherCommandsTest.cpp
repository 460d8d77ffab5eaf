/*
 * Runs the content tool as a separate process through the shell and checks its encrypt and decrypt
 * commands by exit code, printed text and the files they leave. Each test writes plain files into
 * a source folder, encrypts them into a target folder, and then reads the results back with the
 * library, the tool itself or the openssl program. The source and target folders sit inside one
 * temporary folder belonging to the test, and they exist only once something has been written
 * there.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "BrindleTools/AESUtils.h"
#include "Support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using BrindleTools::AESUtils;

// The code is -1 when the command could not be started or did not exit normally.
struct Result {
    int code;
    std::string output;  // stdout and stderr
};

Result Shell(const std::string& command) {
    Result r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    // Called after the output has been read to its end, since a tool that still had text to write
    // could otherwise be cut off.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Tool() {
    return std::string(RH_BIN_DIR) + "/rhythmora-content";
}

// Protects spaces and other shell characters, but the text itself must not contain a single quote.
std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates missing parent folders and replaces old content. The stream is a temporary, so it is
// closed by the end of the statement and the tool sees the full file.
void WriteFile(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
}

// Two digits per byte with a leading zero, so 0x0A gives "0a"; the third character of the buffer
// is the terminator.
std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

class ContentCipherCommandsTest : public ::testing::Test {
protected:
    rhtest::TempDir dir;
    fs::path src() const { return fs::path(dir.path()) / "src"; }
    fs::path out() const { return fs::path(dir.path()) / "out"; }
    Result Encrypt(const std::string& extra = "") {
        return Shell(Tool() + " encrypt " + Quote(src().string()) + " " + Quote(out().string()) + extra);
    }
};

TEST_F(ContentCipherCommandsTest, EncryptsEveryJsonFileFlatIntoTheTarget) {
    WriteFile(src() / "b.json", "[[2,\"b\"]]");
    WriteFile(src() / "a.json", "[[1,\"a\"]]");
    WriteFile(src() / "a_sub" / "c.json", "[[3,\"\xC3\xA9\"]]");
    WriteFile(src() / "a_sub" / "deeper" / "d.json", "[]");
    WriteFile(src() / "z_sub" / "e.json", "[[5]]");
    // These two must be passed over, the second because the extension is matched with its case.
    // That leaves 5 of the 7 files.
    WriteFile(src() / "notes.txt", "not data");
    WriteFile(src() / "upper.JSON", "[]");

    Result r = Encrypt();
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("encrypting 5 files"), std::string::npos) << r.output;
    // Files of a folder before its subfolders, each by name.
    size_t a = r.output.find("a.json"), b = r.output.find("b.json"), c = r.output.find("c.json"),
           d = r.output.find("d.json"), e = r.output.find("e.json");
    // Sorting whole paths would put a_sub/c.json before b.json, so this order tells the two ways
    // of walking the folders apart.
    EXPECT_TRUE(a < b && b < c && c < d && d < e) << r.output;

    const std::pair<const char*, const char*> expected[] = {{"a.json", "[[1,\"a\"]]"},
                                                            {"b.json", "[[2,\"b\"]]"},
                                                            {"c.json", "[[3,\"\xC3\xA9\"]]"},
                                                            {"d.json", "[]"},
                                                            {"e.json", "[[5]]"}};
    for (auto [name, plain] : expected)
        EXPECT_EQ(AESUtils::AESDecrypt(ReadFile(out() / name), AESUtils::aesKey()), plain) << name;
    EXPECT_FALSE(fs::exists(out() / "notes.txt"));
    EXPECT_FALSE(fs::exists(out() / "upper.JSON"));
    size_t files = 0;
    // Adds one for each regular file, so a leftover under any name would raise the count.
    for (auto& entry : fs::directory_iterator(out())) files += entry.is_regular_file();
    EXPECT_EQ(files, 5u) << "no temporary files left behind";
}

TEST_F(ContentCipherCommandsTest, OutputIsPlainAes256CbcForTheOpenSslTool) {
    const std::string plain = "[[1500,\"0\",2],[2000,\"1\",1]]";
    WriteFile(src() / "song-hard.json", "\xEF\xBB\xBF" + plain);  // the byte-order mark is dropped
    ASSERT_EQ(Encrypt().code, 0);
    auto key = AESUtils::DeriveKey(AESUtils::aesKey());
    auto iv = AESUtils::DeriveIV(AESUtils::aesKeyStr());
    // openssl takes the raw key and IV in hex, so the derived bytes are passed and not the texts
    // they come from. -A makes it read the Base64 as one long line.
    Result r = Shell("openssl enc -d -aes-256-cbc -base64 -A -K " + Hex(key.data(), key.size()) + " -iv " +
                     Hex(iv.data(), iv.size()) + " -in " + Quote((out() / "song-hard.json").string()));
    ASSERT_EQ(r.code, 0) << r.output;
    // Warnings on stderr are part of the output as well, so an exact match also means that openssl
    // had nothing to say.
    EXPECT_EQ(r.output, plain);
}

TEST_F(ContentCipherCommandsTest, KeyAndIvOverridesAreNeverPrinted) {
    const std::string plain = "[[\"x\"]]";
    WriteFile(src() / "list.json", plain);
    Result r = Encrypt(" --key 'Sekrit key text' --iv-text 'my iv'");
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(r.output.find("Sekrit"), std::string::npos);
    std::string enc = ReadFile(out() / "list.json");
    // With key and IV fixed, the same plain text gives the same encrypted text, so the file can be
    // compared directly with the library's result.
    EXPECT_EQ(enc, AESUtils::AESEncrypt(plain, "Sekrit key text", "my iv"));

    std::string file = Quote((out() / "list.json").string());
    Result dec = Shell(Tool() + " decrypt " + file + " --key 'Sekrit key text' --iv-text 'my iv'");
    EXPECT_EQ(dec.code, 0);
    EXPECT_EQ(dec.output, plain);

    // The line end after the key must not become part of it, or decryption would fail.
    WriteFile(fs::path(dir.path()) / "key.txt", "Sekrit key text\n");
    dec = Shell(Tool() + " decrypt " + file + " --key-file " + Quote(dir.file("key.txt")) +
                " --iv-text 'my iv'");
    EXPECT_EQ(dec.code, 0);
    EXPECT_EQ(dec.output, plain);

    // No key is given here, so the tool falls back to its configured one. The file must not
    // appear, because the failure comes out only while decrypting.
    dec = Shell(Tool() + " decrypt " + file + " -o " + Quote(dir.file("plain.json")));
    EXPECT_NE(dec.code, 0) << "the configured key does not open it";
    EXPECT_NE(dec.output.find("bad padding"), std::string::npos) << dec.output;
    EXPECT_EQ(dec.output.find(AESUtils::aesKey()), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("plain.json")));
}

TEST_F(ContentCipherCommandsTest, DecryptWritesToAFileWhenAsked) {
    WriteFile(src() / "list.json", "[1,2,3]");
    ASSERT_EQ(Encrypt().code, 0);
    Result r = Shell(Tool() + " decrypt " + Quote((out() / "list.json").string()) + " -o " +
                     Quote(dir.file("p.json")));
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(ReadFile(dir.file("p.json")), "[1,2,3]");
}

TEST_F(ContentCipherCommandsTest, BadSourcesFailBeforeAnythingIsWritten) {
    // An earlier result that a failed run must leave untouched.
    WriteFile(out() / "a.json", "old contents");
    // Each function spoils the source in one way. The last adds sub/a.json, which collides with
    // a.json because the target has no subfolders.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"not JSON", [&] { WriteFile(src() / "b.json", "[1,2"); }},
        {"not UTF-8", [&] { WriteFile(src() / "b.json", "[\"\xFF\"]"); }},
        {"one name twice", [&] { WriteFile(src() / "sub" / "a.json", "[]"); }},
    };
    // The source is rebuilt each round so that one fault does not carry over to the next. The
    // sound a.json comes before b.json, so a tool that checked and wrote file by file would have
    // replaced the old contents before it met the bad one.
    for (const auto& [what, spoil] : cases) {
        fs::remove_all(src());
        WriteFile(src() / "a.json", "[\"new\"]");
        spoil();
        Result r = Encrypt();
        EXPECT_NE(r.code, 0) << what;
        EXPECT_FALSE(r.output.empty()) << what;
        EXPECT_EQ(ReadFile(out() / "a.json"), "old contents") << what;
        EXPECT_FALSE(fs::exists(out() / "b.json")) << what;
    }
}

TEST_F(ContentCipherCommandsTest, UsageErrorsExitNonZero) {
    WriteFile(src() / "a.json", "[]");
    // Among these, a target equal to the source has to be refused, since encrypting in place would
    // destroy the plain files.
    const std::string cases[] = {
        Tool(),
        Tool() + " frobnicate",
        Tool() + " encrypt " + Quote(src().string()),
        Tool() + " encrypt " + Quote(dir.file("missing")) + " " + Quote(out().string()),
        Tool() + " encrypt " + Quote(src().string()) + " " + Quote(src().string()),
        Tool() + " encrypt " + Quote(src().string()) + " " + Quote(out().string()) + " --key",
        Tool() + " encrypt " + Quote(src().string()) + " " + Quote(out().string()) + " --bogus",
        Tool() + " decrypt " + Quote(dir.file("missing.json")),
        Tool() + " decrypt " + Quote((src() / "a.json").string()),  // plain JSON is not Base64
    };
    for (const auto& c : cases) {
        Result r = Shell(c);
        EXPECT_NE(r.code, 0) << c;
        EXPECT_FALSE(r.output.empty()) << c;
    }
    // Checked after all the cases, so it covers the one that named the source folder as its
    // target.
    EXPECT_EQ(ReadFile(src() / "a.json"), "[]") << "the source folder is never written";
    EXPECT_EQ(Shell(Tool() + " --help").code, 0);
    EXPECT_EQ(Shell(Tool() + " encrypt --help").code, 0);
}

}  // namespace
