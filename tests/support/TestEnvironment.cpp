// Every test binary runs headless, under the C.UTF-8 locale and with the same widget style,
// whether CTest or a developer starts it, and never touches the user's own settings or data:
// the settings store and the application-data folder live in a private temporary home that is
// removed when the binary ends. The variables are set before main() so that they are in place
// before any test creates an application object or reads the locale; a test that needs another
// locale or home sets it itself. When the private home cannot be made, the binary stops before
// any test runs: carrying on would let the tests write into the real home of whoever runs them.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

class TTestEnvironment
{
public:
    TTestEnvironment()
    {
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QT_STYLE_OVERRIDE", "Fusion", 1);
        setenv("QT_FONT_DPI", "96", 1);
        setenv("TOLVANE_SOURCE_DIR", TOLVANE_SOURCE_DIR, 1);

        // A death test of the "threadsafe" style runs this binary again, and its child ends
        // without running destructors: it shares its parent's home, which the parent removes.
        if (const char *shared = std::getenv(SharedHomeVariable);
            shared && std::filesystem::is_directory(shared)) {
            setenv("HOME", shared, 1);
            return;
        }
        std::error_code error;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
        if (error)
            Stop("the temporary folder", error.message().c_str());
        std::string pattern = (temp / "tolvane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            Stop(pattern.c_str(), std::strerror(errno));
        FHome = pattern;
        setenv(SharedHomeVariable, FHome.c_str(), 1);
        setenv("HOME", FHome.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FHome / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (FHome / "data").c_str(), 1);
    }

    ~TTestEnvironment()
    {
        std::error_code ignored;
        if (!FHome.empty())
            std::filesystem::remove_all(FHome, ignored);
    }

private:
    static constexpr const char *SharedHomeVariable = "TOLVANE_TEST_HOME";

    [[noreturn]] static void Stop(const char *where, const char *reason)
    {
        std::fprintf(stderr, "Cannot create the private test home in %s: %s\n", where, reason);
        std::abort();
    }

    std::filesystem::path FHome;
};

const TTestEnvironment TestEnvironment;

} // namespace
