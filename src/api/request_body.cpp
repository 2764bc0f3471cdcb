#include "api/request_body.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace pemberlox {
namespace {

constexpr const char* kLengthHeader = "Content-Length";
constexpr const char* kTransferHeader = "Transfer-Encoding";
constexpr const char* kEncodingHeader = "Content-Encoding";
constexpr size_t kReadBytes = 16 * 1024;
constexpr std::string_view kCRLF = "\r\n";

using Sink = std::function<bool(const char*, size_t)>;

bool readExactly(httplib::Stream& in, uint64_t n, const Sink& sink) {
  char buf[kReadBytes];
  while (n > 0) {
    const ssize_t got = in.read(buf, static_cast<size_t>(std::min<uint64_t>(n, sizeof buf)));
    if (got <= 0 || !sink(buf, static_cast<size_t>(got))) return false;
    n -= static_cast<uint64_t>(got);
  }
  return true;
}

// One line, CRLF included, of at most `max` bytes.
bool readLine(httplib::Stream& in, std::string& line, size_t max) {
  line.clear();
  char c;
  while (line.size() < max) {
    if (in.read(&c, 1) != 1) return false;
    line.push_back(c);
    if (c == '\n') return line.ends_with(kCRLF);
  }
  return false;
}

// A chunk size line: hexadecimal digits, then nothing or an extension after
// ";" (blanks allowed before it), then CRLF.
bool parseChunkSize(std::string_view line, uint64_t& size) {
  line.remove_suffix(kCRLF.size());
  const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
  if (ec != std::errc()) return false;
  std::string_view rest(end, line.data() + line.size() - end);
  rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
  return rest.empty() || rest.front() == ';';
}

bool readChunks(httplib::Stream& in, const Sink& sink) {
  std::string line;
  for (;;) {
    uint64_t size = 0;
    if (!readLine(in, line, kMaxChunkLineBytes) || !parseChunkSize(line, size)) return false;
    if (size == 0) break;
    std::string end;
    const Sink toEnd = [&end](const char* data, size_t n) {
      end.append(data, n);
      return true;
    };
    if (!readExactly(in, size, sink) || !readExactly(in, kCRLF.size(), toEnd) || end != kCRLF) {
      return false;
    }
  }
  return readLine(in, line, kCRLF.size()) && line == kCRLF;
}

// The decoder for the body's Content-Encoding; null for a body taken as it is.
std::unique_ptr<httplib::detail::decompressor> decoderFor(const httplib::Request& req) {
  const std::string encoding = req.get_header_value(kEncodingHeader);
  if (::strcasecmp(encoding.c_str(), "gzip") == 0 ||
      ::strcasecmp(encoding.c_str(), "deflate") == 0) {
    return std::make_unique<httplib::detail::gzip_decompressor>();
  }
  if (::strcasecmp(encoding.c_str(), "br") == 0) {
    return std::make_unique<httplib::detail::brotli_decompressor>();
  }
  return nullptr;
}

}  // namespace

bool announcesBody(const httplib::Request& req) {
  return req.has_header(kTransferHeader) ||
         (req.has_header(kLengthHeader) && req.get_header_value(kLengthHeader) != "0");
}

bool readRequestBody(httplib::Stream& in, const httplib::Request& req, size_t keep,
                     std::string& body) {
  if (!announcesBody(req)) return true;
  // Form uploads are nothing the API takes: read and dropped.
  if (req.is_multipart_form_data()) keep = 0;
  const Sink kept = [&body, keep](const char* data, size_t n) {
    body.append(data, std::min(n, keep - std::min(keep, body.size())));
    return true;
  };
  const std::unique_ptr<httplib::detail::decompressor> decoder = decoderFor(req);
  if (decoder && !decoder->is_valid()) return false;
  const Sink sink = !decoder ? kept : Sink([&decoder, &kept](const char* data, size_t n) {
    return decoder->decompress(data, n, kept);
  });
  if (req.has_header(kTransferHeader)) return readChunks(in, sink);
  return readExactly(in, req.get_header_value<uint64_t>(kLengthHeader), sink);
}

}  // namespace pemberlox
