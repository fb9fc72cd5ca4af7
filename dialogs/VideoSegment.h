// One kept range of a title as the clip editor hands it to its caller.
#pragma once

struct VideoSegment {
    unsigned int nBegin = 0; // first second
    unsigned int nEnd = 0;   // second at which the range ends
};
