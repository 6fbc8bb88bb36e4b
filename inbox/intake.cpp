// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/intake.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "appgen/interview/output_file.h"
#include "inbox/limits.h"

namespace inbox {

Intake::Intake(Store store, std::string outFolder, StoredHook stored,
               std::function<void(const std::string&)> log)
    : store_(std::move(store)),
      outFolder_(std::move(outFolder)),
      stored_(std::move(stored)),
      log_(std::move(log)) {}

Intake::~Intake() {
    Stop();
}

void Intake::Submit(NewApplication application, IntakeDone done) {
    std::unique_lock lock(mutex_);
    if (stopping_) {
        lock.unlock();
        IntakeOutcome outcome;
        outcome.error = "the inbox is stopping";
        if (done) done(outcome);
        return;
    }
    queue_.push_back({std::move(application), std::move(done)});
    lock.unlock();
    wake_.notify_one();
}

void Intake::Start() {
    thread_ = std::thread([this] { Run(); });
}

void Intake::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

// The door's own naming: the program's name, or the next free numbered one; never over a file. The
// database is the record that survives a crash (the 201 waits for it); OUTDIR holds copies for the
// group's own scripts, each whole under its name or not there (StoreFile), their names stored in one
// transaction.
void Intake::WriteOutFiles(std::vector<OutFile>& files) {
    if (outFolder_.empty() || files.empty()) return;
    std::vector<std::pair<int64_t, std::string>> written;
    for (OutFile& file : files) {
        char chosen[256] = "";
        const int error =
            appgen::StoreFile(outFolder_.c_str(), file.application->fileName.c_str(), file.application->body,
                              appgen::Naming::NextFree, chosen, sizeof chosen);
        if (error == 0) {
            written.emplace_back(file.id, chosen);
            file.name = chosen;
        } else {
            log_("application " + std::to_string(file.id) + " stored, but not written into " + outFolder_ +
                 ": " + std::strerror(error) + " (written at the next start)");
        }
    }
    if (const auto error = store_.SetOutFiles(written)) {
        log_("the names of " + std::to_string(written.size()) +
             " file(s) in OUTDIR were not stored: " + error->message);
        for (OutFile& file : files) file.name.clear();
    }
}

// A crash between the file and the database's note of its name leaves the file: it is taken, not
// written twice.
std::string Intake::AdoptWrittenFile(const ApplicationRow& row) {
    const int folder = ::open(outFolder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {};
    std::string adopted;
    const std::string stem = row.fileName.substr(0, row.fileName.rfind('.'));
    for (int number = 0; number <= appgen::MostNumberedFiles && adopted.empty(); ++number) {
        char ending[16] = ".APP";
        if (number > 0) std::snprintf(ending, sizeof ending, ".A%02d", number);
        const std::string name = stem + ending;
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        std::string bytes(row.body.size() + 1, '\0');
        const ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        if (n == static_cast<ssize_t>(row.body.size()) && bytes.compare(0, row.body.size(), row.body) == 0 &&
            !store_.HasOutFile(name) && !store_.SetOutFile(row.id, name))
            adopted = name;
    }
    ::close(folder);
    return adopted;
}

void Intake::Reconcile() {
    if (outFolder_.empty()) return;
    for (ApplicationRow& row : store_.WithoutOutFile()) {
        if (const std::string adopted = AdoptWrittenFile(row); !adopted.empty()) {
            log_("application " + std::to_string(row.id) + " found in OUTDIR as " + adopted);
            continue;
        }
        NewApplication application;
        application.fileName = row.fileName;
        application.body = std::move(row.body);
        std::vector<OutFile> file{{row.id, &application, {}}};
        WriteOutFiles(file);
        if (!file[0].name.empty())
            log_("application " + std::to_string(row.id) + " written into OUTDIR as " + file[0].name);
    }
}

void Intake::Run() {
    for (;;) {
        std::vector<Item> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            while (!queue_.empty() && batch.size() < static_cast<size_t>(MaxBatch)) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
        }
        std::vector<NewApplication*> fresh;
        std::vector<Item*> owners;
        for (Item& item : batch) {
            // A door's file seen twice (an event and a rescan) is stored once.
            if (item.application.source == "door" && store_.HasOutFile(item.application.outFile)) {
                if (item.done) item.done(IntakeOutcome{});
                continue;
            }
            fresh.push_back(&item.application);
            owners.push_back(&item);
        }
        std::vector<int64_t> ids;
        if (const auto error = store_.Insert(fresh, ids)) {
            IntakeOutcome outcome;
            outcome.full = error->code == SQLITE_FULL;
            outcome.error = error->message;
            log_("storing " + std::to_string(fresh.size()) + " application(s) failed: " + error->message);
            for (Item* item : owners)
                if (item->done) item->done(outcome);
            continue;
        }
        std::vector<OutFile> files;
        for (size_t i = 0; i < owners.size(); ++i)
            if (owners[i]->application.source == "web")
                files.push_back({ids[i], &owners[i]->application, {}});
        WriteOutFiles(files);
        for (const OutFile& file : files) file.application->outFile = file.name;
        for (size_t i = 0; i < owners.size(); ++i) {
            NewApplication& application = owners[i]->application;
            IntakeOutcome outcome;
            outcome.stored = true;
            outcome.id = ids[i];
            outcome.outFile = application.outFile;
            if (owners[i]->done) owners[i]->done(outcome);
            const std::string path =
                outcome.outFile.empty() ? std::string() : outFolder_ + "/" + outcome.outFile;
            log_("application " + std::to_string(ids[i]) + " from " + application.source + " stored" +
                 (outcome.outFile.empty() ? std::string() : " as " + outcome.outFile));
            if (stored_) stored_(application, outcome, path);
        }
    }
}

}  // namespace inbox
