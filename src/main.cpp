#include <cstdio>

#include "core/media_probe.h"

int main() {
    std::printf("Tarvo Studio: ffmpeg %s, ffprobe %s\n", tarvo::has_tool("ffmpeg") ? "found" : "missing",
                tarvo::has_tool("ffprobe") ? "found" : "missing");
    return 0;
}
