// Every test process holds the audio output open for its whole run, as the
// program does. The device (null or wave file) comes from the environment
// that ctest sets, so it is known before the first call into OpenAL.
#include <gtest/gtest.h>

#include <memory>

#include "audio/audio.h"
#include "support.h"

namespace {

class AudioOutput : public ::testing::Environment {
public:
    void SetUp() override {
        support::now();
        output_ = std::make_unique<audio::Output>();
    }
    void TearDown() override { output_.reset(); }

private:
    std::unique_ptr<audio::Output> output_;
};

[[maybe_unused]] auto* const registered = ::testing::AddGlobalTestEnvironment(new AudioOutput);

}  // namespace
