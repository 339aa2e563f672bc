#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <ftw.h>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::os::test {

// A private folder for the running test, made with mkdtemp below the build's test
// root (never the shared /tmp), and removed with everything in it afterwards.
class CTestFolder {
public:
    CTestFolder()
    {
        const std::string root = BaseFolder() + "/test-tmp/platform-os";
        std::string chain;
        for (size_t at = 0; at != std::string::npos;) {
            at = root.find('/', at + 1);
            chain = root.substr(0, at);
            ::mkdir(chain.c_str(), 0700);
        }
        std::string name = root + "/" + TestName() + "-XXXXXX";
        if (::mkdtemp(name.data()) == nullptr)
            ADD_FAILURE() << "cannot make a test folder below " << root;
        m_path = name;
    }

    ~CTestFolder()
    {
        const auto remove = [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); };
        ::nftw(m_path.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
    }

    CTestFolder(const CTestFolder&) = delete;
    CTestFolder& operator=(const CTestFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    // The build folder CTest names, else the folder the program was started in.
    static std::string BaseFolder()
    {
        const char* binary = std::getenv("ZJ_TEST_BINARY_DIR");
        if (binary != nullptr && binary[0] == '/')
            return binary;
        char* current = ::getcwd(nullptr, 0);
        const std::string base = current != nullptr ? current : ".";
        std::free(current);
        return base;
    }

    static std::string TestName()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        return name;
    }

    std::string m_path;
};

// Clears the named environment variables for one test and puts them back afterwards.
class CScopedEnvironment {
public:
    explicit CScopedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }

    ~CScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            Set(name.c_str(), value ? value->c_str() : nullptr);
    }

    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

    // Sets or, for nullptr, unsets one variable.
    static void Set(const char* name, const char* value)
    {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Every name in a folder, dot entries included.
inline std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* item = ::readdir(dir)) {
            const std::string name = item->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    return names;
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The permission bits of path itself, or -1 when it does not exist.
inline int ModeOf(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

// Puts the current folder back at the end of a scope that changes it.
class CScopedCurrentFolder {
public:
    CScopedCurrentFolder() : m_saved(::getcwd(nullptr, 0)) {}
    ~CScopedCurrentFolder()
    {
        if (m_saved != nullptr && ::chdir(m_saved) != 0)
            ADD_FAILURE() << "cannot return to " << m_saved;
        std::free(m_saved);
    }
    CScopedCurrentFolder(const CScopedCurrentFolder&) = delete;
    CScopedCurrentFolder& operator=(const CScopedCurrentFolder&) = delete;

private:
    char* m_saved;
};

// Sets the process umask for one scope.
class CScopedUmask {
public:
    explicit CScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~CScopedUmask() { ::umask(m_old); }
    CScopedUmask(const CScopedUmask&) = delete;
    CScopedUmask& operator=(const CScopedUmask&) = delete;

private:
    mode_t m_old;
};

// A uid that is neither root nor the running user, for folders someone else owns.
constexpr uid_t kForeignUid = 54321;

inline bool CanChangeOwners()
{
    return ::geteuid() == 0;
}

// Runs call on a thread of its own, for a call given a FIFO at fifo in place of a file.
// True when it ended by itself; when it still waits after a generous bound (a hang,
// not a slow run) a writer opens the FIFO and releases it, and the answer is false.
template <typename Call>
bool EndsWithoutAWriter(const std::string& fifo, Call call)
{
    auto running = std::async(std::launch::async, call);
    if (running.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        running.get();
        return true;
    }
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0)
        ::close(writer);
    running.wait();
    return false;
}

} // namespace platform::os::test
