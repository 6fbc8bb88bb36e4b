// SPDX-License-Identifier: GPL-2.0-or-later
// The door's files in OUTDIR: inotify says when one is closed or moved in, a look over the folder
// every two seconds catches what it missed (and what came while the inbox was down). Each complete
// application file not yet in the inbox goes to the intake marked as the door's; the door's log,
// when given, adds the node and the caller's alias once its line is written.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "inbox/intake.h"
#include "inbox/store.h"

namespace inbox {

class DoorWatch {
  public:
    DoorWatch(std::string outFolder, std::string doorLog, Store store, Intake& intake,
              std::function<void(const std::string&)> log);
    ~DoorWatch();
    DoorWatch(const DoorWatch&) = delete;

    bool Start(std::string& why);
    void Stop();

  private:
    void Run();
    void Look(const std::string& name, bool closed);
    void Rescan();
    void ReadDoorLog();
    void GiveCallers();

    std::string outFolder_, doorLog_;
    Store store_;
    Intake& intake_;
    std::function<void(const std::string&)> log_;
    int inotify_ = -1;
    int wakePipe_[2] = {-1, -1};
    std::set<std::string> taken_;
    std::map<std::string, std::pair<int, std::string>> callers_;  // file name: node, alias
    off_t logRead_ = 0;
    std::thread thread_;
};

// A door's application file name: NAME.APP or NAME.A01 ... NAME.A99, not hidden.
bool IsApplicationFileName(const std::string& name);

}  // namespace inbox
