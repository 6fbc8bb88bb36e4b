// SPDX-License-Identifier: GPL-2.0-or-later
// vaskinbox: the group's inbox. `serve` runs it in the foreground (one line per event on standard
// error, for journald); `user` manages the reviewers.
#include <arpa/inet.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "inbox/application_check.h"
#include "inbox/door_watch.h"
#include "inbox/intake.h"
#include "inbox/limits.h"
#include "inbox/notify.h"
#include "inbox/passwords.h"
#include "inbox/review.h"
#include "inbox/server.h"
#include "inbox/store.h"
#include "vask_version.h"

namespace {

constexpr int BadUsage = 2;

constexpr const char* Usage =
    "usage: vaskinbox serve --data DIR --web WEBDIR [--out OUTDIR] [--listen ADDRESS:PORT]\n"
    "                       [--door-log FILE] [--notify-url URL] [--notify-command PROGRAM]\n"
    "                       [--allow-origin ORIGIN] [--behind-proxy] [--trusted-proxy ADDRESS]\n"
    "                       [--max-db-mb N] [--font FILE]\n"
    "       vaskinbox user add NAME --data DIR    (the password is read from standard input)\n"
    "       vaskinbox user del NAME --data DIR\n"
    "       vaskinbox user list --data DIR\n"
    "       vaskinbox --version\n";

std::mutex LogMutex;

// One event, one line, written at once.
void Log(const std::string& text) {
    std::string line = "vaskinbox: " + text;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = '?';
    line += '\n';
    std::lock_guard lock(LogMutex);
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

int Fail(const std::string& why, int status = 1) {
    Log(why);
    return status;
}

// A command line it cannot use: why, then the usage, as the shell shows them.
int BadCommandLine(const std::string& why) {
    std::cerr << "vaskinbox: " << why << "\n" << Usage;
    return BadUsage;
}

struct Options {
    std::vector<std::string> words;  // what is not an option
    std::string data, web, out, listen = "127.0.0.1:8080", doorLog, notifyUrl, notifyCommand, allowOrigin;
    std::string font;  // default: beside the program (a build) or in PREFIX/share/vaskapp
    std::vector<std::string> trustedProxies;
    long maxDbMb = 0;
};

// An IPv4 or IPv6 address in the form the server prints a peer's in.
bool CanonicalAddress(std::string& address) {
    unsigned char bytes[sizeof(in6_addr)];
    char text[INET6_ADDRSTRLEN];
    for (const int family : {AF_INET, AF_INET6})
        if (::inet_pton(family, address.c_str(), bytes) == 1 &&
            ::inet_ntop(family, bytes, text, sizeof text)) {
            address = text;
            return true;
        }
    return false;
}

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) return error = a + " needs a value", false;
            into = argv[++i];
            return true;
        };
        if (a == "--data") {
            if (!value(o.data)) return false;
        } else if (a == "--web") {
            if (!value(o.web)) return false;
        } else if (a == "--out") {
            if (!value(o.out)) return false;
        } else if (a == "--listen") {
            if (!value(o.listen)) return false;
        } else if (a == "--door-log") {
            if (!value(o.doorLog)) return false;
        } else if (a == "--notify-url") {
            if (!value(o.notifyUrl)) return false;
        } else if (a == "--notify-command") {
            if (!value(o.notifyCommand)) return false;
        } else if (a == "--allow-origin") {
            if (!value(o.allowOrigin)) return false;
        } else if (a == "--font") {
            if (!value(o.font)) return false;
        } else if (a == "--behind-proxy") {
            // The proxy on this host: it reaches the inbox over loopback.
            o.trustedProxies.insert(o.trustedProxies.end(), {"127.0.0.1", "::1"});
        } else if (a == "--trusted-proxy") {
            std::string address;
            if (!value(address)) return false;
            if (!CanonicalAddress(address))
                return error = "--trusted-proxy takes an IP address, not " + address, false;
            o.trustedProxies.push_back(address);
        } else if (a == "--max-db-mb") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            o.maxDbMb = std::strtol(v.c_str(), &end, 10);
            if (*end || o.maxDbMb <= 0) return error = "--max-db-mb takes a whole number of megabytes", false;
        } else if (a.size() > 1 && a[0] == '-')
            return error = "unknown option " + a, false;
        else
            o.words.push_back(a);
    }
    return true;
}

bool SplitListen(const std::string& listen, std::string& host, uint16_t& port) {
    const size_t colon = listen.rfind(':');
    if (colon == std::string::npos) return false;
    host = listen.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    char* end = nullptr;
    const long number = std::strtol(listen.c_str() + colon + 1, &end, 10);
    if (*end || number < 0 || number > 65535 || colon + 1 == listen.size()) return false;
    port = static_cast<uint16_t>(number);
    return !host.empty();
}

// The data folder is made when missing (systemd's StateDirectory makes it for the service).
std::optional<inbox::Store> OpenStore(const Options& o, std::string& why) {
    if (o.data.empty()) return why = "--data DIR is needed", std::nullopt;
    if (::mkdir(o.data.c_str(), 0700) != 0 && errno != EEXIST)
        return why = o.data + ": " + std::strerror(errno), std::nullopt;
    return inbox::Store::Open(o.data, o.maxDbMb * 1024 * 1024, why);
}

// OUTDIR must take files: a read-only one is said at start, not found out at the first application.
bool CheckOutFolder(const std::string& out, std::string& why) {
    struct stat info {};
    if (::stat(out.c_str(), &info) != 0) return why = "OUTDIR " + out + ": " + std::strerror(errno), false;
    if (!S_ISDIR(info.st_mode)) return why = "OUTDIR " + out + " is not a folder", false;
    struct statvfs fs {};
    if ((::statvfs(out.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY)) || ::access(out.c_str(), W_OK) != 0)
        return why = "OUTDIR " + out + " is read-only: the inbox cannot write applications into it", false;
    return true;
}

std::string ReadPassword() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool IsReviewerName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-'))
            return false;
    return true;
}

int UserCommand(const Options& o) {
    std::string why;
    const std::string& action = o.words.size() > 1 ? o.words[1] : "";
    if (action != "list" && action != "add" && action != "del")
        return BadCommandLine("user takes add, del or list");
    if (action != "list" && o.words.size() != 3) return BadCommandLine("user " + action + " takes one NAME");
    std::optional<inbox::Store> store = OpenStore(o, why);
    if (!store) return Fail(why);
    if (action == "list") {
        for (const std::string& name : store->Users()) std::cout << name << '\n';
        return 0;
    }
    const std::string& name = o.words[2];
    if (action == "del") {
        if (!store->DeleteUser(name)) return Fail("no reviewer named " + name);
        return 0;
    }
    if (!IsReviewerName(name))
        return Fail("a reviewer's name is 1 to 64 letters, digits, '.', '_' or '-'", BadUsage);
    const std::string password = ReadPassword();
    if (password.size() < inbox::MinPasswordLength || password.size() > inbox::MaxPasswordLength)
        return Fail("the password must be at least 10 characters long (one line on standard input)");
    const std::optional<std::string> hash = inbox::HashPassword(password);
    if (!hash) return Fail("cannot hash the password: not enough memory");
    if (!store->AddUser(name, *hash, why)) return Fail(why);
    return 0;
}

// The web font: given, beside the program (the build tree), or where make install puts it.
std::string FontPath(const std::string& given) {
    if (!given.empty()) return given;
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    std::string folder(self, static_cast<size_t>(n));
    folder.erase(folder.rfind('/'));
    const std::string beside = folder + "/vga.woff2";
    return ::access(beside.c_str(), R_OK) == 0 ? beside : folder + "/../share/vaskapp/vga.woff2";
}

int Serve(const Options& o) {
    std::string why, host;
    uint16_t port = 0;
    if (o.web.empty()) return BadCommandLine("--web WEBDIR is needed");
    if (!SplitListen(o.listen, host, port)) return BadCommandLine("--listen takes ADDRESS:PORT");
    if (!o.out.empty() && !CheckOutFolder(o.out, why)) return Fail(why);
    if (!inbox::LoadPageKit(o.web, why)) return Fail(why);
    if (!o.notifyUrl.empty() && !inbox::WebhookAvailable())
        return Fail(
            "--notify-url needs libcurl (Debian: libcurl4 or libcurl3-gnutls), which is not installed");
    std::optional<inbox::Store> intakeStore = OpenStore(o, why);
    std::optional<inbox::Store> reviewStore = intakeStore ? OpenStore(o, why) : std::nullopt;
    std::optional<inbox::Store> watchStore = reviewStore ? OpenStore(o, why) : std::nullopt;
    if (!watchStore) return Fail(why);
    // The door may not have written its log yet, but a folder that is not there is a typo.
    if (const std::string folder = o.doorLog.substr(0, o.doorLog.rfind('/') + 1);
        !o.doorLog.empty() && !folder.empty() && ::access(folder.c_str(), F_OK) != 0)
        Log("door log " + o.doorLog + ": no folder " + folder + "; the door's node and alias stay unknown");

    // Every thread made below inherits this: the signals are taken here, by sigwait.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    inbox::Notifier notifier(o.notifyUrl, o.notifyCommand, Log);
    inbox::Intake intake(
        std::move(*intakeStore), o.out,
        [&notifier](const inbox::NewApplication& a, const inbox::IntakeOutcome& outcome,
                    const std::string& path) {
            notifier.Post({outcome.id, a.source, a.handle, a.positions, path});
        },
        Log);
    intake.Reconcile();
    intake.Start();
    notifier.Start();
    std::optional<inbox::DoorWatch> watch;
    if (!o.out.empty()) {
        watch.emplace(o.out, o.doorLog, std::move(*watchStore), intake, Log);
        if (!watch->Start(why)) {
            intake.Stop();
            return Fail(why);
        }
    }
    inbox::Review review(std::move(*reviewStore), FontPath(o.font), Log);
    inbox::ServerOptions serverOptions;
    serverOptions.webFolder = o.web;
    serverOptions.host = host;
    serverOptions.port = port;
    serverOptions.trustedProxies = o.trustedProxies;
    serverOptions.allowOrigin = o.allowOrigin;
    inbox::Server server(serverOptions, intake, review, Log);
    if (!server.Start(why)) {
        if (watch) watch->Stop();
        intake.Stop();
        return Fail(why);
    }
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Which kit applications are held against: a page copied in after the start counts from the next.
    const bool pageKit = ::access((o.web + "/kit.bin").c_str(), R_OK) == 0;
    Log("listening on http://" + shown + ":" + std::to_string(server.Port()) + "/ (page " + o.web +
        (pageKit ? " with its kit.bin" : " without kit.bin: applications of the built-in kit only") +
        (o.out.empty() ? std::string(", no OUTDIR") : ", OUTDIR " + o.out) + ")");

    int signal = 0;
    sigwait(&stopSignals, &signal);
    Log(std::string("stopping (") + strsignal(signal) + ")");
    server.Quiesce();
    intake.Stop();  // every application already received is committed and answered
    server.Stop();
    if (watch) watch->Stop();
    notifier.Stop();
    Log("stopped");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "vaskinbox " VASK_VERSION_TEXT "\n" VASK_LICENCE_TEXT;
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << Usage;
            return 0;
        }
    }
    Options o;
    std::string error;
    if (!ParseOptions(argc, argv, o, error)) return BadCommandLine(error);
    if (o.words.empty()) return BadCommandLine("a command is needed");
    if (!inbox::StartCrypto()) return Fail("libsodium cannot start");
    if (o.words[0] == "user") return UserCommand(o);
    if (o.words[0] == "serve") return Serve(o);
    return BadCommandLine("unknown command " + o.words[0]);
}
