// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/door_display/door_link.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "platform/display.h"

namespace platform::door_display {

namespace {

// How often a link whose kernel queue is still full is looked at again.
constexpr int64_t BacklogLookNs = 5'000'000;
// The link's speed is measured on frames at least this large.
constexpr uint64_t MeasuredFrameBytes = 128;

bool IsSocket(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// A new open file description of the pipe or terminal fd refers to, non-blocking and private to this
// process; -1 when there is none (a socket cannot be opened again; a plain file never blocks).
int OpenOwnDescription(int fd, int access) {
    struct stat status;
    if (fstat(fd, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

// The size stays what the client reports (NAWS) or the drop file says: a board's pseudo-terminal often
// claims 80x24 whatever the caller has.
DoorLink::DoorLink(int in, int out, bool telnet, int stallLimitMs)
    : Connection(in, out, false), stallLimitMs_(stallLimitMs), progressNs_(MonotonicNs()) {
    if (telnet) telnet_ = std::make_unique<door::TelnetFilter>();
    // Never echo, never take a key as a signal: on a board's pseudo-terminal the client does that.
    if (isatty(in) && tcgetattr(in, &savedLine_) == 0) {
        termios raw = savedLine_;
        cfmakeraw(&raw);
        rawSet_ = tcsetattr(in, TCSANOW, &raw) == 0;
    }
    socket_ = IsSocket(out);
    inSocket_ = IsSocket(in);
    // TCP: bytes not yet sent (those sent and not yet acknowledged are on their way); a local socket
    // or a terminal: bytes the other side has not read.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (socket_ && getsockname(out, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        (address.ss_family == AF_INET || address.ss_family == AF_INET6)) {
        queueRequest_ = SIOCOUTQNSD;
    } else if (socket_ || isatty(out)) {
        queueRequest_ = TIOCOUTQ;
    }
    if (!inSocket_) {
        ownIn_ = OpenOwnDescription(in, O_RDONLY);
        if (ownIn_ >= 0) in_ = ownIn_;
    }
    if (!socket_) {
        ownOut_ = OpenOwnDescription(out, O_WRONLY);
        if (ownOut_ >= 0) out_ = ownOut_;
    }
    // Last resort (no /proc): the shared flags, given back at the end. Both are read first: input
    // and output may be one descriptor.
    const auto blocks = [](int fd) {
        struct stat status;
        return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode));
    };
    const bool setIn = !inSocket_ && ownIn_ < 0 && blocks(in_),
               setOut = !socket_ && ownOut_ < 0 && blocks(out_);
    if (setIn) inFlags_ = fcntl(in_, F_GETFL);
    if (setOut) outFlags_ = fcntl(out_, F_GETFL);
    if (setIn && inFlags_ >= 0 && !(inFlags_ & O_NONBLOCK)) fcntl(in_, F_SETFL, inFlags_ | O_NONBLOCK);
    if (setOut && outFlags_ >= 0 && !(outFlags_ & O_NONBLOCK)) fcntl(out_, F_SETFL, outFlags_ | O_NONBLOCK);
}

DoorLink::~DoorLink() {
    Release();
    if (ownIn_ >= 0) close(ownIn_);
    if (ownOut_ >= 0) close(ownOut_);
}

// The descriptors may be shared with the board: they go back as they came.
void DoorLink::Release() {
    if (outFlags_ >= 0) fcntl(out_, F_SETFL, outFlags_);
    if (inFlags_ >= 0) fcntl(in_, F_SETFL, inFlags_);
    inFlags_ = outFlags_ = -1;
    if (rawSet_) tcsetattr(in_, TCSANOW, &savedLine_);
    rawSet_ = false;
}

int DoorLink::QueuedInKernel() const {
    int queued = 0;
    if (queueRequest_ == 0 || ioctl(out_, queueRequest_, &queued) != 0) return 0;
    return queued;
}

void DoorLink::StartTelnet() {
    if (!telnet_) return;
    telnet_->Start();
    Queue(telnet_->TakeOutput());
    Flush();
}

void DoorLink::Break(DisplayEnd reason) {
    if (broken_) return;
    broken_ = true;
    endReason_ = reason;
}

void DoorLink::Queue(std::string_view bytes) {
    if (broken_) return;
    if (sent_ > 0 && sent_ == pending_.size()) {
        pending_.clear();
        sent_ = 0;
    }
    pending_.append(bytes);
    if (unsentBytes() > MostUnsentBytes) Break(DisplayEnd::Stalled);
}

void DoorLink::QueueReplies(std::string_view replies) {
    std::string kept;
    while (!replies.empty()) {
        const auto verb = replies.size() >= 3 && static_cast<uint8_t>(replies[0]) == 0xFF
                              ? static_cast<uint8_t>(replies[1])
                              : 0;
        if (verb >= 0xFB && verb <= 0xFE) {  // WILL, WONT, DO, DONT
            const size_t index = size_t{verb - 0xFBu} * 256 + static_cast<uint8_t>(replies[2]);
            if (!repliesWaiting_.test(index)) kept.append(replies.substr(0, 3));
            repliesWaiting_.set(index);
            replies.remove_prefix(3);
            continue;
        }
        // A subnegotiation (the terminal type asked for): libtelnet hands each reply over whole.
        kept.append(replies);
        break;
    }
    Queue(kept);
}

void DoorLink::CheckStall() {
    const int queued = QueuedInKernel();
    const int64_t now = MonotonicNs();
    if (!HoldsUnsent() && queued == 0) {
        progressNs_ = now;
    } else if (queued < lastQueued_) {
        progressNs_ = now;
    } else if (now - progressNs_ > int64_t{stallLimitMs_} * 1000000) {
        Break(DisplayEnd::Stalled);
    }
    lastQueued_ = queued;
}

void DoorLink::Write(std::string_view bytes) {
    if (telnet_) {
        telnet_->Send(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        Queue(telnet_->TakeOutput());
    } else {
        Queue(bytes);
    }
    Flush();
}

bool DoorLink::MayWrite() {
    if (HoldsUnsent()) Flush();
    if (Backlogged()) return false;
    // All the last frame's bytes have crossed: how fast the link carried them.
    const int64_t now = MonotonicNs();
    const uint64_t carried = bytesSent_ - frameStartBytes_;
    if (frameStartNs_ > 0 && carried >= MeasuredFrameBytes && now > frameStartNs_)
        bytesPerSecond_ = static_cast<double>(carried) * 1e9 / static_cast<double>(now - frameStartNs_);
    frameStartNs_ = 0;
    return true;
}

void DoorLink::StartFrame() {
    frameStartNs_ = MonotonicNs();
    frameStartBytes_ = bytesSent_;
}

void DoorLink::AddOutputWait(int64_t nowNs, pollfd& out, int64_t& wakeNs) const {
    if (HoldsUnsent()) {
        out = {out_, POLLOUT, 0};
    } else if (Backlogged()) {
        wakeNs = std::min(wakeNs, nowNs + BacklogLookNs);
    }
}

bool DoorLink::WaitUntil(int64_t deadlineNs) const {
    std::array<pollfd, 2> fds{{{-1, POLLIN, 0}, {HoldsUnsent() ? out_ : -1, POLLOUT, 0}}};
    int64_t wake = deadlineNs;
    AddInputWait(MonotonicNs(), fds[0], wake);
    return terminal::PollUntil(fds, wake) > 0 && fds[0].revents != 0;
}

void DoorLink::Flush() {
    while (!broken_ && sent_ < pending_.size()) {
        // On a socket a caller who has gone is an error here, whatever the process does with SIGPIPE.
        const ssize_t n = socket_ ? send(out_, pending_.data() + sent_, pending_.size() - sent_,
                                         MSG_NOSIGNAL | MSG_DONTWAIT)
                                  : write(out_, pending_.data() + sent_, pending_.size() - sent_);
        if (n > 0) {
            sent_ += static_cast<size_t>(n);
            bytesSent_ += static_cast<uint64_t>(n);
            progressNs_ = MonotonicNs();
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            Break(DisplayEnd::ConnectionLost);  // EPIPE, ECONNRESET: the caller is gone
        }
    }
    pending_.clear();
    sent_ = 0;
    repliesWaiting_.reset();
}

void DoorLink::Drain(int timeoutMs) {
    const int64_t deadline = MonotonicNs() + int64_t{timeoutMs} * 1000000;
    for (;;) {
        Flush();
        if (!HoldsUnsent() || MonotonicNs() >= deadline) break;
        pollfd p{out_, POLLOUT, 0};
        terminal::PollUntil({&p, 1}, deadline);
    }
}

// A closed connection answers with a reset to the next bytes sent; one only half closed takes them. The
// probe is a telnet NOP (a NUL without telnet), which no client shows.
DisplayEnd DoorLink::InputEndKind() {
    if (!inSocket_ || !socket_) return DisplayEnd::ConnectionLost;
    const char probe[] = {'\xff', '\xf1'};
    const size_t size = telnet_ ? 2 : 1;
    if (send(out_, telnet_ ? probe : "", size, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(size))
        return DisplayEnd::ConnectionLost;
    // A reset takes a round trip to come back.
    pollfd p{out_, 0, 0};
    if (poll(&p, 1, 300) > 0 && (p.revents & (POLLERR | POLLHUP))) return DisplayEnd::ConnectionLost;
    return DisplayEnd::HalfClosed;
}

void DoorLink::TrackProtocol(size_t bytes, bool keys, int64_t nowNs) {
    if (keys) {
        protocolSinceNs_ = 0;
        protocolBytes_ = 0;
        return;
    }
    if (protocolSinceNs_ == 0) protocolSinceNs_ = nowNs;
    protocolBytes_ += bytes;
    pausedUntilNs_ = nowNs + ProtocolPauseNs;
    if (telnet_->Refusals() > MostRefusals ||
        (nowNs - protocolSinceNs_ >= ProtocolOnlyNs && protocolBytes_ >= ProtocolOnlyBytes))
        Break(DisplayEnd::Hostile);
}

terminal::ReadResult DoorLink::Read(std::string& out) {
    CheckStall();
    if (broken_) return terminal::ReadResult::Ended;
    const int64_t now = MonotonicNs();
    if (now < pausedUntilNs_) return terminal::ReadResult::Nothing;
    char buffer[4096];
    ssize_t n;
    do {
        n = inSocket_ ? recv(in_, buffer, sizeof buffer, MSG_DONTWAIT) : read(in_, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return terminal::ReadResult::Nothing;
    if (n <= 0) {
        Break(n == 0 ? InputEndKind() : DisplayEnd::ConnectionLost);
        return terminal::ReadResult::Ended;
    }
    // A caller who takes none of the output while it sends is read a part per pause too: keys
    // flooding in cost little, and one who reads catches up at once.
    if (Backlogged()) pausedUntilNs_ = now + ProtocolPauseNs;
    if (!telnet_) {
        out.append(buffer, static_cast<size_t>(n));
        return terminal::ReadResult::Data;
    }
    const size_t keysBefore = out.size();
    telnet_->Receive(std::span(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(n)), out);
    TrackProtocol(static_cast<size_t>(n), out.size() > keysBefore, now);
    for (const door::TelnetEvent& event : telnet_->TakeEvents()) {
        if (event.kind == door::TelnetEvent::Kind::WindowSize && event.columns > 0 && event.rows > 0) {
            SetSize(event.columns, event.rows);
            sizeChanged_ = true;
        }
    }
    // Answers to the client's negotiation.
    if (telnet_->PendingOutput() > 0) {
        QueueReplies(telnet_->TakeOutput());
        Flush();
    }
    if (broken_) return terminal::ReadResult::Ended;
    return terminal::ReadResult::Data;
}

bool DoorLink::TakeSizeChange() {
    const bool changed = sizeChanged_;
    sizeChanged_ = false;
    return changed;
}

}  // namespace platform::door_display
