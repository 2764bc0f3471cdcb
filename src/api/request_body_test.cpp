#include "api/request_body.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "api/memory_stream.h"

namespace pemberlox {
namespace {

httplib::Request requestWith(const std::vector<std::pair<std::string, std::string>>& headers) {
  httplib::Request req;
  for (const auto& [name, value] : headers) req.set_header(name, value);
  return req;
}

std::string gzipped(const std::string& text) {
  httplib::detail::gzip_compressor gz;
  std::string out;
  gz.compress(text.data(), text.size(), /*last=*/true, [&out](const char* d, size_t n) {
    out.append(d, n);
    return true;
  });
  return out;
}

// Each case reads from its bytes and must leave the stream at "NEXT", where
// the next request would begin, when the body reads.
TEST(RequestBodyTest, ReadsTheBodyAsItsHeadFramesIt) {
  const std::pair<std::string, std::string> chunked = {"Transfer-Encoding", "chunked"};
  const std::string zipped = gzipped("unpacked");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string bytes;
    bool ok;
    std::string body;
    size_t keep = 1024;
  } cases[] = {
      {"no body announced", {}, "NEXT", true, ""},
      {"a length of 0", {{"Content-Length", "0"}}, "NEXT", true, ""},
      {"a length", {{"Content-Length", "5"}}, "helloNEXT", true, "hello"},
      {"chunks",
       {chunked},
       "5\r\nhello\r\nA;name=value\r\n, world!!!\r\n1 \r\n.\r\n0\r\n\r\nNEXT",
       true,
       "hello, world!!!."},
      {"a body over what is kept", {{"Content-Length", "11"}}, "hello worldNEXT", true, "hel", 3},
      {"chunks over what is kept",
       {chunked},
       "3\r\nabc\r\n3\r\ndef\r\n0\r\n\r\nNEXT",
       true,
       "abcd",
       4},
      {"a form upload",
       {{"Content-Type", "multipart/form-data; boundary=x"}, {"Content-Length", "3"}},
       "abcNEXT",
       true,
       ""},
      {"a gzip body",
       {{"Content-Encoding", "gzip"}, {"Content-Length", std::to_string(zipped.size())}},
       zipped + "NEXT",
       true,
       "unpacked"},
      {"an encoding taken as it is",
       {{"Content-Encoding", "identity"}, {"Content-Length", "2"}},
       "{}NEXT",
       true,
       "{}"},
      {"a body cut short", {{"Content-Length", "10"}}, "short", false, ""},
      {"chunks cut short", {chunked}, "5\r\nhel", false, ""},
      {"no last chunk", {chunked}, "5\r\nhello\r\n", false, ""},
      {"a size that is not hexadecimal", {chunked}, "zz\r\nhello\r\n0\r\n\r\n", false, ""},
      {"a size with 0x", {chunked}, "0x5\r\nhello\r\n0\r\n\r\n", false, ""},
      {"a negative size", {chunked}, "-5\r\nhello\r\n0\r\n\r\n", false, ""},
      {"a size too large", {chunked}, "ffffffffffffffffff\r\nhello\r\n0\r\n\r\n", false, ""},
      {"a size line ended by a bare LF", {chunked}, "5\nhello\r\n0\r\n\r\n", false, ""},
      {"a size line too long",
       {chunked},
       "5;" + std::string(kMaxChunkLineBytes, 'x') + "\r\nhello\r\n0\r\n\r\n",
       false,
       ""},
      {"chunk data longer than its size", {chunked}, "5\r\nhelloXX\r\n0\r\n\r\n", false, ""},
      {"a field after the last chunk", {chunked}, "0\r\nX-Trailer: 1\r\n\r\n", false, ""},
      {"a body that is not gzip",
       {{"Content-Encoding", "gzip"}, {"Content-Length", "2"}},
       "{}",
       false,
       ""},
  };
  for (const Case& c : cases) {
    MemoryStream in(c.bytes);
    std::string body;
    const bool ok = readRequestBody(in, requestWith(c.headers), c.keep, body);
    EXPECT_EQ(ok, c.ok) << c.what;
    if (!c.ok) continue;
    EXPECT_EQ(body, c.body) << c.what;
    EXPECT_EQ(in.unread(), "NEXT") << c.what;
  }
}

}  // namespace
}  // namespace pemberlox
