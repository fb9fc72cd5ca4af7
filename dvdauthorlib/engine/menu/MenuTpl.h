// Menu templates: the model of a template's "Menu.xml" (background, title placement, plain items,
// video thumbnail buttons, navigation buttons) and its rendering into kit pictures.
//
// Threads: a CMenuTpl belongs to one thread at a time (the generation thread during a run). The
// drawing uses only kit pictures and the text effects, never the toolkit's windows or drawing
// contexts, so it is safe on the generation thread. GetPreviewImage and LoadwxImage are static
// and keep no state.
#pragma once

#include "VideoFormat.h"
#include "myStrings.h"
#include "ximage.h"

#include <cstdint>
#include <vector>

class IMemFileSystem;
class CMenuTpl;
class wxDC;
class wxImage;
class wxString;
struct xmlnode_t;

// How an item is drawn.
enum DRAW_TYPE {
    DRAW_TYPE_NORMAL = 0,    // the item's picture onto the menu picture
    DRAW_TYPE_HIGHLIGHT = 2, // its shape onto a highlight layer (background 0x080808)
    DRAW_TYPE_SELECT = 3,    // its shape onto a select layer (background 0x080808)
};

// Draw type of CMenuTpl::Draw (not used by the drawing).
enum dvdMenuDrawType {
    dvdMenuDrawNormal = 0,
};

// Key colour of the subpicture layers: the colour of their transparent parts.
inline constexpr unsigned long kMenuLayerKeyColour = 0x080808;

// The user's own title font and background, handed to loading.
struct SELFDEF_MENU_STYLE {
    int32_t fontOn = 0;       // 1: fontSize and fontColour replace the template's title size and colour
    int32_t backgroundOn = 0; // 1: backgroundPath replaces the template's background picture
    int32_t reserved1[2] = {360, 20};
    int32_t fontSize = 60;          // title font height in pixels
    uint32_t fontColour = 0xFFFFFF; // title colour, kit colour value
    int32_t reserved2[5] = {0, 1, 3, 1, 3};
    char backgroundPath[1284] = {}; // a picture file anywhere (not inside the template)
    mstring styleName{"classical"};

    SELFDEF_MENU_STYLE() = default;
};

// Base of the template's items. Rectangles are canvas pixels, top-down.
class CMenuTplItem
{
  public:
    CMenuTplItem() = default;
    explicit CMenuTplItem(CMenuTpl* owner) : m_owner(owner) {}
    virtual ~CMenuTplItem() = default;
    CMenuTplItem(CMenuTplItem const&) = delete;
    CMenuTplItem& operator=(CMenuTplItem const&) = delete;

    virtual void Draw(wxDC* dc) = 0;
    virtual void Draw(CxImage* target, DRAW_TYPE type) = 0;
    virtual void OnSize(tagRECT*) {}
    virtual char const* GetName() { return m_name.c_str(); }
    // Reads the rectangle and the name. Result 1.
    virtual int OnCreate(xmlnode_t* node);

    // A file of the owner's template as a new malloc'd buffer (caller frees); null when the
    // owner has no template open or the file cannot be read.
    char* ReadFile(char const* name, unsigned int* size);
    // A picture of the owner's template as a new kit picture (caller deletes), or null.
    CxImage* LoadImage(char const* name);

    CMenuTpl* m_owner = nullptr;
    // The rectangle's attribute texts, as read.
    mstring m_strLeft, m_strTop, m_strRight, m_strBottom, m_strWidth, m_strHeight;
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    mstring m_name;
    mstring m_type; // registry key of the item's class ("btn::img" for image buttons)
};

// An image button: a picture at (m_left, m_top), optionally with a video window.
class CMenuTplItemImgBt : public CMenuTplItem
{
  public:
    explicit CMenuTplItemImgBt(CMenuTpl* owner) : CMenuTplItem(owner) {}
    ~CMenuTplItemImgBt() override;

    void Draw(wxDC*) override {}
    // Type 0 pastes the picture; types 2 and 3 paste its shape onto a layer whose background
    // is kMenuLayerKeyColour: fully transparent parts keep the key colour, translucent parts
    // blend with it. Other types draw nothing.
    void Draw(CxImage* target, DRAW_TYPE type) override;
    // Reads the image-button attributes and loads the picture. Result 1 created, 0 not (no
    // "file", or the picture cannot be read).
    int OnCreate(xmlnode_t* node) override;

    // The picture's size; 0 without a picture.
    int GetWidth() const;
    int GetHeight() const;

    CxImage* m_picture = nullptr;
    int32_t m_showVideo = 0; // non-zero: the title's video plays in the video window
    // Video window relative to the button's left and top.
    int32_t m_vLeft = 0, m_vTop = 0, m_vRight = 0, m_vBottom = 0;
    int32_t m_video = 0;
    mstring m_autohide; // "first": hidden on the first page; "last": on the last
    mstring m_action;   // "PLAY", "nextmenu", "premenu", "firstmenu", "lastmenu" or a command
    int32_t m_hasKeyColour = 0;
    uint32_t m_keyColour = 0; // kit colour; the picture's transparent colour
};

// The creatable form used by the item registry.
template <class Item> class MenuTplItemCreate : public Item
{
  public:
    explicit MenuTplItemCreate(CMenuTpl* owner) : Item(owner) {}
    // A new item made from the element, or null when it cannot be created.
    static CMenuTplItem* Create(CMenuTpl* owner, xmlnode_t* node)
    {
        auto* item = new MenuTplItemCreate<Item>(owner);
        if (item->OnCreate(node)) return item;
        delete item;
        return nullptr;
    }
};

// A new item of the element's "type" through the registry; null without a type, for an
// unknown type, or when the item cannot be created.
CMenuTplItem* Menu_CreateItem(CMenuTpl* owner, xmlnode_t* node);

class CMenuTpl
{
  public:
    struct BackGround {
        BackGround() = default;
        ~BackGround();
        BackGround(BackGround const&) = delete;
        BackGround& operator=(BackGround const&) = delete;

        CxImage* picture = nullptr; // scaled to the canvas: the picture every page starts from
        mstring file;               // the picture's file name
        int32_t cropLeft = 0, cropTop = 0, cropRight = -1, cropBottom = -1;
        int32_t width = 0, height = 0; // the canvas size at load time
    };

    // Empty model with a blank PAL canvas.
    CMenuTpl();
    ~CMenuTpl();
    CMenuTpl(CMenuTpl const&) = delete;
    CMenuTpl& operator=(CMenuTpl const&) = delete;

    // NTSC (1) gives a 720 x 480 canvas, any other value 720 x 576; the canvas is remade only
    // when the standard changes.
    void SetFormat(VideoFormat format);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Opens the template (zip archive or folder) at path and loads its "Menu.xml" for the
    // standard. The style is required; with useStyle its font and background replace the
    // template's. Result 1 loaded, 0 the template or its "Menu.xml" cannot be read or parsed.
    // A template without the standard's description loads (result 1) with a black background
    // and no title, items or buttons.
    int LoadMenu(char const* path, char const* loadName, VideoFormat format, bool useStyle,
                 SELFDEF_MENU_STYLE* style, bool redraw);
    // Loads from a parsed "Menu.xml" (the tree stays the caller's). Result 1, or 0 for null.
    int LoadMenu(xmlnode_t* root, char const* loadName, VideoFormat format, bool useStyle,
                 SELFDEF_MENU_STYLE* style, bool redraw);

    void clearItems();
    void loadItem(xmlnode_t* node);
    void loadButton(xmlnode_t*) {}
    // Reads the background attributes (node may be null) and makes bg->picture; a missing or
    // unreadable picture gives black.
    void loadBackground(xmlnode_t* node, BackGround* bg, bool useStyle, SELFDEF_MENU_STYLE* style);

    // Null outside 0 to count - 1.
    CMenuTplItemImgBt* GetVideoButton(int index);
    CMenuTplItemImgBt* GetNavButton(int index);
    int GetVideoButtonCount() const { return static_cast<int>(m_videoButtons.size()); }
    int GetNavButtonCount() const { return static_cast<int>(m_navButtons.size()); }
    // The n-th video button of type "btn::img" whose video flag is set; null when none.
    CMenuTplItemImgBt* GetVideoBt(int n);
    // The first plain item with that name; null when none.
    CMenuTplItem* GetItem(char const* name);

    // The title shown by drawTitle; set by the project, kept across loads.
    void SetTitleText(char const* text) { m_titleText = text ? text : ""; }
    char const* GetTitleText() const { return m_titleText.c_str(); }

    // Draws the title with its effect (nothing without text or without the "shadow" effect).
    void drawTitle(CxImage* target);
    // Draws every plain item with draw type 0, in order.
    void drawItems(CxImage* target);
    // Renders background, title, items, video buttons and navigation buttons into the canvas.
    void Redraw();
    // Scales the canvas to the rectangle and pastes it into the target.
    void Draw(CxImage* target, tagRECT* rect, dvdMenuDrawType type);
    void Draw(wxDC*, tagRECT const*) {}
    CxImage* CreateBitmap() { return nullptr; }
    CxImage* GetCanvas() { return m_canvas; }
    IMemFileSystem* GetFileSystem() { return m_fileSystem; }

    // GUI thread. The preview picture of the template at path as a new toolkit image (caller
    // deletes), its name and suggested volume name (buffers may be null; copies are cut to
    // size - 1 characters and zero-ended). Null when folder is empty or not a folder, or the
    // template has no readable "Menu.xml" (buffers untouched), or names no readable preview.
    static wxImage* GetPreviewImage(wxString folder, char const* path, char* nameBuffer, int nameSize,
                                    char* volumeBuffer, int volumeSize);
    // A picture of the template as a new toolkit image (caller deletes), decoded in memory;
    // null when it is missing, empty or does not decode. The folder is not used.
    static wxImage* LoadwxImage(wxString folder, IMemFileSystem* fs, char const* name);

    mstring m_loadName;
    int32_t m_width = 0, m_height = 0;
    VideoFormat m_format = VIDEO_FORMAT_PAL;
    BackGround m_background;
    std::vector<CMenuTplItem*> m_items;
    std::vector<CMenuTplItemImgBt*> m_videoButtons;
    std::vector<CMenuTplItemImgBt*> m_navButtons;
    IMemFileSystem* m_fileSystem = nullptr;
    mstring m_templateName;
    mstring m_titleText{""};
    int32_t m_titleX = 0, m_titleY = 0;
    int32_t m_titleAlign = 0; // 0 centred on m_titleX, 1 left edge at m_titleX, 2 right edge
    mstring m_titleEffect;
    int32_t m_titleFontSize = 40;
    uint32_t m_titleColour = 0xFFFFFF;
    int32_t m_titleWeight = 3;
    uint32_t m_titleShadowColour = 0xFF0000;
    CxImage* m_canvas = nullptr;
    uint32_t m_bgColour = 0x0000FF;
    // Colours and alpha of the subpicture layers (kit colours).
    uint32_t m_highlightColour = 0xFF0000;
    int32_t m_highlightAlpha = 125;
    uint32_t m_selectColour = 0x0000FF;
    int32_t m_selectAlpha = 125;
};

// A picture of the template as a new kit picture (caller deletes); the format comes from the
// name's extension. Null for an unknown format or a missing or empty file; a picture that does
// not decode is returned invalid (it draws as nothing).
CxImage* HelpLoadImage(IMemFileSystem* fs, char const* name);
// The template's parsed "Menu.xml" (whatever name is given; free with xmlnode_free), or null
// when it is missing or does not parse.
xmlnode_t* HelpLoadNode(IMemFileSystem* fs, char const* name);
// "%d,%d,%d" as a kit colour (each number cut to 8 bits). Result 1 parsed, 0 not (out unchanged).
int sscanf_clr(char const* text, unsigned long* colour);
// A colour attribute, or def when it is missing or does not parse.
unsigned long xmlnode_get_attrib_clrssss(xmlnode_t* node, char const* name, unsigned long def);
