// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the key decoder: no crash, every key one the PC knows, no text from a sequence.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/terminal/key_decoder.h"

using platform::terminal::DecodedKey;
using platform::terminal::KeyAction;
using platform::terminal::KeyDecoder;

namespace {

bool KnownWord(uint16_t word) {
    const uint8_t character = word & 0xFF, scan = word >> 8;
    if (character == 0)
        return scan == 0x3B || (scan >= 0x3C && scan <= 0x44) || scan == 0x47 || scan == 0x48 ||
               scan == 0x4B || scan == 0x4D || scan == 0x4F || scan == 0x50 || scan == 0x52 || scan == 0x53;
    return (character >= 0x20 && character < 0x7F) || character == 0x0D || character == 0x08 ||
           character == 0x09 || character == 0x1B;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Free input: only known keys, and no more printable characters than printable bytes, plus two
    // for a byte beyond ASCII (a letter with an accent types at most two plain ones).
    KeyDecoder decoder;
    std::vector<DecodedKey> out;
    size_t printableBytes = 0;
    for (size_t i = 0; i < size; ++i) {
        decoder.Feed(data[i], out);
        if (data[i] > 0x20 && data[i] < 0x7F) ++printableBytes;
        if (data[i] >= 0x80) printableBytes += 2;
        if (i % 7 == 6) decoder.Expire(out);  // a timeout now and then
    }
    decoder.Expire(out);
    size_t printableKeys = 0;
    for (const DecodedKey& k : out) {
        if (k.action != KeyAction::Key) continue;
        Check(KnownWord(k.word));
        if ((k.word & 0xFF) > 0x20 && (k.word & 0xFF) < 0x7F) ++printableKeys;
    }
    Check(printableKeys <= printableBytes);

    // The same bytes folded into one CSI sequence: swallowed whole or one key, never text.
    KeyDecoder csi;
    std::vector<DecodedKey> keys;
    csi.Feed(0x1B, keys);
    csi.Feed('[', keys);
    for (size_t i = 0; i + 1 < size; ++i) csi.Feed(static_cast<uint8_t>(0x20 + data[i] % 0x20), keys);
    csi.Feed(static_cast<uint8_t>(0x40 + (size ? data[size - 1] % 0x3F : 0)), keys);
    csi.Expire(keys);
    Check(keys.size() <= 1);
    for (const DecodedKey& k : keys) Check(k.action == KeyAction::Key && (k.word & 0xFF) == 0);
    return 0;
}
