// A small, fast HTTP/1.1 keep-alive server for the proxy benchmarks, so the
// forwarding cost is not hidden under a slow upstream. Loopback only, on a
// port the system picks; the port goes to stdout, and the server ends when
// its stdin closes (the benchmark process went away).
//   GET /api/ping   -> a few bytes
//   GET /api/ping/buyuk  -> 100 KiB
// A thread per connection: the benchmarks open at most 64 at once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <thread>

namespace {

std::string cevap(std::string_view govde) {
  std::string c = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: ";
  c += std::to_string(govde.size());
  c += "\r\n\r\n";
  c += govde;
  return c;
}

bool hepsini_gonder(int fd, std::string_view v) {
  while (!v.empty()) {
    const ssize_t n = ::send(fd, v.data(), v.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    v.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void hizmet(int fd, const std::string* kucuk, const std::string* buyuk) {
  int bir = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &bir, sizeof bir);
  std::string veri;
  char tampon[16384];
  for (;;) {
    std::size_t son;
    while ((son = veri.find("\r\n\r\n")) == std::string::npos) {
      if (veri.size() > 65536) {
        ::close(fd);
        return;
      }
      const ssize_t n = ::recv(fd, tampon, sizeof tampon, 0);
      if (n <= 0) {
        ::close(fd);
        return;
      }
      veri.append(tampon, static_cast<std::size_t>(n));
    }
    const bool b = veri.compare(0, 20, "GET /api/ping/buyuk ") == 0;
    veri.erase(0, son + 4);
    if (!hepsini_gonder(fd, b ? *buyuk : *kucuk)) break;
  }
  ::close(fd);
}

}  // namespace

int main() {
  static const std::string kucuk = cevap("{\"ok\":true}");
  static const std::string buyuk = cevap(std::string(100 * 1024, 'x'));
  const int dinleyici = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t boy = sizeof a;
  if (::bind(dinleyici, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(dinleyici, 256) != 0 ||
      ::getsockname(dinleyici, reinterpret_cast<sockaddr*>(&a), &boy) != 0) {
    return 1;
  }
  std::printf("%d\n", ntohs(a.sin_port));
  std::fflush(stdout);
  std::thread([] {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    std::_Exit(0);
  }).detach();
  for (;;) {
    const int fd = ::accept4(dinleyici, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::thread(hizmet, fd, &kucuk, &buyuk).detach();
  }
}
