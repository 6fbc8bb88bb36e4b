// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A door's connection: the board's socket or its standard streams, raw telnet spoken by the door when
// asked. Output never blocks: what the far end cannot take yet waits here, and the display renders no
// new frame until it has gone, so a slow link gets only the latest screen.
#include <termios.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "door/telnet_filter.h"
#include "platform/display.h"
#include "platform/terminal/connection.h"

namespace platform::door_display {

class DoorLink final : public terminal::Connection {
  public:
    // A caller from whom nothing has gone out for stallLimitMs while output waits is taken as gone.
    DoorLink(int in, int out, bool telnet, int stallLimitMs = DefaultStallLimitMs);
    ~DoorLink() override;

    // Queues the door's telnet offers.
    void StartTelnet();

    void Write(std::string_view bytes) override;
    terminal::ReadResult Read(std::string& out) override;
    // While bytes wait, here or in the kernel, frames are not rendered, and only the latest screen
    // goes out once there is room.
    bool Backlogged() const { return HoldsUnsent() || QueuedInKernel() > 0; }
    // Of those, bytes still in this process (the descriptor tells when it has room; the kernel's own
    // queue does not, and is looked at again shortly).
    bool HoldsUnsent() const { return sent_ < pending_.size(); }
    // No frame while bytes wait: the screen as it is once they have gone.
    bool MayWrite() override;
    void Flush() override;
    void Drain(int timeoutMs) override;
    // A frame starts going out on an empty link: once it has crossed, MayWrite knows the link's speed.
    void StartFrame();
    // How fast the last large frame crossed (0: not known yet).
    double bytesPerSecond() const { return bytesPerSecond_; }
    // Room on the descriptor for what this process holds; the kernel's queue is looked at again shortly.
    void AddOutputWait(int64_t nowNs, pollfd& out, int64_t& wakeNs) const override;
    // Waits for input (none while it is paused), for room for what this process holds, a signal or
    // deadlineNs (MonotonicNs); true when input is ready.
    bool WaitUntil(int64_t deadlineNs) const;
    // Gives the descriptors back as they came (the last thing before the program exits).
    void Release();
    // True once after the far end reported a new size.
    bool TakeSizeChange();
    // Why the link ended (ConnectionLost: a hang-up), once Read has said Ended.
    DisplayEnd EndReason() const override { return endReason_; }
    // Until when (MonotonicNs) the input is not read: a caller who sends nothing but protocol is read
    // a part per pause, so that it costs little while it lasts. 0: not paused.
    int64_t InputPausedUntil() const override { return pausedUntilNs_; }

    // Bytes written to the connection so far (figures for the bench).
    uint64_t bytesSent() const { return bytesSent_; }
    size_t unsentBytes() const { return pending_.size() - sent_; }

    // More than this held unsent: the caller reads nothing at all, and is taken as gone. The display
    // renders no frame while output waits, and repeated answers to negotiation are held once, so only
    // such a caller gets here.
    static constexpr size_t MostUnsentBytes = 256 * 1024;
    static constexpr int DefaultStallLimitMs = 5 * 60 * 1000;
    // A caller is hostile when it has sent this much protocol and no key for ProtocolOnlyNs, or has
    // been turned down (options refused, subnegotiations dropped) more than MostRefusals times. A
    // client resizing its window for the whole time sends a fraction of it.
    static constexpr int64_t ProtocolOnlyNs = 30'000'000'000;
    static constexpr uint64_t ProtocolOnlyBytes = 64 * 1024;
    static constexpr uint64_t MostRefusals = 1000;
    // After a read that brought no key, the next waits this long.
    static constexpr int64_t ProtocolPauseNs = 20'000'000;

  private:
    // What the kernel holds that has not gone out yet: a socket's buffer takes a whole intro, so a
    // slow link shows only there.
    int QueuedInKernel() const;
    void Queue(std::string_view bytes);
    // Answers to the client's negotiation; one already waiting unsent is not queued again.
    void QueueReplies(std::string_view replies);
    // Marks the caller gone when output has waited too long without any of it going out.
    void CheckStall();
    // Ends the link for that reason (the first reason counts).
    void Break(DisplayEnd reason);
    // After the input's end on a socket: whether the caller still takes output (a half-close) or
    // has closed the connection (a hang-up).
    DisplayEnd InputEndKind();
    // Counts a read that brought protocol only; marks the caller hostile past the limits.
    void TrackProtocol(size_t bytes, bool keys, int64_t nowNs);

    std::unique_ptr<door::TelnetFilter> telnet_;
    std::string pending_;
    size_t sent_ = 0;
    uint64_t bytesSent_ = 0;
    bool broken_ = false;
    DisplayEnd endReason_ = DisplayEnd::ConnectionLost;
    int64_t protocolSinceNs_ = 0;  // the first read of protocol only since the last key; 0: none
    uint64_t protocolBytes_ = 0;
    int64_t pausedUntilNs_ = 0;
    bool socket_ = false;
    unsigned long queueRequest_ = 0;  // the ioctl that reads the kernel's queue; 0: none
    bool sizeChanged_ = false;
    std::bitset<4 * 256> repliesWaiting_;  // WILL, WONT, DO, DONT by option, queued since the last drain
    int stallLimitMs_;
    int64_t progressNs_ = 0;  // when output last moved, or was all gone
    int lastQueued_ = 0;
    double bytesPerSecond_ = 0;
    int64_t frameStartNs_ = 0;  // when the frame in flight started, 0 when none is
    uint64_t frameStartBytes_ = 0;
    // The board's descriptors are never made non-blocking (a crash would hand them back so): a socket is
    // read and written with MSG_DONTWAIT, anything else through a description of our own opened anew.
    int ownIn_ = -1, ownOut_ = -1;  // those descriptions, or -1
    bool inSocket_ = false;
    int inFlags_ = -1, outFlags_ = -1;  // only where no description of our own could be had
    bool rawSet_ = false;
    termios savedLine_{};
};

}  // namespace platform::door_display
