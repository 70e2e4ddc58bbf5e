// Compiled into every test binary: before any test runs, HOME and the XDG
// folders point at the build tree's test home, so a test binary started by
// hand (not through ctest, which sets the same values) never touches the
// real user folders either.
#include <cstdlib>
#include <string>

namespace
{
struct PointHomeAtTestHome
{
    PointHomeAtTestHome()
    {
        const std::string home = ZANTO_TEST_HOME;
        ::setenv ("HOME", home.c_str(), 1);
        ::setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv ("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv ("XDG_MUSIC_DIR", (home + "/Music").c_str(), 1);
    }
};

const PointHomeAtTestHome pointHomeAtTestHome;
} // namespace
