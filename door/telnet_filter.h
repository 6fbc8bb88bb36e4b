// SPDX-License-Identifier: GPL-2.0-or-later
// The telnet layer between a socket and the terminal display: negotiation, IAC escaping both ways,
// subnegotiations out of the key stream, CR NUL and CR LF as one Enter, window size and terminal type.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace door {

struct TelnetEvent {
    enum class Kind { WindowSize, TerminalType } kind;
    int columns = 0;
    int rows = 0;
    std::string terminalType;
};

class TelnetFilter {
  public:
    TelnetFilter();
    ~TelnetFilter();
    TelnetFilter(const TelnetFilter&) = delete;
    TelnetFilter& operator=(const TelnetFilter&) = delete;

    // Queues the door's own offers: WILL ECHO, WILL SGA, WILL BINARY, DO BINARY, DO NAWS, DO TTYPE.
    void Start();
    // Bytes from the socket; the key bytes among them are appended to `keys`.
    void Receive(std::span<const uint8_t> bytes, std::string& keys);
    // Bytes from the writer, escaped for the socket.
    void Send(std::span<const uint8_t> bytes);
    // Everything queued for the socket (replies and data, in order); the queue is emptied.
    std::string TakeOutput();
    size_t PendingOutput() const { return output_.size(); }
    // Window sizes and terminal types reported since the last call.
    std::vector<TelnetEvent> TakeEvents();
    // How often the client was turned down so far: options refused, subnegotiations of options the
    // door never agreed to dropped.
    uint64_t Refusals() const { return refusals_; }

    // Replies to negotiation stop being queued while this much waits unsent: a client that floods
    // requests and reads nothing cannot make the door hold its flood. Data is never dropped.
    static constexpr size_t MostPendingReplies = 64 * 1024;
    static constexpr size_t LongestTerminalType = 40;
    // Of a subnegotiation only this much reaches libtelnet; the rest is dropped here until its end, so
    // libtelnet's own buffer never overflows (it would then take the rest as keys).
    static constexpr size_t LongestSubnegotiation = 1024;

  private:
    static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
    void Handle(telnet_event_t& event);
    void Report(TelnetEvent event);
    void AppendKeys(const char* data, size_t size);
    // Appends to `kept` what of byte libtelnet gets.
    void TrackSubnegotiation(uint8_t byte, std::string& kept);
    // The byte after an IAC outside a subnegotiation.
    void TrackCommand(uint8_t byte, std::string& kept);
    // Only the options the door asks the client for are ever subnegotiated.
    static bool AgreedSubnegotiation(uint8_t option);

    // Where the input stands, as far as a subnegotiation's length is concerned.
    enum class Input { Data, Iac, Option, SubOption, Sub, SubIac } input_ = Input::Data;
    size_t subLength_ = 0;
    bool dropSub_ = false;  // the subnegotiation under way is of an option the door never agreed to
    uint64_t refusals_ = 0;

    telnet_t* telnet_ = nullptr;
    std::string output_;
    std::string* keys_ = nullptr;
    std::vector<TelnetEvent> events_;
    bool sendingData_ = false;
    bool afterCr_ = false;
    bool askedType_ = false;
};

}  // namespace door
