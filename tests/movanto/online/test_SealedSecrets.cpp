// Sealing for the current user: round trip, entropy bound in, altered blobs and a readable
// keyring refused, the keyring made 0600.
#include "TestSupport.h"

#include <dpapi.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Seals short texts with CryptProtectData and opens them again, with a keyring file in a temporary
// directory standing behind both calls. The fixture passes the keyring's path through
// MOVANTO_KEYRING, so it must be set before the first sealing, which creates the file. The tests
// then change one thing at a time, be it the entropy, a byte, the length or the file's mode, and
// expect a refusal with a matching error code.
class SealedSecrets : public ::testing::Test {
protected:
    // setenv copies the string, so the temporary path may go away after the call.
    void SetUp() override { setenv("MOVANTO_KEYRING", dir_.file("cfg/keyring").c_str(), 1); }
    void TearDown() override { unsetenv("MOVANTO_KEYRING"); }
    testsupport::ScopedTempDir dir_;
};

// The blob borrows the string's bytes without copying them, so the string must outlive it and the
// blob must not be freed. The cast only satisfies the non-const pointer type.
DATA_BLOB Blob(const std::string& text) {
    return DATA_BLOB{static_cast<DWORD>(text.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
}

TEST_F(SealedSecrets, RoundTripOnlyWithTheSameKeyAndEntropy) {
    const std::string secret = "mot de passe é";
    DATA_BLOB in = Blob(secret);
    DATA_BLOB sealed{};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealed));
    struct stat st {};
    ASSERT_EQ(stat(dir_.file("cfg/keyring").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sealed.pbData), sealed.cbData).find("passe"),
              std::string::npos);
    DATA_BLOB out{};
    ASSERT_TRUE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.pbData), out.cbData), secret);
    LocalFree(reinterpret_cast<HLOCAL>(out.pbData));

    const std::string salt = "service-2";
    DATA_BLOB entropy = Blob(salt);
    // The text was sealed without entropy, so supplying one when opening must fail just as a wrong
    // one would.
    EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, 0, &out));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));

    // Every altered byte is found.
    for (DWORD i = 0; i < sealed.cbData; i += 7) {
        sealed.pbData[i] ^= 0x01;
        EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out)) << i;
        // Flipping the same bit again restores the byte, so each round differs from the sealed
        // blob in one byte only, and the shortened blob below starts from intact data.
        sealed.pbData[i] ^= 0x01;
    }
    // The shortened blob shares the sealed buffer, so only the sealed one is freed.
    DATA_BLOB cut{sealed.cbData - 1, sealed.pbData};
    EXPECT_FALSE(CryptUnprotectData(&cut, nullptr, nullptr, nullptr, nullptr, 0, &out));
    LocalFree(reinterpret_cast<HLOCAL>(sealed.pbData));
}

TEST_F(SealedSecrets, KeyringThatOthersMayReadIsRefused) {
    DATA_BLOB in = Blob("x");
    DATA_BLOB sealed{};
    ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &sealed));
    const std::string keyring = dir_.file("cfg/keyring");
    // The owner could open the file in each of these modes, so the refusal must come from looking
    // at the mode bits. 0602 lets others write but not read and is refused as well.
    for (mode_t mode : {0644, 0640, 0602, 0660}) {
        ASSERT_EQ(chmod(keyring.c_str(), mode), 0);
        DATA_BLOB out{};
        EXPECT_FALSE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out))
            << std::oct << mode;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
    }
    // With the mode back at 0600 the old blob opens again, which shows that the refusals did not
    // replace the key.
    ASSERT_EQ(chmod(keyring.c_str(), 0600), 0);
    DATA_BLOB out{};
    EXPECT_TRUE(CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &out));
    LocalFree(reinterpret_cast<HLOCAL>(out.pbData));
    LocalFree(reinterpret_cast<HLOCAL>(sealed.pbData));
}

} // namespace
