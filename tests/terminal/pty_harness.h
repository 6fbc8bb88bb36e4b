// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the built program on the terminal display inside a pseudo-terminal whose screen is a libvterm,
// so tests can type, look at the screen, send signals and see what the terminal is left with.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/terminal/vterm_screen.h"

namespace vasktest {

class PtyProgram {
  public:
    struct Options {
        std::string dir;  // working folder
        std::map<std::string, std::string> env;
        int columns = 80, rows = 25;
        bool answerProbe = false;  // reply to the start-up queries as a palette-capable xterm would
        std::string stdoutFile{};  // standard output goes here instead of the terminal when set
        rlim_t fileSizeLimit = 0;  // bytes, when not 0: the program's writes fail past it
    };

    explicit PtyProgram(Options options) : options_(std::move(options)) {
        term_ = std::make_unique<VtermScreen>(options_.columns, options_.rows);
        winsize size{static_cast<unsigned short>(options_.rows),
                     static_cast<unsigned short>(options_.columns), 0, 0};
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &before_);
        const std::string program = std::string(VASK_BUILD_DIR) + "/appgen";
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            dup2(slave_, 0);
            dup2(slave_, 1);
            dup2(slave_, 2);
            close(master_);
            if (chdir(options_.dir.c_str()) != 0) _exit(120);
            if (!options_.stdoutFile.empty()) {
                const int out = open(options_.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (out < 0) _exit(121);
                dup2(out, 1);
                close(out);
            }
            for (const char* name : {"VASK_KEYS", "VASK_SNAPSHOTS", "VASK_START_PAGE", "VASK_COLOURS",
                                     "VASK_CHARSET", "COLORTERM", "ESCDELAY"}) {
                unsetenv(name);
            }
            setenv("TERM", "xterm-256color", 1);
            setenv("VASK_DISPLAY", "terminal", 1);
            for (const auto& [name, value] : options_.env) {
                if (value.empty()) {
                    unsetenv(name.c_str());  // an empty value removes the variable
                } else {
                    setenv(name.c_str(), value.c_str(), 1);
                }
            }
            const rlimit limit{options_.fileSizeLimit, options_.fileSizeLimit};
            if (options_.fileSizeLimit != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(122);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(123);
        }
    }
    ~PtyProgram() {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    VtermScreen& screen() { return *term_; }
    const std::string& output() const { return output_; }

    // Reads what the program wrote for up to ms, feeding the screen.
    void Pump(int ms) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, left > 0 ? static_cast<int>(left) : 0) <= 0) return;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            const std::string_view bytes(buffer, static_cast<size_t>(n));
            output_.append(bytes);
            term_->Feed(bytes);
            Answer();
            if (left <= 0) return;
        }
    }

    // Pumps until the predicate holds or timeoutMs pass.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end || Exited()) return done();
            Pump(20);
        }
        return true;
    }
    bool WaitForText(const std::string& text, int timeoutMs = 20000) {
        return WaitFor([&] { return ScreenText().find(text) != std::string::npos; }, timeoutMs);
    }

    // The screen's characters as UTF-8 lines.
    std::string ScreenText() const {
        std::string text;
        for (int row = 0; row < term_->rows(); ++row) {
            for (int column = 0; column < term_->columns(); ++column)
                AppendUtf8(text, term_->Cell(column, row).ch);
            text += '\n';
        }
        return text;
    }

    void Type(std::string_view bytes) {
        [[maybe_unused]] const ssize_t n = write(master_, bytes.data(), bytes.size());
    }

    void Resize(int columns, int rows) {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ioctl(master_, TIOCSWINSZ, &size);  // the program's group gets SIGWINCH
    }

    // The terminal goes away.
    void HangUp() {
        close(master_);
        master_ = -1;
    }

    bool Exited() {
        if (status_ >= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
        return true;
    }
    // Waits for the end; the exit status, 256 + the signal when killed, -1 on timeout.
    int WaitExit(int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!Exited() && std::chrono::steady_clock::now() < end) {
            if (master_ >= 0) {
                Pump(20);
            } else {
                usleep(10000);
            }
        }
        if (master_ >= 0) Pump(50);
        return status_;
    }

    // Whether the terminal's settings are those found before the program started.
    bool SettingsRestored() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_lflag == before_.c_lflag && now.c_cflag == before_.c_cflag;
    }

  private:
    static void AppendUtf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    void Answer() {
        if (!options_.answerProbe || answered_ || output_.find("\x1b[c") == std::string::npos) return;
        answered_ = true;
        Type("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[?2026;2$y\x1b[?62;22c");
    }

    Options options_;
    std::unique_ptr<VtermScreen> term_;
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    termios before_{};
    std::string output_;
    bool answered_ = false;
};

}  // namespace vasktest
