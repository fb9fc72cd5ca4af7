// expat glue that builds node trees, and writing trees to files.
#include "libxode/xmlnode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int kReadChunkBytes = 1024; // files are fed to the parser in reads of this size
constexpr size_t kBorkedBytes = 1024; // size of xmlnode_file_borked's message buffer

// The parser's user data points at the current node (null before the root element).
void on_start(void* userData, const XML_Char* name, const XML_Char** atts)
{
    auto* current = static_cast<xmlnode_t**>(userData);
    *current = *current ? xmlnode_insert_tag(*current, name) : xmlnode_new_tag(name);
    xmlnode_put_expat_attribs(*current, atts);
}

void on_end(void* userData, const XML_Char*)
{
    auto* current = static_cast<xmlnode_t**>(userData);
    if (!*current) return;
    (*current)->complete = 1;
    // The root has no parent, so current stays on it; that is how the tree is still at hand when
    // the parse is over.
    if ((*current)->parent) *current = (*current)->parent;
}

void on_text(void* userData, const XML_Char* text, int len)
{
    auto* current = static_cast<xmlnode_t**>(userData);
    // Expat passes text without a terminator and may split one run over several calls. The pieces
    // become separate nodes, which are joined when they are read.
    if (*current && len > 0) xmlnode_insert_cdata(*current, text, static_cast<unsigned int>(len));
}

// Nothing is ever loaded from outside the document: an external entity is a parse error.
int refuse_external_entity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
{
    // This value is 0, which expat takes as a failed handler and turns into an error of the whole
    // parse.
    return XML_STATUS_ERROR;
}

XML_Parser new_parser(xmlnode_t** current)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) return nullptr;
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetExternalEntityRefHandler(parser, refuse_external_entity);
    // Without current no tree is built and the document is just checked. Otherwise the handlers
    // write through this pointer, so its target must outlive the parse.
    if (current) {
        XML_SetUserData(parser, current);
        XML_SetElementHandler(parser, on_start, on_end);
        XML_SetCharacterDataHandler(parser, on_text);
    }
    return parser;
}

xmlnode_t* root_of(xmlnode_t* node)
{
    // After an error current may be deep inside a partial tree, so the climb is needed there;
    // after a full parse it is already the root.
    while (node && node->parent)
        node = node->parent;
    return node;
}

// Reads up to kReadChunkBytes, retrying short reads, so a short count means the end of the file.
ssize_t read_chunk(int fd, char* buffer)
{
    ssize_t total = 0;
    while (total < kReadChunkBytes) {
        ssize_t got = read(fd, buffer + total, kReadChunkBytes - total);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += got;
    }
    return total;
}

enum class FeedResult { ok, cannotRead, parseError };

// The last call must be flagged as final, or an unclosed document would go unnoticed. A file of
// exactly 1024 bytes takes two rounds: a full chunk, then a final one of 0 bytes.
FeedResult feed_file(XML_Parser parser, int fd)
{
    char buffer[kReadChunkBytes];
    for (;;) {
        ssize_t got = read_chunk(fd, buffer);
        if (got < 0) return FeedResult::cannotRead;
        bool last = got < kReadChunkBytes;
        if (XML_Parse(parser, buffer, static_cast<int>(got), last) == XML_STATUS_ERROR)
            return FeedResult::parseError;
        if (last) return FeedResult::ok;
    }
}

bool write_all(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t put = write(fd, data, len);
        if (put < 0 && errno == EINTR) continue;
        // write may take fewer bytes than asked, so the loop goes on with the rest. Zero counts as
        // a failure, which keeps the loop from spinning without progress.
        if (put <= 0) return false;
        data += put;
        len -= static_cast<size_t>(put);
    }
    return true;
}

// A device or pipe cannot be replaced by a rename without destroying it: write into it.
int write_in_place(const char* path, const char* data, size_t len)
{
    // O_NONBLOCK makes opening a pipe that has no reader fail instead of waiting, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    int fd = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    // Back to blocking mode, so a slow reader makes write wait instead of failing halfway.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bool written = write_all(fd, data, len);
    bool closed = close(fd) == 0;
    return written && closed ? 0 : -2;
}

} // namespace

xmlnode_t* xmlnode_str(const char* text, int len)
{
    if (!text || len < 0) return nullptr;
    xmlnode_t* current = nullptr;
    XML_Parser parser = new_parser(&current);
    if (!parser) return nullptr;
    bool parsed = XML_Parse(parser, text, len, 1) != XML_STATUS_ERROR;
    XML_ParserFree(parser);
    xmlnode_t* root = root_of(current);
    if (!parsed) {
        xmlnode_free(root);
        return nullptr;
    }
    return root;
}

xmlnode_t* xmlnode_file(const char* path)
{
    if (!path) return nullptr;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    xmlnode_t* current = nullptr;
    XML_Parser parser = new_parser(&current);
    // A parser that could not be created counts as a parse error, so the clean-up below serves
    // both cases.
    FeedResult result = parser ? feed_file(parser, fd) : FeedResult::parseError;
    if (parser) XML_ParserFree(parser);
    close(fd);
    xmlnode_t* root = root_of(current);
    if (result != FeedResult::ok) {
        xmlnode_free(root);
        return nullptr;
    }
    return root;
}

// The returned text sits in a static buffer: the next call overwrites it, and the caller must not
// free it.
char* xmlnode_file_borked(const char* path)
{
    static char message[kBorkedBytes];
    auto say = [](const char* text) {
        snprintf(message, sizeof message, "%s", text);
        return message;
    };
    if (!path) return say("no file specified");
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return say("unable to open file");
    XML_Parser parser = new_parser(nullptr);
    if (!parser) {
        close(fd);
        return say("unable to create parser");
    }
    switch (feed_file(parser, fd)) {
    case FeedResult::ok:
        say("no error");
        break;
    case FeedResult::cannotRead:
        say("unable to read file");
        break;
    case FeedResult::parseError:
        // The error code and position come from the parser, so they must be read before it is
        // freed.
        snprintf(message, sizeof message, "%s at line %d and column %d",
                 XML_ErrorString(XML_GetErrorCode(parser)),
                 static_cast<int>(XML_GetCurrentLineNumber(parser)),
                 static_cast<int>(XML_GetCurrentColumnNumber(parser)));
        break;
    }
    XML_ParserFree(parser);
    close(fd);
    return message;
}

// Returns 0 on success, -1 when it fails before any output is opened, and -2 when it fails later.
// A path that does not exist yet takes the same route as a regular file.
int xode_replace_file(const char* path, const char* data, size_t len)
{
    if (!path || !*path || !data) return -1;
    struct stat st;
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode))
        return S_ISDIR(st.st_mode) ? -1 : write_in_place(path, data, len);

    // A private, unguessable name beside the target, so the rename stays on one file system.
    std::string temp = std::string(path) + ".t.m.p.XXXXXX";
    // mkostemp writes the chosen name into temp itself; the rename and unlink below rely on that.
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    bool ok = write_all(fd, data, len);
    // fsync stands left of the && so that it runs even after a failed write. The same holds for
    // close, so the descriptor is released either way.
    ok = fsync(fd) == 0 && ok; // a full disk may only show here
    ok = close(fd) == 0 && ok;
    // Renaming waits until writing, flushing and closing have succeeded, so a partial file does
    // not replace the target.
    ok = ok && rename(temp.c_str(), path) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return -2;
    }
    return 0;
}

int xmlnode2file(const char* path, xmlnode_t* node)
{
    if (!path || !node) return -1;
    char* text = xmlnode2str(node);
    if (!text) return -1;
    // Success is 1 here although xode_replace_file reports it as 0, and both of its failure codes
    // become -1.
    return xode_replace_file(path, text, strlen(text)) == 0 ? 1 : -1;
}
