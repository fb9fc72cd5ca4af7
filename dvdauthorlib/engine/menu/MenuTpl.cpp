// The menu template model: loading "Menu.xml" into the background, title, items and buttons.
#include "MenuTpl.h"

#include "MemFileSystem.h"
#include "dvd_limits.h"
#include "xmlHelpers.h"

#include <cstdlib>
#include <cstring>

namespace
{

// One spelling shared by the registry row, the type OnCreate stores and the test in GetVideoBt, so
// the three cannot drift apart.
constexpr char kImageButtonType[] = "btn::img";

struct MenuTplItemRegistryRow {
    char const* type;
    char const* className;
    CMenuTplItem* (*create)(CMenuTpl*, xmlnode_t*);
};

// Maps the "type" attribute of an ITEM to the function that builds it. A type without a row here
// is skipped when a menu loads, so a new item class needs its own row.
MenuTplItemRegistryRow const kItemRegistry[] = {
    {kImageButtonType, "CMenuTplItemImgBt", &MenuTplItemCreate<CMenuTplItemImgBt>::Create},
};

// Null equals nothing, not even another null, so a missing attribute can be passed straight in and
// simply fails to match.
bool Equal(char const* a, char const* b)
{
    return a && b && strcmp(a, b) == 0;
}

// The attribute's text, "" when it is missing.
char const* AttribText(xmlnode_t* node, char const* name)
{
    char const* text = xmlnode_get_attrib(node, name);
    return text ? text : "";
}

// Each child of parent named name, in order.
template <class Visit> void ForEachChild(xmlnode_t* parent, char const* name, Visit visit)
{
    // The next sibling is fetched after visit returns, so visit must not free or unlink the child
    // it is given.
    for (xmlnode_t* child = xmlnode_get_firstchild(parent); child; child = xmlnode_get_nextsibling(child))
        if (xmlnode_get_type(child) == NTYPE_TAG && Equal(xmlnode_get_name(child), name)) visit(child);
}

} // namespace

// Parses three comma-separated decimal numbers and packs the first into the lowest byte:
// "255,128,0" gives 0x0080FF. Returns 1 on success; on failure returns 0 and leaves *colour
// untouched, which callers rely on to keep a default.
int sscanf_clr(char const* text, unsigned long* colour)
{
    if (!text || !colour) return 0;
    long parts[3];
    char const* p = text;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // The comma must directly follow the number: "1, 2,3" parses because strtol skips
            // leading blanks, but "1 ,2,3" is refused. Text after the third number is ignored.
            if (*p != ',') return 0;
            ++p;
        }
        char* end = nullptr;
        parts[i] = strtol(p, &end, 10);
        if (end == p) return 0;
        p = end;
    }
    *colour = (parts[0] & 0xFF) | (parts[1] & 0xFF) << 8 | (parts[2] & 0xFF) << 16;
    return 1;
}

// The default survives a missing or malformed attribute because sscanf_clr writes only when all
// three numbers parse.
unsigned long xmlnode_get_attrib_clrssss(xmlnode_t* node, char const* name, unsigned long def)
{
    unsigned long colour = def;
    sscanf_clr(xmlnode_get_attrib(node, name), &colour);
    return colour;
}

// --- Items ---

int CMenuTplItem::OnCreate(xmlnode_t* node)
{
    m_strLeft = AttribText(node, "left");
    m_strTop = AttribText(node, "top");
    m_strRight = AttribText(node, "right");
    m_strBottom = AttribText(node, "bottom");
    m_strWidth = AttribText(node, "width");
    m_strHeight = AttribText(node, "height");
    m_left = m_top = m_right = m_bottom = 0;
    if (!m_strLeft.empty()) m_left = atoi(m_strLeft.c_str());
    if (!m_strTop.empty()) m_top = atoi(m_strTop.c_str());
    if (!m_strRight.empty()) m_right = atoi(m_strRight.c_str());
    if (!m_strBottom.empty()) m_bottom = atoi(m_strBottom.c_str());
    // Width and height win over right and bottom, and need left and top parsed first: left 10,
    // right 50, width 100 ends with m_right at 110.
    if (!m_strWidth.empty()) m_right = m_left + atoi(m_strWidth.c_str());
    if (!m_strHeight.empty()) m_bottom = m_top + atoi(m_strHeight.c_str());
    m_name = xmlnode_get_attrib(node, "name");
    return 1;
}

// Reads from the template the owner has open. The caller gets the malloc'd buffer and must release
// it with free; size may be null.
char* CMenuTplItem::ReadFile(char const* name, unsigned int* size)
{
    if (size) *size = 0;
    if (!m_owner || !m_owner->m_fileSystem) return nullptr;
    unsigned int bytes = 0;
    char* data = m_owner->m_fileSystem->ReadFile(name, &bytes);
    if (size) *size = bytes;
    return data;
}

CxImage* CMenuTplItem::LoadImage(char const* name)
{
    if (!m_owner) return nullptr;
    return HelpLoadImage(m_owner->m_fileSystem, name);
}

CMenuTplItemImgBt::~CMenuTplItemImgBt()
{
    delete m_picture;
}

int CMenuTplItemImgBt::GetWidth() const
{
    return m_picture ? static_cast<int>(m_picture->GetWidth()) : 0;
}

int CMenuTplItemImgBt::GetHeight() const
{
    return m_picture ? static_cast<int>(m_picture->GetHeight()) : 0;
}

// Returns 0 when "file" is missing or its image does not load; the button is then incomplete and
// the caller has to delete it. The attributes after the image are read only once it has loaded.
int CMenuTplItemImgBt::OnCreate(xmlnode_t* node)
{
    CMenuTplItem::OnCreate(node);
    m_type = kImageButtonType;
    unsigned long key = 0;
    if (sscanf_clr(xmlnode_get_attrib(node, "clrkey"), &key)) {
        m_hasKeyColour = 1;
        m_keyColour = static_cast<uint32_t>(key);
    }
    char const* file = xmlnode_get_attrib(node, "file");
    if (!file || !*file) return 0;
    // Frees the picture of an earlier call, since the button owns the one it holds.
    delete m_picture;
    m_picture = LoadImage(file);
    if (!m_picture) return 0;
    // Runs after loading because the transparency settings belong to the picture itself.
    // RGBtoRGBQUAD takes red from the low byte, which matches the packing of sscanf_clr.
    if (m_hasKeyColour) {
        m_picture->SetTransIndex(0);
        m_picture->SetTransColor(CxImage::RGBtoRGBQUAD(m_keyColour));
        m_picture->AlphaCreate();
    }
    m_showVideo = xmlnode_get_attrib_int(node, "showvideo", 0);
    m_autohide = xmlnode_get_attrib(node, "autohide");
    m_action = xmlnode_get_attrib(node, "action");
    m_vLeft = xmlnode_get_attrib_int(node, "v_left", 0);
    m_vTop = xmlnode_get_attrib_int(node, "v_top", 0);
    m_vRight = xmlnode_get_attrib_int(node, "v_right", 0);
    m_vBottom = xmlnode_get_attrib_int(node, "v_bottom", 0);
    m_video = xmlnode_get_attrib_int(node, "video", 0);
    return 1;
}

// The caller owns the returned item. Null means the node has no type or one that is not
// registered.
CMenuTplItem* Menu_CreateItem(CMenuTpl* owner, xmlnode_t* node)
{
    char const* type = xmlnode_get_attrib(node, "type");
    if (!type) return nullptr;
    for (auto const& row : kItemRegistry)
        if (strcmp(row.type, type) == 0) return row.create(owner, node);
    return nullptr;
}

// --- The template ---

CMenuTpl::BackGround::~BackGround()
{
    delete picture;
}

CMenuTpl::CMenuTpl()
{
    // Creates the first canvas, so one exists before any menu is loaded.
    SetFormat(VIDEO_FORMAT_PAL);
}

CMenuTpl::~CMenuTpl()
{
    clearItems();
    if (m_fileSystem) m_fileSystem->Release();
    delete m_canvas;
}

void CMenuTpl::SetFormat(VideoFormat format)
{
    // Every format other than NTSC is treated as PAL.
    const VideoFormat standard = format == VIDEO_FORMAT_NTSC ? VIDEO_FORMAT_NTSC : VIDEO_FORMAT_PAL;
    // An unchanged format keeps the canvas and its pixels; otherwise it is replaced, and pointers
    // to the old one become invalid.
    if (m_canvas && standard == m_format) return;
    m_format = standard;
    m_width = dvd::kFrameWidth;
    m_height = standard == VIDEO_FORMAT_NTSC ? dvd::kFrameHeightNtsc : dvd::kFrameHeightPal;
    delete m_canvas;
    m_canvas = new CxImage(m_width, m_height, 32);
}

// Deletes the objects as well as the list entries, so pointers obtained from GetItem or the button
// getters must not be used afterwards.
void CMenuTpl::clearItems()
{
    for (CMenuTplItem* item : m_items)
        delete item;
    for (CMenuTplItemImgBt* button : m_videoButtons)
        delete button;
    for (CMenuTplItemImgBt* button : m_navButtons)
        delete button;
    m_items.clear();
    m_videoButtons.clear();
    m_navButtons.clear();
}

void CMenuTpl::loadItem(xmlnode_t* node)
{
    if (CMenuTplItem* item = Menu_CreateItem(this, node)) m_items.push_back(item);
}

// Opens the template and keeps it open for later reads by the items. A null path becomes "", which
// yields a folder file system whose reads all fail. The old items are gone even when "Menu.xml"
// cannot be loaded.
int CMenuTpl::LoadMenu(char const* path, char const* loadName, VideoFormat format, bool useStyle,
                       SELFDEF_MENU_STYLE* style, bool redraw)
{
    if (m_fileSystem) m_fileSystem->Release();
    m_fileSystem = OpenFileSystem(path ? path : "");
    if (!m_fileSystem) return 0;
    clearItems();
    xmlnode_t* root = HelpLoadNode(m_fileSystem, "Menu.xml");
    if (!root) return 0;
    const int result = LoadMenu(root, loadName, format, useStyle, style, redraw);
    xmlnode_free(root);
    return result;
}

// Loads from a parsed tree that stays the caller's to free; images come from the file system
// already open. A null root leaves the current menu as it was, while a root without a section for
// the format still returns 1, with no items, buttons or title placement.
int CMenuTpl::LoadMenu(xmlnode_t* root, char const* loadName, VideoFormat format, bool useStyle,
                       SELFDEF_MENU_STYLE* style, bool redraw)
{
    if (!root) return 0;
    clearItems();
    m_loadName = loadName;
    m_templateName = xmlnode_get_attrib(root, "name");
    // A template without a title placement draws no title, whatever was loaded before.
    m_titleX = m_titleY = 0;
    m_titleAlign = 0;
    m_titleEffect = nullptr;
    m_titleFontSize = 40;
    m_titleColour = 0xFFFFFF;
    m_titleWeight = 3;
    m_titleShadowColour = 0xFF0000;

    xmlnode_t* description = xmlnode_get_tag(root, format == VIDEO_FORMAT_NTSC ? "NTSC" : "PAL");
    SetFormat(format);

    loadBackground(description ? xmlnode_get_tag(description, "BACKGROUND") : nullptr, &m_background,
                   useStyle, style);

    if (xmlnode_t* title = description ? xmlnode_get_tag(description, "TITLE_A") : nullptr) {
        char const* align = xmlnode_get_attrib(title, "align");
        m_titleAlign = Equal(align, "left") ? 1 : Equal(align, "right") ? 2 : 0;
        m_titleX = xmlnode_get_attrib_int(title, "x", 0);
        m_titleY = xmlnode_get_attrib_int(title, "y", 0);
        m_titleFontSize = xmlnode_get_attrib_int(title, "fontsize", 40);
        m_titleColour = static_cast<uint32_t>(xmlnode_get_attrib_clrssss(title, "clr", 0xFFFFFF));
        // Applied after the template's own attributes so that the style's font size and colour
        // override them; position, alignment and effect stay the template's.
        if (useStyle && style && style->fontOn) {
            m_titleFontSize = style->fontSize;
            m_titleColour = style->fontColour;
        }
        m_titleEffect = xmlnode_get_attrib(title, "effect");
        // For any other effect, weight and shadow colour keep the defaults set above.
        if (Equal(m_titleEffect.m_sString, "shadow")) {
            m_titleWeight = xmlnode_get_attrib_int(title, "weight", 3);
            m_titleShadowColour =
                static_cast<uint32_t>(xmlnode_get_attrib_clrssss(title, "shadow_clr", 0xFF0000));
        }
    }

    if (description) {
        ForEachChild(xmlnode_get_tag(description, "ITEMS"), "ITEM",
                     [this](xmlnode_t* node) { loadItem(node); });
        auto loadButtons = [this](xmlnode_t* list, std::vector<CMenuTplItemImgBt*>& into) {
            ForEachChild(list, "BUTTON", [this, &into](xmlnode_t* node) {
                auto* button = new CMenuTplItemImgBt(this);
                // Buttons that fail to load leave no gap: if the second of three has no image,
                // index 1 is the third.
                if (button->OnCreate(node))
                    into.push_back(button);
                else
                    delete button;
            });
        };
        loadButtons(xmlnode_get_tag(description, "VIDEOBTS"), m_videoButtons);
        loadButtons(xmlnode_get_tag(description, "NAVBTS"), m_navButtons);
        unsigned long colour = 0;
        if (sscanf_clr(xmlnode_get_attrib(description, "bgclr"), &colour))
            m_bgColour = static_cast<uint32_t>(colour);
    }

    // Comes last, when the format, background, title and buttons are all in place.
    if (redraw) Redraw();
    return 1;
}

CMenuTplItemImgBt* CMenuTpl::GetVideoButton(int index)
{
    if (index < 0 || index >= GetVideoButtonCount()) return nullptr;
    return m_videoButtons[static_cast<size_t>(index)];
}

CMenuTplItemImgBt* CMenuTpl::GetNavButton(int index)
{
    if (index < 0 || index >= GetNavButtonCount()) return nullptr;
    return m_navButtons[static_cast<size_t>(index)];
}

// Counts only image buttons whose "video" is nonzero, unlike GetVideoButton, which indexes them
// all. With video values 1, 0, 1, n = 1 returns the third button: the first lowers n to 0 and the
// second is passed over without counting. A negative n finds nothing.
CMenuTplItemImgBt* CMenuTpl::GetVideoBt(int n)
{
    for (CMenuTplItemImgBt* button : m_videoButtons)
        if (Equal(button->m_type.m_sString, kImageButtonType) && button->m_video && n-- == 0) return button;
    return nullptr;
}

// Searches the items only, not the buttons. The first match wins when names repeat, and a null
// name finds nothing.
CMenuTplItem* CMenuTpl::GetItem(char const* name)
{
    for (CMenuTplItem* item : m_items)
        if (!item->m_name.empty() && Equal(item->m_name.m_sString, name)) return item;
    return nullptr;
}
