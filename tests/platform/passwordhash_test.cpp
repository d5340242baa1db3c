/*
 * Checks that a password is stored as a salted hash, that comparing ignores the case of ASCII
 * letters only, and that damaged hashes match nothing.
 */
#include "platform/base/passwordhash.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(PasswordHash, HashIsSaltedAndHidesThePassword) {
    const std::string a = HashEditPassword("Secret1");
    const std::string b = HashEditPassword("Secret1");
    EXPECT_TRUE(IsHashedEditPassword(a));
    EXPECT_NE(a, b); // a new salt each time
    EXPECT_EQ(a.find("Secret1"), std::string::npos);
    // Comparing ignores case, so a lower-case form of the password must not show either.
    EXPECT_EQ(a.find("secret1"), std::string::npos);
    EXPECT_EQ(HashEditPassword(""), "");
}

TEST(PasswordHash, ChecksIgnoreAsciiCaseOnly) {
    const std::string stored = HashEditPassword("Stra\u00DFe Key");
    struct Case {
        std::string typed;
        bool ok;
    };
    const Case cases[] = {{"Stra\u00DFe Key", true}, {"STRA\u00DFE KEY", true}, {"stra\u00DFe key", true},
                          {"Strasse Key", false},     {"Stra\u00DFe Key ", false}, {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(CheckEditPassword(stored, c.typed), c.ok) << c.typed;
        // A plain password from an older file follows the same rule.
        EXPECT_EQ(CheckEditPassword("Stra\u00DFe Key", c.typed), c.ok) << c.typed;
    }
    EXPECT_TRUE(CheckEditPassword("", ""));
}

TEST(PasswordHash, DamagedStoredHashesNeverMatch) {
    const std::string good = HashEditPassword("x");
    // In turn: nothing behind the prefix, a number field with letters, one too large for 32 bits,
    // a field that is not hexadecimal, and a good hash cut by three characters. Each has to give
    // false and not raise.
    const std::string damaged[] = {"$qvlock$pbkdf2-sha256$", "$qvlock$pbkdf2-sha256$abc$00$00",
                                   "$qvlock$pbkdf2-sha256$99999999999$00$00", "$qvlock$pbkdf2-sha256$1$zz$00",
                                   good.substr(0, good.size() - 3)};
    for (const auto& d : damaged) EXPECT_FALSE(CheckEditPassword(d, "x")) << d;
}
