// Runs one whole generation over the real tools of the bundle and prints what it reports:
//   bench_generate [--ntsc] [--wide] [--quality high|medium|low] [--menu TEMPLATE] [--title TEXT]
//                  [--chapters MINUTES] [--skip-menu] --work DIR --dvd DIR [--silence FILE]
//                  [--bundle DIR] SOURCE...
// Exit code: 0 when the DVD folder was built, 1 on a usage or set-up error, 2 when the run failed.
#include "disc_run.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Returns 1, the code for a usage error, so main can print the help and leave in a single return
// statement.
int usage()
{
    fprintf(stderr, "usage: bench_generate [--ntsc] [--wide] [--quality high|medium|low] [--menu TEMPLATE]\n"
                    "       [--title TEXT] [--chapters MINUTES] [--skip-menu] --work DIR --dvd DIR\n"
                    "       [--silence FILE] [--bundle DIR] SOURCE...\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    disc_test::DiscSettings settings;
    std::string bundle = PALODREM_TEST_BUNDLE_DIR;
    std::vector<std::string> sources;
    // Options may come in any order, and whatever does not begin with a dash is a source, kept in
    // the order given. An empty argument is neither: it falls to the last branch and ends in the
    // usage text.
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, or gives null at the
        // end of the line. Null makes the option's own test fail, and because the argument begins
        // with a dash it ends in usage(): a closing "--dvd" does so. The value is not looked at,
        // so "--title --wide" sets the title to "--wide".
        auto value = [&]() -> char const* { return i + 1 < argc ? argv[++i] : nullptr; };
        char const* v = nullptr;
        if (arg == "--ntsc")
            settings.format = VIDEO_FORMAT_NTSC;
        else if (arg == "--wide")
            settings.wide = true;
        else if (arg == "--skip-menu")
            settings.skipMenu = true;
        else if (arg == "--quality" && (v = value())) {
            // Only these three lower-case words are taken; another word ends the run instead of
            // falling back to a default quality.
            if (!strcmp(v, "high"))
                settings.quality = VIDEO_QUALITY_HIGH;
            else if (!strcmp(v, "low"))
                settings.quality = VIDEO_QUALITY_LOW;
            else if (!strcmp(v, "medium"))
                settings.quality = VIDEO_QUALITY_MEDIUM;
            else
                return usage();
        } else if (arg == "--menu" && (v = value()))
            settings.menuTemplate = v;
        else if (arg == "--title" && (v = value()))
            settings.menuTitle = v;
        else if (arg == "--chapters" && (v = value()))
            settings.chapterMinutes = atoi(v);
        else if (arg == "--work" && (v = value()))
            settings.work = v;
        else if (arg == "--dvd" && (v = value()))
            settings.dvd = v;
        else if (arg == "--silence" && (v = value()))
            settings.silence = v;
        else if (arg == "--bundle" && (v = value()))
            bundle = v;
        else if (!arg.empty() && arg[0] != '-')
            sources.push_back(arg);
        else
            return usage();
    }
    if (settings.work.empty() || settings.dvd.empty() || sources.empty()) return usage();
    // Waits until the loop is over because --work may come after other options, and the default
    // path is built from it.
    if (settings.silence.empty()) settings.silence = settings.work + "/silence.ac3";

    // Chosen after the loop, so that a --bundle anywhere on the line replaces the default folder.
    disc_test::UseBundle(bundle);
    dvdSimpleProject project;
    std::string error;
    if (!disc_test::FillProject(project, bundle, settings, sources, error)) {
        fprintf(stderr, "bench_generate: %s\n", error.c_str());
        // Both ways out after this point empty the project, since titles may have been added
        // before the filling failed.
        project.DeleteAllVideo();
        return 1;
    }
    disc_test::PrintingSink sink(stdout);
    int const result = project.Generate(&sink, nullptr);
    project.DeleteAllVideo();
    printf("result: %d\n", result);
    // The raw result is printed above; the exit code folds each failure into 2, which keeps 1 for
    // usage and set-up errors.
    return result == 0 ? 0 : 2;
}
