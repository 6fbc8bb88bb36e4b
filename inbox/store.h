// SPDX-License-Identifier: GPL-2.0-or-later
// The inbox's one database (SQLite, WAL): applications with their original bytes, notes, reviewers
// and sessions. Every call is one statement or one transaction; a Store is used by one thread at a
// time (each thread that needs one opens its own).
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace inbox {

struct NewApplication {
    std::string source;  // "web" or "door"
    std::string handle;
    std::string positions;  // labels, one per line
    std::string fileName;   // the program's name for it
    std::string outFile;    // the name it has in OUTDIR, when it has one
    std::string address;    // who sent it (web)
    int node = 0;           // the door's node, 0 when unknown
    std::string alias;      // the door's caller, when known
    std::string body;
};

struct ApplicationRow {
    int64_t id = 0;
    int64_t received = 0;
    std::string source, handle, positions, fileName, outFile, address, alias, status;
    int node = 0;
    std::string body;  // only from Application()
};

struct Note {
    int64_t at = 0;
    std::string reviewer, text;
};

struct Session {
    std::string user, csrf;
};

// Errors carry SQLite's code: SQLITE_FULL is a full disk or the size limit.
struct StoreError {
    int code;
    std::string message;
};

class Store {
  public:
    // Opens (creates) DIR/inbox.sqlite; maxBytes > 0 caps the database's size.
    static std::optional<Store> Open(const std::string& dir, int64_t maxBytes, std::string& why);
    Store(Store&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
    Store(const Store&) = delete;
    ~Store();

    // All in one transaction, committed durably before it returns; ids in order, or the error.
    std::optional<StoreError> Insert(std::vector<NewApplication*>& batch, std::vector<int64_t>& ids);
    std::optional<StoreError> SetOutFile(int64_t id, const std::string& outFile);
    // Many at once, in one transaction.
    std::optional<StoreError> SetOutFiles(const std::vector<std::pair<int64_t, std::string>>& names);
    // Web applications that have no file in OUTDIR yet (a crash or a full OUTDIR between).
    std::vector<ApplicationRow> WithoutOutFile();
    bool HasOutFile(const std::string& outFile);
    // The door's node and caller for its stored file; false when no such file is stored (yet).
    bool SetDoorCaller(const std::string& outFile, int node, const std::string& alias);

    // The review list's pages, newest first, without bodies: at most `count` older than `below`, or
    // the `count` just newer than `above`. By id, so a page stays the same when applications arrive.
    std::vector<ApplicationRow> Older(int64_t below, int count);
    std::vector<ApplicationRow> Newer(int64_t above, int count);
    // The lowest and highest id stored; 0, 0 when there is none.
    std::pair<int64_t, int64_t> IdRange();
    std::optional<ApplicationRow> Application(int64_t id);
    std::vector<ApplicationRow> All();  // with bodies, oldest first (the export)
    bool SetStatus(int64_t id, const std::string& status);
    bool AddNote(int64_t id, const std::string& reviewer, const std::string& text);
    std::vector<Note> Notes(int64_t id);
    int64_t Count();

    bool AddUser(const std::string& name, const std::string& hash, std::string& why);
    bool DeleteUser(const std::string& name);
    std::vector<std::string> Users();
    std::optional<std::string> PasswordHash(const std::string& name);

    void AddSession(const std::string& tokenHash, const std::string& user, const std::string& csrf,
                    int64_t expires);
    std::optional<Session> FindSession(const std::string& tokenHash, int64_t now);
    void DeleteSession(const std::string& tokenHash);

  private:
    explicit Store(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace inbox
