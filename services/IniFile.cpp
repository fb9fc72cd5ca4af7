#include "IniFile.h"

#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace
{

// Only the local file: no global file of the system is ever consulted.
constexpr long kIniStyle = wxCONFIG_USE_LOCAL_FILE;

wxString GroupPath(wxString const& section)
{
    return section.StartsWith("/") ? section : "/" + section;
}

std::string ReadAll(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteAll(int fd, std::string const& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool ini_ReadKey(wxString const& file, wxString const& section, wxString const& key, wxString& value)
{
    wxLogNull quiet; // a missing or broken file reads as empty, without a log window
    wxFileConfig config(wxEmptyString, wxEmptyString, file, wxEmptyString, kIniStyle, wxConvUTF8);
    config.SetExpandEnvVars(false);
    config.SetPath(GroupPath(section));
    wxString text;
    if (!config.Read(key, &text)) return false;
    value = text;
    return true;
}

bool ini_WriteKey(wxString const& file, wxString const& section, wxString const& key, wxString const& value)
{
    wxLogNull quiet;
    std::string const path(file.fn_str());
    std::string const old = ReadAll(path);
    wxMemoryInputStream in(old.data(), old.size());
    // Made from a stream, the toolkit's object has no file of its own to save to.
    wxFileConfig config(in, wxConvUTF8);
    config.SetExpandEnvVars(false);
    config.SetPath(GroupPath(section));
    if (!config.Write(key, value)) return false;
    wxMemoryOutputStream out;
    if (!config.Save(out, wxConvUTF8)) return false;
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return ini_ReplaceFile(path, bytes);
}

bool ini_ReplaceFile(std::string const& path, std::string const& bytes)
{
    std::string::size_type slash = path.rfind('/');
    std::string const folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string temp = folder + ".palodrem-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}
