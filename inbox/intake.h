// SPDX-License-Identifier: GPL-2.0-or-later
// The one writer: applications from the web and the door queue here, a thread commits whatever has
// gathered in one durable transaction, then writes the web's files into OUTDIR with the door's naming
// and tells whoever waits. Slow disks never hold the server's threads.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "inbox/store.h"

namespace inbox {

struct IntakeOutcome {
    bool stored = false;
    bool full = false;  // the disk or the size limit
    int64_t id = 0;
    std::string outFile;  // empty when OUTDIR could not take it (it is kept in the database)
    std::string error;
};

using IntakeDone = std::function<void(const IntakeOutcome&)>;
// Called on the writer's thread for each application stored (notifications).
using StoredHook =
    std::function<void(const NewApplication&, const IntakeOutcome&, const std::string& outPath)>;

class Intake {
  public:
    // outFolder may be empty (no OUTDIR); logs go to `log`.
    Intake(Store store, std::string outFolder, StoredHook stored,
           std::function<void(const std::string&)> log);
    ~Intake();
    Intake(const Intake&) = delete;

    // `done` runs on the writer's thread once the application is committed or refused.
    void Submit(NewApplication application, IntakeDone done);
    // Writes OUTDIR's files for applications stored without one; runs before Start.
    void Reconcile();
    void Start();
    // Finishes everything queued, then the thread ends.
    void Stop();

  private:
    struct Item {
        NewApplication application;
        IntakeDone done;
    };
    void Run();
    std::string AdoptWrittenFile(const ApplicationRow& row);
    struct OutFile {
        int64_t id;
        NewApplication* application;
        std::string name;  // what it was written as; empty when it was not
    };
    void WriteOutFiles(std::vector<OutFile>& files);

    Store store_;
    std::string outFolder_;
    StoredHook stored_;
    std::function<void(const std::string&)> log_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace inbox
