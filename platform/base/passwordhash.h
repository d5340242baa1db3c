// Salted, slow hashes of the edit-lock password, so that a score file never
// holds the password itself. The comparison ignores the case of ASCII
// letters, so the hash is taken over the case-folded text.
#pragma once

#include <string>

namespace qv {

// The stored form: "$qvlock$pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
// An empty password stays empty (nothing to protect).
std::string HashEditPassword(const std::string& password);
bool IsHashedEditPassword(const std::string& stored);
// Whether a typed password matches the stored value: a hash made by
// HashEditPassword, or a plain password from an older file.
bool CheckEditPassword(const std::string& stored, const std::string& typed);

} // namespace qv
