#include "zip/parallel_pack.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/platform.hpp"

namespace zk::zip {
namespace {

constexpr std::size_t kReadChunk = 256 << 10;
// Deflated bytes that files past the writer's turn may hold back, all together.
constexpr std::size_t kAheadBudget = 16 << 20;
// Deflated bytes of the file whose turn it is that may wait for the writer.
constexpr std::size_t kTurnBudget = 2 << 20;
// How many files past the writer's turn may be started.
constexpr std::size_t kMaxAhead = 64;
// Each thread holds a read chunk, an output chunk and two compressors (about 1 MiB), so
// their number is capped to keep the whole within the memory a backup may take.
constexpr unsigned kMaxThreads = 16;

// One file's deflated bytes on their way into the archive.
struct Slot {
  std::deque<std::vector<char>> chunks;
  std::size_t queued = 0;  // bytes in `chunks`
  bool done = false;
  std::string error;  // why the file could not be deflated, when done
  std::uint32_t crc = 0;
  std::uint64_t size = 0;
};

class Packing {
 public:
  Packing(const std::vector<FileToPack>& files, const PackOptions& options)
      : files_(files), options_(options) {}

  bool run(ZipWriter& writer, std::string& error) {
    const unsigned wanted = options_.threads ? options_.threads : coreCount();
    const auto count =
        static_cast<unsigned>(std::min<std::size_t>(std::max(1u, wanted), files_.size()));
    std::vector<std::thread> threads;
    try {
      while (threads.size() < count) threads.emplace_back([this] { deflateFiles(); });
    } catch (const std::system_error&) {
      // Fewer threads only make it slower; none at all would leave nothing to write.
      if (threads.empty()) {
        error = "zip: cannot start a thread to deflate";
        return false;
      }
    }
    bool ok = true;
    for (std::size_t i = 0; ok && i < files_.size(); ++i) ok = writeOne(writer, error);
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    forThreads_.notify_all();
    for (std::thread& thread : threads) thread.join();
    return ok;
  }

 private:
  // A thread's loop: claims the next file in order and deflates it, until none is left.
  void deflateFiles() {
    EntryDeflater deflater;
    std::vector<char> chunk(kReadChunk);
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        forThreads_.wait(lock, [this] {
          return stopping_ || nextToClaim_ >= files_.size() || nextToClaim_ < turn_ + kMaxAhead;
        });
        if (stopping_ || nextToClaim_ >= files_.size()) return;
        index = nextToClaim_++;
        slots_.emplace_back();
      }
      std::string error;
      const bool ok = deflateOne(index, deflater, chunk, error);
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Slot& slot = slots_[index - turn_];
        slot.done = true;
        if (ok) {
          slot.crc = deflater.crc();
          slot.size = deflater.uncompressedSize();
        } else {
          slot.error = std::move(error);
        }
      }
      forWriter_.notify_one();
    }
  }

  bool deflateOne(std::size_t index, EntryDeflater& deflater, std::vector<char>& chunk,
                  std::string& error) {
    const FileToPack& file = files_[index];
    // Shares deletion, so that packing never holds up the user deleting an attachment.
    platform::SharedReadFile in;
    if (!in.open(file.path, error) || !deflater.start(error)) return false;
    const ByteSink out = [this, index](const char* data, std::size_t size, std::string& error) {
      return handOver(index, data, size, error);
    };
    for (;;) {
      if (options_.cancel && *options_.cancel) {
        error = "packing was stopped";
        return false;
      }
      std::size_t got = 0;
      if (!in.read(chunk.data(), chunk.size(), got, error)) {
        error = file.path + ": " + error;
        return false;
      }
      if (got == 0) break;
      if (!deflater.write(chunk.data(), got, out, error)) return false;
      if (options_.onRead) options_.onRead(got);
    }
    return deflater.finish(out, error);
  }

  // Queues deflated bytes of file `index` for the writer, waiting while that would take
  // more memory than allowed. The file whose turn it is always gets on, so the writer
  // never waits for a thread that waits for the writer.
  bool handOver(std::size_t index, const char* data, std::size_t size, std::string& error) {
    std::unique_lock lock(mutex_);
    forThreads_.wait(lock, [&] {
      if (stopping_) return true;
      if (index == turn_) return slots_.front().queued < kTurnBudget;
      const std::size_t ahead = queued_ - slots_.front().queued;
      return ahead == 0 || ahead + size <= kAheadBudget;
    });
    if (stopping_) {
      error = "packing was stopped";
      return false;
    }
    Slot& slot = slots_[index - turn_];
    slot.chunks.emplace_back(data, data + size);
    slot.queued += size;
    queued_ += size;
    const bool writerWants = index == turn_;
    lock.unlock();
    if (writerWants) forWriter_.notify_one();
    return true;
  }

  // Writes the file whose turn it is, as its thread deflates it, then passes the turn on.
  bool writeOne(ZipWriter& writer, std::string& error) {
    if (!writer.beginDeflatedEntry(files_[turn_].entryName, error)) return false;
    Slot finished;
    for (;;) {
      std::deque<std::vector<char>> taken;
      bool done = false;
      {
        std::unique_lock lock(mutex_);
        forWriter_.wait(lock, [this] {
          return !slots_.empty() && (!slots_.front().chunks.empty() || slots_.front().done);
        });
        Slot& slot = slots_.front();
        taken.swap(slot.chunks);
        queued_ -= slot.queued;
        slot.queued = 0;
        done = slot.done;
        if (done) finished = std::move(slot);
      }
      forThreads_.notify_all();
      for (const std::vector<char>& chunk : taken) {
        if (!writer.writeDeflated(chunk.data(), chunk.size(), error)) return false;
      }
      if (done) break;
    }
    if (!finished.error.empty()) {
      error = finished.error;
      return false;
    }
    if (!writer.endDeflatedEntry(finished.crc, finished.size, error)) return false;
    {
      std::lock_guard lock(mutex_);
      slots_.pop_front();
      ++turn_;
    }
    forThreads_.notify_all();
    return true;
  }

  const std::vector<FileToPack>& files_;
  const PackOptions& options_;
  std::mutex mutex_;
  std::condition_variable forThreads_;  // room for more output, a new turn, or stopping
  std::condition_variable forWriter_;   // output or the end of the file whose turn it is
  std::deque<Slot> slots_;              // from the file whose turn it is to the last claimed
  std::size_t turn_ = 0;                // the file the writer writes now
  std::size_t nextToClaim_ = 0;
  std::size_t queued_ = 0;  // deflated bytes waiting in all slots
  bool stopping_ = false;
};

}  // namespace

unsigned coreCount() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
}

bool packFiles(ZipWriter& writer, const std::vector<FileToPack>& files, const PackOptions& options,
               std::string& error) {
  return Packing(files, options).run(writer, error);
}

}  // namespace zk::zip
