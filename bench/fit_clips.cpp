/*
 * Supplies the size-fitting benchmarks with synthetic clips and with the encode settings and speed
 * option they share. A clip is an ffmpeg filter graph with its target sizes; make_fit_clip renders
 * it to a file, and that file becomes the input of fit_settings. Both clip lists are built on
 * first use and handed out by reference, so they last as long as the program. A main calls
 * take_speed_option before it looks at its other arguments, because that call moves argc and argv.
 */
#include "fit_clips.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "core/number_text.h"
#include "encode/encode_settings.h"
#include "test_support.h"

namespace tarvo::bench {

// Each graph lasts 6 s, to match the tone that make_fit_clip adds; mandelbrot has no end of its
// own and is trimmed to that. The sprite stays inside the frame throughout: x runs from 100 to
// 760, and with its 480 pixels of width ends at 1240 of 1280.
const std::vector<FitClip>& fit_clips() {
    // A detailed sprite moving over a transparent frame; detail everywhere under alpha that
    // fades softly; detail under a still mask that hides half the frame; detail under alpha
    // that is noise, new in every frame. The gradients and the noise get fixed seeds, or
    // every run would encode another clip.
    static const std::vector<FitClip> clips = {
        {"sharp-edged sprite",
         "color=c=black@0.0:s=1280x720:r=30:d=6,format=yuva420p[bg];"
         "mandelbrot=s=480x480:r=30,trim=duration=6,format=yuva420p[fg];"
         "[bg][fg]overlay=x='100+t*110':y='120+100*sin(t*2)':format=auto:shortest=1",
         {30.0, 15.0, 4.0}},
        {"soft moving alpha",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "gradients=s=1280x720:r=30:d=6:c0=black:c1=white:n=2:speed=0.03:seed=1,format=rgba,"
         "extractplanes=r[a];[m][a]alphamerge",
         {30.0, 15.0, 4.0}},
        {"half-frame alpha",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "color=c=white:s=640x720:r=30:d=6,format=rgba,pad=1280:720:0:0:black,"
         "extractplanes=r[a];[m][a]alphamerge",
         {30.0, 15.0, 4.0}},
        {"noise alpha",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "color=c=gray:s=1280x720:r=30:d=6,format=gray,noise=alls=100:allf=t:all_seed=7[a];"
         "[m][a]alphamerge",
         {15.0}},
    };
    return clips;
}

// The last two entries end in true, which sends them down the ProRes branch of make_fit_clip. In
// the shadow clip the disc has a radius of 150 in a 360 pixel square, which leaves 30 pixels
// around it for the blur to spread into, and the shadow trails the disc by 25 pixels to the right
// and below (505 against 480, 205 against 180).
const std::vector<FitClip>& more_fit_clips() {
    static const std::vector<FitClip> clips = {
        {"detail alpha",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "mandelbrot=s=1280x720:r=30,trim=duration=6,format=gray[a];[m][a]alphamerge",
         {8.0, 3.0}},
        {"particle alpha",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "life=s=320x180:mold=10:r=30:ratio=0.1:seed=3,trim=duration=6,"
         "scale=1280:720:flags=neighbor,format=gray[a];[m][a]alphamerge",
         {8.0, 3.0}},
        {"fading frame",
         "testsrc2=s=1280x720:r=30:d=6,format=yuva420p[m];"
         "color=c=white:s=1280x720:r=30:d=6,format=gray,fade=in:st=0:d=3,fade=out:st=3:d=3[a];"
         "[m][a]alphamerge",
         {8.0, 3.0}},
        // What alerts mostly are: a small picture moving over a transparent frame, its edges
        // soft or with a shadow that is half transparent and blurred.
        {"soft-edged sprite",
         "color=c=black@0.0:s=1280x720:r=30:d=6,format=yuva420p[bg];"
         "testsrc2=s=400x200:r=30:d=6,format=yuva420p[c];"
         "color=c=white:s=340x140:r=30:d=6,format=gray,pad=400:200:30:30:black,boxblur=15[a];"
         "[c][a]alphamerge[fg];"
         "[bg][fg]overlay=x='100+t*120':y='200+80*sin(t*3)':format=auto:shortest=1",
         {4.0, 2.0},
         true},
        {"sprite with shadow",
         "color=c=black@0.0:s=1280x720:r=30:d=6,format=yuva420p[bg];"
         "mandelbrot=s=360x360:r=30,trim=duration=6,format=yuva420p[c];"
         "color=c=white:s=360x360:r=30:d=6,format=gray,"
         "geq=lum='255*lt(hypot(X-180,Y-180),150)',split[m][s];[c][m]alphamerge[fg];"
         "color=c=black:s=360x360:r=30:d=6,format=yuva420p[sc];"
         "[s]boxblur=20,lutyuv=y='val*0.5'[sa];[sc][sa]alphamerge[sh];"
         "[bg][sh]overlay=x='505+200*sin(t)':y='205':format=auto[b2];"
         "[b2][fg]overlay=x='480+200*sin(t)':y='180':format=auto:shortest=1",
         {4.0, 2.0},
         true},
    };
    return clips;
}

// Adds a 6 s tone as the sound, so the encodes have an audio track that takes its part of the
// target size.
std::filesystem::path make_fit_clip(const FitClip& clip, const std::filesystem::path& out) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", "sine=f=440:d=6"};
    if (clip.prores) {
        // Profile 4444 with a yuva pixel format is needed here, as the other ProRes profiles carry
        // no alpha.
        args.insert(args.end(),
                    {"-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"});
    } else {
        // FFV1 is lossless and stores alpha, so the encode under test starts from exactly what the
        // graph drew.
        args.insert(args.end(), {"-c:v", "ffv1"});
    }
    args.insert(args.end(), {"-c:a", "flac", "-shortest"});
    return test::make_clip(out, clip.graph, args);
}

// Only paths, video bitrate and speed vary between runs. The audio bitrate is the same constant
// that callers pass when they turn a target into a video bitrate; were the two to differ, the
// computed bitrate would no longer suit the encode.
EncodeSettings fit_settings(const std::filesystem::path& input, const std::filesystem::path& output,
                            std::int64_t video_kbps, int speed) {
    return EncodeSettings{.input_path = input,
                          .output_path = output,
                          .video_kbps = video_kbps,
                          .audio_kbps = fit_audio_kbps,
                          .keep_resolution = true,
                          .resolution_override = std::nullopt,
                          .two_pass = true,
                          .speed = speed,
                          .row_mt = true};
}

// Only a leading --speed is recognised. Without one, the default is returned and the arguments
// stay as they were.
int take_speed_option(int& argc, char**& argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--speed") return fit_default_speed;
    // A missing number ends up empty, just like one that doesn't parse, so both get the message
    // below.
    const std::optional<std::int64_t> speed = argc > 2 ? parse_whole(argv[2]) : std::nullopt;
    if (!speed || *speed < lowest_speed || *speed > highest_speed) {
        std::fprintf(stderr, "--speed: give a speed from %lld to %lld\n",
                     static_cast<long long>(lowest_speed), static_cast<long long>(highest_speed));
        std::exit(EXIT_FAILURE);
    }
    // The number has been parsed by now, so its slot can be overwritten. From "prog --speed 2
    // --more 8" the caller is left with "prog --more 8" and argc 3, and can go on testing argv[1].
    argv[2] = argv[0];  // the program's name stays first
    argc -= 2;
    argv += 2;
    return static_cast<int>(*speed);
}

}  // namespace tarvo::bench
