#include "platform/peer_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/fake_peer_owners.h"
#include "support/loopback.h"

namespace sn {
namespace {

// A listener on 127.0.0.1 and the socket it accepts from a connection made by `connect`.
class Accepting {
 public:
  Accepting() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 4), 0);
    EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size), 0);
    port_ = ntohs(a.sin_port);
  }
  ~Accepting() { ::close(fd_); }
  uint16_t port() const { return port_; }
  TcpStream Accept() { return TcpStream(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)); }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

TEST(PeerOwnerTest, TheKernelNamesTheAccountOfALocalPeersSocketOfEitherFamily) {
  Accepting server;
  const ProcPeerOwners owners;
  {
    TcpStream client = test::ConnectFrom("127.0.0.5", server.port());
    TcpStream accepted = server.Accept();
    EXPECT_EQ(owners.OwnerOf(accepted.fd()), (PeerOwner{true, ::getuid()}));
  }
  {
    // An IPv6 socket reaching the IPv4 listener as ::ffff:127.0.0.1 is listed in tcp6.
    const int six = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(six, 0);
    TcpStream client(six);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(server.port());
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &to.sin6_addr), 1);
    ASSERT_EQ(::connect(six, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    TcpStream accepted = server.Accept();
    EXPECT_EQ(owners.OwnerOf(accepted.fd()), (PeerOwner{true, ::getuid()}));
  }
  EXPECT_EQ(owners.OwnerOf(-1), PeerOwner{});  // not a socket: nothing is known
}

TEST(PeerOwnerTest, AProcessOfAnotherAccountIsNamedAsThatAccount) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to start a process of another account";
  constexpr uid_t kNobody = 65534;
  Accepting server;
  int done[2];
  ASSERT_EQ(::pipe(done), 0);
  const uint16_t port = server.port();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls from here: the parent has other threads.
    ::close(done[1]);
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) ::_exit(3);
    char byte;
    (void)::read(done[0], &byte, 1);  // keeps the socket until the parent has looked
    ::_exit(0);
  }
  ::close(done[0]);
  TcpStream accepted = server.Accept();
  EXPECT_EQ(ProcPeerOwners().OwnerOf(accepted.fd()), (PeerOwner{true, kNobody}));
  ::close(done[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PeerOwnerTest, TheFakeTakesEveryPeerForRemoteButThoseItIsGiven) {
  FakePeerOwners fake;
  auto [client, accepted] = test::LoopbackPair();
  EXPECT_EQ(fake.OwnerOf(accepted.fd()), PeerOwner{});
  fake.SetLocal("127.0.0.1", 7);
  EXPECT_EQ(fake.OwnerOf(accepted.fd()), (PeerOwner{true, 7u}));
}

}  // namespace
}  // namespace sn
