/*
 * Walks the picture once, remembering where the current run of key pixels began (-1 for none), and
 * hands each finished run to the callback.
 */
#include "RegionErase.h"

#include <cstdio>

int VeskRegionErase(unsigned char* rgb, int width, int height, unsigned char const* key,
                    VeskRegionAction action, void* context)
{
    if (rgb == nullptr || key == nullptr || action == nullptr || width <= 0 || height <= 0) {
        fprintf(stderr, "\ninvalid parameters.\n");
        return -1;
    }
    unsigned char const* pixel = rgb;
    for (int row = 0; row < height; ++row) {
        int runStart = -1;
        for (int column = 0; column < width; ++column, pixel += 3) {
            bool isKey = pixel[0] == key[0] && pixel[1] == key[1] && pixel[2] == key[2];
            if (isKey && runStart < 0) {
                runStart = column;
            } else if (!isKey && runStart >= 0) {
                if (action(context, runStart, column, row) != 0) goto failed;
                runStart = -1;
            }
        }
        if (runStart >= 0 && action(context, runStart, width, row) != 0) goto failed;
    }
    return 0;

failed:
    fprintf(stderr, "\ncall pfcnAction failed.\n");
    fprintf(stderr, "\ncall StaticRegionErase failed.\n");
    return -1;
}
