// Run clean-up: only the engine's own files, only in the folder meant, never through links.
#include "dvdSimpleProject.h"
#include "project_fixtures.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using project_test::exists;
using project_test::TempDir;
using project_test::write_file;

namespace
{

// Splits at white space, so a name in these lists cannot hold a space. The literals are joined by
// the compiler, which is why each piece ends in a space: without it the last name of one row and
// the first of the next would become one word.
std::vector<std::string> Words(std::string const& text)
{
    std::istringstream in(text);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

} // namespace

// Puts engine files, user files, folders, links and a pipe side by side in one work folder, cleans
// it once, and then checks each group. The second folder stands outside and shows whether a link
// was followed.
TEST(Cleanup, TempFilesAreTheEnginesOnly)
{
    TempDir dir;
    TempDir elsewhere;
    std::vector<std::string> const engine =
        Words("title0_01_00.vob title0_01_00.vob.m2v title0_02_01.vob.ac3 title0_01_00.vob_temp.m2v "
              "title0_99_12.vob title0_100_00.vob menu_0_01.vob menu_0_01.vob.tmp menu_0_01.vob.m2v "
              "menu_0_01.vob_spu.xml menu_0_12.vob_back.png menu_0_12.vob_high.png menu_0_12.vob_sel.png "
              "menu_0_silence.ac3 menu_0_music.ac3 menu_0_pictures_2.yuv menu_0_pictures_16.yuv "
              "temp_yuv_file_name.yuv author.xml");
    // Also names that only begin as the engine's do, or carry other numbers or endings.
    std::vector<std::string> const user =
        Words("holiday.mov notes.txt author.xml.bak my_title0_01.vob README title0_holiday.mp4 "
              "menu_0_plan.mp4 title0_01_00.mp4 title0_01_00.vob.mp4 title0_1_00.vob title0_001_00.vob "
              "title0_00_00.vob title0_01.vob title0_01_00.vob_temp.m2v.part menu_0_01.mp4 menu_0_00.vob "
              "menu_0_01.vob_back.jpg menu_0_pictures_1.yuv menu_0_pictures_02.yuv menu_0_silence.ac3.bak "
              "menu_0_");
    // Both groups get the same content, so that nothing but the name can tell them apart.
    for (auto const& name : engine)
        write_file(dir / name, "x");
    for (auto const& name : user)
        write_file(dir / name, "x");
    // The name has the engine's form but belongs to a folder, which must stay with the file in it.
    // It is in neither list above, so mkdir meets no file of that name.
    mkdir((dir / "title0_99_00.vob").c_str(), 0700); // a folder with an engine name
    write_file(dir / "title0_99_00.vob/inside", "x");
    write_file(elsewhere / "precious.vob", "keep");
    // Links under engine names go, whatever they point at; nothing is followed.
    symlink((elsewhere / "precious.vob").c_str(), (dir / "title0_03_00.vob").c_str());
    // This link points at a folder: removing it must not empty or remove the folder behind it.
    symlink(elsewhere.path().c_str(), (dir / "menu_0_02.vob").c_str());
    // The target does not exist, so the later check that this entry is still there holds only
    // because exists() looks at the link itself. The same goes for the checks that other links are
    // gone.
    symlink("/nonexistent/dangling", (dir / "author.xml.t").c_str());
    // A pipe without a writer would block whoever opens it for reading, so the clean-up has to
    // remove it by name without opening it.
    mkfifo((dir / "menu_0_03.vob.m2v").c_str(), 0600);
    // A private folder a killed tool left: it goes with all it holds, its links unfollowed.
    std::string const toolFolder = dir / ".palodrem-new-AbC123";
    mkdir(toolFolder.c_str(), 0700);
    mkdir((toolFolder + "/.ctt-XyZ").c_str(), 0700);
    write_file(toolFolder + "/title0_01_00.vob.m2v", "x");
    write_file(toolFolder + "/.ctt-XyZ/0.m2v", "x");
    // A recursive removal that went through this link would delete precious.vob, which is read
    // back at the end.
    symlink(elsewhere.path().c_str(), (toolFolder + "/linked").c_str());

    dvdSimpleProject project;
    ASSERT_TRUE(project.SetTempFolder(dir.path().c_str()));
    project.DeleteTempFiles();
    for (auto const& name : engine)
        EXPECT_FALSE(exists(dir / name)) << name;
    for (auto const& name : user)
        EXPECT_TRUE(exists(dir / name)) << name;
    EXPECT_TRUE(exists(dir / "title0_99_00.vob/inside"));
    for (char const* name :
         {"title0_03_00.vob", "menu_0_02.vob", "menu_0_03.vob.m2v", ".palodrem-new-AbC123"})
        EXPECT_FALSE(exists(dir / name)) << name;
    EXPECT_TRUE(exists(dir / "author.xml.t")) << "not an engine name";
    EXPECT_EQ(testsupport::read_file(elsewhere / "precious.vob"), "keep");
}

TEST(Cleanup, NoFolderNoDeletion)
{
    TempDir dir;
    // The test stands in the folder that holds author.xml, an engine name. An empty work folder
    // taken as the current one would therefore delete it, and the check below would show that.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    write_file(dir / "author.xml", "x");
    write_file(dir / "plain", "x");

    dvdSimpleProject project; // the work folder was never set: empty text
    project.DeleteTempFiles();
    // Set directly and not through SetTempFolder, so that DeleteTempFiles itself has to cope with
    // a path that is a plain file.
    project.m_tempFolder = (dir / "plain").c_str(); // not a folder
    project.DeleteTempFiles();
    EXPECT_TRUE(exists(dir / "author.xml"));
    EXPECT_TRUE(exists(dir / "plain"));
    // Empty, null and missing folders give false. That differs from a folder that exists without a
    // VIDEO_TS, which gives true in the next test.
    EXPECT_FALSE(dvdSimpleProject::DeleteDvdFiles(""));
    EXPECT_FALSE(dvdSimpleProject::DeleteDvdFiles(nullptr));
    EXPECT_FALSE(dvdSimpleProject::DeleteDvdFiles((dir / "missing").c_str()));
    // Leaves the temporary folder, so that later tests do not start with it as their current
    // folder.
    ASSERT_EQ(chdir("/"), 0);
}

// Checks three borders of the deletion: the folder named, the VIDEO_TS in it, and the DVD file
// names in that.
TEST(Cleanup, DvdFilesOnlyInTheFoldersVideoTs)
{
    TempDir parent;
    // A disc folder literally named "*" next to other folders: only its own VIDEO_TS is touched.
    std::string const star = parent / "*";
    std::string const other = parent / "other";
    for (auto const& folder : {star, other}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder + "/VIDEO_TS").c_str(), 0700), 0);
        // The last two names must stay: one is no DVD name, the other only begins like one.
        for (char const* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO",
                                 "VTS_01_1.VOB", "VTS_12_9.VOB", "notes.txt", "VTS_01_1.VOB.txt"})
            write_file(folder + "/VIDEO_TS/" + name, "x");
    }
    write_file(star + "/VIDEO.IFO", "x"); // beside VIDEO_TS, not in it

    // The closing slash is deliberate: a path given with it has to work like one without.
    EXPECT_TRUE(dvdSimpleProject::DeleteDvdFiles((star + "/").c_str()));
    for (char const* name :
         {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VIDEO_TS.VOB", "VTS_01_0.IFO", "VTS_01_1.VOB", "VTS_12_9.VOB"}) {
        EXPECT_FALSE(exists(star + "/VIDEO_TS/" + name)) << name;
        EXPECT_TRUE(exists(other + "/VIDEO_TS/" + name)) << name;
    }
    EXPECT_TRUE(exists(star + "/VIDEO_TS/notes.txt"));
    EXPECT_TRUE(exists(star + "/VIDEO_TS/VTS_01_1.VOB.txt"));
    EXPECT_TRUE(exists(star + "/VIDEO.IFO"));

    // A VIDEO_TS that is a link to another disc's folder is removed, not followed; so are links
    // under DVD file names.
    TempDir linked;
    symlink((other + "/VIDEO_TS").c_str(), (linked / "VIDEO_TS").c_str());
    EXPECT_TRUE(dvdSimpleProject::DeleteDvdFiles(linked.path().c_str()));
    EXPECT_FALSE(exists(linked / "VIDEO_TS"));
    EXPECT_TRUE(exists(other + "/VIDEO_TS/VIDEO_TS.IFO"));
    // This succeeds only if the link of the same name is really gone, as mkdir fails on a name in
    // use. A real folder then takes its place for the case of a link inside it.
    ASSERT_EQ(mkdir((linked / "VIDEO_TS").c_str(), 0700), 0);
    symlink((other + "/VIDEO_TS/VTS_01_0.IFO").c_str(), (linked / "VIDEO_TS/VTS_01_0.IFO").c_str());
    EXPECT_TRUE(dvdSimpleProject::DeleteDvdFiles(linked.path().c_str()));
    EXPECT_FALSE(exists(linked / "VIDEO_TS/VTS_01_0.IFO"));
    EXPECT_TRUE(exists(other + "/VIDEO_TS/VTS_01_0.IFO"));

    // A folder without VIDEO_TS exists: true, nothing removed.
    EXPECT_TRUE(dvdSimpleProject::DeleteDvdFiles(parent.path().c_str()));
}

TEST(Cleanup, DeleteListAndSizesIgnoreOtherFolders)
{
    TempDir parent;
    std::string const star = parent / "*";
    ASSERT_EQ(mkdir(star.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((parent / "other").c_str(), 0700), 0);
    write_file(star + "/a.m2v", std::string(3, 'x'));
    write_file(parent / "other/b.m2v", std::string(50, 'x'));
    // Counts the 3 bytes of a.m2v. If the folder's name were expanded as a pattern, the 50 bytes
    // in "other" would be added and give 53.
    EXPECT_EQ(dvdSimpleProject::GetFilesSizeInFolder(star.c_str(), "*.m2v"), 3u);

    dvdSimpleProject project;
    write_file(parent / "one.vob", "x");
    write_file(parent / "two.vob", "x");
    write_file(parent / "target", "keep");
    symlink((parent / "target").c_str(), (parent / "link.vob").c_str());
    // The missing file stands before two.vob, so a removal that stopped at the first failure would
    // leave two.vob behind.
    for (char const* name : {"one.vob", "link.vob", "missing.vob", "two.vob"})
        project.AddToDeleteFile((parent / name).c_str());
    project.AddToDeleteFile(nullptr);
    project.AddToDeleteFile("");
    // Null and the empty text are not queued. The missing file is, since adding a name does not
    // ask whether the file exists.
    EXPECT_EQ(project.m_deleteList.size(), 4u);
    project.DeleteToDeleteFile();
    // The list is emptied even though one of its files could not be removed, so a second call
    // would not try the old names again.
    EXPECT_TRUE(project.m_deleteList.empty());
    EXPECT_FALSE(exists(parent / "one.vob"));
    EXPECT_FALSE(exists(parent / "two.vob"));
    EXPECT_FALSE(exists(parent / "link.vob")); // the link, not its target
    EXPECT_EQ(testsupport::read_file(parent / "target"), "keep");
}
