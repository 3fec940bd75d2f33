/*
 * Turns a list of tones into a sound file by giving libsndfile callbacks that work on an
 * AtomicFile's descriptor. The overload taking a path opens the file, runs the other overload on
 * it and commits only if that returned no error. Samples are rendered and written chunk by chunk,
 * so the sample buffer stays the same size however long the recording is. Failures of the
 * callbacks and of the library are both recorded in the AtomicFile, whose Error() is the result.
 */
#include "record/wav_writer.hpp"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "record/tone_samples.hpp"

namespace karvellon {

namespace {

constexpr int64_t kChunkSamples = 1 << 16;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// The header and its chunks take well under this.
constexpr uint64_t kHeaderRoom = 4096;

// The library's input and output go through the file's descriptor, and every failure is kept
// by the file, so that none can pass unnoticed.
AtomicFile& FileOf(void* user) {
  return *static_cast<AtomicFile*>(user);
}

sf_count_t Length(void* user) {
  struct stat info {};
  if (::fstat(FileOf(user).Descriptor(), &info) != 0) {
    FileOf(user).Fail(errno);
    return -1;
  }
  return info.st_size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  const off_t at = ::lseek(FileOf(user).Descriptor(), offset, whence);
  if (at < 0) FileOf(user).Fail(errno);
  return at;
}

// A failed read is reported to the library as 0 bytes; the reason survives only in the AtomicFile.
sf_count_t Read(void* data, sf_count_t count, void* user) {
  const ssize_t got = ::read(FileOf(user).Descriptor(), data, static_cast<size_t>(count));
  if (got < 0) FileOf(user).Fail(errno);
  return got < 0 ? 0 : got;
}

sf_count_t WriteBytes(const void* data, sf_count_t count, void* user) {
  AtomicFile& file = FileOf(user);
  const int fd = file.Descriptor();
  sf_count_t done = 0;
  // write may take fewer bytes than asked, so the rest is tried again from `done`. Once an error
  // is recorded, no further bytes go out.
  while (done < count && file.Error().empty()) {
    const ssize_t wrote =
        ::write(fd, static_cast<const char*>(data) + done, static_cast<size_t>(count - done));
    // An interrupted call wrote nothing and is repeated; this test must come before the one that
    // records a failure.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) file.Fail(errno);
    if (wrote <= 0) break;
    done += wrote;
  }
  return done;
}

sf_count_t Tell(void* user) {
  return ::lseek(FileOf(user).Descriptor(), 0, SEEK_CUR);
}

}  // namespace

std::string WriteToneWav(const std::string& path, std::span<const Tone> tones, Nanos end) {
  AtomicFile file;
  if (std::string error = file.Open(path); !error.empty()) return error;
  if (std::string error = WriteToneWav(file, tones, end); !error.empty()) return error;
  return file.Commit();
}

std::string WriteToneWav(AtomicFile& out, std::span<const Tone> tones, Nanos end,
                         uint64_t riffLimit) {
  const int64_t total = ToneSampleAt(std::max<Nanos>(end, 0));
  SF_INFO info{};
  info.samplerate = kWavSampleRate;
  info.channels = 1;
  // Sizes past 32 bits would wrap in a RIFF header; RF64 carries them in 64.
  const bool large = static_cast<uint64_t>(total) * sizeof(int16_t) + kHeaderRoom > riffLimit;
  info.format = (large ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
  SF_VIRTUAL_IO io{&Length, &Seek, &Read, &WriteBytes, &Tell};
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open_virtual(&io, SFM_WRITE, &info, &out));
  if (!file) {
    out.Fail(std::string_view(sf_strerror(nullptr)));
    return out.Error();
  }

  std::vector<Tone> sounding;
  for (const Tone& tone : tones)
    if (tone.hz > 0 && tone.end > tone.start) sounding.push_back(tone);
  std::sort(sounding.begin(), sounding.end(),
            [](const Tone& a, const Tone& b) { return a.start < b.start; });

  std::vector<int16_t> chunk;
  size_t next = 0;  // the first tone that may still sound in this chunk
  for (int64_t first = 0; first < total; first += kChunkSamples) {
    // The last chunk is cut to what remains: 100,000 samples make one chunk of 65,536 and one of
    // 34,464.
    chunk.resize(static_cast<size_t>(std::min(total, first + kChunkSamples) - first));
    while (next < sounding.size() && ToneSampleAt(sounding[next].end) <= first) ++next;
    // Skipping stops at the first tone still sounding, so the span can also hold tones that have
    // ended behind a longer one, and it includes tones that start after this chunk.
    RenderTones(std::span(sounding).subspan(next), first, chunk);
    const auto count = static_cast<sf_count_t>(chunk.size());
    if (sf_write_short(file.get(), chunk.data(), count) != count) {
      out.Fail(std::string_view(sf_strerror(file.get())));
      return out.Error();
    }
  }
  // Closed by hand because the deleter would drop the result. Closing can still write through the
  // callbacks, so Error() is read only afterwards.
  if (sf_close(file.release()) != 0) out.Fail(std::string_view("could not be finished"));
  return out.Error();
}

}  // namespace karvellon
