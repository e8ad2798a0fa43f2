// Reads a fuzzed multipart/form-data body twice: handed over whole, and in pieces whose
// sizes the input picks. How a connection happens to split a body must never change
// what the form yields, and the sink must be used as promised.
//
// Input: a count byte, that many piece sizes, the Content-Type line, then the body.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "http/multipart.hpp"

namespace {

using zk::http::FormOutcome;

class PieceReader : public zk::http::BodyReader {
 public:
  PieceReader(std::string_view data, std::vector<std::size_t> pieces)
      : data_(data), pieces_(std::move(pieces)) {}

  std::size_t read(char* out, std::size_t size, std::string&) override {
    FUZZ_CHECK(size > 0);
    std::size_t piece = pieces_.empty() ? data_.size() : pieces_[next_++ % pieces_.size()];
    std::size_t n = std::min({size, piece, data_.size() - at_});
    std::copy_n(data_.data() + at_, n, out);
    at_ += n;
    return n;
  }
  void setLimit(std::uint64_t) override {}

 private:
  std::string_view data_;
  std::vector<std::size_t> pieces_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

struct SinkLog {
  std::string bytes;
  int sinksMade = 0;
  int finishes = 0;
  bool wroteAfterFinish = false;
};

class LoggingSink : public zk::http::FileSink {
 public:
  explicit LoggingSink(SinkLog& log) : log_(log) {}
  bool write(const char* data, std::size_t size, std::string&) override {
    if (log_.finishes > 0) log_.wroteAfterFinish = true;
    log_.bytes.append(data, size);
    return true;
  }
  bool finish(std::string&) override {
    ++log_.finishes;
    return true;
  }

 private:
  SinkLog& log_;
};

struct Result {
  FormOutcome outcome;
  std::string fileName;
  std::string error;
  SinkLog log;
};

Result readForm(std::string_view contentType, std::string_view body,
                std::vector<std::size_t> pieces) {
  Result result;
  PieceReader reader(body, std::move(pieces));
  // A name starting with "!" stands for a sink that cannot be made (a full disk).
  auto makeSink = [&](const std::string& name,
                      std::string& error) -> std::unique_ptr<zk::http::FileSink> {
    ++result.log.sinksMade;
    if (name.starts_with("!")) {
      error = "cannot create the file";
      return nullptr;
    }
    return std::make_unique<LoggingSink>(result.log);
  };
  result.outcome =
      zk::http::readFilePart(contentType, reader, "file", makeSink, result.fileName, result.error);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zk::fuzz::InputCursor input(data, size);
  std::vector<std::size_t> pieces(input.byte() % 8);
  for (std::size_t& piece : pieces) piece = input.byte() % 64 + 1;
  std::string_view contentType = input.line();
  std::string_view body = input.rest();

  Result whole = readForm(contentType, body, {});
  Result split = readForm(contentType, body, pieces);

  for (const Result* r : {&whole, &split}) {
    FUZZ_CHECK(r->log.sinksMade <= 1);
    FUZZ_CHECK(!r->log.wroteAfterFinish);
    FUZZ_CHECK(r->log.finishes <= 1);
    if (r->outcome == FormOutcome::ok) {
      FUZZ_CHECK(r->log.sinksMade == 1 && r->log.finishes == 1);
    } else {
      FUZZ_CHECK(!r->error.empty());
    }
  }
  FUZZ_CHECK(whole.outcome == split.outcome);
  if (whole.outcome == FormOutcome::ok) {
    FUZZ_CHECK(whole.fileName == split.fileName);
    FUZZ_CHECK(whole.log.bytes == split.log.bytes);
  }
  return 0;
}
