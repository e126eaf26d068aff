#pragma once
// Loopback sockets for test servers: every test server binds 127.0.0.1 only,
// on a port the system picks.
#include <asio.hpp>

namespace velmora::test {

// A loopback port that nothing listens on: bound, read and closed again.
inline int bos_port() {
  asio::io_context b;
  asio::ip::tcp::acceptor a(b);
  a.open(asio::ip::tcp::v4());
  a.bind({asio::ip::address_v4::loopback(), 0});
  return a.local_endpoint().port();
}

inline bool baglanabilir(int port) {
  asio::io_context b;
  asio::ip::tcp::socket s(b);
  asio::error_code ec;
  s.connect({asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)}, ec);
  return !ec;
}

}  // namespace velmora::test
