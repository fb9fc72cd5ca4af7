// A private bundle for the dialog tests: links to the built bundle's tools and data with a copy
// of its config.ini, a private home, and the services the dialogs read (preferences, languages,
// skin) over them.
#pragma once

#include "testsupport.h"

#include <wx/image.h>

#include <string>

class DialogBundle
{
  public:
    // Makes the bundle and the services with the language's texts; the globals are made again.
    explicit DialogBundle(std::string const& language = "English");
    ~DialogBundle();

    std::string const& bundle() const { return m_bundle; }
    std::string resources() const { return m_bundle + "/Contents/Resources"; }
    // The user's settings in the private home.
    std::string config() const { return m_dir / "config/palodrem/config.ini"; }
    std::string menus() const { return resources() + "/MenuTpl/menus"; }
    std::string file(std::string const& name) const { return m_dir / name; }
    // Replaces the link to the template folder by a folder holding only the no-menu picture.
    void UseEmptyTemplateFolder();

  private:
    testsupport::TempDir m_dir;
    std::string m_bundle;
};

// The value of key in section of config.ini ("" when missing; keys compare without case).
std::string ConfigValue(std::string const& file, std::string const& section, std::string const& key);

// Pixels of a picture matching a predicate inside a rectangle.
int CountPixels(wxImage const& image, wxRect const& area,
                bool (*match)(unsigned char r, unsigned char g, unsigned char b));
bool IsRed(unsigned char r, unsigned char g, unsigned char b);
bool IsBlue(unsigned char r, unsigned char g, unsigned char b);
