// Every call into libburn: drive scan, disc facts, burning one data track, eject.
#include "dvdinformation.h"

#include "DiscProtocol.h"

#include <libburn/libburn.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace burn; // the C++ form of libburn.h puts its declarations there

namespace dvdinfo
{

namespace
{

// Pause between two looks at a drive's status, so an observer gets Progress about ten times a
// second at most.
constexpr auto kStatusPoll = std::chrono::milliseconds(100);
constexpr auto kScanPoll = std::chrono::milliseconds(10);
constexpr int kSectorBytes = 2048;
constexpr char kMessagePrefix[] = "dvdinformation : ";

// MMC profile numbers of the DVD kinds we write.
constexpr int kProfileDvdR = 0x11;
constexpr int kProfileDvdRWRestricted = 0x13;
constexpr int kProfileDvdRWSequential = 0x14;
constexpr int kProfileDvdRDLSequential = 0x15;
constexpr int kProfileDvdRDLJump = 0x16;
constexpr int kProfileDvdPlusRW = 0x1a;
constexpr int kProfileDvdPlusR = 0x1b;
constexpr int kProfileDvdPlusRWDL = 0x2a;
constexpr int kProfileDvdPlusRDL = 0x2b;

struct Kind {
    int profile;
    std::uint32_t media;
    std::uint32_t writeFlag;
};
// Profiles that differ only in writing mode share a medium: 0x13 and 0x14 both give kMediaDvdRW. A
// profile missing here adds no write flag to a drive, and a disc that has it counts as
// kMediaUnusable.
constexpr Kind kKinds[] = {
    {kProfileDvdR, discproto::kMediaDvdR, discproto::kFlagWriteDvdR},
    {kProfileDvdRWRestricted, discproto::kMediaDvdRW, discproto::kFlagWriteDvdRW},
    {kProfileDvdRWSequential, discproto::kMediaDvdRW, discproto::kFlagWriteDvdRW},
    {kProfileDvdRDLSequential, discproto::kMediaDvdRDL, discproto::kFlagWriteDvdRDL},
    {kProfileDvdRDLJump, discproto::kMediaDvdRDL, discproto::kFlagWriteDvdRDL},
    {kProfileDvdPlusRW, discproto::kMediaDvdPlusRW, discproto::kFlagWriteDvdPlusRW},
    {kProfileDvdPlusR, discproto::kMediaDvdPlusR, discproto::kFlagWriteDvdPlusR},
    {kProfileDvdPlusRWDL, discproto::kMediaDvdPlusRWDL, discproto::kFlagWriteDvdRWDL},
    {kProfileDvdPlusRDL, discproto::kMediaDvdPlusRDL, discproto::kFlagWriteDvdPlusRDL},
};

Kind const* KindOf(int profile)
{
    for (Kind const& k : kKinds)
        if (k.profile == profile) return &k;
    return nullptr;
}

// Needs a grabbed drive, and has no time limit: it returns once libburn knows the state of the
// disc, which the callers then ask for again.
void WaitReady(burn_drive* drive)
{
    while (burn_disc_get_status(drive) == BURN_DISC_UNREADY)
        std::this_thread::sleep_for(kStatusPoll);
}

// The facts of a grabbed drive and its disc.
void ReadFacts(burn_drive* drive, Drive& out)
{
    int count = 0;
    int profiles[64];
    char current[64];
    burn_drive_get_all_profiles(drive, &count, profiles, current);
    // Bounded by the array's 64 places as well as by the count. Two profiles of one kind just set
    // the same bit twice.
    for (int i = 0; i < count && i < 64; ++i)
        if (Kind const* k = KindOf(profiles[i])) out.flags |= k->writeFlag;
    if (out.flags & discproto::kFlagWriteAny) out.flags |= discproto::kFlagWriter;

    WaitReady(drive);
    burn_disc_status const status = burn_disc_get_status(drive);
    // The write flags belong to the drive and are set by now, so an empty drive keeps them;
    // freeBytes stays 0.
    if (status == BURN_DISC_EMPTY) {
        out.media = discproto::kMediaNone;
        return;
    }
    int profile = 0;
    char name[80];
    burn_disc_get_profile(drive, &profile, name);
    Kind const* kind = KindOf(profile);
    // A full disc of a known kind still reports its medium, with 0 bytes free; kMediaUnusable is
    // for profiles outside the table.
    out.media = kind ? kind->media : discproto::kMediaUnusable;
    bool const writable = status == BURN_DISC_BLANK || status == BURN_DISC_APPENDABLE;
    out.freeBytes =
        kind && writable ? static_cast<std::uint64_t>(burn_disc_available_space(drive, nullptr)) : 0;
}

// The first of libburn's own error messages since the last call (the queue is emptied); empty when
// it said none.
std::string LibraryError()
{
    std::string first;
    char text[BURN_MSGS_MESSAGE_LEN] = {}, severity[80] = {};
    int code = 0, osErrno = 0;
    // Goes on after the first message so that none is left to be taken for the reason of a later
    // failure.
    while (burn_msgs_obtain(const_cast<char*>("SORRY"), &code, text, &osErrno, severity) == 1)
        if (first.empty()) first = text;
    return first;
}

// The sentence, and after it what libburn said of the failure.
std::string Failure(std::string sentence)
{
    // This empties the queue, so a second call for the same failure would give the bare sentence.
    std::string const said = LibraryError();
    return said.empty() ? sentence : sentence + ": " + said;
}

// The 1 has the drive load its tray if it can. After true the caller owns the grabbed drive and
// the info list, and must release the first before freeing the second.
bool Grab(std::string const& address, burn_drive_info** info)
{
    std::string adr = address;
    return burn_drive_scan_and_grab(info, adr.data(), 1) == 1 && *info;
}

} // namespace

bool BurnStart()
{
    if (!burn_initialize()) return false;
    // Its error messages are printed, and queued for the failure's reason.
    burn_msgs_set_severities(const_cast<char*>("SORRY"), const_cast<char*>("SORRY"),
                             const_cast<char*>(kMessagePrefix));
    // Must come before the SIGXFSZ line below: called later, it would put libburn's handler back
    // in place of SIG_IGN.
    burn_set_signal_handling(const_cast<char*>(kMessagePrefix), nullptr, 0);
    // It catches SIGXFSZ too, as a fatal signal: a file-size limit is a failed write, not an end.
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}

void BurnEnd()
{
    burn_finish();
}

std::vector<Drive> ListRealDrives()
{
    std::vector<Drive> drives;
    burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan runs on libburn's own thread; it is finished once the call returns nonzero.
    int scanned;
    while ((scanned = burn_drive_scan(&infos, &count)) == 0)
        std::this_thread::sleep_for(kScanPoll);
    // A failed scan gives an empty list, the same as a system without drives.
    if (scanned < 0) return drives;
    for (unsigned int i = 0; i < count; ++i) {
        Drive d;
        char adr[BURN_DRIVE_ADR_LEN] = {};
        burn_drive_d_get_adr(infos[i].drive, adr);
        d.address = adr;
        d.name = std::string(infos[i].vendor) + " " + infos[i].product;
        // The 0 leaves an open tray alone, unlike Grab. A drive that cannot be grabbed is still
        // listed, by address and name, with media, freeBytes and flags at 0.
        if (burn_drive_grab(infos[i].drive, 0) == 1) {
            ReadFacts(infos[i].drive, d);
            burn_drive_release(infos[i].drive, 0);
        }
        drives.push_back(d);
    }
    burn_drive_info_free(infos);
    return drives;
}

// Chains the descriptor, a fifo, a track, a session and a disc, lets libburn write on its own
// thread, and polls the drive until it is idle. Once the chain is begun, failures clear ok instead
// of returning, so that all of them reach the one cleanup at the end.
bool BurnTrack(std::string const& address, int fd, std::uint64_t size, BurnObserver& observer,
               std::string& error)
{
    LibraryError(); // what the drive scan said is not this burn's
    burn_drive_info* info = nullptr;
    if (!Grab(address, &info)) {
        error = Failure("cannot acquire the drive " + address);
        return false;
    }
    burn_drive* drive = info->drive;
    WaitReady(drive);
    burn_disc_status const status = burn_disc_get_status(drive);
    if (status != BURN_DISC_BLANK && status != BURN_DISC_APPENDABLE) {
        burn_drive_release(drive, 0);
        burn_drive_info_free(info);
        error = Failure("the disc in the drive is not writable");
        return false;
    }

    // libburn closes the descriptor of its source when it frees it; the caller's stays open.
    int const sourceFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    burn_source* data = sourceFd >= 0 ? burn_fd_source_new(sourceFd, -1, static_cast<off_t>(size)) : nullptr;
    // Without a source nothing else owns the copy, so it is closed here.
    if (!data && sourceFd >= 0) ::close(sourceFd);
    burn_source* fifo = data ? burn_fifo_source_new(data, kSectorBytes, 2048, 0) : nullptr; // 4 MiB of buffer
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_track* track = burn_track_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    burn_track_define_data(track, 0, 0, 1, BURN_MODE1);
    // The track takes its own reference to the fifo, as the fifo does to data; the frees at the
    // end drop only this function's.
    bool ok = fifo && burn_track_set_source(track, fifo) == BURN_SOURCE_OK;
    if (!ok) error = Failure("cannot read the data to burn");
    burn_session_add_track(session, track, BURN_POS_END);

    burn_write_opts* opts = burn_write_opts_new(drive);
    burn_write_opts_set_perform_opc(opts, 0);
    burn_write_opts_set_multi(opts, 0);
    burn_write_opts_set_underrun_proof(opts, 1);
    char reasons[BURN_REASONS_LEN] = {};
    // Picks the write type from the options, the disc's layout and the medium, so it has to follow
    // the track and option calls above.
    if (ok && burn_write_opts_auto_write_type(opts, disc, reasons, 0) == BURN_WRITE_NONE) {
        error = Failure(std::string("no way to write this disc: ") + reasons);
        ok = false;
    }
    if (ok) {
        burn_drive_set_speed(drive, 0, 0);
        observer.Begins();
        observer.Progress(size, 0);
        // Returns while the write goes on in the background; opts, disc and the sources must live
        // until the drive is idle.
        burn_disc_write(opts, disc);
        while (burn_drive_get_status(drive, nullptr) == BURN_DRIVE_SPAWNING)
            std::this_thread::sleep_for(kStatusPoll);
        bool closing = false;
        burn_progress progress;
        // Rounded up for a partly filled last sector: 5000 bytes make 3 sectors. Those would count
        // as 6144 bytes, so the report below is capped at size.
        std::uint64_t const sectors = (size + kSectorBytes - 1) / kSectorBytes;
        for (;;) {
            burn_drive_status const state = burn_drive_get_status(drive, &progress);
            if (state == BURN_DRIVE_IDLE) break;
            if (state == BURN_DRIVE_WRITING && progress.sector > 0) {
                std::uint64_t const done = std::min<std::uint64_t>(progress.sector, sectors) * kSectorBytes;
                observer.Progress(size, std::min(done, size));
            }
            // Several states mean closing, and each can last many polls; the flag lets the
            // observer hear of it once.
            if (!closing && (state == BURN_DRIVE_CLOSING_TRACK || state == BURN_DRIVE_CLOSING_SESSION ||
                             state == BURN_DRIVE_WRITING_LEADOUT)) {
                observer.Progress(size, size);
                observer.Closing();
                closing = true;
            }
            std::this_thread::sleep_for(kStatusPoll);
        }
        ok = burn_drive_wrote_well(drive) == 1;
        if (!ok) error = Failure("the drive reports a failed write");
        // Closing can pass between two polls unseen; the observer still gets the full count and
        // Closing after a good write.
        if (ok && !closing) {
            observer.Progress(size, size);
            observer.Closing();
        }
    }
    burn_write_opts_free(opts);
    if (fifo) burn_source_free(fifo);
    if (data) burn_source_free(data);
    burn_disc_free(disc);
    burn_session_free(session);
    burn_track_free(track);
    // The 0 keeps the disc in the drive; ejecting is left to EjectDrive.
    burn_drive_release(drive, 0);
    burn_drive_info_free(info);
    return ok;
}

bool EjectDrive(std::string const& address)
{
    // Matches the prefix at the start only, and answers without touching libburn.
    if (address.rfind("stdio:", 0) == 0) return true;
    burn_drive_info* info = nullptr;
    if (!Grab(address, &info)) return false;
    // The 1 asks for the eject as the drive is released. True means that the drive was acquired
    // and told to eject.
    burn_drive_release(info->drive, 1);
    burn_drive_info_free(info);
    return true;
}

} // namespace dvdinfo
