/*
 * Checks readFilePart, which pulls one uploaded file out of a multipart form that is read in
 * pieces. Apart from one direct call, the tests go through parse(), which feeds a body held in
 * memory through PieceReader, collects the chosen part's bytes in a StringSink and returns
 * outcome, file name, bytes and error in one Result. Small pieces make boundaries and headers
 * straddle reads. The failure tests tell a bad form apart from a sink that can't take the data.
 */
#include "http/multipart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zk::http {
namespace {

// A body handed over in pieces of a fixed size, as a connection might deliver it; an
// optional error arrives in place of the end.
class PieceReader : public BodyReader {
 public:
  PieceReader(std::string data, std::size_t piece, std::string endError = {})
      : data_(std::move(data)), piece_(piece), endError_(std::move(endError)) {}

  std::size_t read(char* out, std::size_t size, std::string& error) override {
    // The smallest of the caller's buffer, the piece size and what is left: ten bytes in pieces of
    // four arrive as 4, 4 and 2, and the next call gives 0.
    std::size_t n = std::min({size, piece_, data_.size() - at_});
    if (n == 0) {
      // A return of 0 with an empty error is the normal end of the body; with a text it stands for
      // a lost connection or an exceeded cap.
      error = endError_;
      return 0;
    }
    std::copy_n(data_.data() + at_, n, out);
    at_ += n;
    return n;
  }
  // Ignored: the cases for an oversized body play the cap through endError_ instead.
  void setLimit(std::uint64_t) override {}

 private:
  std::string data_;
  std::size_t piece_;
  std::string endError_;
  std::size_t at_ = 0;
};

class StringSink : public FileSink {
 public:
  explicit StringSink(std::string& out, bool failWrites = false)
      : out_(out), failWrites_(failWrites) {}
  bool write(const char* data, std::size_t size, std::string& error) override {
    if (failWrites_) {
      error = "disk full";
      return false;
    }
    out_.append(data, size);
    return true;
  }
  bool finish(std::string&) override { return true; }

 private:
  // Not owned: the string must outlive the sink.
  std::string& out_;
  bool failWrites_;
};

struct Result {
  FormOutcome outcome;
  std::string fileName;
  std::string bytes;
  std::string error;
  // Counts calls of the sink factory, so a test can tell that a second matching part opened no
  // second sink.
  int sinksMade = 0;
};

Result parse(const std::string& contentType, const std::string& body, std::size_t piece,
             bool failWrites = false, std::string endError = {}) {
  Result result;
  PieceReader reader(body, piece, std::move(endError));
  // The sink appends straight to result.bytes, so a failed parse still returns whatever had been
  // written by then.
  result.outcome = readFilePart(
      contentType, reader, "file",
      [&](const std::string&, std::string&) {
        ++result.sinksMade;
        return std::make_unique<StringSink>(result.bytes, failWrites);
      },
      result.fileName, result.error);
  return result;
}

const std::string kType = "multipart/form-data; boundary=XyZzy";

// A file whose content is full of near-boundaries: a CR LF, dashes and the boundary
// without its line start.
const std::string kTrickyContent = "line one\r\n--XyZz\r\n-XyZzy--XyZzy\r\n\r\n--XyZzyQ end\r";

// The file is the second part, after a plain field. The CR LF added behind the content belongs to
// the closing boundary and must not be counted as file data.
std::string formWith(const std::string& content) {
  return "preamble text\r\n"
         "--XyZzy\r\n"
         "Content-Disposition: form-data; name=\"title\"\r\n"
         "\r\n"
         "A title\r\n"
         "--XyZzy\r\n"
         "Content-Disposition: form-data; name=\"file\"; filename=\"\xE0\xA6\xA6\xE0\xA6\xB2"
         "\xE0\xA6\xBF\xE0\xA6\xB2.pdf\"\r\n"
         "Content-Type: application/pdf\r\n"
         "\r\n" +
         content +
         "\r\n"
         "--XyZzy--\r\n"
         "epilogue";
}

// At piece 1 each boundary is split at every position. The content holds CR LF and "--XyZzy"
// followed by "Q", so a match on those bytes alone must not end the file, and its final CR must
// survive next to the CR LF of the real boundary.
TEST(Multipart, EveryPieceSizeGivesTheSameFile) {
  const std::string body = formWith(kTrickyContent);
  for (std::size_t piece = 1; piece <= body.size(); ++piece) {
    Result r = parse(kType, body, piece);
    ASSERT_EQ(r.outcome, FormOutcome::ok) << "piece " << piece << ": " << r.error;
    EXPECT_EQ(r.bytes, kTrickyContent) << "piece " << piece;
    EXPECT_EQ(r.fileName, "\xE0\xA6\xA6\xE0\xA6\xB2\xE0\xA6\xBF\xE0\xA6\xB2.pdf");
  }
}

TEST(Multipart, LargeFileAcrossManyReads) {
  std::string content(300'000, '\0');
  // 7 and 251 share no factor, so the values run through 0 to 250 before they repeat, and data
  // shifted by anything but a multiple of 251 shows up. A CR (13) is followed by 20, never by LF,
  // so the content can't form a CR LF boundary.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 251);
  Result r = parse(kType, formWith(content), 65'536 + 3);
  ASSERT_EQ(r.outcome, FormOutcome::ok) << r.error;
  EXPECT_EQ(r.bytes, content);
}

TEST(Multipart, PartChoiceAndFileNames) {
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
    std::string fileName;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"quoted boundary, unquoted parameters", "multipart/form-data; boundary=\"a b:c\"",
       "--a b:c\r\nContent-Disposition: form-data; name=file; filename=x.txt\r\n\r\nhi\r\n"
       "--a b:c--",
       "x.txt", "hi"},
      {"a file field without file name is a plain field; the next file part is taken", kType,
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nplain\r\n"
       "--XyZzy\r\nContent-Disposition: form-data; name=\"other\"; filename=\"o.txt\"\r\n\r\n"
       "other\r\n"
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\n"
       "first\r\n"
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"; filename=\"b.txt\"\r\n\r\n"
       "second\r\n--XyZzy--\r\n",
       "a.txt", "first"},
      {"Windows path with bare backslashes, escaped quote", kType,
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"; "
       "filename=\"C:\\Users\\me\\a\\\"b.txt\"\r\n\r\nx\r\n--XyZzy--\r\n",
       "C:\\Users\\me\\a\"b.txt", "x"},
      {"extended file name wins", kType,
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"; filename=\"plain.txt\"; "
       "filename*=UTF-8''%E0%A6%A6.txt\r\n\r\nx\r\n--XyZzy--\r\n",
       "\xE0\xA6\xA6.txt", "x"},
      {"empty file, padding after boundaries, folded header", kType,
       "--XyZzy  \r\nContent-Disposition: form-data;\r\n name=\"file\"; filename=\"e\"\r\n\r\n"
       "\r\n--XyZzy--",
       "e", ""},
      {"bare line feeds", kType,
       "--XyZzy\nContent-Disposition: form-data; name=\"file\"; filename=\"n.txt\"\n\n"
       "a\r\nb\n--XyZzy--\n",
       "n.txt", "a\r\nb"},
  };
  for (const Case& c : cases) {
    // Five-byte pieces are shorter than the seven bytes of "--XyZzy" or "--a b:c", so no boundary
    // arrives whole in one read.
    Result r = parse(c.contentType, c.body, 5);
    ASSERT_EQ(r.outcome, FormOutcome::ok) << c.what << ": " << r.error;
    EXPECT_EQ(r.fileName, c.fileName) << c.what;
    EXPECT_EQ(r.bytes, c.bytes) << c.what;
    EXPECT_EQ(r.sinksMade, 1) << c.what;
  }
}

TEST(Multipart, BadFormsAreRefusedWithAReason) {
  // The file content starts at byte 197 here, so the cases that keep 200 bytes end after "dat",
  // inside the file.
  const std::string good = formWith("data");
  struct Case {
    const char* what;
    std::string contentType;
    std::string body;
    std::string error;  // a part of the message
    // Left out where the body simply ends; otherwise the reader reports this text at the end.
    std::string endError = {};
  };
  const std::vector<Case> cases = {
      {"no content type", "", good, "isn't multipart/form-data"},
      {"another media type", "application/json", good, "isn't multipart/form-data"},
      {"mixed multipart", "multipart/mixed; boundary=XyZzy", good, "isn't multipart/form-data"},
      {"no boundary", "multipart/form-data", good, "no multipart boundary"},
      {"boundary over 70 characters", "multipart/form-data; boundary=" + std::string(71, 'b'), good,
       "longer than 70"},
      {"cut inside the file", kType, good.substr(0, good.find("data") + 2), "cut off"},
      {"cut after the file, before the closing boundary", kType,
       good.substr(0, good.find("--XyZzy--")), "cut off"},
      {"no boundary line at all", kType, "just some text", "cut off"},
      {"connection lost", kType, good.substr(0, 200), "cut off", "unexpected EOF"},
      {"over the cap", kType, good.substr(0, 200), "http: request body too large",
       "http: request body too large"},
      {"over the cap in the epilogue", kType, good, "http: request body too large",
       "http: request body too large"},
      {"no file part", kType,
       "--XyZzy\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nt\r\n--XyZzy--\r\n",
       "no file part \"file\""},
      {"part file without a file name", kType,
       "--XyZzy\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\nt\r\n"
       "--XyZzy--\r\n",
       "no file part \"file\""},
      {"empty form", kType, "--XyZzy--\r\n", "no file part \"file\""},
      {"header line without a colon", kType, "--XyZzy\r\nnonsense\r\n\r\nt\r\n--XyZzy--\r\n",
       "malformed part header"},
      {"endless header", kType, "--XyZzy\r\nX: " + std::string(70'000, 'a'),
       "part headers too large"},
  };
  for (const Case& c : cases) {
    Result r = parse(c.contentType, c.body, 7, false, c.endError);
    // Even a complete form is refused if the reader fails in the epilogue, so readFilePart has to
    // read past the closing boundary before it may answer ok.
    EXPECT_EQ(r.outcome, FormOutcome::badForm) << c.what;
    EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(Multipart, SinkFailureIsReportedAsSuch) {
  Result r = parse(kType, formWith("data"), 3, /*failWrites=*/true);
  EXPECT_EQ(r.outcome, FormOutcome::sinkFailed);
  EXPECT_EQ(r.error, "disk full");

  // parse() always supplies a sink, so the case where none can be made calls readFilePart
  // directly. A null sink counts as sinkFailed, and the factory's own text is passed on.
  PieceReader reader(formWith("data"), 64);
  std::string fileName, error;
  FormOutcome outcome = readFilePart(
      kType, reader, "file",
      [](const std::string&, std::string& e) -> std::unique_ptr<FileSink> {
        e = "cannot create";
        return nullptr;
      },
      fileName, error);
  EXPECT_EQ(outcome, FormOutcome::sinkFailed);
  EXPECT_EQ(error, "cannot create");
}

}  // namespace
}  // namespace zk::http
