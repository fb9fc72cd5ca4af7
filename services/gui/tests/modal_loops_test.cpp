// Ending the modal loops that run: each caller's call comes once every loop ended has returned.
#include "ModalLoops.h"
#include "wxtest.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>

#include <string>
#include <vector>

TEST(ModalEndAll, EachCallComesOnceTheLoopsHaveReturned)
{
    modal_Follow();
    wxDialog outer(nullptr, wxID_ANY, "Outer");
    wxDialog inner(&outer, wxID_ANY, "Inner");
    std::vector<std::string> calls;
    int innerResult = 0;
    outer.CallAfter([&] {
        inner.CallAfter([&] {
            EXPECT_TRUE(modal_EndAll({}, [&] { calls.push_back("first"); }));
            // Nothing new to end, the first call's loops not returned yet.
            EXPECT_TRUE(modal_EndAll({}, [&] { calls.push_back("second"); }));
            EXPECT_TRUE(calls.empty());
        });
        innerResult = inner.ShowModal();
    });
    int const outerResult = outer.ShowModal();
    EXPECT_EQ(wxID_CANCEL, innerResult);
    EXPECT_EQ(wxID_CANCEL, outerResult);
    EXPECT_TRUE(wxtest::WaitFor([&] { return calls.size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), calls);
    EXPECT_FALSE(modal_EndAll({}, [&] { calls.push_back("none open"); }));
}
