/*
 * Runs writeAnswer over a MemoryStream and compares what it sent with the expected text. The
 * helper write() builds a request from a method and ranges, passes the response by reference and
 * returns the verdict together with the captured bytes. Because writeAnswer also records its
 * choices in the response, the tests read the status and the range fields back from there. Later
 * tests swap in content providers for the body, and a stream whose writes fail for the error path.
 */
#include "api/answer_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "api/memory_stream.h"

namespace pemberlox {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Appears in the expected heads as "timeout=5".
constexpr std::chrono::seconds kKeepAlive{5};

struct Output {
  Written how;
  std::string bytes;
};

// Keeps no copy of `res`: a test can look at what writeAnswer changed in it, or send the same
// response again under another method, as the failing provider below does.
Output write(httplib::Response& res, const std::string& method = "GET", bool close = false,
             const httplib::Ranges& ranges = {}) {
  httplib::Request req;
  req.method = method;
  req.ranges = ranges;
  MemoryStream out("");
  const Written how = writeAnswer(out, req, res, close, kKeepAlive);
  return {how, out.output()};
}

TEST(AnswerWriterTest, FramesABodyAndTellsWhetherTheConnectionStays) {
  httplib::Response res;
  res.status = 200;
  res.set_content("hi", "text/x");
  const Output open = write(res);
  EXPECT_EQ(open.how, Written::kKeepOpen);
  // The whole answer is compared, so this also pins the order of the fields and that nothing else
  // is added.
  EXPECT_EQ(open.bytes,
            "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Type: text/x\r\n"
            "Keep-Alive: timeout=5\r\n\r\nhi");

  // The framing fields are the writer's: a handler's own are replaced.
  res.set_header("Connection", "keep-alive");
  // The wrong 99 must come out as 2, the size of "hi", and the handler's keep-alive must give way
  // to close. A client trusting 99 would wait for 97 bytes that never come.
  res.set_header("Content-Length", "99");
  const Output closing = write(res, "GET", /*close=*/true);
  EXPECT_EQ(closing.how, Written::kClose);
  EXPECT_EQ(closing.bytes,
            "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n"
            "Content-Type: text/x\r\n\r\nhi");
}

TEST(AnswerWriterTest, FillsInWhatAHandlerLeftOut) {
  httplib::Response typeless;
  typeless.status = 404;
  typeless.body = "gone";
  typeless.headers.emplace("X-Split", "a\r\nInjected: yes");  // set_header would refuse it
  const std::string out = write(typeless).bytes;
  EXPECT_THAT(out, StartsWith("HTTP/1.1 404 Not Found\r\n"));
  EXPECT_THAT(out, HasSubstr("Content-Type: text/plain\r\n"));
  EXPECT_THAT(out, Not(HasSubstr("Injected")));

  httplib::Response empty;
  empty.status = 301;
  // With no body the zero length is still spelled out; otherwise a client on a kept connection
  // could not tell that the answer is over.
  EXPECT_THAT(write(empty).bytes, HasSubstr("Content-Length: 0\r\n"));

  // A HEAD answer is its head alone, with the length the body would have.
  httplib::Response head;
  head.status = 200;
  head.set_content("hello", "text/x");
  const std::string headOut = write(head, "HEAD").bytes;
  EXPECT_THAT(headOut, HasSubstr("Content-Length: 5\r\n"));
  EXPECT_THAT(headOut, HasSubstr("Accept-Ranges: bytes\r\n"));
  // Ending on the empty line proves that none of the five bytes counted in Content-Length were
  // sent.
  EXPECT_THAT(headOut, EndsWith("\r\n\r\n"));
}

TEST(AnswerWriterTest, ByteRangesOfAnAnswerWithoutStatus) {
  using R = httplib::Ranges;
  // Each range is {first, last} with -1 for a side left out, over ten bytes at offsets 0 to 9.
  // {-1, 3} means the last three, so 10 - 3 = 7 gives 7-9; {-1, 30} asks for more than there is
  // and starts at 0; {5, 100} is cut at 9. A start at 10 is already past the end, a suffix of zero
  // bytes selects nothing, and one bad range refuses the whole set.
  struct Case {
    R ranges;
    int status;
    std::string body;
    std::optional<std::string> contentRange;
  } cases[] = {
      {{}, 200, "0123456789", std::nullopt},
      {{{2, 5}}, 206, "2345", "bytes 2-5/10"},
      {{{8, -1}}, 206, "89", "bytes 8-9/10"},
      {{{-1, 3}}, 206, "789", "bytes 7-9/10"},
      {{{-1, 30}}, 206, "0123456789", "bytes 0-9/10"},
      {{{5, 100}}, 206, "56789", "bytes 5-9/10"},
      {{{-1, -1}}, 206, "0123456789", "bytes 0-9/10"},
      {{{10, -1}}, 416, "", "bytes */10"},
      {{{-1, 0}}, 416, "", "bytes */10"},
      {{{0, 1}, {10, 11}}, 416, "", "bytes */10"},
  };
  for (const Case& c : cases) {
    // Made anew for each case with its status unset: writeAnswer fills the status in, and a
    // response that already has one would no longer be cut into ranges.
    httplib::Response res;
    res.set_content("0123456789", "text/x");
    const std::string out = write(res, "GET", false, c.ranges).bytes;
    const std::string what = std::to_string(c.ranges.size()) + " ranges, " + c.body;
    EXPECT_EQ(res.status, c.status) << what;
    // The empty line in front of the body anchors its start, so a longer body with the same ending
    // fails, and for 416 nothing may follow the head.
    EXPECT_THAT(out, EndsWith("\r\n\r\n" + c.body)) << what;
    // A missing header reads as an empty string, which is how the case without a Content-Range is
    // checked.
    EXPECT_EQ(res.get_header_value("Content-Range"), c.contentRange.value_or("")) << what;
  }

  // Several ranges: one part each, in the order asked.
  httplib::Response res;
  res.set_content("0123456789", "text/x");
  // The second range is the last two of ten bytes, so its part must say 8-9.
  const std::string out = write(res, "GET", false, {{0, 1}, {-1, 2}}).bytes;
  EXPECT_EQ(res.status, 206);
  const std::string type = res.get_header_value("Content-Type");
  // An assertion rather than an expectation, since the boundary is cut out of this value next. The
  // writer picks the boundary, so the test has to take it from the answer.
  ASSERT_THAT(type, StartsWith("multipart/byteranges; boundary="));
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_THAT(out, EndsWith("\r\n\r\n--" + boundary +
                            "\r\nContent-Type: text/x\r\nContent-Range: bytes 0-1/10\r\n\r\n01\r\n"
                            "--" +
                            boundary +
                            "\r\nContent-Type: text/x\r\nContent-Range: bytes 8-9/10\r\n\r\n89\r\n"
                            "--" +
                            boundary + "--\r\n"));

  // A status the handler set keeps its body whole.
  httplib::Response set;
  set.status = 200;
  set.set_content("0123456789", "text/x");
  EXPECT_THAT(write(set, "GET", false, {{2, 5}}).bytes, EndsWith("\r\n\r\n0123456789"));
}

// Gives "abc" then "de" then says it is done.
bool twoPieces(size_t offset, httplib::DataSink& sink) {
  // The offset counts the bytes already given, so the calls come with 0, then 3, then 5, and the
  // last one ends the body.
  if (offset == 0) return sink.write("abc", 3);
  if (offset == 3) return sink.write("de", 2);
  sink.done();
  return true;
}

TEST(AnswerWriterTest, ContentProviders) {
  using Provide = void (*)(httplib::Response&);
  struct Case {
    const char* what;
    Provide provide;
    Written how;
    // Together with `how` this shows how the client finds the body's end: by chunks, by a length,
    // or by the connection closing.
    std::string field;  // the framing field the answer must carry
    std::string body;
  } cases[] = {
      {"chunks framed by the writer",
       [](httplib::Response& res) { res.set_chunked_content_provider("text/x", twoPieces); },
       Written::kKeepOpen, "Transfer-Encoding: chunked", "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"},
      // Unframed pieces end with the connection.
      {"unframed pieces",
       [](httplib::Response& res) { res.set_content_provider("text/x", twoPieces); },
       Written::kClose, "Connection: close", "abcde"},
      {"pieces the handler says it framed",
       [](httplib::Response& res) {
         // The header alone makes the writer treat the pieces as framed: they must pass through
         // unchanged, without a second layer of chunk sizes, and the connection may stay open. The
         // pieces here are plain text so that any added framing would show.
         res.set_header("Transfer-Encoding", "chunked");
         res.set_content_provider("text/x", twoPieces);
       },
       Written::kKeepOpen, "Transfer-Encoding: chunked", "abcde"},
      {"pieces of a length given",
       [](httplib::Response& res) {
         // A provider with a known length is also told how many bytes are still wanted; twoPieces
         // has no use for that and goes by the offset.
         res.set_content_provider(5, "text/x", [](size_t offset, size_t, httplib::DataSink& sink) {
           return twoPieces(offset, sink);
         });
       },
       Written::kKeepOpen, "Content-Length: 5", "abcde"},
  };
  for (const Case& c : cases) {
    httplib::Response res;
    res.status = 200;
    c.provide(res);
    const Output out = write(res);
    EXPECT_EQ(out.how, c.how) << c.what;
    EXPECT_THAT(out.bytes, HasSubstr(c.field + "\r\n")) << c.what;
    EXPECT_THAT(out.bytes, EndsWith("\r\n\r\n" + c.body)) << c.what;
    EXPECT_TRUE(res.content_provider_success_) << c.what;
  }

  // A provider that gives up cuts the answer short; on HEAD none is asked.
  httplib::Response failing;
  failing.status = 200;
  failing.set_chunked_content_provider("text/x", [](size_t, httplib::DataSink&) { return false; });
  // The head is already out when the provider fails, so no error status can be sent any more; the
  // connection cannot carry another answer.
  EXPECT_EQ(write(failing).how, Written::kFailed);
  EXPECT_FALSE(failing.content_provider_success_);
  // The same provider would fail again if it were called, so kKeepOpen proves that HEAD leaves it
  // alone.
  EXPECT_EQ(write(failing, "HEAD").how, Written::kKeepOpen);
}

// A peer that has gone away.
class BrokenStream : public MemoryStream {
 public:
  BrokenStream() : MemoryStream("") {}
  ssize_t write(const char*, size_t) override { return -1; }
};

TEST(AnswerWriterTest, AFailedWriteIsReported) {
  httplib::Response res;
  res.status = 200;
  res.set_content("hi", "text/x");
  BrokenStream out;
  EXPECT_EQ(writeAnswer(out, httplib::Request(), res, false, kKeepAlive), Written::kFailed);
  EXPECT_FALSE(writeAll(out, "x"));
  // Nothing to send means no write that could fail, even on a broken stream.
  EXPECT_TRUE(writeAll(out, ""));
}

}  // namespace
}  // namespace pemberlox
