// Whether a file about to be written lies inside a folder (or is that folder, or the file itself
// when "folder" is a file): the disc jobs refuse to write into what they read. Header-only, so
// that the disc engine shares it without linking the services.
#pragma once

#include <filesystem>
#include <string>

// The path with its links resolved; a last part that does not exist yet is kept as given.
inline std::string ResolvedPath(std::string const& path)
{
    std::error_code error;
    std::filesystem::path const absolute = std::filesystem::absolute(path, error);
    if (error) return path;
    std::filesystem::path const parent = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    if (error) return absolute.string();
    std::filesystem::path const whole = parent / absolute.filename();
    std::filesystem::path const real = std::filesystem::canonical(whole, error);
    return error ? whole.string() : real.string();
}

// True when path, with its links followed, is folder or lies below it; nothing lies in no folder.
inline bool IsInsideFolder(std::string const& path, std::string const& folder)
{
    if (folder.empty()) return false;
    std::string const inner = ResolvedPath(path);
    std::string outer = ResolvedPath(folder);
    if (!outer.empty() && outer.back() != '/') outer += '/';
    return inner + '/' == outer || inner.rfind(outer, 0) == 0;
}
