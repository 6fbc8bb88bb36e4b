// SPDX-License-Identifier: GPL-2.0-or-later
#include "door/telnet_filter.h"

#include <libtelnet.h>

namespace door {

namespace {

constexpr uint8_t OptionBinary = 0;
constexpr uint8_t OptionEcho = 1;
constexpr uint8_t OptionSuppressGoAhead = 3;
constexpr uint8_t OptionTerminalType = 24;
constexpr uint8_t OptionWindowSize = 31;

// What the door agrees to; libtelnet answers everything else with a refusal.
constexpr telnet_telopt_t Options[] = {
    {OptionBinary, TELNET_WILL, TELNET_DO},          {OptionEcho, TELNET_WILL, TELNET_DONT},
    {OptionSuppressGoAhead, TELNET_WILL, TELNET_DO}, {OptionTerminalType, TELNET_WONT, TELNET_DO},
    {OptionWindowSize, TELNET_WONT, TELNET_DO},      {-1, 0, 0},
};

}  // namespace

TelnetFilter::TelnetFilter() : telnet_(telnet_init(Options, &TelnetFilter::OnEvent, 0, this)) {}

TelnetFilter::~TelnetFilter() {
    if (telnet_) telnet_free(telnet_);
}

void TelnetFilter::Start() {
    if (!telnet_) return;
    telnet_negotiate(telnet_, TELNET_WILL, OptionEcho);
    telnet_negotiate(telnet_, TELNET_WILL, OptionSuppressGoAhead);
    telnet_negotiate(telnet_, TELNET_WILL, OptionBinary);
    telnet_negotiate(telnet_, TELNET_DO, OptionBinary);
    telnet_negotiate(telnet_, TELNET_DO, OptionWindowSize);
    telnet_negotiate(telnet_, TELNET_DO, OptionTerminalType);
}

void TelnetFilter::Receive(std::span<const uint8_t> bytes, std::string& keys) {
    if (!telnet_ || bytes.empty()) return;
    std::string kept;
    kept.reserve(bytes.size());
    for (const uint8_t byte : bytes) TrackSubnegotiation(byte, kept);
    keys_ = &keys;
    if (!kept.empty()) telnet_recv(telnet_, kept.data(), kept.size());
    keys_ = nullptr;
}

// Follows the input as libtelnet parses it (an option byte after IAC SB or a negotiation verb is
// taken as it is; IAC inside a subnegotiation ends it unless doubled). IAC and SB are held back until
// the option is known, so that a subnegotiation of an option the door never agreed to (COMPRESS2 would
// make libtelnet inflate whatever follows) never reaches libtelnet at all.
void TelnetFilter::TrackSubnegotiation(uint8_t byte, std::string& kept) {
    const auto keep = [&kept](uint8_t b) { kept.push_back(static_cast<char>(b)); };
    switch (input_) {
        case Input::Data:
            if (byte == TELNET_IAC)
                input_ = Input::Iac;
            else
                keep(byte);
            return;
        case Input::Iac:
            TrackCommand(byte, kept);
            return;
        case Input::Option:
            input_ = Input::Data;
            keep(byte);
            return;
        case Input::SubOption:
            input_ = Input::Sub;
            subLength_ = 0;
            dropSub_ = !AgreedSubnegotiation(byte);
            if (dropSub_) {
                ++refusals_;
            } else {
                keep(TELNET_IAC);
                keep(TELNET_SB);
                keep(byte);
            }
            return;
        case Input::Sub:
            if (byte == TELNET_IAC) {
                input_ = Input::SubIac;
            } else if (!dropSub_ && subLength_ < LongestSubnegotiation) {
                ++subLength_;
                keep(byte);
            }
            return;
        case Input::SubIac:
            if (byte == TELNET_IAC) {
                input_ = Input::Sub;
                if (!dropSub_ && subLength_ < LongestSubnegotiation) {
                    ++subLength_;
                    keep(TELNET_IAC);
                    keep(TELNET_IAC);
                }
                return;
            }
            // SE, or a command that ends the subnegotiation: libtelnet gets a proper end either way.
            if (!dropSub_) {
                keep(TELNET_IAC);
                keep(TELNET_SE);
            }
            input_ = Input::Data;
            if (byte != TELNET_SE) TrackCommand(byte, kept);
            return;
    }
}

void TelnetFilter::TrackCommand(uint8_t byte, std::string& kept) {
    if (byte == TELNET_SB) {
        input_ = Input::SubOption;
        return;
    }
    kept.push_back(static_cast<char>(TELNET_IAC));
    kept.push_back(static_cast<char>(byte));
    input_ = byte >= TELNET_WILL && byte <= TELNET_DONT ? Input::Option : Input::Data;
}

bool TelnetFilter::AgreedSubnegotiation(uint8_t option) {
    return option == OptionWindowSize || option == OptionTerminalType;
}

void TelnetFilter::Send(std::span<const uint8_t> bytes) {
    if (!telnet_ || bytes.empty()) return;
    sendingData_ = true;
    telnet_send(telnet_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    sendingData_ = false;
}

std::string TelnetFilter::TakeOutput() {
    std::string taken;
    taken.swap(output_);
    return taken;
}

std::vector<TelnetEvent> TelnetFilter::TakeEvents() {
    std::vector<TelnetEvent> taken;
    taken.swap(events_);
    return taken;
}

void TelnetFilter::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetFilter*>(self)->Handle(*event);
}

// Clients end a line with CR NUL or CR LF (or CR alone in binary mode): each is one Enter.
void TelnetFilter::AppendKeys(const char* data, size_t size) {
    if (!keys_) return;
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (afterCr_) {
            afterCr_ = false;
            if (c == '\0' || c == '\n') continue;
        }
        keys_->push_back(c);
        afterCr_ = c == '\r';
    }
}

// Only the latest of a kind matters, so a flood of reports stays one event.
void TelnetFilter::Report(TelnetEvent event) {
    for (TelnetEvent& queued : events_)
        if (queued.kind == event.kind) {
            queued = std::move(event);
            return;
        }
    events_.push_back(std::move(event));
}

void TelnetFilter::Handle(telnet_event_t& event) {
    switch (event.type) {
        case TELNET_EV_DATA:
            AppendKeys(event.data.buffer, event.data.size);
            break;
        case TELNET_EV_SEND:
            // Every WONT or DONT the door sends turns down what the client asked for.
            if (!sendingData_ && event.data.size == 3 &&
                (static_cast<uint8_t>(event.data.buffer[1]) == TELNET_WONT ||
                 static_cast<uint8_t>(event.data.buffer[1]) == TELNET_DONT))
                ++refusals_;
            if (sendingData_ || output_.size() < MostPendingReplies)
                output_.append(event.data.buffer, event.data.size);
            break;
        case TELNET_EV_WILL:
            if (event.neg.telopt == OptionTerminalType && !askedType_) {
                askedType_ = true;
                telnet_ttype_send(telnet_);
            }
            break;
        case TELNET_EV_TTYPE:
            if (event.ttype.cmd == TELNET_TTYPE_IS && event.ttype.name) {
                std::string name;
                for (const char* c = event.ttype.name; *c && name.size() < LongestTerminalType; ++c)
                    if (*c > ' ' && *c < 0x7F) name.push_back(*c);
                Report({TelnetEvent::Kind::TerminalType, 0, 0, name});
            }
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (event.sub.telopt == OptionWindowSize && event.sub.size == 4) {
                const auto* b = reinterpret_cast<const uint8_t*>(event.sub.buffer);
                const int columns = b[0] << 8 | b[1];
                const int rows = b[2] << 8 | b[3];
                // 0 stands for "not known" in a size report.
                if (columns > 0 && rows > 0) Report({TelnetEvent::Kind::WindowSize, columns, rows, {}});
            }
            break;
        default:
            break;
    }
}

}  // namespace door
