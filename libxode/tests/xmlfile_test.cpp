/*
 * Exercises reading and writing XML files on a real file system: a written tree is read back and
 * compared, broken input must give the right error text, and failed writes must leave the folder
 * as it was. After writes the folder's listing is checked too, so a temporary file left behind
 * shows up as an extra entry. The full disk is imitated by a file size limit set in a forked
 * child, which reports back through its exit status.
 */
#include "libxode.h"
#include "folder_test.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

using XmlFile = testsupport::FolderTest;

// A tree whose text is `bytes` long or a little more.
xmlnode_t* big_tree(size_t bytes)
{
    xmlnode_t* root = xmlnode_new_tag("big");
    std::string line(100, 'x');
    for (size_t i = 0; i * 108 < bytes; ++i)
        xmlnode_insert_cdata(xmlnode_insert_tag(root, "l"), line.c_str(), static_cast<unsigned int>(-1));
    return root;
}

TEST_F(XmlFile, WritesExactTextPrivatelyAndReadsItBack)
{
    xmlnode_t* a = xmlnode_new_tag("a");
    xmlnode_put_attrib(a, "x", "1");
    xmlnode_insert_tag(a, "b");
    std::string target = path("out.xml");
    // The old content is longer than the new, so a write that merely started over at the beginning
    // would leave a tail behind and fail the comparison below.
    testsupport::write_file(target, "old content that is longer than the new one");
    ASSERT_EQ(xmlnode2file(target.c_str(), a), 1);
    EXPECT_EQ(testsupport::read_file(target), "<a x='1'><b/></a>");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entries(), std::vector<std::string>{"out.xml"});

    xmlnode_t* back = xmlnode_file(target.c_str());
    // The tree read back lives in a pool of its own, so each of the two is freed separately.
    EXPECT_EQ(xmlnode_cmp(a, back), 0);
    xmlnode_free(back);
    xmlnode_free(a);
}

TEST_F(XmlFile, ReadsInChunksAcrossBoundaries)
{
    // Sizes around the 1024-byte read: one short of, exactly at and past a boundary.
    for (size_t size : {1023u, 1024u, 2048u, 5000u}) {
        // The tags take 7 bytes, 3 to open and 4 to close, so the file has exactly the wanted
        // size: 1016 letters for 1023.
        std::string text = "<r>" + std::string(size - 7, 'y') + "</r>";
        ASSERT_EQ(text.size(), size);
        testsupport::write_file(path("in.xml"), text);
        xmlnode_t* root = xmlnode_file(path("in.xml").c_str());
        ASSERT_NE(root, nullptr) << size;
        // The text may reach the tree in several pieces; asking for its size merges them first, so
        // the full length is expected from the first child.
        EXPECT_EQ(xmlnode_get_datasz(xmlnode_get_firstchild(root)), static_cast<int>(size - 7));
        xmlnode_free(root);
    }
}

struct BorkedCase {
    const char* content; // null: no file at all
    const char* expected;
};

TEST_F(XmlFile, ReadErrorsAndTheirDescriptions)
{
    const BorkedCase cases[] = {
        {nullptr, "unable to open file"},
        {"<a><b></a>", "mismatched tag at line 1 and column 8"},
        {"<a>\n<b>\n", "no element found at line 3 and column 0"},
        {"<a/>", "no error"},
    };
    for (const BorkedCase& c : cases) {
        std::string file = path("case.xml");
        // Removes the file of the case before, so that a case with null content finds none.
        unlink(file.c_str());
        if (c.content) testsupport::write_file(file, c.content);
        EXPECT_STREQ(xmlnode_file_borked(file.c_str()), c.expected) << (c.content ? c.content : "missing");
        xmlnode_t* root = xmlnode_file(file.c_str());
        EXPECT_EQ(root != nullptr, std::string(c.expected) == "no error");
        xmlnode_free(root);
    }
    EXPECT_STREQ(xmlnode_file_borked(nullptr), "no file specified");
    EXPECT_EQ(xmlnode_file(nullptr), nullptr);
    EXPECT_EQ(xmlnode_file(folder().c_str()), nullptr); // a folder cannot be read
}

TEST_F(XmlFile, FailedWritesReportAndLeaveNothing)
{
    xmlnode_t* a = xmlnode_new_tag("a");
    EXPECT_EQ(xmlnode2file(nullptr, a), -1);
    EXPECT_EQ(xmlnode2file(path("x.xml").c_str(), nullptr), -1);
    EXPECT_EQ(xmlnode2file(path("x.xml").c_str(), xmlnode_insert_cdata(a, "t", 1)), -1); // not a tag
    EXPECT_EQ(xmlnode2file(path("missing/x.xml").c_str(), a), -1);
    EXPECT_EQ(xmlnode2file(folder().c_str(), a), -1); // a folder is never replaced
    EXPECT_TRUE(entries().empty());

    // A device is written in place, never replaced: the full device reports the failure.
    EXPECT_EQ(xmlnode2file("/dev/full", a), -1);
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    // Still a character device, so the failed write did not put a regular file in its place.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(xmlnode2file("/dev/null", a), 1);
    xmlnode_free(a);
}

TEST_F(XmlFile, FullDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    std::string target = path("keep.xml");
    testsupport::write_file(target, "<old/>");
    // The child may write at most 4 KiB: the 64 KiB text cannot be written whole.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal would kill the child when it passes the limit; ignored, it lets
        // the write fail with an error that xmlnode2file can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        xmlnode_t* tree = big_tree(64 * 1024);
        // Test assertions made in the child would not reach the parent, so the outcome travels as
        // the exit status: 0 when the write failed as it must. _exit also skips the exit handlers
        // and buffered output inherited from the test program.
        _exit(xmlnode2file(target.c_str(), tree) == -1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was reported as success";
    EXPECT_EQ(testsupport::read_file(target), "<old/>");
    EXPECT_EQ(entries(), std::vector<std::string>{"keep.xml"});
}

} // namespace
