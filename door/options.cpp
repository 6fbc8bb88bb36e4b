// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/options.h"

#include <cstdio>
#include <cstdlib>

#include "door/launcher_arguments.h"

namespace door {

namespace {

// Whole minutes or minutes with one decimal ("0.5"), so that a short limit can be tried for real.
bool ParseMinutes(const std::string& text, int& seconds) {
    if (text.empty() || text.size() > 6) return false;
    int tenths = 0;
    size_t digits = 0, decimals = 0;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point && digits > 0) {
            point = true;
        } else if (c >= '0' && c <= '9' && (!point || decimals == 0)) {
            tenths = tenths * 10 + (c - '0');
            point ? ++decimals : ++digits;
        } else {
            return false;
        }
    }
    if (point && decimals == 0) return false;
    if (!point) tenths *= 10;
    if (tenths < 1 || tenths > LongestIdleMinutes * 10) return false;
    seconds = tenths * 6;
    return true;
}

}  // namespace

ParsedOptions ParseDoorOptions(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    DoorOptions& o = parsed.options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool takesValue = name == "--door32" || name == "--doorsys" || name == "--out" ||
                                name == "--log" || name == "--idle" || name == "--charset" ||
                                name == "--nodes";
        std::string value;
        if (takesValue) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = "option " + name + " needs a value";
                return parsed;
            }
            value = arguments[++i];
        }
        if (name == "--help") {
            o.help = true;
        } else if (name == "--door32" || name == "--doorsys") {
            if (o.dropFileKind != DropFileKind::None) {
                parsed.error = "only one of --door32 and --doorsys may be given";
                return parsed;
            }
            o.dropFileKind = name == "--door32" ? DropFileKind::Door32 : DropFileKind::DoorSys;
            o.dropFile = value;
        } else if (name == "--stdio") {
            o.stdio = true;
        } else if (name == "--no-end-wait") {
            o.boardWait = false;
        } else if (name == "--telnet") {
            o.telnet = true;
        } else if (name == "--out") {
            o.outDir = value;
        } else if (name == "--log") {
            o.logFile = value;
        } else if (name == "--idle") {
            if (!ParseMinutes(value, o.idleSeconds)) {
                parsed.error = "--idle takes minutes from 0.1 to " + std::to_string(LongestIdleMinutes) +
                               ", not '" + value + "'";
                return parsed;
            }
        } else if (name == "--nodes") {
            if (!ParseNodeCaps(value, o.nodes)) {
                parsed.error =
                    "--nodes takes TOTAL/PER-CALLER, each from 1 to 1000 (like 16/4), not '" + value + "'";
                return parsed;
            }
        } else if (name == "--charset") {
            o.charsetChosen = true;
            if (value == "cp437") {
                o.charset = Charset::Cp437;
            } else if (value == "utf8") {
                o.charset = Charset::Utf8;
            } else {
                parsed.error = "--charset is cp437 or utf8, not '" + value + "'";
                return parsed;
            }
        } else {
            parsed.error = "unknown option '" + name + "'";
            return parsed;
        }
    }
    o.door = !arguments.empty() && !o.help;
    if (o.door && o.dropFileKind == DropFileKind::None && !o.stdio) {
        parsed.error = "a door needs its connection: --door32 FILE, --doorsys FILE or --stdio";
        return parsed;
    }
    return parsed;
}

std::string DoorUsage(const char* program) {
    std::string text = "Usage: ";
    text += program;
    text +=
        " [OPTION]...\n"
        "With no option: the application generator on this terminal, with the sound device menu.\n"
        "With options it runs as a BBS door for one remote applicant:\n"
        "  --door32 FILE       read the DOOR32.SYS drop file FILE; its socket (comm type 2) is the\n"
        "                      connection, comm type 0 the standard streams\n"
        "  --doorsys FILE      read the DOOR.SYS drop file FILE; the connection is the standard streams\n"
        "  --stdio             the connection is standard input and output (also with a drop\n"
        "                      file, whose names and times are then used, not its socket)\n"
        "  --telnet            the connection speaks raw telnet: the door negotiates itself\n"
        "  --out DIR           where application files go (default: the working directory)\n"
        "  --log FILE          append one line per session to FILE\n"
        "  --idle MINUTES      end the session after MINUTES without a key (default 5; 0.5 is\n"
        "                      half a minute)\n"
        "  --charset cp437|utf8  bytes sent for the code page's characters (default: what each\n"
        "                      caller's terminal decodes; code page 437 when it does not say)\n"
        "  --no-end-wait       under a drop file, return to the board at once after the last page\n"
        "                      (default: it waits for a key, at most 10 seconds)\n"
        "  --nodes TOTAL/PER-CALLER  as a telnet server of its own (--telnet, no drop file): sessions\n"
        "                      at once in all and from one address (default 16/4); a caller beyond\n"
        "                      them reads that all nodes are busy\n"
        "  --help              show this text\n";
    return text;
}

std::vector<std::string> ProgramArguments(int argc, char** argv, const char* passed, bool& fromLauncher) {
    fromLauncher = false;
    if (argc > 1) return std::vector<std::string>(argv + 1, argv + argc);
    if (!passed || !*passed) return {};
    std::vector<std::string> arguments(1);
    for (const char* c = passed; *c; ++c) {
        if (*c == LauncherArgumentSeparator)
            arguments.emplace_back();
        else
            arguments.back().push_back(*c);
    }
    fromLauncher = true;
    return arguments;
}

int HandleCommandLine(const std::vector<std::string>& arguments, const char* program, bool fromLauncher,
                      DoorOptions& options) {
    ParsedOptions parsed = ParseDoorOptions(arguments);
    const char* lineStart = fromLauncher ? "\n" : "";
    if (!parsed.error.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s%s: %s\nTry '%s --help' for the options.\n", lineStart, program,
                     parsed.error.c_str(), program);
        return BadOptionStatus;
    }
    if (parsed.options.help) {
        // The launcher prints nothing of its own in front of the help.
        std::fputs(DoorUsage(program).c_str(), stdout);
        std::fflush(stdout);
        return 0;
    }
    options = parsed.options;
    return -1;
}

}  // namespace door
