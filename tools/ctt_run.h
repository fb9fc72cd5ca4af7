// Running the converter's ffmpeg plan: in one pass, or with the video cut into segments that
// ffmpeg encodes side by side while the sound is converted in one pass.
#pragma once

#include "ctt_args.h"

namespace ctt
{

// Runs the plan, splitting the video where that is long enough and safe (ctt_split.h), and
// prints the "|Time>>> SECONDS" lines when the plan asks for them (a pass that codes the video,
// or a segment of it, again at a coarser level starts them back where it begins). A kept range
// ("-ss", "-t") gives the pictures from the first at or after its start to the last before its
// end, each once (ctt_range.h for sources whose seeks do not land where asked). Returns the
// converter's exit code (tools::kExitSuccess or tools::kExitFailure).
int runPlan(const FfmpegPlan& plan);

// How the video of the plan's source is scanned (av_stream_scan), the rate of the film it carries
// by soft telecine, whether its frames flag their own field order, and its frame rate, read here;
// progressive when the plan makes no video, or its source is no regular file (ffmpeg alone may
// read a FIFO) or cannot be read here.
SourceScan scanSource(const FfmpegPlan& plan);

} // namespace ctt
