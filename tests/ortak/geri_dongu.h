#pragma once
// Loopback sockets for test servers: every test server binds 127.0.0.1 only,
// on a port the system picks.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace velmora::test {

// Binds `fd` to 127.0.0.1 on a free port and returns that port (0 on failure).
inline int geri_donguye_bagla(int fd) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 0;
  socklen_t n = sizeof a;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
  return ntohs(a.sin_port);
}

// A loopback port that nothing listens on: bound, read and closed again.
inline int bos_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  const int port = geri_donguye_bagla(s);
  close(s);
  return port;
}

inline bool baglanabilir(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace velmora::test
