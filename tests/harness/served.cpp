// Serves a game's reads and writes from the test process (served.h says what for).
#include "served.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {

// The low 32 bits of a call's first argument, its descriptor.
constexpr unsigned descriptorAt =
    offsetof(seccomp_data, args[0]) + (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 4 : 0);

// Hands read and readv of descriptor 0, and write and writev of 1 and 2, to the listener; lets
// every other call through.
// clang-format off
const sock_filter filter[] = {
    /*  0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    /*  1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_read, 3, 0),
    /*  2 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_readv, 2, 0),
    /*  3 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_write, 3, 0),
    /*  4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_writev, 2, 6),
    /*  5 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, descriptorAt),
    /*  6 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 0, 3, 4),
    /*  7 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS, descriptorAt),
    /*  8 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),
    /*  9 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, 2, 0, 1),
    /* 10 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
    /* 11 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};
// clang-format on

// In the child: installs the filter and sends its listener to the test on `socket`, or, when it
// cannot, the reason.
void installFilter(int socket) {
  sock_fprog program = {static_cast<unsigned short>(std::size(filter)),
                        const_cast<sock_filter*>(filter)};
  int listener = -1;
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
    listener = static_cast<int>(
        syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
  if (listener < 0) {
    const char* why = std::strerror(errno);
    send(socket, why, std::strlen(why), 0);
    _exit(125);
  }
  char one = 0;
  iovec data = {&one, 1};
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof listener)] = {};
  msghdr message = {};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  cmsghdr* header = CMSG_FIRSTHDR(&message);
  header->cmsg_level = SOL_SOCKET;
  header->cmsg_type = SCM_RIGHTS;
  header->cmsg_len = CMSG_LEN(sizeof listener);
  std::memcpy(CMSG_DATA(header), &listener, sizeof listener);
  if (sendmsg(socket, &message, 0) != 1) _exit(125);
  close(listener);
}

// Receives the listener from the child, or the reason it has none.
Descriptor receiveListener(int socket, std::string& why) {
  pollfd p = {socket, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(patienceLeft().count())) != 1) {
    why = "the game did not install its filter in time";
    return Descriptor();
  }
  char text[256] = {};
  iovec data = {text, sizeof text - 1};
  int listener = -1;
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof listener)] = {};
  msghdr message = {};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = space;
  message.msg_controllen = sizeof space;
  const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
  const cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&message) : nullptr;
  if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
    why = std::string("no seccomp filter for the game: ") + (got > 0 ? text : "it said nothing");
    return Descriptor();
  }
  std::memcpy(&listener, CMSG_DATA(header), sizeof listener);
  return Descriptor(listener);
}

// The buffers that a call names: one for read and write, the array of readv and writev.
bool buffersOf(pid_t pid, const seccomp_data& call, std::vector<iovec>& buffers) {
  const auto address = reinterpret_cast<void*>(static_cast<uintptr_t>(call.args[1]));
  if (call.nr == SYS_read || call.nr == SYS_write) {
    buffers = {{address, static_cast<std::size_t>(call.args[2])}};
    return true;
  }
  buffers.resize(std::min<std::size_t>(call.args[2], 1024));
  const iovec local = {buffers.data(), buffers.size() * sizeof(iovec)};
  const iovec remote = {address, local.iov_len};
  return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(local.iov_len);
}

// How many bytes the buffers hold in all.
std::size_t sizeOf(const std::vector<iovec>& buffers) {
  std::size_t size = 0;
  for (const iovec& buffer : buffers) size += buffer.iov_len;
  return size;
}

// Copies `bytes` into the game's buffers, or fills them from there, in order across the buffers;
// false when not all of them could be copied.
bool copied(pid_t pid, std::string& bytes, const std::vector<iovec>& buffers, bool intoTheGame) {
  if (bytes.empty()) return true;
  const iovec local = {bytes.data(), bytes.size()};
  const ssize_t done = intoTheGame
                           ? process_vm_writev(pid, &local, 1, buffers.data(), buffers.size(), 0)
                           : process_vm_readv(pid, &local, 1, buffers.data(), buffers.size(), 0);
  return done == static_cast<ssize_t>(bytes.size());
}

}  // namespace

ServedRun playServed(const Serving& serving) {
  ServedRun served;
  GameResult& run = served.run;
  Pipe in = makePipe();
  Pipe out = makePipe(O_NONBLOCK);
  Pipe err = makePipe(O_NONBLOCK);
  int ends[2];
  if (in.read.get() < 0 || out.read.get() < 0 || err.read.get() < 0 ||
      socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
    served.cannotServe = std::string("no pipes or socket: ") + std::strerror(errno);
    return served;
  }
  const Descriptor ours(ends[0]);
  Descriptor theirs(ends[1]);
  Game game = startGame([&] {
    placeStreams(in.read.get(), out.write.get(), err.write.get());
    if (serving.sigpipeIgnored) signal(SIGPIPE, SIG_IGN);
    installFilter(theirs.get());
  });
  theirs = Descriptor();
  in.read = Descriptor();
  out.write = Descriptor();
  err.write = Descriptor();
  if (!game.started()) {
    served.cannotServe = "the game could not be started";
    return served;
  }
  const Descriptor listener = receiveListener(ours.get(), served.cannotServe);
  if (listener.get() < 0) return served;

  const auto end = std::chrono::steady_clock::now() + patienceLeft();
  std::size_t at = 0;  // how much of the input the reads have been given
  bool readFailed = false;
  bool writeFailed = false;
  for (;;) {
    siginfo_t ended{};
    if (waitid(P_PID, game.pid(), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid != 0)
      break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p = {listener.get(), POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 50))) <= 0 ||
        (p.revents & POLLIN) == 0)
      continue;
    seccomp_notif call;
    std::memset(&call, 0, sizeof call);
    if (ioctl(listener.get(), SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) continue;
    seccomp_notif_resp answer;
    std::memset(&answer, 0, sizeof answer);
    answer.id = call.id;
    std::vector<iovec> buffers;
    if (!buffersOf(call.pid, call.data, buffers)) {
      served.cannotServe = std::string("cannot read the game's memory: ") + std::strerror(errno);
      break;
    }
    const bool reading = call.data.nr == SYS_read || call.data.nr == SYS_readv;
    const int fd = static_cast<int>(call.data.args[0]);
    if ((readFailed || writeFailed) && reading) ++served.readsAfterFailure;
    if (writeFailed && !reading && fd == 1) ++served.writesAfterFailure;
    if (reading) {
      ++served.reads;
      if (served.reads == serving.failingRead) {
        readFailed = true;
        answer.error = -serving.readError;
      } else {
        std::size_t room = serving.readSize;
        if (serving.linePerRead) {
          const std::size_t lineEnd = serving.input.find('\n', at);
          if (lineEnd != std::string::npos) room = std::min(room, lineEnd + 1 - at);
        }
        const std::size_t given = std::min({room, serving.input.size() - at, sizeOf(buffers)});
        std::string bytes = serving.input.substr(at, given);
        if (!copied(call.pid, bytes, buffers, true)) {
          served.cannotServe =
              std::string("cannot write the game's memory: ") + std::strerror(errno);
          break;
        }
        at += given;
        answer.val = static_cast<long long>(given);
      }
    } else {
      const std::size_t size = sizeOf(buffers);
      if (fd == 1) ++served.writes;
      if (fd == 2) ++served.writesToError;
      if (fd == 1 && served.writes == serving.failingWrite) {
        writeFailed = true;
        // The kernel raises SIGPIPE before the call fails; an ignored one is not even queued.
        if (serving.writeError == EPIPE) kill(call.pid, SIGPIPE);
        answer.error = -serving.writeError;
      } else {
        const std::size_t taken = fd == 1 ? std::min(size, serving.writeSize) : size;
        std::string bytes(taken, '\0');
        if (!copied(call.pid, bytes, buffers, false)) {
          served.cannotServe =
              std::string("cannot read the game's memory: ") + std::strerror(errno);
          break;
        }
        (fd == 1 ? run.out : run.err) += bytes;
        answer.val = static_cast<long long>(taken);
        if (run.out.size() > outputBound || run.err.size() > outputBound) break;
      }
    }
    // The game may have been killed meanwhile, by SIGPIPE say: then there is no one to answer.
    ioctl(listener.get(), SECCOMP_IOCTL_NOTIF_SEND, &answer);
  }
  // A game that is still running now has had its time.
  int status = 0;
  if (game.waitForChange(status, std::min(end, std::chrono::steady_clock::now())))
    recordEnd(status, run);
  else
    run.timedOut = true;
  run.wroteTooMuch = run.out.size() > outputBound || run.err.size() > outputBound;
  for (const int stream : {out.read.get(), err.read.get()}) {
    const std::string missed = readFrom(stream, {}, std::chrono::milliseconds(0));
    if (!missed.empty() && served.cannotServe.empty())
      served.cannotServe = "the game wrote " + quoted(missed, 0) + " past the filter";
  }
  return served;
}
