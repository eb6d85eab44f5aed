// The test process's folder and the file the output device records into.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "audio/audio.h"
#include "sound_files.h"

namespace soundtest {

std::filesystem::path work_dir();
std::string recording_path();

inline std::string file_in_work_dir(const std::string& name) { return (work_dir() / name).string(); }

// Runs `body` with an output open and returns what the device played. The
// streams of `body` must be gone when it returns, so that the device closes
// and finishes the file.
template <class F>
Sound record(F&& body) {
    {
        audio::Output out;
        body();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return read_wav(recording_path());
}

}  // namespace soundtest
