// SPDX-License-Identifier: GPL-2.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include "door/connection.h"

namespace {

TEST(DoorConnection, TheBoardsSocketOrTheStandardStreams) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int closedFd = pipeFds[1] + 10;  // nothing open there
    struct Case {
        const char* what;
        door::DropFileKind kind;
        door::CommType commType;
        int socket;
        bool stdio, telnet;
        bool ok;
        int fd = 0;  // both directions
        bool isSocket = false;
        std::string error = "";
    };
    const Case cases[] = {
        {"DOOR32.SYS socket", door::DropFileKind::Door32, door::CommType::Telnet, pair[0], false, false, true,
         pair[0], true},
        {"DOOR32.SYS socket speaking raw telnet", door::DropFileKind::Door32, door::CommType::Telnet, pair[0],
         false, true, true, pair[0], true},
        {"DOOR32.SYS local", door::DropFileKind::Door32, door::CommType::Local, -1, false, false, true, 0,
         false},
        {"--stdio wins over the socket", door::DropFileKind::Door32, door::CommType::Telnet, pair[0], true,
         false, true, 0, false},
        {"DOOR.SYS", door::DropFileKind::DoorSys, door::CommType::Local, -1, false, false, true, 0, false},
        {"--stdio alone", door::DropFileKind::None, door::CommType::Local, -1, true, true, true, 0, false},
        {"--stdio with a board that names no socket", door::DropFileKind::Door32, door::CommType::Telnet, -1,
         true, false, true, 0, false},
        {"no socket named and no --stdio", door::DropFileKind::Door32, door::CommType::Telnet, -1, false,
         false, false, 0, false,
         "DOOR32.SYS names no socket on line 2 (comm type 2): a board that runs its doors on the standard "
         "streams needs --stdio"},
        {"a pipe is no socket", door::DropFileKind::Door32, door::CommType::Telnet, pipeFds[0], false, false,
         false},
        {"a closed descriptor", door::DropFileKind::Door32, door::CommType::Telnet, closedFd, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        door::DoorOptions options;
        options.door = true;
        options.dropFileKind = c.kind;
        options.stdio = c.stdio;
        options.telnet = c.telnet;
        door::DropFile file;
        file.commType = c.commType;
        file.socket = c.socket;
        door::BoardConnection connection;
        std::string error;
        ASSERT_EQ(door::ChooseConnection(options, file, connection, error), c.ok) << error;
        if (!c.ok) {
            EXPECT_EQ(error, !c.error.empty() ? c.error
                                              : "DOOR32.SYS names socket " + std::to_string(c.socket) +
                                                    ", which is not an open socket");
            continue;
        }
        EXPECT_EQ(connection.inputFd, c.fd);
        EXPECT_EQ(connection.outputFd, c.isSocket ? c.fd : 1);
        EXPECT_EQ(connection.socket, c.isSocket);
        EXPECT_EQ(connection.telnet, c.telnet);
    }
    for (int fd : {pair[0], pair[1], pipeFds[0], pipeFds[1]}) close(fd);
}

}  // namespace
