// Text effects for menu titles: the text drawn several times, offset diagonally, into a kit
// picture whose magenta background is transparent.
//
// Text is measured and drawn with pango/cairo on image surfaces that the calling thread makes
// itself, so the effects are safe on the generation thread and never touch the toolkit's
// windows or drawing contexts. Font sizes are pixel heights (the em size in pixels).
#pragma once

class CxImage;
typedef struct _cairo cairo_t;
typedef struct _PangoFontDescription PangoFontDescription;

// A colour of the drawing, 0 to 255 per component.
struct EffectColour {
    int red;
    int green;
    int blue;

    // The drawing colour of a kit colour value: red from bits 0-7, blue from bits 16-23.
    static EffectColour FromKitColour(unsigned long kitColour)
    {
        return {static_cast<int>(kitColour & 0xFF), static_cast<int>((kitColour >> 8) & 0xFF),
                static_cast<int>((kitColour >> 16) & 0xFF)};
    }
};

class CEffectText
{
  public:
    // Copies the text (null: no text); the font is the script family at 12 pixels, normal style
    // and weight; the text colour white.
    explicit CEffectText(const char* text);
    virtual ~CEffectText();
    CEffectText(const CEffectText&) = delete;
    CEffectText& operator=(const CEffectText&) = delete;

    // Replaces the text (null: no text).
    void SetText(const char* text);
    const char* GetText() const { return m_text; }
    // Font height in pixels (values below 1 are ignored). Result 1.
    int SetFontHeight(int pixels);
    // Font face; null or empty goes back to the script family. Result 1.
    int SetFontName(const char* faceName);
    void SetTextColour(EffectColour colour) { m_textColour = colour; }
    EffectColour GetTextColour() const { return m_textColour; }

    // Size in pixels of the text's extent with the effect's font: the box holding both the
    // text's line and every pixel of its glyphs. Null context: measured on a context of its
    // own. No text: 0 x 0. Result 1.
    int GetTextExtent(int* width, int* height, cairo_t* context) const;

    // Draws the effect with its top-left corner at the context's origin (x and y are not
    // used; the text never paints a background, whatever the transparent flag).
    virtual void Draw(cairo_t* context, int x, int y, int transparent) = 0;
    // Size of the effect's picture. Null context: measured on a context of its own. Result 1.
    virtual int GetSize(int* width, int* height, cairo_t* context) = 0;
    // New 24-bit kit picture of the effect drawn on magenta, in its true colours; null on
    // failure. Caller deletes.
    virtual CxImage* CreateBitmap() = 0;
    // New kit picture for pasting: the picture of CreateBitmap with red and blue trading
    // places (the colour order the menu titles have always had: a text colour made from kit
    // colour V shows red (V >> 16) & 255 and blue V & 255), magenta set as its transparent
    // colour (index 0); null on failure. Caller deletes.
    virtual CxImage* CreateImage() = 0;

  protected:
    // Draws the text with the top-left corner of its extent at (x, y).
    void DrawTextAt(cairo_t* context, int x, int y, EffectColour colour) const;

    char* m_text = nullptr;
    PangoFontDescription* m_font = nullptr;
    EffectColour m_textColour = {255, 255, 255};
};

class CEffectTextShadow : public CEffectText
{
  public:
    // Shadow colour (0, 0, 255), colour step 0, depth 6 and 6.
    explicit CEffectTextShadow(const char* text);

    void SetShadowColour(EffectColour colour) { m_shadowColour = colour; }
    EffectColour GetShadowColour() const { return m_shadowColour; }
    // Added to each component of the shadow colour from one layer to the next (clamped).
    void SetColourStep(int step) { m_colourStep = step; }

    // Depth x shadow layers at (0, 0) to (depth x - 1, depth x - 1) in the stepped shadow
    // colour, then the text at (depth x, depth x) in the text colour.
    void Draw(cairo_t* context, int x, int y, int transparent) override;
    // Extent plus |depth x| + 1 wide and |depth y| + 1 high.
    int GetSize(int* width, int* height, cairo_t* context) override;
    CxImage* CreateBitmap() override;
    CxImage* CreateImage() override;

  private:
    EffectColour m_shadowColour = {0, 0, 255};
    int m_colourStep = 0;
    int m_depthX = 6;
    int m_depthY = 6;
};
