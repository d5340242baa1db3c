/*
 * Makes and checks the stored form of a password with PBKDF2 from OpenSSL. HashEditPassword draws
 * a random salt and writes the iteration count, salt and hash behind a fixed prefix.
 * CheckEditPassword uses that prefix to tell a hash from plain text, parses the fields back and
 * derives the typed password again with the same salt and count. Both go through Derive, which
 * folds the case, so their results can be compared.
 */
#include "platform/base/passwordhash.h"

#include "platform/base/exception.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <vector>

namespace qv {

namespace {

const std::string Prefix = "$qvlock$pbkdf2-sha256$";
constexpr int Iterations = 100000;
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
constexpr int MaxIterations = 10000000; // refuse absurd work from a damaged file

std::string FoldAsciiCase(const std::string& text) {
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

std::string ToHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::vector<unsigned char>& bytes) {
    // Takes just what ToHex writes, pairs of lower-case digits; "A0" is refused. An empty text
    // gives no bytes and succeeds.
    if (hex.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (size_t k = i; k < i + 2; ++k) {
            const char c = hex[k];
            v <<= 4;
            if (c >= '0' && c <= '9') v |= c - '0';
            else if (c >= 'a' && c <= 'f') v |= c - 'a' + 10;
            else return false;
        }
        bytes.push_back(static_cast<unsigned char>(v));
    }
    return true;
}

std::vector<unsigned char> Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
                                  size_t length) {
    const std::string folded = FoldAsciiCase(password);
    std::vector<unsigned char> out(length);
    if (PKCS5_PBKDF2_HMAC(folded.data(), static_cast<int>(folded.size()), salt.data(), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), static_cast<int>(length), out.data()) != 1)
        throw EQVError("Cannot compute the password hash");
    return out;
}

} // namespace

std::string HashEditPassword(const std::string& password) {
    if (password.empty()) return "";
    // A fresh salt makes two hashes of one password differ, so stored values cannot be compared
    // with each other directly.
    std::vector<unsigned char> salt(SaltBytes);
    if (RAND_bytes(salt.data(), SaltBytes) != 1) throw EQVError("Cannot compute the password hash");
    const auto hash = Derive(password, salt, Iterations, HashBytes);
    return Prefix + std::to_string(Iterations) + "$" + ToHex(salt) + "$" + ToHex(hash);
}

bool IsHashedEditPassword(const std::string& stored) { return stored.rfind(Prefix, 0) == 0; }

bool CheckEditPassword(const std::string& stored, const std::string& typed) {
    if (!IsHashedEditPassword(stored)) return FoldAsciiCase(stored) == FoldAsciiCase(typed);
    // <iterations>$<salt>$<hash>
    const std::string rest = stored.substr(Prefix.size());
    const size_t a = rest.find('$');
    // A missing first '$' carries npos over to b, so the one test below covers both separators.
    const size_t b = a == std::string::npos ? a : rest.find('$', a + 1);
    if (b == std::string::npos) return false;
    int iterations = 0;
    for (char c : rest.substr(0, a)) {
        // Testing before the multiplication keeps the value at or below 100000009, which fits an
        // int however many digits follow.
        if (!std::isdigit(static_cast<unsigned char>(c)) || iterations > MaxIterations) return false;
        iterations = iterations * 10 + (c - '0');
    }
    std::vector<unsigned char> salt, hash;
    // An empty hash must be refused, since comparing zero bytes would accept any password.
    if (iterations < 1 || iterations > MaxIterations || !FromHex(rest.substr(a + 1, b - a - 1), salt) ||
        !FromHex(rest.substr(b + 1), hash) || hash.empty() || hash.size() > 64)
        return false;
    const auto candidate = Derive(typed, salt, iterations, hash.size());
    // Takes the same time wherever the first difference lies, unlike memcmp.
    return CRYPTO_memcmp(candidate.data(), hash.data(), hash.size()) == 0;
}

} // namespace qv
