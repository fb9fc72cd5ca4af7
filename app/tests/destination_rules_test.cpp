/*
 * Checks the pure rules behind the destination box: how full the capacity bar is drawn, how chosen
 * names become image paths and folder names, and which drives are listed as writers. Each test
 * calls its rule directly with literal input. Only the free-name test touches the disk, in a
 * temporary folder, because the answer depends on what already exists there.
 */
#include "DestinationRules.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace discproto;

TEST(DestinationRules, CapacityColumns)
{
    // A bar 200 pixels wide with a marker 20 wide: column 180 stands for the disc.
    struct Case {
        int capacityMB;
        double total;
        int count;
    } const cases[] = {
        {4700, 0, 0}, {4700, 4700, 180}, {4700, 5000, 191}, {4700, 10000, 200}, {8500, 8500, 180},
    };
    for (Case const& c : cases) {
        // The 180 columns before the marker scale with total / capacity: 180 * 5000 / 4700 is
        // 191.49, expected as 191, while 10000 would give 382 and is held to the bar's 200.
        CapacityColumns bar = dst_CapacityColumns(200, 20, c.capacityMB, c.total);
        EXPECT_EQ(c.count, bar.count) << c.capacityMB << " " << c.total;
        EXPECT_EQ(180, bar.capacity);
    }
    // A frame no wider than the marker, or no pictures at all: no columns and no division by 0.
    EXPECT_EQ(0, dst_CapacityColumns(20, 20, 4700, 5000).count);
    EXPECT_EQ(0, dst_CapacityColumns(0, 0, 4700, 5000).count);
    EXPECT_EQ(0, dst_CapacityColumns(10, 20, 4700, 5000).count);
}

TEST(DestinationRules, ImageAndFolderNames)
{
    EXPECT_EQ("/a/x.iso", dst_ImagePath("/a/x"));
    EXPECT_EQ("/a/x.iso", dst_ImagePath("/a/x.iso"));
    EXPECT_EQ("/a/x.ISO", dst_ImagePath("/a/x.ISO"));
    // Only an extension at the very end counts, so ".iso" in the middle still gets another one.
    EXPECT_EQ("/a/x.iso.d.iso", dst_ImagePath("/a/x.iso.d"));
    // Nothing before the extension: no image name.
    for (char const* chosen : {"/a/", "/a/.iso", "/a/.ISO", "", "/"})
        EXPECT_EQ("", dst_ImagePath(chosen)) << chosen;
    EXPECT_EQ("My DVD", dst_FolderName("My DVD"));
    EXPECT_EQ("a_b_", dst_FolderName("a/b/"));
    EXPECT_EQ("", dst_FolderName("."));
    EXPECT_EQ("", dst_FolderName(".."));
    EXPECT_EQ("...", dst_FolderName("..."));
}

TEST(DestinationRules, FreeNameSuffixesTheNameBuiltSoFar)
{
    testsupport::TempDir dir;
    EXPECT_EQ("D", dst_FreeName(dir.path(), "D"));
    ASSERT_EQ(0, mkdir((dir / "D").c_str(), 0700));
    EXPECT_EQ("D_1", dst_FreeName(dir.path(), "D"));
    testsupport::write_file(dir / "D_1", ""); // a file of the name counts too
    // The second suffix goes onto the taken "D_1", not onto "D", so the result is not "D_2".
    EXPECT_EQ("D_1_2", dst_FreeName(dir.path(), "D"));
}

TEST(DestinationRules, WritersAreValidWithAWritableKind)
{
    // The braces zero every record; slot 5 is never set and so ends the list before D6, which
    // would otherwise qualify.
    std::array<CDROMINFOMINI, kDriveRecordCount> drives{};
    auto set = [&](int i, char const* id, std::uint32_t validity, std::uint32_t flags, char const* name) {
        drives[i].validity = validity;
        std::snprintf(drives[i].id, sizeof drives[i].id, "%s", id);
        drives[i].flags = flags;
        std::snprintf(drives[i].name, sizeof drives[i].name, "%s", name);
    };
    set(0, "D0", kDriveValid, kFlagWriter | kFlagWriteDvdPlusR, "DVD+/-RW \xc3\xa9");
    set(1, "D1", kDriveValidAbove, kFlagWriter | kFlagWriteDvdR, "not valid");
    set(2, "D2", kDriveValid, kFlagWriteDvdR, "no writer bit");
    set(3, "D3", kDriveValid, kFlagWriter, "no writable kind");
    set(4, "D4", kDriveValid, kFlagWriter | kFlagWriteDvdRWDL, "dual layer");
    set(6, "D6", kDriveValid, kFlagWriter | kFlagWriteDvdR, "after the end");
    wxArrayString names = dst_WriterNames(drives);
    // Only D0 and D4 pass; D1 to D3 each miss exactly one condition.
    ASSERT_EQ(2u, names.size());
    EXPECT_EQ(wxString::FromUTF8("DVD+/-RW \xc3\xa9"), names[0]);
    EXPECT_EQ("dual layer", names[1]);
}
