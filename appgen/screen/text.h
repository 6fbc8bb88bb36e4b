// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Text: a length-prefixed string of at most 255 code page 437 characters, held in place (no heap).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace appgen {

class Text {
  public:
    static constexpr int Capacity = 255;

    constexpr Text() = default;
    // From a literal or any byte string; characters beyond 255 are dropped.
    constexpr Text(const char* s) { Assign(std::string_view(s)); }
    constexpr Text(std::string_view s) { Assign(s); }

    constexpr uint8_t Length() const { return length_; }
    constexpr bool Empty() const { return length_ == 0; }
    // 0-based access.
    constexpr uint8_t operator[](int i) const { return chars_[i]; }
    constexpr uint8_t& operator[](int i) { return chars_[i]; }
    constexpr const uint8_t* Data() const { return chars_.data(); }
    std::string_view View() const { return {reinterpret_cast<const char*>(chars_.data()), length_}; }
    std::string Str() const { return std::string(View()); }

    constexpr void Clear() { length_ = 0; }
    constexpr void Assign(std::string_view s) {
        length_ = static_cast<uint8_t>(s.size() > Capacity ? Capacity : s.size());
        for (int i = 0; i < length_; ++i) chars_[i] = static_cast<uint8_t>(s[i]);
    }
    // Appends as much as fits.
    constexpr Text& Append(uint8_t c) {
        if (length_ < Capacity) chars_[length_++] = c;
        return *this;
    }
    constexpr Text& Append(const Text& t) {
        for (int i = 0; i < t.length_; ++i) Append(t.chars_[i]);
        return *this;
    }
    // Inserts c before index (0-based, 0..Length()); drops the last character when full.
    constexpr void Insert(int index, uint8_t c) {
        const int last = length_ < Capacity ? length_ : Capacity - 1;
        for (int i = last; i > index; --i) chars_[i] = chars_[i - 1];
        chars_[index] = c;
        if (length_ < Capacity) ++length_;
    }
    constexpr void Erase(int index) {
        for (int i = index; i + 1 < length_; ++i) chars_[i] = chars_[i + 1];
        --length_;
    }
    constexpr void Truncate(int length) {
        if (length < length_) length_ = static_cast<uint8_t>(length);
    }

    friend constexpr bool operator==(const Text& a, const Text& b) {
        if (a.length_ != b.length_) return false;
        for (int i = 0; i < a.length_; ++i)
            if (a.chars_[i] != b.chars_[i]) return false;
        return true;
    }
    friend constexpr Text operator+(Text a, const Text& b) { return a.Append(b); }

  private:
    uint8_t length_ = 0;
    std::array<uint8_t, Capacity> chars_{};
};

// 256 bits, one per character code: bit c mod 8 of byte c div 8.
struct CharSet {
    std::array<uint8_t, 32> bits{};
    constexpr bool Contains(uint8_t c) const { return bits[c / 8] & (1u << (c % 8)); }
    constexpr void Add(uint8_t c) { bits[c / 8] |= static_cast<uint8_t>(1u << (c % 8)); }
    static constexpr CharSet Range(uint8_t first, uint8_t last) {
        CharSet s;
        for (int c = first; c <= last; ++c) s.Add(static_cast<uint8_t>(c));
        return s;
    }
};

}  // namespace appgen
