// SPDX-License-Identifier: GPL-2.0-or-later
// WAL with synchronous=FULL: a commit returns only once the log is on the disk, so an acknowledged
// application survives a crash of the process and of the machine; a half transaction never shows.
// Many applications share one commit (the intake batches them), which keeps that affordable.
#include "inbox/store.h"

#include <algorithm>
#include <ctime>

namespace inbox {

namespace {

// IF NOT EXISTS lets Open run on an existing database without change. out_file is UNIQUE, yet NULL
// rows can repeat, so any number of applications may still wait without a file; status and source
// are restricted by CHECK.
constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS applications (
  id INTEGER PRIMARY KEY,
  received INTEGER NOT NULL,
  source TEXT NOT NULL CHECK (source IN ('web', 'door')),
  handle BLOB NOT NULL,
  positions TEXT NOT NULL,
  file_name BLOB NOT NULL,
  out_file BLOB UNIQUE,
  address TEXT NOT NULL DEFAULT '',
  node INTEGER NOT NULL DEFAULT 0,
  alias BLOB NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'read', 'accepted', 'declined')),
  body BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS notes (
  id INTEGER PRIMARY KEY,
  application INTEGER NOT NULL REFERENCES applications(id),
  at INTEGER NOT NULL,
  reviewer TEXT NOT NULL,
  text TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS users (name TEXT PRIMARY KEY, hash TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  token BLOB PRIMARY KEY, user TEXT NOT NULL, csrf TEXT NOT NULL, expires INTEGER NOT NULL);
)";

// One prepared statement, finalized on every path.
class Statement {
  public:
    // A failed prepare leaves stmt_ null; Step then reports SQLITE_ERROR and nothing runs.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds as BLOB, so bytes are stored and compared exactly; SQLite never equals a BLOB to TEXT,
    // so lookups on handle, file_name, out_file or alias must use this overload as Insert does.
    Statement& Bind(int i, const std::string& text) {
        sqlite3_bind_blob(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // For TEXT columns and the CHECK lists: a 'web' bound as a blob would fail the source and
    // status checks.
    Statement& BindText(int i, const std::string& text) {
        sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int i, int64_t value) {
        sqlite3_bind_int64(stmt_, i, value);
        return *this;
    }
    int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    // Reads any column as raw bytes; SQL NULL comes back as an empty string.
    std::string Text(int column) {
        const void* data = sqlite3_column_blob(stmt_, column);
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
    }
    int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// ReadRow reads by position 0 to 10, so this order is fixed; a query that appends ", body" puts it
// at 11. A NULL out_file reads as "".
constexpr const char* RowColumns =
    "id, received, source, handle, positions, file_name, coalesce(out_file, ''), address, node, alias, "
    "status";

ApplicationRow ReadRow(Statement& s) {
    ApplicationRow row;
    row.id = s.Int(0);
    row.received = s.Int(1);
    row.source = s.Text(2);
    row.handle = s.Text(3);
    row.positions = s.Text(4);
    row.fileName = s.Text(5);
    row.outFile = s.Text(6);
    row.address = s.Text(7);
    row.node = static_cast<int>(s.Int(8));
    row.alias = s.Text(9);
    row.status = s.Text(10);
    return row;
}

// withBody must be true only when the query selected body as column 11.
std::vector<ApplicationRow> Rows(Statement& s, bool withBody) {
    std::vector<ApplicationRow> rows;
    while (s.Step() == SQLITE_ROW) {
        rows.push_back(ReadRow(s));
        if (withBody) rows.back().body = s.Text(11);
    }
    return rows;
}

std::vector<ApplicationRow> Rows(sqlite3* db, const std::string& sql, bool withBody) {
    Statement s(db, sql.c_str());
    return Rows(s, withBody);
}

// sqlite3_exec runs every statement in the string, which the multi-statement Schema needs; any
// error collapses to false.
bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

// NOMUTEX means the connection takes no lock of its own, so users of one Store must serialize
// their calls. The 10-second busy timeout waits out locks held by other connections.
std::optional<Store> Store::Open(const std::string& dir, int64_t maxBytes, std::string& why) {
    sqlite3* db = nullptr;
    const std::string path = dir + "/inbox.sqlite";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        why = path + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 10000);
    Store store(db);
    if (!Exec(db, "PRAGMA journal_mode=WAL") || !Exec(db, "PRAGMA synchronous=FULL") ||
        !Exec(db, "PRAGMA foreign_keys=ON") || !Exec(db, Schema)) {
        why = path + ": " + sqlite3_errmsg(db);
        return std::nullopt;
    }
    if (maxBytes > 0) {
        // The cap is in pages: a maxBytes of 1000000 gives 1000000 / 4096 + 1 = 245 pages, about
        // 1003520 bytes; writes beyond it fail with SQLITE_FULL.
        const std::string pages = "PRAGMA max_page_count=" + std::to_string(maxBytes / 4096 + 1);
        Exec(db, "PRAGMA page_size=4096");
        Exec(db, pages.c_str());
    }
    return store;
}

Store::~Store() {
    if (db_) sqlite3_close(db_);
}

// The whole batch commits or none of it does; ids follows the batch order and is emptied on
// failure. BEGIN IMMEDIATE takes the write lock before the first insert.
std::optional<StoreError> Store::Insert(std::vector<NewApplication*>& batch, std::vector<int64_t>& ids) {
    ids.clear();
    const auto fail = [&] {
        // The message and code are read before ROLLBACK can replace them; masking with 0xFF turns
        // an extended code into its primary one.
        StoreError error{sqlite3_extended_errcode(db_) & 0xFF, sqlite3_errmsg(db_)};
        Exec(db_, "ROLLBACK");
        ids.clear();
        return error;
    };
    if (!Exec(db_, "BEGIN IMMEDIATE")) return fail();
    // Every application in one batch gets the same received time.
    const int64_t now = std::time(nullptr);
    for (NewApplication* a : batch) {
        Statement s(db_,
                    "INSERT INTO applications (received, source, handle, positions, file_name, out_file, "
                    "address, node, alias, body) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.Bind(1, now)
            .BindText(2, a->source)
            .Bind(3, a->handle)
            .BindText(4, a->positions)
            .Bind(5, a->fileName);
        if (!a->outFile.empty()) s.Bind(6, a->outFile);  // unbound is NULL: not yet in OUTDIR
        s.BindText(7, a->address).Bind(8, static_cast<int64_t>(a->node)).Bind(9, a->alias);
        s.Bind(10, a->body);
        if (s.Step() != SQLITE_DONE) return fail();
        ids.push_back(sqlite3_last_insert_rowid(db_));
    }
    if (!Exec(db_, "COMMIT")) return fail();
    return std::nullopt;
}

// A missing id updates no row and still reports success; a name another row already holds fails on
// UNIQUE.
std::optional<StoreError> Store::SetOutFile(int64_t id, const std::string& outFile) {
    Statement s(db_, "UPDATE applications SET out_file = ? WHERE id = ?");
    s.Bind(1, outFile).Bind(2, id);
    if (s.Step() != SQLITE_DONE) return StoreError{sqlite3_errcode(db_), sqlite3_errmsg(db_)};
    return std::nullopt;
}

// All names are set in one transaction: one failing update rolls back the others.
std::optional<StoreError> Store::SetOutFiles(const std::vector<std::pair<int64_t, std::string>>& names) {
    if (names.empty()) return std::nullopt;
    const auto fail = [&] {
        StoreError error{sqlite3_errcode(db_), sqlite3_errmsg(db_)};
        Exec(db_, "ROLLBACK");
        return error;
    };
    if (!Exec(db_, "BEGIN IMMEDIATE")) return fail();
    for (const auto& [id, name] : names) {
        Statement s(db_, "UPDATE applications SET out_file = ? WHERE id = ?");
        s.Bind(1, name).Bind(2, id);
        if (s.Step() != SQLITE_DONE) return fail();
    }
    if (!Exec(db_, "COMMIT")) return fail();
    return std::nullopt;
}

// Web applications not yet written out, oldest first, bodies included.
std::vector<ApplicationRow> Store::WithoutOutFile() {
    return Rows(db_,
                std::string("SELECT ") + RowColumns +
                    ", body FROM applications WHERE out_file IS NULL AND source = 'web' ORDER BY id",
                true);
}

bool Store::HasOutFile(const std::string& outFile) {
    Statement s(db_, "SELECT 1 FROM applications WHERE out_file = ?");
    s.Bind(1, outFile);
    return s.Step() == SQLITE_ROW;
}

// Only door rows change; false when no door application has that file.
bool Store::SetDoorCaller(const std::string& outFile, int node, const std::string& alias) {
    Statement s(db_, "UPDATE applications SET node = ?, alias = ? WHERE out_file = ? AND source = 'door'");
    s.Bind(1, static_cast<int64_t>(node)).Bind(2, alias).Bind(3, outFile);
    return s.Step() == SQLITE_DONE && sqlite3_changes(db_) > 0;
}

// Pages back from an id, newest first: below 100 with count 20 gives ids 99 down to 80.
std::vector<ApplicationRow> Store::Older(int64_t below, int count) {
    Statement s(db_, (std::string("SELECT ") + RowColumns +
                      " FROM applications WHERE id < ? ORDER BY id DESC LIMIT ?")
                         .c_str());
    s.Bind(1, below).Bind(2, static_cast<int64_t>(count));
    return Rows(s, false);
}

// Takes the nearest rows above and reverses them, so both pagers list newest first: above 100 with
// count 20 shows 120 down to 101.
std::vector<ApplicationRow> Store::Newer(int64_t above, int count) {
    Statement s(db_,
                (std::string("SELECT ") + RowColumns + " FROM applications WHERE id > ? ORDER BY id LIMIT ?")
                    .c_str());
    s.Bind(1, above).Bind(2, static_cast<int64_t>(count));
    std::vector<ApplicationRow> rows = Rows(s, false);
    std::reverse(rows.begin(), rows.end());
    return rows;
}

std::pair<int64_t, int64_t> Store::IdRange() {
    // An empty table gives (0, 0).
    Statement s(db_, "SELECT ifnull(min(id), 0), ifnull(max(id), 0) FROM applications");
    return s.Step() == SQLITE_ROW ? std::pair(s.Int(0), s.Int(1)) : std::pair<int64_t, int64_t>(0, 0);
}

std::optional<ApplicationRow> Store::Application(int64_t id) {
    Statement s(db_, (std::string("SELECT ") + RowColumns + ", body FROM applications WHERE id = ?").c_str());
    s.Bind(1, id);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    ApplicationRow row = ReadRow(s);
    row.body = s.Text(11);
    return row;
}

// Loads every application with its body into memory, oldest first.
std::vector<ApplicationRow> Store::All() {
    return Rows(db_, std::string("SELECT ") + RowColumns + ", body FROM applications ORDER BY id", true);
}

bool Store::SetStatus(int64_t id, const std::string& status) {
    Statement s(db_, "UPDATE applications SET status = ? WHERE id = ?");
    s.BindText(1, status).Bind(2, id);
    // false both for an unknown id and for a status the CHECK refuses.
    return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

// With foreign_keys on, a note for an id with no application fails the insert and returns false.
bool Store::AddNote(int64_t id, const std::string& reviewer, const std::string& text) {
    Statement s(db_, "INSERT INTO notes (application, at, reviewer, text) VALUES (?, ?, ?, ?)");
    s.Bind(1, id).Bind(2, static_cast<int64_t>(std::time(nullptr))).BindText(3, reviewer).BindText(4, text);
    return s.Step() == SQLITE_DONE;
}

std::vector<Note> Store::Notes(int64_t id) {
    Statement s(db_, "SELECT at, reviewer, text FROM notes WHERE application = ? ORDER BY id");
    s.Bind(1, id);
    std::vector<Note> notes;
    while (s.Step() == SQLITE_ROW) notes.push_back({s.Int(0), s.Text(1), s.Text(2)});
    return notes;
}

int64_t Store::Count() {
    Statement s(db_, "SELECT count(*) FROM applications");
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

// A duplicate name gives a readable reason; other failures pass SQLite's message on.
bool Store::AddUser(const std::string& name, const std::string& hash, std::string& why) {
    Statement s(db_, "INSERT INTO users (name, hash, created) VALUES (?, ?, ?)");
    s.BindText(1, name).BindText(2, hash).Bind(3, static_cast<int64_t>(std::time(nullptr)));
    if (s.Step() == SQLITE_DONE) return true;
    why = sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_PRIMARYKEY ? "a reviewer of that name exists"
                                                                        : sqlite3_errmsg(db_);
    return false;
}

// The user's sessions go first; true only when a user of that name existed.
bool Store::DeleteUser(const std::string& name) {
    Statement sessions(db_, "DELETE FROM sessions WHERE user = ?");
    sessions.BindText(1, name).Step();
    Statement s(db_, "DELETE FROM users WHERE name = ?");
    s.BindText(1, name);
    return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

std::vector<std::string> Store::Users() {
    Statement s(db_, "SELECT name FROM users ORDER BY name");
    std::vector<std::string> names;
    while (s.Step() == SQLITE_ROW) names.push_back(s.Text(0));
    return names;
}

std::optional<std::string> Store::PasswordHash(const std::string& name) {
    Statement s(db_, "SELECT hash FROM users WHERE name = ?");
    s.BindText(1, name);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Text(0);
}

void Store::AddSession(const std::string& tokenHash, const std::string& user, const std::string& csrf,
                       int64_t expires) {
    // Every login also purges expired sessions, which keeps the table from growing.
    Statement old(db_, "DELETE FROM sessions WHERE expires < ?");
    old.Bind(1, static_cast<int64_t>(std::time(nullptr))).Step();
    Statement s(db_, "INSERT INTO sessions (token, user, csrf, expires) VALUES (?, ?, ?, ?)");
    s.Bind(1, tokenHash).BindText(2, user).BindText(3, csrf).Bind(4, expires);
    s.Step();
}

// The join makes a session of a deleted user find nothing; a session whose expiry equals now is
// already expired.
std::optional<Session> Store::FindSession(const std::string& tokenHash, int64_t now) {
    Statement s(db_,
                "SELECT s.user, s.csrf FROM sessions s JOIN users u ON u.name = s.user "
                "WHERE s.token = ? AND s.expires > ?");
    s.Bind(1, tokenHash).Bind(2, now);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return Session{s.Text(0), s.Text(1)};
}

void Store::DeleteSession(const std::string& tokenHash) {
    Statement s(db_, "DELETE FROM sessions WHERE token = ?");
    s.Bind(1, tokenHash).Step();
}

}  // namespace inbox
