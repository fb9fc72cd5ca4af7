// The disc-job worker and its threads against the fake engine (services/tests/fake_disc_engine.cpp,
// one scenario per command) and against the real engine with pseudo-drives, in a console
// application: events are caught where they are queued.
#include "ROZUderWorker.h"

#include "AppPref.h"
#include "AutoTools.h"
#include "BurnThreads.h"
#include "CusterEvent.h"
#include "DiscTexts.h"
#include "engine_fixture.h"
#include "media.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <wx/init.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace discproto;
using testsupport::TempDir;

// Initialises wxWidgets once, before the first test, and closes it after the last. The test
// framework owns the registered object and deletes it.
struct WxEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};
::testing::Environment* const g_wx = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

// Records every custom event queued to it, from any thread.
class Recorder : public wxEvtHandler
{
  public:
    // Runs on the thread that posts. Queueing hands over ownership of the event, so it is deleted
    // here once its id and number are copied. The cast needs each queued event to be a
    // wxCommandEvent.
    void QueueEvent(wxEvent* event) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto* custom = static_cast<wxCommandEvent*>(event);
        m_events.emplace_back(custom->GetId(), custom->GetInt());
        delete event;
        m_changed.notify_all();
    }
    // Returns a copy, so callers can walk through the events without the lock while other threads
    // go on posting.
    std::vector<std::pair<int, int>> Events()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_events;
    }
    std::vector<int> Values(int id)
    {
        std::vector<int> values;
        for (auto const& [eventId, value] : Events())
            if (eventId == id) values.push_back(value);
        return values;
    }
    // Waits until count events with the id arrived.
    bool WaitCount(int id, std::size_t count, std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // Counts since the recorder was made, not since this call. A test that waits for a second
        // job must add the number of events it has already seen. False means that the time ran
        // out.
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] {
            std::size_t n = 0;
            for (auto const& event : m_events)
                n += event.first == id ? 1 : 0;
            return n >= count;
        });
    }
    // Waits until the values of the id's events, in order, satisfy the test.
    bool WaitFor(int id, std::function<bool(std::vector<int> const&)> const& test,
                 std::chrono::seconds limit = std::chrono::seconds(30))
    {
        // The test function runs with m_lock held, so it must use only the values it is given. A
        // call to Events or Values from inside it would wait for the same lock forever.
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] {
            std::vector<int> values;
            for (auto const& [eventId, value] : m_events)
                if (eventId == id) values.push_back(value);
            return test(values);
        });
    }
    // Tells whether a job has ended, going by the last value. after is the number of values seen
    // before the job: with three old values ending in kBurnDone and after = 3, the answer stays
    // false until a fourth arrives and is an end value. Without it, the end of the previous job
    // would count.
    static bool EndsWithEnd(std::vector<int> const& v, std::size_t after = 0)
    {
        return v.size() > after && (v.back() == kBurnDone || v.back() == kBurnFailed);
    }

  private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_events;
};

// Fields not set here stay zero. An id or name longer than its field is cut off.
CDROMINFOMINI Record(char const* id, std::uint32_t media, std::uint64_t free, std::uint32_t flags,
                     char const* name)
{
    CDROMINFOMINI r{};
    r.validity = kDriveValid;
    std::snprintf(r.id, sizeof r.id, "%s", id);
    SetFreeBytes(r, free);
    r.media = media;
    r.flags = flags;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    return r;
}

// A writer that leaves the last confirmation to the program; the tests add kFlagSelfConfirm where
// the drive is to do it.
constexpr std::uint32_t kWriterFlags = kFlagWriter | kFlagWriteDvdPlusR;

// One worker with its window and user, all against the engine that Install links in. The window
// and the user are declared before the worker because it uses both, and its threads may still post
// until it is destroyed.
class Worker : public ::testing::Test
{
  protected:
    TempDir dir{"palodrem-worker"};
    Recorder window;
    ScriptedDiscUser user;
    std::deque<bool>& answers = user.answers;  // the user's answers, in order (then no)
    std::vector<wxString>& asked = user.asked; // the questions, in order
    std::unique_ptr<CROZUderWorker> worker;

    void SetUp() override { Install(FAKE_DISC_ENGINE); }
    void TearDown() override
    {
        // The worker goes first: its destructor waits for its threads, which may still be starting
        // engines. Only then can the environment be changed without pulling the settings from
        // under them.
        worker.reset();
        ClearEngineSettings();
    }

    void Install(char const* engine)
    {
        // The engine and the paths are set before the worker is created and before it is told its
        // window.
        UseDiscEngine(dir, engine);
        worker = std::make_unique<CROZUderWorker>(user);
        worker->InitParam(&window, "gui.out");
    }

    // The leading colons are needed: inside the class the plain name finds this member and hides
    // the fixture function.
    void Drives(std::vector<CDROMINFOMINI> const& records) { ::Drives(dir, records); }
    std::string SmallFolder(std::string const& name) { return ::SmallFolder(dir, name); }

    // The engine's copyblock step writes this file when the eject command runs, so its existence
    // is the proof of an eject and its first slot names the drive.
    std::string EjectLog() const { return dir / "eject.par"; }
};

} // namespace

TEST_F(Worker, ChoosingADrive)
{
    CDROMINFOMINI invalid = Record("S0", kMediaDvdPlusR, 100, kWriterFlags, "Exactly valid");
    // The validity has to be greater than kDriveValidAbove. A record with exactly that value is
    // left out, so S0 cannot be chosen below although it is a writer.
    invalid.validity = kDriveValidAbove; // not above: skipped
    Drives({invalid, Record("S1", kMediaDvdPlusR, 100, kWriterFlags | kFlagSelfConfirm, "Writer One"),
            Record("S2", kMediaDvdRW, 200, kFlagWriteDvdRW, "Reader only")});
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    EXPECT_EQ(std::vector<int>({0}), window.Values(CUSTER_DRIVES_LISTED));

    worker->SetDstInfo(kChooseDrive, "S0");
    EXPECT_EQ("", worker->Destination());
    worker->SetDstInfo(kChooseDrive, "Writer One"); // by display name
    EXPECT_EQ(kDestinationDisc, worker->DestinationKind());
    EXPECT_EQ("S1", worker->Destination());
    EXPECT_EQ(100u, worker->FreeBytes());
    EXPECT_TRUE(worker->DriveConfirmsItself());
    // S2 is in the list but lacks kFlagWriter. The choice fails and also clears the earlier one:
    // S1 does not stay selected.
    worker->SetDstInfo(kChooseDrive, "S2"); // no writer: the drive counts as gone
    EXPECT_EQ("", worker->Destination());
    EXPECT_EQ(kMediaNone, worker->Media());

    // A list whose first id is empty has no drives, whatever follows.
    Drives({Record("", 0, 0, 0, ""), Record("S1", kMediaDvdPlusR, 100, kWriterFlags, "Writer One")});
    worker->LoadCdromsInfo();
    worker->SetDstInfo(kChooseDrive, "S1");
    EXPECT_EQ("", worker->Destination());

    // Three failed lists: three 10084 and an empty table.
    Scenario(kCmdListDrives, "exit:3");
    EXPECT_EQ(-1, worker->LoadCdromsInfo());
    // One failed load posts three events because the list is tried three times before -1 is
    // returned; the two successful loads posted one each.
    EXPECT_EQ(5u, window.Values(CUSTER_DRIVES_LISTED).size()); // 1 + 1 + 3
    // The old table is cleared after the failure, so a drive from an earlier list cannot be chosen
    // by mistake.
    EXPECT_EQ('\0', worker->CopyDrives()[0].id[0]);

    worker->SetDstInfo(kChooseImage, "/out/disc.iso");
    EXPECT_EQ(kDestinationImage, worker->DestinationKind());
    EXPECT_EQ("/out/disc.iso", worker->Destination());
    // A kind that is not known is ignored as a whole and leaves the image chosen above in place.
    worker->SetDstInfo(7, "/ignored");
    EXPECT_EQ("/out/disc.iso", worker->Destination());
}

// Runs the disc check through its decisions in both modes. While waiting for a disc, an unsuitable
// one is ejected with a status text and no question. At the start of a job, the user is asked
// whether to go on, and a no leads to the eject if there is a disc.
TEST_F(Worker, DiscCheckDecisions)
{
    constexpr std::uint64_t kSingle = kSingleLayerBytes;
    constexpr std::uint64_t kGiB = 1ULL << 30;
    // The first fields are the two arguments of the check, then come the disc and the job, and
    // last what must follow. The order of the questions counts: in "too small, go on, confirm" the
    // first yes accepts the size (30155) and the second gives the final consent (30116).
    struct Case {
        char const* what;
        bool waiting, askEmpty;
        std::uint32_t media;
        std::uint64_t free, need;
        bool singleLayer, retried, selfConfirm, confirmed;
        std::vector<bool> answers;
        int result;
        std::vector<unsigned long> questions;
        unsigned long status; // 0: the start-of-check text
        bool ejected;
        // clang-format off
    } const cases[] = {
        {"wait: no disc", true, true, kMediaNone, 0, 1, true, false, false, false, {}, 0, {}, 0, false},
        {"wait: unusable", true, true, kMediaUnusable, kSingle, 1, true, false, false, false, {}, 0, {}, 30154, true},
        {"wait: unknown", true, true, kMediaUnknown, kSingle, 1, true, false, false, false, {}, 0, {}, 30154, true},
        {"wait: used DVD+R", true, true, kMediaDvdPlusR, 0, 0, true, false, false, false, {}, 0, {}, 30154, true},
        {"wait: used DVD+RW, empty job", true, true, kMediaDvdPlusRW, 0, 0, true, false, true, false, {}, 1, {}, 0, false},
        {"wait: used DVD+RW", true, true, kMediaDvdPlusRW, 0, 1, true, false, true, false, {}, 0, {}, 30156, true},
        {"wait: retried, not dual layer", true, true, kMediaDvdPlusR, kSingle, 1, false, true, true, false, {}, 0, {}, 30175, true},
        {"wait: not retried, not dual layer", true, true, kMediaDvdPlusR, kSingle, 1, false, false, true, false, {}, 1, {}, 0, false},
        {"wait: too small", true, true, kMediaDvdPlusR, kSingle, 5 * kGiB, true, false, false, false, {}, 0, {}, 30156, true},
        {"wait: confirmed before", true, true, kMediaDvdPlusR, kSingle, 1, true, false, false, true, {}, 1, {}, 0, false},
        {"wait: confirm yes", true, true, kMediaDvdPlusR, kSingle, 1, true, false, false, false, {true}, 1, {30116}, 0, false},
        {"wait: confirm no", true, true, kMediaDvdPlusR, kSingle, 1, true, false, false, false, {false}, 0, {30116}, 0, true},
        {"start: no disc, no question", false, false, kMediaNone, 0, 1, true, false, false, false, {}, 0, {}, 0, false},
        {"start: no disc, go on", false, true, kMediaNone, 0, 1, true, false, false, false, {true}, 1, {30167}, 0, false},
        {"start: no disc, stop", false, true, kMediaNone, 0, 1, true, false, false, false, {false}, 0, {30167}, 0, false},
        {"start: used DVD-R, go on", false, true, kMediaDvdR, 0, 1, true, false, true, false, {true}, 1, {30153}, 0, false},
        {"start: unusable, stop", false, true, kMediaUnusable, 0, 1, true, false, true, false, {false}, 0, {30153}, 30154, true},
        {"start: not dual layer, stop", false, true, kMediaDvdPlusR, kSingle, 1, false, false, true, false, {false}, 0, {30175}, 0, true},
        {"start: not dual layer, go on", false, true, kMediaDvdPlusR, kSingle, 1, false, false, true, false, {true}, 1, {30175}, 0, false},
        {"start: too small, stop", false, true, kMediaDvdPlusR, kSingle, 5 * kGiB, true, false, true, false, {false}, 0, {30155}, 30156, true},
        {"start: too small, go on, confirm", false, true, kMediaDvdPlusR, kSingle, 5 * kGiB, true, false, false, false, {true, true}, 1, {30155, 30116}, 0, false},
        {"start: self-confirming drive", false, true, kMediaDvdPlusRW, kSingle, 1, true, false, true, false, {}, 1, {}, 0, false},
        {"start: confirm no", false, true, kMediaDvdPlusR, kSingle, 1, true, false, false, true, {false}, 0, {30116}, 0, true},
    };
    // clang-format on
    Scenario(kCmdDrive, "pid,copyblock:" + EjectLog());
    // All rows share one worker, so each sets every field the check reads. A flag such as
    // m_confirmed would otherwise carry over from the row before.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The proof of an eject in the previous row must be gone, or this row would seem to have
        // ejected too.
        unlink(EjectLog().c_str());
        Drives(
            {Record("S0", c.media, c.free, kWriterFlags | (c.selfConfirm ? kFlagSelfConfirm : 0), "Pseudo")});
        // The list is loaded before the choice, because a drive is looked up in the loaded table.
        worker->LoadCdromsInfo();
        worker->SetDstInfo(kChooseDrive, "S0");
        worker->m_bytesToBurn = c.need;
        worker->m_singleLayer = c.singleLayer;
        worker->m_retried = c.retried;
        worker->m_confirmed = c.confirmed;
        answers.assign(c.answers.begin(), c.answers.end());
        asked.clear();

        EXPECT_EQ(c.result, worker->RefreshDVDDstAsyn(c.waiting, c.askEmpty));
        std::vector<wxString> expected;
        for (unsigned long id : c.questions)
            expected.push_back(DiscText(id));
        // Compares the whole list, so a question too many fails as much as a missing one. Surplus
        // questions are answered with no.
        EXPECT_EQ(expected, asked);
        EXPECT_EQ(c.status ? DiscText(c.status) : DiscDialogText(0x860418), worker->StatusText());
        // The eject runs on a helper thread. Looking for its file before the helper has ended
        // could miss an eject that is still under way.
        worker->WaitHelpers();
        struct stat st;
        bool const ejected = stat(EjectLog().c_str(), &st) == 0;
        EXPECT_EQ(c.ejected, ejected);
        if (ejected) {
            EXPECT_EQ("S0", GetText(testsupport::read_file(EjectLog()).data(), kOffSlot1));
        }
        // Where the final question is the only one, its answer decides m_confirmed. The row
        // "start: confirm no" begins with true and must end with false.
        if (c.questions == std::vector<unsigned long>{30116}) {
            EXPECT_EQ(c.result == 1, worker->m_confirmed);
        }
    }
}

TEST_F(Worker, NoEjectWithoutAChosenDrive)
{
    Scenario(kCmdDrive, "pid,copyblock:" + EjectLog());
    Drives({Record("S0", kMediaUnusable, 0, kWriterFlags, "Pseudo")});
    worker->LoadCdromsInfo();
    worker->SetDstInfo(kChooseDrive, "S0");
    // The check reads the drive list again, so it sees this empty one. The unusable disc would
    // have been ejected, but the drive is no longer chosen and there is nothing to send the
    // command to.
    Drives({}); // the drive is gone by the check
    EXPECT_EQ(0, worker->RefreshDVDDstAsyn(true, true));
    worker->WaitHelpers();
    struct stat st;
    EXPECT_NE(0, stat(EjectLog().c_str(), &st));
}

TEST_F(Worker, BlockOfTheBurnJob)
{
    std::string const folder = SmallFolder("a.iso.d"); // a folder, whatever its name says
    std::string const image = dir / "disc.ISO";
    testsupport::write_file(image, std::string(5000, 'i'));
    Drives({Record("S0", kMediaDvdPlusR, kSingleLayerBytes, kWriterFlags, "Pseudo")});
    worker->LoadCdromsInfo();
    struct Case {
        char const* what;
        int kind;
        std::string destination, source;
        bool image;
        std::uint32_t command;
        std::uint64_t bytes;
    };
    unsigned long long folderBytes = 0; // its disk usage
    // The expected size comes from the same function the job uses, because disk usage depends on
    // the file system and need not equal the 3000 bytes of the file.
    ASSERT_EQ(0, AutoGetPathSize(folder.c_str(), &folderBytes));
    Case const cases[] = {
        {"folder to disc", kChooseDrive, "S0", folder, false, kCmdBurnFolder, folderBytes},
        {"image to disc", kChooseDrive, "S0", image, true, kCmdBurnImage, 5000},
        {"folder to image", kChooseImage, dir / "out.iso", folder, false, kCmdMakeImage, folderBytes},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        worker->SetDstInfo(c.kind, c.destination.c_str());
        worker->m_source = c.source;
        worker->m_sourceIsImage = c.image;
        // A wrong size on purpose: the check at the end of the loop passes only if filling the
        // block works out the size anew, for example 5000 for the image.
        worker->m_bytesToBurn = 1;
        // The block may be filled and read only under the run lock. It is released at the end of
        // each round, which lets the next round, and the code after the loop, take it again.
        auto run = CProcessHandler::LockRun();
        ASSERT_TRUE(worker->FillDVDBurnParam("MYDISC"));
        unsigned char const* block = worker->Handler().Block();
        EXPECT_EQ(c.command, Get32(block, kOffCommand));
        EXPECT_EQ(c.source, GetText(block, kOffSlot1));
        EXPECT_EQ(c.destination, GetText(block, kOffSlot2));
        // An image already carries its file system, so its block has two number fields instead of
        // the source folder and the disc label.
        if (c.image) {
            EXPECT_EQ(kBurnWord1, Get32(block, kOffBurnWord1));
            EXPECT_EQ(0u, Get32(block, kOffBurnWord2));
        } else {
            EXPECT_EQ(c.source, GetText(block, kOffSlot3));
            EXPECT_EQ("MYDISC", GetText(block, kOffSlot4));
        }
        EXPECT_EQ(c.bytes, worker->m_bytesToBurn);
    }

    auto run = CProcessHandler::LockRun();
    worker->m_sourceIsImage = false;
    // A path that does not fit its slot must be refused. Cut short, it would name a different file
    // as the output.
    worker->SetDstInfo(kChooseImage, (dir / std::string(600, 'x')).c_str()); // longer than its slot
    EXPECT_FALSE(worker->FillDVDBurnParam("MYDISC"));
    worker->SetDstInfo(kChooseFolder, dir.path().c_str()); // no burn job for a folder
    EXPECT_FALSE(worker->FillDVDBurnParam("MYDISC"));
    // No drive has this name, so the destination becomes empty and there is nothing to burn to.
    worker->SetDstInfo(kChooseDrive, "gone");
    EXPECT_FALSE(worker->FillDVDBurnParam("MYDISC"));

    // An image inside the folder it is made of would overwrite the source: refused, also when a
    // link leads there or the path takes a detour.
    std::filesystem::create_symlink(folder + "/VIDEO_TS", dir / "into-source");
    worker->m_source = folder;
    for (std::string const& inside : {folder + "/VIDEO_TS/VTS_01_1.VOB", folder + "/new.iso", folder,
                                      dir / "into-source/VTS_01_1.VOB", folder + "/VIDEO_TS/../x.iso"}) {
        worker->SetDstInfo(kChooseImage, inside.c_str());
        EXPECT_FALSE(worker->FillDVDBurnParam("MYDISC")) << inside;
    }
    // The path starts with the folder's full text, a.iso.d, but goes on with "-beside.iso" and not
    // with a separator. The comparison has to work on whole path parts, or this valid output would
    // be refused.
    worker->SetDstInfo(kChooseImage, (folder + "-beside.iso").c_str()); // a name that only begins alike
    EXPECT_TRUE(worker->FillDVDBurnParam("MYDISC"));
}

TEST_F(Worker, BurnPostsProgressOnceASecondThenTheEnd)
{
    worker->SetDstInfo(kChooseImage, (dir / "out.iso").c_str());
    worker->m_source = SmallFolder("dvd");
    Scenario(kCmdCheckSource, "pid,result:kind=folder");
    // The engine reports 2048 of 4096 bytes once and then sleeps for 2.5 seconds, long enough for
    // about two posts at one per second.
    Scenario(kCmdMakeImage, "pid,info:1601,prog:4096:2048,sleep:2500");
    auto const start = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    // The job above is still running, as its engine sleeps. The refusal must leave that job
    // undisturbed, which the wait below shows.
    EXPECT_FALSE(worker->StartBurnProcess("MYDISC")); // one burn at a time
    ASSERT_TRUE(window.WaitFor(CUSTER_BURN_PROGRESS, [](auto const& v) { return Recorder::EndsWithEnd(v); }));
    auto const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<int> const values = window.Values(CUSTER_BURN_PROGRESS);
    ASSERT_GE(values.size(), 2u);
    // The last value is the end and is not counted. The time is cut to whole seconds: after 2.6
    // seconds at most two progress values are allowed.
    EXPECT_LE(values.size() - 1, static_cast<std::size_t>(seconds)); // at most one a second
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        EXPECT_GE(values[i], 1); // the estimate of half the bytes, in the burning phase
        EXPECT_LE(values[i], 99);
        // The engine reported its progress only once, so each post must repeat the same estimate
        // and not advance it by the clock.
        EXPECT_EQ(values[0], values[i]);
    }
    EXPECT_EQ(kBurnDone, values.back());

    // A further disc: the same worker runs a second job to its end.
    Scenario(kCmdMakeImage, "pid");
    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    // The recorder keeps the first job's events, so the wait is for one more than those.
    ASSERT_TRUE(window.WaitCount(CUSTER_BURN_PROGRESS, values.size() + 1));
    // Ending a job that is already over posts nothing, so the count below stays at one new value.
    worker->EndBurnProcess(); // joins; the job has ended by itself
    std::vector<int> const after = window.Values(CUSTER_BURN_PROGRESS);
    ASSERT_EQ(values.size() + 1, after.size()); // ended within its first second: 101 only
    EXPECT_EQ(kBurnDone, after.back());
}

TEST_F(Worker, FailuresPostMinusOne)
{
    worker->SetDstInfo(kChooseImage, (dir / "out.iso").c_str());
    worker->m_source = SmallFolder("dvd");
    // A job has two engine runs, the source check and then the burn, and a failure in either ends
    // it with kBurnFailed. An empty answer from the check counts as a failure even though that
    // engine ends normally.
    struct Case {
        char const* what;
        std::string check, burn;
    } const cases[] = {
        {"check fails", "pid,exit:3", "pid"},
        {"check answers nothing", "pid,result:", "pid"},
        {"burn fails", "pid,result:kind=folder", "pid,exit:3"},
        {"burn fails after progress", "pid,result:kind=folder", "pid,info:1601,prog:10:5,sleep:1200,exit:3"},
    };
    std::size_t seen = 0;
    int failures = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario(kCmdCheckSource, c.check);
        Scenario(kCmdMakeImage, c.burn);
        ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
        ++failures;
        ASSERT_TRUE(window.WaitFor(CUSTER_BURN_PROGRESS, [&](auto const& v) {
            // Failures are counted over all rows, because the recorder is never emptied: the third
            // row is over when the third kBurnFailed arrives.
            return std::count(v.begin(), v.end(), kBurnFailed) == failures;
        }));
        worker->EndBurnProcess(); // the job has ended: this only joins
        std::vector<int> values = window.Values(CUSTER_BURN_PROGRESS);
        // Drops the values of the earlier rows and keeps those of this job. seen then grows by
        // what is left, ready for the next row.
        values.erase(values.begin(), values.begin() + static_cast<long>(seen));
        seen += values.size();
        EXPECT_EQ(kBurnFailed, values.back());
        // One progress value and the end at most: the longest row sleeps for 1.2 seconds, which
        // leaves room for a single post at one per second.
        EXPECT_LE(values.size(), 2u);
    }
}

// A job's reasons about the DVD folder's files, as the engine writes them, reach the user in the
// language's words with the file's path (and the system's reason) put in.
TEST_F(Worker, AFolderFileThatCannotGoOnTheDiscIsNamed)
{
    worker->SetDstInfo(kChooseImage, (dir / "out.iso").c_str());
    worker->m_source = SmallFolder("dvd");
    // The VOB does not have to exist. The fake engine only hands back the text with this path, and
    // the worker puts the path into its message.
    std::string const file = dir / "dvd/VIDEO_TS/VTS_01_1.VOB", result = dir / "result.txt";
    struct Case {
        std::string result;
        wxString reason;
    } const cases[] = {
        {"unusable=" + file, wxString::Format(DiscText(txt::kDiscJobNotRegularFile), file)},
        {"unreadable=Permission denied\nfile=" + file,
         wxString::Format(DiscText(txt::kDiscJobUnreadableFile), file, "Permission denied")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.result);
        testsupport::write_file(result, c.result);
        Scenario(kCmdCheckSource, "pid,result:kind=folder");
        // The result is written and the engine still fails. Here the result of a failed run is
        // read for the reason, unlike a drive list, where it is thrown away.
        Scenario(kCmdMakeImage, "pid,resultfile:" + result + ",exit:3");
        // The number of events before the start, so that the end of the previous row is not taken
        // for the end of this one.
        std::size_t const before = window.Values(CUSTER_BURN_PROGRESS).size();
        ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
        ASSERT_TRUE(window.WaitFor(CUSTER_BURN_PROGRESS,
                                   [&](auto const& v) { return Recorder::EndsWithEnd(v, before); }));
        worker->EndBurnProcess();
        EXPECT_EQ(kBurnFailed, window.Values(CUSTER_BURN_PROGRESS).back());
        EXPECT_EQ(c.reason, worker->FailureReason());
    }
}

// Under a small file-size limit (as `ulimit -f` sets one) the engine's exchange file cannot be
// sized: the drive list, the disc check and a job each say that the engine cannot start, with
// the system's reason, instead of asking for a disc.
TEST_F(Worker, AnEngineThatCannotStartSaysWhy)
{
    worker->m_source = SmallFolder("dvd");
    wxString const why = wxString::Format(DiscText(txt::kDiscEngineCannotStart), "File too large");
    // The limit is 1536 * 1024 = 1572864 bytes. The steps inside report by number instead of by
    // assertion: 0 is success, and each other number names the stage that went wrong.
    int const code = testsupport::under_file_size_limit(1536 * 1024, [&] {
        // By default this signal ends the process when a file grows past the limit. Ignored, it
        // lets the call fail with an error, whose text is the reason expected above.
        std::signal(SIGXFSZ, SIG_IGN); // as the program does
        if (worker->LoadCdromsInfo() != -1 || worker->DriveListFailure() != why) return 1;
        // Both modes must show the reason. Without it, the failed list would look like a missing
        // disc, and the second mode would ask about that.
        for (bool waiting : {true, false}) {
            if (worker->RefreshDVDDstAsyn(waiting, true) != 0 || worker->StatusText() != why) return 2;
        }
        if (!asked.empty()) return 3;
        worker->SetDstInfo(kChooseImage, (dir / "out.iso").c_str());
        // The start itself succeeds, because the engine is started later by the job. The failure
        // therefore arrives as an event, not as a return value.
        if (!worker->StartBurnProcess("MYDISC")) return 4;
        if (!window.WaitFor(CUSTER_BURN_PROGRESS, [](auto const& v) { return Recorder::EndsWithEnd(v); }))
            return 5;
        worker->EndBurnProcess();
        return window.Values(CUSTER_BURN_PROGRESS).back() == kBurnFailed && worker->FailureReason() == why
                   ? 0
                   : 6;
    });
    EXPECT_EQ(0, code) << "1: the drive list, 2: the disc check, 3: a question was asked, 4-6: the job";
}

TEST_F(Worker, StopsPostNothingAndStartNoBurn)
{
    worker->SetDstInfo(kChooseImage, (dir / "out.iso").c_str());
    worker->m_source = SmallFolder("dvd");
    std::string const checking = dir / "checking.par";
    std::string const burning = dir / "burning.par";
    auto const exists = [](std::string const& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    };
    auto const waitFile = [&](std::string const& path) {
        // Looks every 20 milliseconds, up to 300 times, so it gives up after about six seconds.
        for (int i = 0; i < 300 && !exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return exists(path);
    };

    // During the source check: the check ends at once and no burn engine starts.
    Scenario(kCmdCheckSource, "pid,copyblock:" + checking + ",hang");
    Scenario(kCmdMakeImage, "pid,copyblock:" + burning);
    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    // The engine writes this file just before it hangs. Waiting for it makes certain that the stop
    // falls into the source check and not before it.
    ASSERT_TRUE(waitFile(checking));
    testsupport::Stopwatch const start;
    worker->EndBurnProcess();
    testsupport::Took const took = start.took();
    EXPECT_LT(took.own(), std::chrono::seconds(3)) << took.figures();
    EXPECT_FALSE(worker->IsBurning());
    // The burn engine would have written this file as soon as it started, so its absence shows
    // that the stopped job did not go on to the second step.
    EXPECT_FALSE(exists(burning));

    // During the burn: the engine is killed and nothing more is posted.
    Scenario(kCmdCheckSource, "pid,result:kind=folder");
    Scenario(kCmdMakeImage, "pid,info:1601,prog:100:10,hang");
    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    // The first job posted nothing, so a count of one means that this burn has begun to report and
    // its engine is running.
    ASSERT_TRUE(window.WaitCount(CUSTER_BURN_PROGRESS, 1));
    worker->EndBurnProcess();
    EXPECT_FALSE(CProcessHandler::KillEngine()); // gone and reaped
    std::vector<int> const values = window.Values(CUSTER_BURN_PROGRESS);
    // Only percentages may be there: a stop by the caller must not look like a finished or a
    // failed burn.
    for (int v : values)
        EXPECT_TRUE(v >= 0 && v <= 99) << v;
    // Longer than the second between two posts, so a thread that had survived the stop would have
    // shown itself by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200)); // a late post would land here
    EXPECT_EQ(values, window.Values(CUSTER_BURN_PROGRESS));
}

TEST_F(Worker, DestructorJoinsItsThreads)
{
    Drives({Record("S0", kMediaDvdPlusR, 100, kWriterFlags, "Pseudo")});
    // The delay keeps the list threads busy while the worker is used and destroyed. The drive file
    // named here was written by the Drives call above, whose own steps this line replaces.
    Scenario(kCmdListDrives, "pid,sleep:300,resultfile:" + (dir / "drives.bin"));
    // The engine sleeps before it writes the file. The file is there right after the reset only if
    // the destructor waited for the eject.
    Scenario(kCmdDrive, "pid,sleep:300,copyblock:" + EjectLog());
    worker->StartCdrmInfo();
    worker->StartCdrmInfo();
    worker->LoadCdromsInfo();
    worker->SetDstInfo(kChooseDrive, "S0");
    worker->m_bytesToBurn = 1000;
    worker->m_confirmed = false;
    answers = {false}; // no to the final question: eject
    EXPECT_EQ(0, worker->RefreshDVDDstAsyn(true, true));
    worker.reset();
    // Two lists of the threads (each attempt and each thread's end post 10084), the worker's own
    // two lists; and the eject has run.
    EXPECT_EQ(6u, window.Values(CUSTER_DRIVES_LISTED).size());
    EXPECT_EQ("S0", GetText(testsupport::read_file(EjectLog()).data(), kOffSlot1));
}

// The real engine (genisoimage, libburn) with pseudo-drives: the outputs are checked for the
// ISO 9660 descriptor, the burned file is read back by lsdvd.
class RealEngine : public Worker
{
  protected:
    // Replaces the base set-up and does not call it, so the fake engine is never linked in. The
    // base TearDown still applies and clears the pseudo-drive setting.
    void SetUp() override { Install(REAL_DISC_ENGINE); }

    // A one-second PAL DVD-Video folder made with ffmpeg and dvdauthor.
    std::string DvdFolder()
    {
        std::string const folder = dir / "dvd";
        // A failure is only recorded, since a function that returns a value cannot use the
        // asserting form; the folder name is returned in either case.
        EXPECT_TRUE(testsupport::make_dvd_folder(folder, {1}, "500k"));
        return folder;
    }

    static bool IsIso(std::string const& path)
    {
        std::string const bytes = testsupport::read_file(path);
        // The descriptor lies in sector 16, at 16 * 2048 = 32768. Its first byte is the type, so
        // the five letters begin at 32769. The size is tested first because compare throws when
        // the position lies beyond the end.
        return bytes.size() > 32774 && bytes.compare(32769, 5, "CD001") == 0;
    }
};

TEST_F(RealEngine, FolderToPseudoDriveAndToImageEachEndWithTheFile)
{
    std::string const disc = dir / "disc.img";
    // Set before the list is loaded, because the engine inherits the environment when it starts.
    setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
    std::string const folder = DvdFolder();
    worker->m_source = folder;
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    worker->SetDstInfo(kChooseDrive, "S0");
    ASSERT_EQ("S0", worker->Destination());
    worker->m_bytesToBurn = 1;
    // Counts as consent given earlier, so the check passes without a question. With a need of only
    // one byte, the size cannot stop it either.
    worker->m_confirmed = true;
    ASSERT_EQ(1, worker->RefreshDVDDstAsyn(true, true));

    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    ASSERT_TRUE(window.WaitFor(
        CUSTER_BURN_PROGRESS, [](auto const& v) { return Recorder::EndsWithEnd(v); },
        std::chrono::seconds(120)));
    EXPECT_EQ(kBurnDone, window.Values(CUSTER_BURN_PROGRESS).back());
    worker->EndBurnProcess();
    EXPECT_TRUE(IsIso(disc));
    EXPECT_EQ(0, testsupport::run_program({"lsdvd", disc}));

    std::string const image = dir / "out.iso";
    worker->SetDstInfo(kChooseImage, image.c_str());
    // The burn's end is still among the recorded events. Without this count, the wait for the
    // image job would return at once.
    std::size_t const before = window.Values(CUSTER_BURN_PROGRESS).size();
    ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
    ASSERT_TRUE(window.WaitFor(
        CUSTER_BURN_PROGRESS, [&](auto const& v) { return Recorder::EndsWithEnd(v, before); },
        std::chrono::seconds(120)));
    EXPECT_EQ(kBurnDone, window.Values(CUSTER_BURN_PROGRESS).back());
    worker->EndBurnProcess();
    EXPECT_TRUE(IsIso(image));
}

// A folder whose title VOB an interrupted copy cut to half its size (its IFO files unchanged), and
// one whose title VOB is a link that loops: the burn to the pseudo-drive and the image job each
// fail saying which file is at fault, and write nothing.
TEST_F(RealEngine, AFolderCutShortOrWithALoopFailsTheBurnAndTheImageNamingTheFile)
{
    std::string const disc = dir / "disc.img", image = dir / "out.iso";
    setenv("PALODREM_PSEUDO_DRIVES", disc.c_str(), 1);
    std::string const folder = DvdFolder(), vob = folder + "/VIDEO_TS/VTS_01_1.VOB";
    struct Case {
        char const* what;
        std::function<void()> damage;
        unsigned long reason;
    } const cases[] = {
        {"cut short", [&] { std::filesystem::resize_file(vob, std::filesystem::file_size(vob) / 2); },
         txt::kDiscJobShortFile},
        {"a link loop",
         [&] {
             std::filesystem::remove(vob);
             // The link's target is its own name in the same folder, so following it never reaches
             // a file.
             std::filesystem::create_symlink("VTS_01_1.VOB", vob);
         },
         txt::kDiscJobNotRegularFile},
    };
    worker->m_source = folder;
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    for (Case const& c : cases) {
        // Done once per case, and the damage stays for both outputs. The second case works on the
        // file the first has already cut, which does not matter because it removes it.
        c.damage();
        wxString const why = wxString::Format(DiscText(c.reason), vob);
        for (bool toImage : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (toImage ? " image" : " burn"));
            if (toImage) {
                worker->SetDstInfo(kChooseImage, image.c_str());
            } else {
                // The drive is chosen anew each time, because the image job of the previous case
                // has replaced the destination.
                worker->SetDstInfo(kChooseDrive, "S0");
                worker->m_bytesToBurn = 1;
                worker->m_confirmed = true;
                // The disc check looks at the disc and not at the folder's files, so it passes;
                // the damage is found only once the job runs.
                ASSERT_EQ(1, worker->RefreshDVDDstAsyn(true, true));
            }
            std::size_t const before = window.Values(CUSTER_BURN_PROGRESS).size();
            ASSERT_TRUE(worker->StartBurnProcess("MYDISC"));
            ASSERT_TRUE(window.WaitFor(
                CUSTER_BURN_PROGRESS, [&](auto const& v) { return Recorder::EndsWithEnd(v, before); },
                std::chrono::seconds(120)));
            worker->EndBurnProcess();
            EXPECT_EQ(kBurnFailed, window.Values(CUSTER_BURN_PROGRESS).back());
            EXPECT_EQ(why, worker->FailureReason());
            // The job must fail before it writes: an output that exists, even an empty one, fails
            // the test. The same two paths serve both cases, so nothing may be left by the first.
            EXPECT_FALSE(std::filesystem::exists(toImage ? image : disc));
        }
    }
}

TEST_F(RealEngine, PseudoDriveTooSmallForTheJobIsRefused)
{
    setenv("PALODREM_PSEUDO_DRIVES", (dir / "disc.img").c_str(), 1);
    Scenario(kCmdDrive, ""); // (the real engine ignores the fake's scenarios)
    ASSERT_EQ(0, worker->LoadCdromsInfo());
    worker->SetDstInfo(kChooseDrive, "S0");
    // One byte more than a single layer holds, the smallest size that has to be refused.
    worker->m_bytesToBurn = kSingleLayerBytes + 1;
    EXPECT_EQ(0, worker->RefreshDVDDstAsyn(true, true));
    EXPECT_EQ(DiscText(30156), worker->StatusText());
    EXPECT_TRUE(asked.empty());
    answers = {false};
    // The same disc in the other mode: the user is asked whether to go on, and the no ends the
    // check before the final confirmation, so 30155 is the only question.
    EXPECT_EQ(0, worker->RefreshDVDDstAsyn(false, true));
    EXPECT_EQ(std::vector<wxString>{DiscText(30155)}, asked);
}
