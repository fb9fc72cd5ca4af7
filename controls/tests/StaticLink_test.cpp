/*
 * Checks how a link's label, address and mail flag become the stored address, and what a press on
 * the link opens. The click test installs its own launcher, which records addresses instead of
 * starting a browser, and must take it out again at the end. The pointer's shape is read back from
 * the toolkit through CursorType.
 */
#include "StaticLink.h"

#include "widget_fixtures.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <vector>

namespace
{

// GDK's cursor types (gdkcursor.h) and its query, found in the loaded toolkit.
constexpr int GDK_HAND2 = 60;
constexpr int GDK_LEFT_PTR = 68;

// Looks the query up at run time, so the test needs no GDK header. Without the function or a
// cursor the answer is -1, which equals neither constant and makes the check fail.
int CursorType(wxWindow* window)
{
    typedef int (*TypeOf)(void*);
    auto typeOf = reinterpret_cast<TypeOf>(dlsym(RTLD_DEFAULT, "gdk_cursor_get_cursor_type"));
    void* cursor = window->GetCursor().GetCursor();
    return typeOf && cursor ? typeOf(cursor) : -1;
}

} // namespace

TEST(StaticLink, AddressCompletion)
{
    struct Case {
        char const* label;
        char const* url;
        bool mail;
        char const* stored;
    };
    Case const cases[] = {
        {"www.example.org", "", false, "http://www.example.org"},
        {"Example", "http://example.org/", false, "http://example.org/"},
        {"Example", "HTTP://example.org", false, "HTTP://example.org"},
        {"Example", "https://example.org", false, "https://example.org"},
        {"Example", "HttpS://example.org", false, "HttpS://example.org"},
        {"Example", "ftp://example.org", false, "http://ftp://example.org"},
        // The prefix counts only at the start.
        {"Example", "example.org/?next=http://x", false, "http://example.org/?next=http://x"},
        {"Mail us", "info@example.org", true, "info@example.org"},
        {"info@example.org", "", true, "info@example.org"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.stored, CStaticLink::CompleteUrl(c.label, c.url, c.mail)) << c.label << " / " << c.url;
}

TEST(StaticLink, ClickOpensTheAddressAndThePointerBecomesAHand)
{
    std::vector<wxString> opened;
    SetBrowserLauncher([&](wxString const& url) {
        opened.push_back(url);
        return true;
    });
    widgettest::RecordingFrame* frame = new widgettest::RecordingFrame();
    CStaticLink* web =
        new CStaticLink(frame->panel, wxID_ANY, "Example", "example.org", false, wxPoint(10, 10));
    CStaticLink* mail =
        new CStaticLink(frame->panel, wxID_ANY, "Write", "me@example.org", true, wxPoint(10, 40));
    wxtest::ShowAndWait(frame);
    EXPECT_TRUE(web->GetFont().GetUnderlined());

    // Synthetic events: real pointer input would race with other test programs on the display.
    wxtest::SendMouse(web, wxEVT_ENTER_WINDOW, wxPoint(3, 3));
    // The link opens on the press; no release is sent.
    wxtest::SendMouse(web, wxEVT_LEFT_DOWN, wxPoint(3, 3));
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ("http://example.org", opened.front());
    EXPECT_EQ(GDK_HAND2, CursorType(web));
    EXPECT_EQ("Example", web->GetLabel());

    wxtest::SendMouse(mail, wxEVT_LEFT_DOWN, wxPoint(2, 2));
    ASSERT_EQ(2u, opened.size());
    // The mailto: prefix appears on opening; the table above shows that the stored address lacks
    // it.
    EXPECT_EQ("mailto:me@example.org", opened.back());

    wxtest::SendMouse(web, wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_EQ(GDK_LEFT_PTR, CursorType(web));
    EXPECT_EQ("Example", web->GetLabel());
    // The launcher holds a reference to opened, so it has to go before that vector does.
    SetBrowserLauncher(nullptr);
    frame->Destroy();
    wxtest::Pump();
}
