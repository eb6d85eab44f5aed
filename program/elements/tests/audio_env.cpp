// Every test process holds the audio output open for its whole run, as the
// program does. The device (null or wave file) comes from the environment
// that ctest sets, so it is known before the first call into OpenAL.
// Workers started by a test are waited for before the output closes.
#include <gtest/gtest.h>

#include <memory>

#include "audio/audio.h"
#include "shell/workers.h"
#include "support.h"

namespace {

class AudioOutput : public ::testing::Environment {
public:
    void SetUp() override {
        support::now();
        output_ = std::make_unique<audio::Output>();
    }
    // As the program does: no worker outlives the output.
    void TearDown() override {
        workers::wait_all();
        output_.reset();
    }

private:
    std::unique_ptr<audio::Output> output_;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new AudioOutput);

}  // namespace
