// A std::istream over a SharedReadFile, for code that reads files as streams while
// serving them. A C runtime stream would not share deletion on Windows, so a file being
// sent could be neither deleted nor replaced until the client had taken all of it.
#pragma once

#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace zk::platform {

class SharedReadStreamBuf : public std::streambuf {
 public:
  explicit SharedReadStreamBuf(std::unique_ptr<SharedReadFile> file)
      : file_(std::move(file)), buffer_(64 * 1024) {}

 protected:
  int_type underflow() override {
    std::size_t got = 0;
    std::string ignored;
    if (!file_->read(buffer_.data(), buffer_.size(), got, ignored) || got == 0)
      return traits_type::eof();
    position_ += got;
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(buffer_[0]);
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override {
    // The position the reader stands at: the file's, less what the buffer still holds.
    const off_type current = static_cast<off_type>(position_) - (egptr() - gptr());
    off_type target = offset;
    if (direction == std::ios_base::cur) {
      target += current;
    } else if (direction == std::ios_base::end) {
      target += static_cast<off_type>(file_->size());
    }
    return seekpos(pos_type(target), which);
  }

  pos_type seekpos(pos_type target, std::ios_base::openmode which) override {
    std::string ignored;
    if (!(which & std::ios_base::in) || static_cast<off_type>(target) < 0 ||
        !file_->seek(static_cast<std::uint64_t>(static_cast<off_type>(target)), ignored))
      return pos_type(off_type(-1));
    position_ = static_cast<std::uint64_t>(static_cast<off_type>(target));
    setg(buffer_.data(), buffer_.data(), buffer_.data());
    return target;
  }

 private:
  std::unique_ptr<SharedReadFile> file_;
  std::vector<char> buffer_;
  std::uint64_t position_ = 0;  // of the file, after the bytes in the buffer
};

class SharedReadStream : public std::istream {
 public:
  explicit SharedReadStream(std::unique_ptr<SharedReadFile> file)
      : std::istream(nullptr), buffer_(std::move(file)) {
    rdbuf(&buffer_);
  }

 private:
  SharedReadStreamBuf buffer_;
};

// Opens `path` as a stream that shares deletion; nothing, with `error` set, when it
// cannot be opened.
inline std::shared_ptr<std::istream> openSharedReadStream(const std::string& path,
                                                          std::string& error) {
  auto file = std::make_unique<SharedReadFile>();
  if (!file->open(path, error)) return nullptr;
  return std::make_shared<SharedReadStream>(std::move(file));
}

}  // namespace zk::platform
