#include "tests/Helper/RootOnlyCopy.h"

#include "Helper/Shared/CodeRequirement/CodeRequirement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace orvalis::test {

namespace {

namespace fs = std::filesystem;

// Set in the copy's environment, so the copy never copies itself again.
constexpr const char* copyMarker = "ORVALIS_TEST_ROOT_ONLY_COPY";

// Folders root keeps to itself on a usual system; the first one that holds a trusted copy and
// lets it run is used.
constexpr const char* candidateParents[] = {"/var/lib", "/opt", "/usr/local/lib", "/root", "/run"};

std::string thisProgram()
{
    char path[PATH_MAX];
    return ::realpath("/proc/self/exe", path) ? std::string(path) : std::string();
}

bool allowsPrograms(const std::string& folder)
{
    struct statvfs info {};
    return ::statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) == 0;
}

// A new folder under one of the candidates holding a trusted copy of `program`; the copy's path,
// or empty with the reasons in `why`.
std::string copyToRootOnlyFolder(const std::string& program, std::string& folder, std::string& why)
{
    for (const char* parent : candidateParents) {
        std::string pattern = std::string(parent) + "/orvalis-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            why += std::string(parent) + ": cannot create a folder; ";
            continue;
        }
        folder = pattern;
        const std::string copy = folder + "/" + fs::path(program).filename().string();
        std::error_code error;
        fs::permissions(folder, fs::perms(0755), error);
        fs::copy_file(program, copy, error);
        if (!error) fs::permissions(copy, fs::perms(0755), error);
        if (!error && CodeRequirement::teamIDForExecutable(copy) && allowsPrograms(folder)) return copy;
        why += std::string(parent) + (error ? ": " + error.message() : ": not root-only or not executable") + "; ";
        fs::remove_all(folder, error);
        folder.clear();
    }
    return {};
}

// Runs `argv` with the marker added to the environment; its exit status, -1 when it did not end
// normally within the limit (killed then).
int runToEnd(std::vector<std::string> argv, std::chrono::seconds limit)
{
    std::vector<char*> arguments;
    for (auto& argument : argv) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    environment.push_back(std::string(copyMarker) + "=1");
    std::vector<char*> variables;
    for (auto& variable : environment) variables.push_back(variable.data());
    variables.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawn(&pid, arguments[0], nullptr, nullptr, arguments.data(), variables.data()) != 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

bool ranFromRootOnlyCopy()
{
    const std::string program = thisProgram();
    if (CodeRequirement::teamIDForExecutable(program)) return false;
    if (std::getenv(copyMarker)) {
        ADD_FAILURE() << program << " was copied to be root-only but is not";
        return true;
    }
    std::string folder;
    std::string why;
    const std::string copy = copyToRootOnlyFolder(program, folder, why);
    if (copy.empty()) {
        ADD_FAILURE() << "no root-only folder for a copy of " << program << ": " << why;
        return true;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    // Generous: a sanitizer build on a loaded machine.
    EXPECT_EQ(runToEnd({copy, filter}, std::chrono::seconds(400)), 0) << "the run from " << copy << " failed";
    std::error_code error;
    fs::remove_all(folder, error);
    return true;
}

} // namespace orvalis::test
