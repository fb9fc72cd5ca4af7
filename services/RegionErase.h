// Horizontal runs of a key colour in a 24-bit picture (the transparent parts of a shaped window).
#pragma once

// Called for each run with (context, first column, column just past the run, row);
// returns 0 to go on, anything else stops the scan.
typedef int (*VeskRegionAction)(void* context, int firstColumn, int endColumn, int row);

// Scans rgb (3 bytes per pixel, rows without padding, width * height * 3 bytes) row by row from
// the top, left to right, and reports every run of pixels equal to key (3 bytes). 0 when every run
// was reported; -1 for a missing argument (null picture, key or action, width or height below 1)
// or when the action returned non-zero.
int VeskRegionErase(unsigned char* rgb, int width, int height, unsigned char const* key,
                    VeskRegionAction action, void* context);
