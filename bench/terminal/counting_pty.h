// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An 80 x 25 pseudo-terminal whose far side is read by a thread of its own, so that a writer never
// blocks on it; hands back, frame by frame, the bytes a terminal would have received.
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vaskbench {

class CountingPty {
  public:
    // raw: the line discipline passes bytes as they are (as the program sets it); otherwise a
    // terminal's defaults (output post-processing on).
    explicit CountingPty(bool raw);
    ~CountingPty();
    CountingPty(const CountingPty&) = delete;
    CountingPty& operator=(const CountingPty&) = delete;

    int slave() const { return slave_; }
    // Everything written to the slave since the last call, once it has come out on the far side.
    std::string Take();

  private:
    void Drain();

    int master_ = -1, slave_ = -1;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string received_;
    bool closed_ = false;
    std::thread reader_;
};

}  // namespace vaskbench
