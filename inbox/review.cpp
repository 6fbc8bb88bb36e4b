// SPDX-License-Identifier: GPL-2.0-or-later
#include "inbox/review.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <ctime>

#include "inbox/limits.h"
#include "inbox/passwords.h"
#include "inbox/zip_writer.h"
#include "platform/cp437.h"

namespace inbox {

namespace {

constexpr const char* CookieName = "vaskinbox";
constexpr int ListPageSize = 50;
constexpr const char* Statuses[] = {"new", "read", "accepted", "declined"};

constexpr const char* Style = R"(
@font-face { font-family: vga; src: url(/review/vga.woff2) format("woff2"); }
body { font: 16px/1.4 system-ui, sans-serif; margin: 0 auto; max-width: 60em; padding: 0.5em; }
table { border-collapse: collapse; width: 100%; }
td, th { text-align: left; padding: 0.3em; border-bottom: 1px solid #ccc; vertical-align: top; }
pre.vga { font-family: vga, monospace; font-size: 16px; line-height: 16px; background: #000; color: #aaa;
  padding: 8px; overflow-x: auto; white-space: pre; }
.status-new { font-weight: bold; }
form.inline { display: inline; }
textarea { width: 100%; min-height: 5em; }
input, button, select, textarea { font-size: 1em; }
)";

std::string Page(const std::string& title, const std::string& body) {
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           Html(title) + "</title><link rel=\"stylesheet\" href=\"/review/style.css\"></head><body>\n" +
           body + "</body></html>\n";
}

std::string Time(int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
    return text;
}

std::string CookieOf(const Request& request) {
    const std::string header = request.Header("cookie");
    const std::string key = std::string(CookieName) + "=";
    for (size_t at = 0; at < header.size();) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ';')) ++at;
        const size_t end = std::min(header.find(';', at), header.size());
        if (header.compare(at, key.size(), key) == 0)
            return header.substr(at + key.size(), end - at - key.size());
        at = end;
    }
    return {};
}

std::string CsrfField(const Session& session) {
    return "<input type=\"hidden\" name=\"csrf\" value=\"" + Html(session.csrf) + "\">";
}

std::string Positions(const std::string& lines) {
    std::string out;
    for (size_t at = 0; at <= lines.size() && !lines.empty();) {
        const size_t end = std::min(lines.find('\n', at), lines.size());
        if (!out.empty()) out += ", ";
        out += Cp437Html(lines.substr(at, end - at));
        at = end + 1;
    }
    return out.empty() ? "none" : out;
}

// A name a browser and an unzip may safely use: the program's name is CP437 and a door's may hold
// anything but a slash; what is not plain ASCII becomes '_'.
std::string SafeFileName(const std::string& name) {
    std::string safe;
    for (const char c : name)
        safe +=
            (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '-'
                ? c
                : '_';
    if (safe.empty() || safe[0] == '.') safe.insert(0, "_");
    return safe;
}

bool ParseId(const std::string& text, int64_t& id) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    return error == std::errc() && end == text.data() + text.size() && id > 0;
}

}  // namespace

std::string Html(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Cp437Html(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        if (byte == '\n')
            out += '\n';
        else
            out += Html(std::string(platform::Cp437ToUtf8[byte]));
    }
    return out;
}

Review::Review(Store store, std::string fontPath, std::function<void(const std::string&)> log)
    : store_(std::move(store)),
      fontPath_(std::move(fontPath)),
      log_(std::move(log)),
      failedByAddress_(FailedLoginsPerWindow, std::chrono::seconds(FailedLoginWindowSeconds)),
      failedByName_(FailedLoginsPerWindow, std::chrono::seconds(FailedLoginWindowSeconds)) {}

Response Review::LoginForm(const std::string& message, int status) {
    Response r;
    r.status = status;
    r.body = Page("Inbox: log in",
                  "<h1>Log in</h1>" +
                      (message.empty() ? std::string() : "<p role=\"alert\">" + Html(message) + "</p>") +
                      "<form method=\"post\" action=\"/review/login\">"
                      "<p><label>Name <input name=\"user\" autocomplete=\"username\" required></label></p>"
                      "<p><label>Password <input name=\"password\" type=\"password\" "
                      "autocomplete=\"current-password\" required></label></p>"
                      "<p><button>Log in</button></p></form>\n");
    return r;
}

Response Review::Login(const Request& request) {
    const std::string user = request.Field("user");
    const std::string password = request.Field("password");
    const int wait = std::max(failedByAddress_.RetryAfter(request.address), failedByName_.RetryAfter(user));
    if (wait > 0) {
        Response r = LoginForm("Too many failed logins; try again later.", 429);
        r.headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    std::optional<std::string> hash;
    {
        std::lock_guard lock(storeMutex_);
        hash = store_.PasswordHash(user);
    }
    if (!hash || password.size() > MaxPasswordLength || !PasswordMatches(*hash, password)) {
        failedByAddress_.Add(request.address);
        failedByName_.Add(user);
        log_("failed login from " + request.address);
        return LoginForm("Wrong name or password.", 401);
    }
    const std::string token = RandomToken();
    {
        std::lock_guard lock(storeMutex_);
        store_.AddSession(TokenDigest(token), user, RandomToken(), std::time(nullptr) + SessionHours * 3600);
    }
    log_("reviewer " + user + " logged in from " + request.address);
    Response r = Redirect("/review");
    r.headers.emplace_back("Set-Cookie", std::string(CookieName) + "=" + token +
                                             "; Path=/review; HttpOnly; SameSite=Strict; Max-Age=" +
                                             std::to_string(SessionHours * 3600) +
                                             (request.secure ? "; Secure" : ""));
    return r;
}

// A page of the list: the newest, or those older than ?before=ID, or those just newer than ?after=ID.
// Pages are cut by id, so the links on a page lead to the same pages however many arrive meanwhile.
Response Review::List(const Request& request, const Session& session) {
    std::vector<ApplicationRow> rows;
    std::pair<int64_t, int64_t> ids;
    int64_t before = 0, after = 0;
    {
        std::lock_guard lock(storeMutex_);
        const bool newer = ParseId(request.Argument("after"), after);
        if (newer) rows = store_.Newer(after, ListPageSize);
        // Near the top a short page of newer ones would hide some of what the newest page shows.
        if (rows.size() < static_cast<size_t>(ListPageSize)) {
            const bool older = !newer && ParseId(request.Argument("before"), before);
            rows = store_.Older(older ? before : INT64_MAX, ListPageSize);
        }
        ids = store_.IdRange();
    }
    std::string body = "<h1>Applications</h1><p>" + Html(session.user) +
                       " · <a href=\"/review/export.zip\">Export all (ZIP)</a> · "
                       "<form class=\"inline\" method=\"post\" action=\"/review/logout\">" +
                       CsrfField(session) + "<button>Log out</button></form></p>\n";
    std::string links;
    if (!rows.empty() && ids.second > rows.front().id)
        links += "<a href=\"/review?after=" + std::to_string(rows.front().id) + "\">Newer</a>";
    if (!rows.empty() && ids.first < rows.back().id)
        links += std::string(links.empty() ? "" : " · ") +
                 "<a href=\"/review?before=" + std::to_string(rows.back().id) + "\">Older</a>";
    if (!links.empty()) links = "<p class=\"pages\">" + links + "</p>\n";
    if (rows.empty() && ids.second > 0)
        body += "<p>No applications here. <a href=\"/review\">The newest</a></p>\n";
    else if (rows.empty())
        body += "<p>No applications yet.</p>\n";
    else {
        body +=
            "<table><tr><th>Handle</th><th>Positions</th><th>From</th><th>Received</th><th>Status</th></"
            "tr>\n";
        for (const ApplicationRow& row : rows) {
            body += "<tr class=\"status-" + row.status + "\"><td><a href=\"/review/a/" +
                    std::to_string(row.id) + "\">" + Cp437Html(row.handle) + "</a></td><td>" +
                    Positions(row.positions) + "</td><td>" + row.source +
                    (row.node > 0 ? " (node " + std::to_string(row.node) + ")" : "") + "</td><td>" +
                    Time(row.received) + "</td><td>" + row.status + "</td></tr>\n";
        }
        body += "</table>\n" + links;
    }
    Response r;
    r.body = Page("Inbox", body);
    return r;
}

Response Review::Show(const Session& session, int64_t id) {
    std::optional<ApplicationRow> row;
    std::vector<Note> notes;
    {
        std::lock_guard lock(storeMutex_);
        row = store_.Application(id);
        if (row && row->status == "new") {
            store_.SetStatus(id, "read");
            row->status = "read";
        }
        notes = store_.Notes(id);
    }
    if (!row) return JsonError(404, "no such application");
    const std::string base = "/review/a/" + std::to_string(id);
    std::string body =
        "<p><a href=\"/review\">All applications</a></p><h1>" + Cp437Html(row->handle) + "</h1>";
    body += "<p>From " + row->source;
    if (row->node > 0) body += ", node " + std::to_string(row->node);
    if (!row->alias.empty()) body += ", caller " + Cp437Html(row->alias);
    body += ", " + Time(row->received) + ". Positions: " + Positions(row->positions) + ". <a href=\"" + base +
            "/file\">Download " + Html(SafeFileName(row->outFile.empty() ? row->fileName : row->outFile)) +
            "</a></p>\n";
    body += "<form method=\"post\" action=\"" + base + "/status\">" + CsrfField(session) +
            "<label>Status <select name=\"status\">";
    for (const char* status : Statuses)
        body +=
            std::string("<option") + (row->status == status ? " selected" : "") + ">" + status + "</option>";
    body += "</select></label> <button>Set</button></form>\n";
    body += "<pre class=\"vga\">" + Cp437Html(row->body) + "</pre>\n<h2>Notes</h2>\n";
    for (const Note& note : notes)
        body +=
            "<p><b>" + Html(note.reviewer) + "</b>, " + Time(note.at) + ":<br>" + Html(note.text) + "</p>\n";
    body += "<form method=\"post\" action=\"" + base + "/note\">" + CsrfField(session) +
            "<p><textarea name=\"text\" maxlength=\"" + std::to_string(MaxNoteBytes) +
            "\" required></textarea></p><p><button>Add note</button></p></form>\n";
    Response r;
    r.body = Page("Inbox: application", body);
    return r;
}

Response Review::Change(const Request& request, const Session& session, int64_t id, const std::string& what) {
    if (!SameToken(request.Field("csrf"), session.csrf))
        return JsonError(403, "the form's token is missing or wrong");
    std::lock_guard lock(storeMutex_);
    if (what == "status") {
        const std::string status = request.Field("status");
        bool known = false;
        for (const char* s : Statuses) known = known || status == s;
        if (!known) return JsonError(422, "no such status");
        if (!store_.SetStatus(id, status)) return JsonError(404, "no such application");
    } else {
        const std::string text = request.Field("text");
        if (text.empty() || text.size() > MaxNoteBytes) return JsonError(422, "a note holds 1 to 4000 bytes");
        if (!store_.Application(id) || !store_.AddNote(id, session.user, text))
            return JsonError(404, "no such application");
    }
    return Redirect("/review/a/" + std::to_string(id));
}

Response Review::Download(int64_t id) {
    std::optional<ApplicationRow> row;
    {
        std::lock_guard lock(storeMutex_);
        row = store_.Application(id);
    }
    if (!row) return JsonError(404, "no such application");
    Response r;
    r.contentType = "application/octet-stream";
    r.body = row->body;
    r.headers.emplace_back(
        "Content-Disposition",
        "attachment; filename=\"" + SafeFileName(row->outFile.empty() ? row->fileName : row->outFile) + "\"");
    return r;
}

Response Review::Export() {
    std::vector<ApplicationRow> rows;
    {
        std::lock_guard lock(storeMutex_);
        rows = store_.All();
    }
    std::vector<ZipEntry> entries;
    entries.reserve(rows.size());
    for (ApplicationRow& row : rows)
        entries.push_back(
            {std::to_string(row.id) + "-" + SafeFileName(row.outFile.empty() ? row.fileName : row.outFile),
             std::move(row.body), row.received});
    Response r;
    r.contentType = "application/zip";
    r.body = MakeZip(entries);
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"applications.zip\"");
    return r;
}

Response Review::Font() {
    const int fd = ::open(fontPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return JsonError(404, "no web font installed");
    Response r;
    r.contentType = "font/woff2";
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        r.body.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return r;
}

Response Review::Handle(const Request& request) {
    const std::string& path = request.path;
    if (path == "/review/style.css") {
        Response r;
        r.contentType = "text/css";
        r.body = Style;
        return r;
    }
    if (path == "/review/vga.woff2") return Font();
    if (path == "/review/login") {
        if (request.method == "POST") return Login(request);
        return LoginForm("", 200);
    }
    const std::string token = CookieOf(request);
    std::optional<Session> session;
    if (!token.empty()) {
        std::lock_guard lock(storeMutex_);
        session = store_.FindSession(TokenDigest(token), std::time(nullptr));
    }
    if (!session) {
        if (request.method == "GET") return Redirect("/review/login");
        return LoginForm("Please log in.", 401);
    }
    if (path == "/review/logout" && request.method == "POST") {
        if (!SameToken(request.Field("csrf"), session->csrf))
            return JsonError(403, "the form's token is missing or wrong");
        {
            std::lock_guard lock(storeMutex_);
            store_.DeleteSession(TokenDigest(token));
        }
        Response r = Redirect("/review/login");
        r.headers.emplace_back(
            "Set-Cookie", std::string(CookieName) + "=; Path=/review; HttpOnly; SameSite=Strict; Max-Age=0");
        return r;
    }
    if (path == "/review" || path == "/review/") return List(request, *session);
    if (path == "/review/export.zip") return Export();
    const std::string prefix = "/review/a/";
    if (path.compare(0, prefix.size(), prefix) == 0) {
        const std::string rest = path.substr(prefix.size());
        const size_t slash = rest.find('/');
        int64_t id = 0;
        if (!ParseId(rest.substr(0, slash), id)) return JsonError(404, "no such application");
        const std::string action = slash == std::string::npos ? "" : rest.substr(slash + 1);
        if (action.empty() && request.method == "GET") return Show(*session, id);
        if (action == "file" && request.method == "GET") return Download(id);
        if ((action == "status" || action == "note") && request.method == "POST")
            return Change(request, *session, id, action);
    }
    return JsonError(404, "no such page");
}

}  // namespace inbox
