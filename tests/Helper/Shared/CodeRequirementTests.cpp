/*
 * Checks SHA-256 against known digests and against hashing in pieces, the requirement texts built
 * for helper and client, lowercase hex formatting, that cdhash follows file contents and refuses a
 * FIFO or a folder, and that a team is reported only for executables whose install only root can
 * write.
 */
#include "Helper/Shared/CodeRequirement/CodeRequirement.h"
#include "Helper/Shared/CodeRequirement/Sha256.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvalis;

namespace {

// Hashes the text's raw bytes and formats the digest with hexDigits, so the results compare
// directly with lowercase hex strings.
std::string hexOf(std::string_view text)
{
    const auto digest = Sha256::of(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return CodeRequirement::hexDigits(digest);
}

std::string writeFile(const std::string& name, const std::string& contents)
{
    // Writing the same name again truncates and replaces the file, which the cdhash test uses to
    // simulate a rebuild; the path is returned even when the write fails.
    const std::string path = test::temporaryHome().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

} // namespace

TEST(Sha256, MatchesKnownDigests)
{
    struct Case {
        std::string input;
        const char* digest;
    };
    // The last case is 1000000 bytes, 15625 full 64-byte blocks, so the padding falls into a block
    // of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the first block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.size());
        EXPECT_EQ(hexOf(c.input), c.digest);
    }
}

TEST(Sha256, PiecewiseUpdatesMatchOneUpdate)
{
    std::string input(300, '\0');
    // Values wrap modulo 256, so i = 37 gives 259 and stores 3.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(i * 7);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    // Splits of 63, 64 and 65 leave a partial, exact or just-overflowed block buffered between the
    // two updates; 55 sits just below the padding boundary.
    for (std::size_t split : {1u, 55u, 63u, 64u, 65u, 200u}) {
        Sha256 hash;
        hash.update(bytes.first(split));
        hash.update(bytes.subspan(split));
        EXPECT_EQ(hash.finish(), Sha256::of(bytes)) << split;
    }
}

TEST(CodeRequirement, RequirementTexts)
{
    EXPECT_EQ(CodeRequirement::forHelper(std::nullopt), R"(identifier "com.tolvanero.Orvalis.Helper")");
    EXPECT_EQ(CodeRequirement::forHelper("TEAM123456"),
              R"(anchor apple generic and identifier "com.tolvanero.Orvalis.Helper" and certificate leaf[subject.OU] = "TEAM123456")");
    // With a team the client text carries no cdhash, so the path is not read and a missing file
    // still yields a requirement.
    EXPECT_EQ(CodeRequirement::forClient("TEAM123456", "/nonexistent"),
              R"(anchor apple generic and identifier "com.tolvanero.Orvalis" and certificate leaf[subject.OU] = "TEAM123456")");

    const std::string app = writeFile("app-build", "abc");
    // First 20 bytes of SHA-256("abc").
    EXPECT_EQ(CodeRequirement::forClient(std::nullopt, app),
              R"(identifier "com.tolvanero.Orvalis" and cdhash H"ba7816bf8f01cfea414140de5dae2223b00361a3")");
    // Without a team the cdhash must come from the file, so a missing file yields no requirement
    // at all.
    EXPECT_EQ(CodeRequirement::forClient(std::nullopt, "/nonexistent/app"), std::nullopt);
}

TEST(CodeRequirement, HexDigitsAreTwoLowerCasePerByte)
{
    const std::uint8_t bytes[] = {0x0a, 0x00, 0xff, 0x10};
    EXPECT_EQ(CodeRequirement::hexDigits(bytes), "0a00ff10");
    // An empty span formats to an empty string.
    EXPECT_EQ(CodeRequirement::hexDigits({}), "");
}

TEST(CodeRequirement, CdhashFollowsTheFileContents)
{
    const std::string build = writeFile("app-a", "first build");
    const auto before = CodeRequirement::cdhash(build);
    ASSERT_TRUE(before);
    // Same path, new contents: the digest is recomputed from the bytes rather than kept by path.
    writeFile("app-a", "second build");
    EXPECT_NE(CodeRequirement::cdhash(build), before);

    const std::string fifo = test::temporaryHome().toStdString() + "/app-fifo";
    // A reader opening a FIFO with no writer would block, so this also checks that cdhash returns.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(CodeRequirement::cdhash(fifo), std::nullopt); // refused, not waited on
    EXPECT_EQ(CodeRequirement::cdhash(test::temporaryHome().toStdString()), std::nullopt);
}

TEST(CodeRequirement, TeamOnlyForInstallsOnlyRootCanWrite)
{
    // The temporary home lies under a folder that others may write to (or is not root's).
    const std::string build = writeFile("app-b", "x");
    EXPECT_EQ(CodeRequirement::teamIDForExecutable(build), std::nullopt);
    EXPECT_EQ(CodeRequirement::teamIDForExecutable("/nonexistent/app"), std::nullopt);

    struct stat info {};
    // The expectation runs only when /usr/bin/env is root-owned and /usr/bin is root-owned and
    // writable by neither group nor others, so machines with other layouts skip it.
    const bool systemInstall = stat("/usr/bin/env", &info) == 0 && info.st_uid == 0 && stat("/usr/bin", &info) == 0 &&
                               info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (systemInstall) {
        EXPECT_EQ(CodeRequirement::teamIDForExecutable("/usr/bin/env"), "system");
    }
    // The test program itself lives in a build tree.
    EXPECT_EQ(CodeRequirement::teamID(), CodeRequirement::teamIDForExecutable("/proc/self/exe"));
}
