// A streaming reader of multipart/form-data request bodies, for routes that take one
// uploaded file. The file's bytes go to a sink as they arrive, so an upload of any
// size costs a small, fixed amount of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http/message.hpp"

namespace zk::http {

// Where the bytes of the uploaded file go (a file being written, as a rule).
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual bool write(const char* data, std::size_t size, std::string& error) = 0;
  // Called once the part has ended; the sink completes its file here (closing it).
  virtual bool finish(std::string& error) = 0;
};

// Makes the sink for the file part once its headers are read. `fileName` is the name
// the form gave, unchanged. Returns nullptr, with `error` set, when it cannot.
using FileSinkFactory =
    std::function<std::unique_ptr<FileSink>(const std::string& fileName, std::string& error)>;

enum class FormOutcome {
  ok,          // the file went to the sink and the form was read to its end
  badForm,     // not a multipart form, cut off, over the cap, or no file part: answer 400
  sinkFailed,  // the sink could not be made, written or finished: answer 500
};

// Reads the request body (at most `cap` bytes) as a multipart/form-data form and sends
// the first part named `fieldName` that carries a file name to a sink from `makeSink`;
// every other part is skipped. On anything but `ok`, `error` says why; a sink that was
// made may then hold part of the file, which the caller removes.
FormOutcome readFilePart(Request& request, std::uint64_t cap, std::string_view fieldName,
                         const FileSinkFactory& makeSink, std::string& fileName,
                         std::string& error);

// The same over a body reader and a Content-Type value (what readFilePart uses).
FormOutcome readFilePart(std::string_view contentType, BodyReader& body, std::string_view fieldName,
                         const FileSinkFactory& makeSink, std::string& fileName,
                         std::string& error);

// The boundary of a multipart/form-data Content-Type; false when the value is not
// that media type or has no usable boundary (with `error` set).
bool formBoundary(std::string_view contentType, std::string& boundary, std::string& error);

}  // namespace zk::http
