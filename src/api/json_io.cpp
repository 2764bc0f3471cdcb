#include "api/json_io.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "api/error_status.h"
#include "base/http_status.h"
#include "base/piece_queue.h"

namespace pemberlox {
namespace {

constexpr const char* kJSONType = "application/json";

// Pieces of a streamed answer: large enough that each send is worth its call,
// small enough that the first goes out at once.
constexpr size_t kPieceBytes = 1 << 20;

// A streamed answer goes out in HTTP chunks framed here, so that no piece is
// copied again on its way out (a writer that framed them would copy each into
// a buffer of its own: for the lead list that cost a tenth of the answer's
// time). Each piece is made as one whole chunk, its size line in front of the JSON
// and its line end behind, and is sent as it is. The size line has a fixed
// width (leading zeros are allowed), so room for it is kept before the JSON
// is written.
constexpr size_t kChunkSizeDigits = 8;
constexpr size_t kChunkHeadBytes = kChunkSizeDigits + 2;
constexpr std::string_view kChunkEnd = "\r\n";
constexpr std::string_view kLastChunk = "0\r\n\r\n";

void beginChunk(std::string& piece) {
  piece.assign(kChunkHeadBytes, '0');
}

// Fills in the size line of a piece begun with beginChunk and ends the chunk;
// the last piece also ends the answer.
void endChunk(std::string& piece, bool last) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  size_t size = piece.size() - kChunkHeadBytes;
  for (size_t at = kChunkSizeDigits; at-- > 0; size >>= 4) piece[at] = kHexDigits[size & 0xF];
  piece[kChunkSizeDigits] = '\r';
  piece[kChunkSizeDigits + 1] = '\n';
  piece.append(kChunkEnd);
  if (last) piece.append(kLastChunk);
}

// A streamed answer's pieces and the thread that encodes them. The queue takes
// any number of pieces, so the encoder never waits for the client; pieces
// the client has taken go back to the encoder for reuse.
struct StreamedAnswer {
  PieceQueue pieces{std::numeric_limits<size_t>::max()};
  std::thread encoder;

  // Stops taking pieces (the encoder then drops the rest) and waits for the encoder.
  void finish() {
    pieces.stop();
    if (encoder.joinable()) encoder.join();
  }
  ~StreamedAnswer() { finish(); }
};

void encodeInPieces(PieceQueue& pieces,
                    const std::function<std::optional<Error>(JsonWriter&)>& write) {
  std::string piece;
  piece.reserve(kPieceBytes + kPieceBytes / 4);
  beginChunk(piece);
  JsonWriter w(piece, /*indent=*/false);
  w.spillAt(kPieceBytes, [&](std::string& full) {
    endChunk(full, /*last=*/false);
    pieces.send(full);
    beginChunk(full);
  });
  if (write(w)) {
    pieces.abandon();
    return;
  }
  piece.push_back('\n');
  endChunk(piece, /*last=*/true);
  pieces.send(piece);
  pieces.finish();
}

}  // namespace

Status readJSONDocument(const httplib::Request& req, JsonDocument& doc) {
  std::string_view body = req.body;
  return parseJSON(body.substr(0, std::min(body.size(), kMaxBodyBytes)), doc);
}

void writeEncoded(httplib::Response& res, int status, std::string json,
                  const std::optional<Error>& encodingError) {
  if (encodingError) {
    // Whatever its kind, a value the program made that cannot be written is its own fault.
    writeErr(res, Error(encodingError->text()));
    return;
  }
  json.push_back('\n');
  res.status = status;
  res.set_content(json, kJSONType);
}

void writeStreamedJSON(httplib::Response& res,
                       const std::function<std::optional<Error>(JsonWriter&)>& write) {
  auto answer = std::make_shared<StreamedAnswer>();
  try {
    answer->encoder =
        std::thread([pieces = &answer->pieces, write] { encodeInPieces(*pieces, write); });
  } catch (const std::system_error&) {
    // No thread to be had: the answer is encoded here, before it is sent.
    encodeInPieces(answer->pieces, write);
  }
  res.status = 200;
  // The pieces are chunks already: the answer writer sends them as they are.
  res.set_header("Transfer-Encoding", "chunked");
  res.set_content_provider(
      kJSONType,
      [answer](size_t, httplib::DataSink& sink) {
        const std::optional<std::string_view> piece = answer->pieces.next();
        if (!piece) return false;  // the encoding failed: the answer is cut short
        if (piece->empty()) {
          sink.done();
          return true;
        }
        return sink.write(piece->data(), piece->size());
      },
      // Sent whole or not, the encoder is waited for here, on the connection's thread.
      [answer](bool) { answer->finish(); });
}

void writeErr(httplib::Response& res, const Error& err) {
  std::string out;
  JsonWriter w(out, /*indent=*/false);
  w.beginObject();
  w.stringField("error", err.shown());
  w.endObject();
  out.push_back('\n');
  res.status = statusOf(err);
  res.set_content(out, kJSONType);
}

void writeOK(httplib::Response& res) {
  writeJSON(res, [](JsonWriter& w) {
    w.beginObject();
    w.boolField("ok", true);
    w.endObject();
  });
}

}  // namespace pemberlox
