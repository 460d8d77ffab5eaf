/*
 * Checks string helpers on literal input, with no server or transfer involved: address clean-up,
 * percent escaping, host keys, header lines and form encoding. The tests are independent of one
 * another and compare exact output, so even the letter case of an escape counts.
 */
#include <gtest/gtest.h>

#include "Engine/Net/CurlSupport.h"
#include "Engine/Net/WebForm.h"

using Engine::CurlSupport;

TEST(CurlSupportTest, NormalizeUrlEncodesOnlyWhatAnAddressCannotCarry) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://h/a b.mp3", "http://h/a%20b.mp3"},
        {"http://h/a%20b.mp3", "http://h/a%20b.mp3"},        // already escaped: left alone
        {"http://h/100%", "http://h/100%25"},                // a bare percent sign
        {"http://h/%zz", "http://h/%25zz"},                  // not an escape
        {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},      // UTF-8 bytes
        {"http://h/p?q=1&r=a|b", "http://h/p?q=1&r=a%7Cb"},  // structure kept, '|' escaped
        {"http://h/\"x\"<y>", "http://h/%22x%22%3Cy%3E"},
    };
    for (auto& c : cases) EXPECT_EQ(CurlSupport::NormalizeUrl(c.in), c.out) << c.in;
}

TEST(CurlSupportTest, EscapeAndUnescapeRoundTrip) {
    // Escape treats its input as data, so '/', '&' and '=' are escaped too, while NormalizeUrl
    // keeps them as structure.
    EXPECT_EQ(CurlSupport::Escape("a b&c=d/é~"), "a%20b%26c%3Dd%2F%C3%A9~");
    EXPECT_EQ(CurlSupport::Unescape("a%20b%26c%3Dd%2F%C3%A9~"), "a b&c=d/é~");
    // A percent sign without two hex digits after it passes through unchanged.
    EXPECT_EQ(CurlSupport::Unescape("50%"), "50%");
}

TEST(CurlSupportTest, HostKeyNamesSchemeHostAndPort) {
    EXPECT_EQ(CurlSupport::HostKey("http://127.0.0.1:8080/a"), "http://127.0.0.1:8080");
    // Lower-casing the host and filling in the default port gives equivalent addresses one key.
    EXPECT_EQ(CurlSupport::HostKey("https://Example.COM/x"), "https://example.com:443");
    EXPECT_EQ(CurlSupport::HostKey("http://h/a"), "http://h:80");
    EXPECT_EQ(CurlSupport::HostKey("::nonsense"), "");
}

TEST(CurlSupportTest, HeaderLinesParseAndLookUpIgnoringCase) {
    std::string n, v;
    EXPECT_TRUE(CurlSupport::ParseHeaderLine("Content-Range:  bytes 1-2/3\r\n", 27, n, v));
    EXPECT_EQ(n, "Content-Range");
    EXPECT_EQ(v, "bytes 1-2/3");
    // Status lines and the blank line ending a header block hold no name and value.
    EXPECT_FALSE(CurlSupport::ParseHeaderLine("HTTP/1.1 200 OK\r\n", 17, n, v));
    EXPECT_FALSE(CurlSupport::ParseHeaderLine("\r\n", 2, n, v));
    Engine::HeaderList h{{"X-A", "1"}, {"x-a", "2"}};
    // With repeated names the last entry wins.
    EXPECT_EQ(CurlSupport::FindHeader(h, "X-A"), "2");
    EXPECT_EQ(CurlSupport::FindHeader(h, "missing"), "");
}

TEST(WebFormTest, FieldsAreEncodedInOrder) {
    Engine::WebForm f;
    f.AddField("user_id", "a b");
    f.AddField("per_data", "x=1&y");
    f.AddField("n", 42);
    EXPECT_EQ(f.Encode(), "user_id=a%20b&per_data=x%3D1%26y&n=42");
}
