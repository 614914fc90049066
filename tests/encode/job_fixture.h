#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "encode/encode_settings.h"
#include "job_log.h"
#include "test_support.h"

namespace tarvo::test {

using Lines = std::vector<std::string>;

// The stand-in tool as ffmpeg, alone on PATH (so the input's alpha probe finds no
// ffprobe and changes nothing), with the temporary directory redirected to a fresh one.
class JobTest : public testing::Test {
  protected:
    JobTest();

    EncodeSettings settings(bool two_pass) const;

    // The argument lists the stand-in received, one per started child.
    std::vector<Lines> received() const;

    // Statistics files left in the temporary directory.
    std::size_t passlogs_left() const;

    // Output lines only, without the "$ " command echoes.
    static Lines output_of(const Lines& log);
    static std::size_t echoes_in(const Lines& log);

    FakeTools tools_;
    TempDir tmp_;
    TempDir work_;
    JobLog log_;
};

}  // namespace tarvo::test
