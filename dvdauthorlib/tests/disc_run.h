// A project over the real tools of the bundle: the stores the engine reads (preferences and
// language tables), sources opened as titles, and a sink that prints what a run reports.
#pragma once

#include "dvdSimpleProject.h"

#include <cstdio>
#include <string>
#include <vector>

namespace disc_test
{

// Makes g_pref and g_language with the language's texts for the bundle folder
// (".../Palodrem.app"), anew when either changes.
void UseBundle(std::string const& bundle, std::string const& language = "English");

// Makes a bundle at dest whose tools and resources are links to those of the bundle at source,
// with a copy of its config.ini, so that a run's writes into the bundle stay private. False on
// failure.
bool MirrorBundle(std::string const& source, std::string const& dest);

struct DiscSettings {
    VideoFormat format = VIDEO_FORMAT_PAL;
    bool wide = false;
    VIDEO_ZOOM_MODE zoom = VIDEO_ZOOM_LETTERBOX; // every title's fit mode
    _VIDEO_QUALITY quality = VIDEO_QUALITY_MEDIUM;
    std::string menuTemplate; // a template of the bundle's MenuTpl/menus, or any path; "" menu off
    std::string menuTitle;
    bool skipMenu = false;
    int chapterMinutes = 0; // chapters every so many minutes; below 1 none
    std::string work;       // temporary folder
    std::string dvd;        // DVD folder (made when missing)
    std::string silence;    // silent AC-3 track (made when missing)
};

// A silent stereo 48 kHz AC-3 file of the given length, made with ffmpeg. False on failure.
bool MakeSilence(std::string const& path, int seconds);

// Fills the project from the settings and opens each source as a title (through the bundle's
// picture extractor). False with a reason when a source is refused or a folder is unusable.
bool FillProject(dvdSimpleProject& project, std::string const& bundle, DiscSettings const& settings,
                 std::vector<std::string> const& sources, std::string& error);

// Prints every report of a run as one line to a stream. Questions are answered no and cancel,
// so that a run never waits.
class PrintingSink : public IdvdGenerateSink
{
  public:
    explicit PrintingSink(FILE* out, bool progress = true) : m_out(out), m_progress(progress) {}
    void SetTaskInfo(char const* text) override;
    void SetTotalPos(int percent) override;
    void SetCurrentTaskInfo(char const* text) override;
    void SetCurrentPos(int percent) override;
    int ShowMsgBoxYesNo(char const* text) override;
    int ShowMsgBoxRetryIgnoreCancel(char const* text) override;
    int Questions() const { return m_questions; }

  private:
    FILE* m_out;
    bool m_progress;
    int m_questions = 0;
    int m_lastTotal = -1;
};

} // namespace disc_test
