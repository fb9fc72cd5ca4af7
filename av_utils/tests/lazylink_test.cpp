// FFmpeg and SDL are loaded on the first call of one of their functions, and the calls reach them
// unchanged: integer, floating-point and variadic arguments, from several threads at once.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/rational.h>
#include <SDL2/SDL.h>
}

#include <dlfcn.h>

#include <cstdio>
#include <elf.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

// RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
// load it. That handle counts as a reference, which dlclose gives back.
bool Loaded(char const* soname)
{
    void* library = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (library) dlclose(library);
    return library != nullptr;
}

std::string g_logged;

void Capture(void*, int, char const* format, va_list args)
{
    char text[128];
    std::vsnprintf(text, sizeof text, format, args);
    // Messages are appended, so several calls can be checked as one string. Each is cut to 127
    // characters.
    g_logged += text;
}

// The shared libraries a program names to be loaded at its start.
std::vector<std::string> Needed(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    // A file that is missing or shorter than a 64-bit ELF header gives an empty list.
    if (image.size() < sizeof(Elf64_Ehdr)) return names;
    auto const* header = reinterpret_cast<Elf64_Ehdr const*>(image.data());
    auto const* sections = reinterpret_cast<Elf64_Shdr const*>(image.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNAMIC) continue;
        // sh_link of the dynamic section is the index of its string table. Each DT_NEEDED entry
        // holds an offset into that table, and DT_NULL ends the entries.
        char const* strings = image.data() + sections[sections[i].sh_link].sh_offset;
        auto const* entry = reinterpret_cast<Elf64_Dyn const*>(image.data() + sections[i].sh_offset);
        for (; entry->d_tag != DT_NULL; ++entry)
            if (entry->d_tag == DT_NEEDED) names.emplace_back(strings + entry->d_un.d_val);
    }
    return names;
}

} // namespace

TEST(LazyLink, LibrariesLoadOnTheirFirstCallAndTheCallsArriveWhole)
{
    // This holds only if nothing in the process has called either library before, so the check
    // must come ahead of the first call.
    ASSERT_FALSE(Loaded("libavutil.so.57"));
    ASSERT_FALSE(Loaded("libSDL2-2.0.so.0"));

    AVRational const half = av_d2q(0.5, 100); // a double in a vector register
    EXPECT_TRUE(Loaded("libavutil.so.57"));
    EXPECT_EQ(half.num, 1);
    EXPECT_EQ(half.den, 2);
    EXPECT_EQ(av_rescale(10, 3, 2), 15);

    av_log_set_callback(Capture);
    av_log(nullptr, AV_LOG_ERROR, "%d %.2f %s|", 7, 2.5, "seven"); // variadic, first call
    // 1LL << 40 does not fit in 32 bits, so a cut argument would show. -0.25 lies halfway and is
    // printed as -0.2, rounded to even.
    av_log(nullptr, AV_LOG_ERROR, "%lld %.1f|", 1LL << 40, -0.25);
    av_log_set_callback(av_log_default_callback);
    EXPECT_EQ(g_logged, "7 2.50 seven|1099511627776 -0.2|");

    // Functions not called yet, first called from eight threads at once.
    std::vector<std::thread> threads;
    std::vector<long long> results(8);
    std::vector<int> versions(8);
    // The vectors have their full size before the threads start and each thread writes only its
    // own element, so no lock is needed. For i = 7, av_gcd(96, 144) is 48, which is 6 * 8.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            results[i] = av_gcd(12 * (i + 1), 18 * (i + 1));
            SDL_version version;
            SDL_GetVersion(&version);
            versions[i] = version.major;
        });
    for (auto& thread : threads)
        thread.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(results[i], 6 * (i + 1));
        EXPECT_EQ(versions[i], 2);
    }
    EXPECT_TRUE(Loaded("libSDL2-2.0.so.0"));
}

TEST(LazyLink, TheProgramNamesNeitherFfmpegNorSdl)
{
    std::vector<std::string> const needed = Needed(PALODREM_TEST_BUNDLE_DIR "/Contents/MacOS/Palodrem");
    // With an empty list the loop below would pass without checking a name.
    ASSERT_FALSE(needed.empty());
    for (std::string const& name : needed) {
        // rfind with position 0 matches only at the start: "libavutil.so.57" would give 0, not
        // npos.
        EXPECT_EQ(name.rfind("libav", 0), std::string::npos) << name;
        EXPECT_EQ(name.rfind("libsw", 0), std::string::npos) << name;
        EXPECT_EQ(name.rfind("libSDL", 0), std::string::npos) << name;
    }
}
