// SPDX-License-Identifier: GPL-2.0-or-later
// Reviewers' passwords as Argon2id hashes (libsodium), sessions' and forms' random tokens.
#pragma once
#include <optional>
#include <string>

namespace inbox {

// False when libsodium cannot start.
bool StartCrypto();
// The encoded Argon2id hash, or nothing when the machine lacks the memory.
std::optional<std::string> HashPassword(const std::string& password);
bool PasswordMatches(const std::string& hash, const std::string& password);
// 32 random bytes as hex.
std::string RandomToken();
// What the database keeps of a session's token: its hash, so a copy of the database opens no session.
std::string TokenDigest(const std::string& token);
bool SameToken(const std::string& a, const std::string& b);

}  // namespace inbox
