// Opens each source as a title and converts it at each quality with the real tools of the bundle
// (the titles step: converter and muxer, framed as asked), and prints per source and quality the
// estimate, the bytes of the title's VOB and their ratio:
//   bench_estimate --work DIR [--bundle DIR] [--label TEXT] [--ntsc] [--wide]
//                  [--zoom letterbox|panscan|fullscreen] [--range START-END] [--estimate-only]
//                  SOURCE...
// --range keeps that range (whole seconds) of every source, as the clip editor does;
// --estimate-only prints the estimates without converting (written 0).
// A title the converter fails on is left out (its row says so) and the others are converted.
// Exit code: 0 when every title was converted, 1 on a usage or set-up error, 2 when a title or a
// run failed.
#include "disc_run.h"
#include "dvdWorkFiles.h"
#include "libxode.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

int usage()
{
    fprintf(stderr, "usage: bench_estimate --work DIR [--bundle DIR] [--label TEXT] [--ntsc] [--wide] "
                    "[--zoom letterbox|panscan|fullscreen] [--range START-END] [--estimate-only] SOURCE...\n");
    return 1;
}

long long sizeOf(std::string const& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::string baseName(std::string const& path)
{
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Goes on without a title that could not be converted.
class GoingOnSink : public disc_test::PrintingSink
{
  public:
    GoingOnSink() : PrintingSink(stderr, false) {}
    int ShowMsgBoxYesNo(char const* text) override
    {
        fprintf(stderr, "question (answered yes): %s\n", text ? text : "");
        return kAnswerYes;
    }
};

bool zoomOf(std::string const& name, VIDEO_ZOOM_MODE& zoom)
{
    if (name == "letterbox")
        zoom = VIDEO_ZOOM_LETTERBOX;
    else if (name == "panscan")
        zoom = VIDEO_ZOOM_PANSCAN;
    else if (name == "fullscreen")
        zoom = VIDEO_ZOOM_FULLSCREEN;
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bundle = PALODREM_TEST_BUNDLE_DIR;
    std::string work, label = "-";
    disc_test::DiscSettings framing;
    std::vector<std::string> sources;
    unsigned rangeStart = 0, rangeEnd = 0;
    bool estimateOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--range" && i + 1 < argc) {
            if (sscanf(argv[++i], "%u-%u", &rangeStart, &rangeEnd) != 2 || rangeEnd <= rangeStart) return usage();
            continue;
        }
        if (arg == "--estimate-only") {
            estimateOnly = true;
            continue;
        }
        if ((arg == "--work" || arg == "--bundle" || arg == "--label") && i + 1 < argc)
            (arg == "--work" ? work : arg == "--bundle" ? bundle : label) = argv[++i];
        else if (arg == "--zoom" && i + 1 < argc && zoomOf(argv[i + 1], framing.zoom))
            ++i;
        else if (arg == "--ntsc")
            framing.format = VIDEO_FORMAT_NTSC;
        else if (arg == "--wide")
            framing.wide = true;
        else if (arg.rfind("--", 0) == 0)
            return usage();
        else
            sources.push_back(arg);
    }
    if (work.empty() || sources.empty()) return usage();
    disc_test::UseBundle(bundle);

    struct Quality {
        _VIDEO_QUALITY quality;
        char const* name;
    } const qualities[] = {
        {VIDEO_QUALITY_HIGH, "High"}, {VIDEO_QUALITY_MEDIUM, "Medium"}, {VIDEO_QUALITY_LOW, "Low"}};
    int result = 0;
    for (Quality const& q : qualities) {
        disc_test::DiscSettings settings = framing;
        settings.quality = q.quality;
        settings.work = work + "/" + q.name;
        settings.dvd = settings.work + "/dvd";
        settings.silence = work + "/silence.ac3";
        GoingOnSink sink;
        dvdSimpleProject project;
        project.m_sink = &sink;
        std::string error;
        if (!disc_test::FillProject(project, bundle, settings, sources, error)) {
            fprintf(stderr, "bench_estimate: %s\n", error.c_str());
            return 1;
        }
        std::vector<uint64_t> estimates;
        for (TitleFile* title : project.m_titles) {
            if (rangeEnd > 0) title->AddSegment(rangeStart, rangeEnd);
            estimates.push_back(dvdSimpleProject::CaculateTitleSize(q.quality, title));
        }
        if (!estimateOnly) {
            xmlnode_t* titles = project.GenerateTitles();
            if (!titles) {
                fprintf(stderr, "bench_estimate: the titles step failed at %s\n", q.name);
                result = 2;
            }
            xmlnode_free(titles);
        }
        for (size_t i = 0; i < estimates.size(); ++i) {
            // A kept range's VOB is the title's first (and only) segment's.
            int const segment = rangeEnd > 0 ? 0 : -1;
            long long const written =
                estimateOnly ? 0 : sizeOf(workfiles::TitleVob(settings.work, static_cast<int>(i), segment));
            if (written <= 0 && !estimateOnly) result = 2;
            printf("%-22s %-24s %-7s %12llu %12lld %6.2f\n", label.c_str(), baseName(sources[i]).c_str(),
                   q.name, static_cast<unsigned long long>(estimates[i]), written,
                   written > 0 && estimates[i] ? double(written) / double(estimates[i]) : 0.0);
        }
        fflush(stdout);
        project.DeleteAllVideo();
    }
    return result;
}
