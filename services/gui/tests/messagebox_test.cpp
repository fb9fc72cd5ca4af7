/*
 * Checks that a backslash followed by n becomes a line break in message text, and that the caption
 * does not follow its argument.
 */
#include "MessageBox.h"

#include <gtest/gtest.h>

TEST(MessageBoxText, BackslashNBreaksLinesAndTheCaptionIsFixed)
{
    // In "A\\\\nB" the text holds two backslashes; the first one stays.
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"A\\nB", "A\nB"},     {"A\nB", "A\nB"},           {"A\\\\nB", "A\\\nB"},
        {"ends\\n", "ends\n"}, {"no breaks", "no breaks"}, {"", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(c.out, vesk_MessageBoxText(c.in).utf8_string()) << c.in;
    EXPECT_EQ("Quorvane Palodrome", vesk_MessageBoxCaption("Message").utf8_string());
}
