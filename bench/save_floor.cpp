// The floor a save over HTTP is measured against: the least a durable save needs. It
// answers POSTs on a kept-alive loopback connection, reads each body into one reused
// buffer, writes it to a temporary file, flushes it, renames it over the target and
// flushes the folder, then answers 204. No checks, no routing, nothing else.
//
// save-floor FOLDER  — listens on 127.0.0.1 (a port the system picks, printed on the
// first line of standard output) and writes FOLDER/floor.json.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Serves one connection until the client closes it.
void serve(int client, const std::string& folder, std::vector<char>& buffer) {
  const std::string temporary = folder + "/floor.json.tmp";
  const std::string target = folder + "/floor.json";
  std::string head;
  for (;;) {
    // The header block, and whatever of the body came with it.
    std::size_t end;
    while ((end = head.find("\r\n\r\n")) == std::string::npos) {
      const ssize_t n = read(client, buffer.data(), buffer.size());
      if (n <= 0) return;
      head.append(buffer.data(), static_cast<std::size_t>(n));
    }
    std::size_t length = 0;
    for (std::size_t at = 0; at < end;) {
      const std::size_t line = head.find("\r\n", at);
      if (strncasecmp(head.c_str() + at, "content-length:", 15) == 0) {
        length = std::strtoull(head.c_str() + at + 15, nullptr, 10);
      }
      at = line + 2;
    }
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0) return;
    std::size_t early = std::min(length, head.size() - end - 4);
    bool ok = writeAll(file, head.data() + end + 4, early);
    head.erase(0, end + 4 + early);
    for (std::size_t left = length - early; ok && left > 0;) {
      const ssize_t n = read(client, buffer.data(), std::min(left, buffer.size()));
      if (n <= 0) return;
      ok = writeAll(file, buffer.data(), static_cast<std::size_t>(n));
      left -= static_cast<std::size_t>(n);
    }
    ok = ok && fsync(file) == 0;
    close(file);
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ok = ok && dir >= 0 && fsync(dir) == 0;
    if (dir >= 0) close(dir);
    static const char kDone[] = "HTTP/1.1 204 No Content\r\n\r\n";
    static const char kFailed[] = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
    if (!(ok ? writeAll(client, kDone, sizeof kDone - 1)
             : writeAll(client, kFailed, sizeof kFailed - 1)))
      return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: save-floor FOLDER\n");
    return 2;
  }
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("save-floor");
    return 1;
  }
  std::printf("%d\n", ntohs(address.sin_port));
  std::fflush(stdout);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    const int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    serve(client, argv[1], buffer);
    close(client);
  }
}
