// Placeholder until the audio layer lands.
#include "audio/audio.h"

namespace audio {
Output::Output() {}
Output::~Output() {}
std::unique_ptr<Stream> Stream::open(const std::string& path) {
    throw Error("cannot open " + path);
}
}  // namespace audio
