#include "record/video/video_writer.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "core/host.hpp"
#include "record/changed_rects.hpp"
#include "record/memory_limit.hpp"
#include "record/video/h264_repeats.hpp"
#include "record/video/video_colours.hpp"
#include "record/video/vp9_repeats.hpp"
#include "record/video/zero_pages.hpp"
#include "record/video_module.hpp"

namespace karvellon {

namespace {

constexpr int kIoBufferSize = 1 << 16;
constexpr int kKeyframeSeconds = 2;  // how far a player seeks back at most
// Each encoder thread holds frames of its own (x264 about 5 MB of them, VP9 3 MB), and with
// only the frames that change to encode, more threads hardly add speed.
constexpr int kMaxThreads = 3;

std::string AvError(int code) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(code, text.data(), text.size());
  return text.data();
}

// The libraries' latest error message, from any of their threads, in fixed storage (it is
// kept also when memory has run out). An encoder that could not allocate often returns only
// "Invalid argument" or "Invalid data"; its message tells what happened.
std::mutex loggedLock;
std::array<char, 256> logged{};

void KeepErrors(void*, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  std::array<char, 256> text{};
  std::vsnprintf(text.data(), text.size(), format, arguments);
  const std::lock_guard lock(loggedLock);
  logged = text;
}

// Whether the failed call with this result ran out of memory: by its code, by the library's
// message, or by the errno an allocation left (cleared before the calls that allocate most).
bool RanOutOfMemory(int code, int error) {
  std::array<char, 256> text{};
  {
    const std::lock_guard lock(loggedLock);
    text = logged;
    logged.fill('\0');
  }
  if (code == AVERROR(ENOMEM) || error == ENOMEM) return true;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string_view message(text.data());
  return message.find("memory") != std::string_view::npos ||
         message.find("malloc") != std::string_view::npos;
}

struct Codecs {
  const char* format;  // libavformat's muxer name
  const char* video;   // encoder names
  const char* audio;
  AVSampleFormat sampleFormat;
  int64_t audioBitRate;
};

Codecs CodecsFor(VideoContainer container) {
  switch (container) {
    case VideoContainer::WebM:
      return {"webm", "libvpx-vp9", "libopus", AV_SAMPLE_FMT_S16, 96'000};
    case VideoContainer::Matroska:
      return {"matroska", "libx264", "aac", AV_SAMPLE_FMT_FLTP, 128'000};
    case VideoContainer::Mp4:
      break;
  }
  return {"mp4", "libx264", "aac", AV_SAMPLE_FMT_FLTP, 128'000};
}

struct Dictionary {
  AVDictionary* entries = nullptr;
  ~Dictionary() { av_dict_free(&entries); }
  void Set(const char* key, const char* value) { av_dict_set(&entries, key, value, 0); }
};

// The quality settings: flat colours and one-pixel strokes scaled up, which both encoders keep
// sharp at these rates; nothing of the lettering blurs or blocks.
void VideoOptions(VideoContainer container, AVCodecContext& codec, Dictionary& options) {
  if (container == VideoContainer::WebM) {
    // The realtime mode at this quality is four times as fast as the good one, the file a
    // tenth larger; recordings of long runs would otherwise take minutes. Without a look-ahead
    // each frame comes out as it goes in, which the repeats need, and the encoder holds no
    // queue of frames: the file is as large.
    codec.bit_rate = 0;  // constant quality
    options.Set("crf", "20");
    options.Set("deadline", "realtime");
    options.Set("cpu-used", "6");
    options.Set("row-mt", "1");
    options.Set("lag-in-frames", "0");
  } else {
    options.Set("preset", "veryfast");
    options.Set("tune", "animation");
    options.Set("crf", "18");
    options.Set("profile", "high");
    // One reference picture and no B pictures let a repeated frame be a picture of skipped
    // blocks written here (see H264Repeats). Each frame the encoder holds is about 5 MB: a
    // short look-ahead, run by the encoding thread itself, holds few of them; the file is
    // hardly larger.
    codec.max_b_frames = 0;
    codec.refs = 1;
    options.Set("rc-lookahead", "5");
    options.Set("x264-params", "sync-lookahead=0");
  }
}

}  // namespace

struct VideoWriter::State {
  int fd = -1;
  int writeErrno = 0;  // the system's reason when a write or a seek failed
  std::string failure;
  VideoSettings settings;
  int width = 0;
  int height = 0;

  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  AVFrame* picture = nullptr;  // the frame in the encoder's colours
  AVFrame* sound = nullptr;    // one codec frame of sound
  AVPacket* packet = nullptr;
  AVPacket* repeat = nullptr;  // a frame written in place of the encoder's
  bool headerWritten = false;

  std::vector<uint8_t> shown;  // the palette picture last converted
  bool converted = false;
  std::array<bool, kScreenHeight> changed{};  // the screen rows to convert anew
  // A frame that repeats the one before goes to the encoder only where no repeat can be
  // written in its place, or to start a group of pictures.
  std::optional<H264Repeats> h264Repeats;
  std::optional<Vp9Repeats> vp9Repeats;
  int64_t framesEncoded = 0;            // handed to the video encoder
  int64_t framesOut = 0;                // of those, come out of it
  int64_t framesWritten = 0;            // the encoder's and the repeats, up to the latest written
  int64_t lastKey = 0;                  // the latest frame that starts a group of pictures
  std::array<uint8_t*, 1> resampled{};  // mono: one plane
  int resampledCapacity = 0;
  int64_t frames = 0;
  int64_t soundSamples = 0;  // at the codec's rate, handed to the encoder
  int64_t soundDelay = 0;    // added to the sound's timestamps, see OpenAudio

  ~State() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    swr_free(&resampler);
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_packet_free(&repeat);
    av_freep(&resampled[0]);
    if (format != nullptr) {
      format->pb = nullptr;
      avformat_free_context(format);
    }
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  std::string Fail(const std::string& what, int code) {
    const int error = errno;
    if (failure.empty()) {
      // A failed write or seek says so in the system's words alone, as for any other output,
      // rather than as a muxer error; memory that ran out says so too.
      if (writeErrno != 0) {
        failure = std::strerror(writeErrno);
      } else if (code == 0) {
        failure = what;
      } else {
        failure = what + ": " + (RanOutOfMemory(code, error) ? OutOfMemory() : AvError(code));
      }
    }
    return failure;
  }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int Write(void* opaque, const uint8_t* data, int size){
#else
  static int Write(void* opaque, uint8_t* data, int size) {
#endif
      auto& self = *static_cast<State*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(self.fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      self.writeErrno = n < 0 ? errno : ENOSPC;
      return AVERROR(self.writeErrno);
    }
    done += static_cast<int>(n);
  }
  return size;
}

static int64_t
Seek(void* opaque, int64_t offset, int whence) {
  auto& self = *static_cast<State*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    if (::fstat(self.fd, &info) != 0) return AVERROR(errno);
    return info.st_size;
  }
  const off_t at = ::lseek(self.fd, offset, whence & ~AVSEEK_FORCE);
  if (at < 0) return AVERROR(errno);
  return at;
}

std::string AddStream(const char* encoderName, AVCodecContext*& context, AVStream*& stream) {
  const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
  if (encoder == nullptr)
    return Fail(std::string("this FFmpeg has no ") + encoderName + " encoder", 0);
  context = avcodec_alloc_context3(encoder);
  stream = avformat_new_stream(format, nullptr);
  if (context == nullptr || stream == nullptr) return Fail(OutOfMemory(), 0);
  if ((format->oformat->flags & AVFMT_GLOBALHEADER) != 0)
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return {};
}

std::string OpenVideo(const Codecs& codecs) {
  if (std::string error = AddStream(codecs.video, video, videoStream); !error.empty()) return error;
  video->width = width;
  video->height = height;
  video->sample_aspect_ratio = AVRational{1, 1};
  video->time_base = AVRational{1, settings.fps};
  video->framerate = AVRational{settings.fps, 1};
  video->gop_size = settings.fps * kKeyframeSeconds;
  video->pix_fmt = AV_PIX_FMT_YUV420P;
  video->color_range = AVCOL_RANGE_MPEG;
  video->colorspace = AVCOL_SPC_BT709;
  video->color_primaries = AVCOL_PRI_BT709;
  video->color_trc = AVCOL_TRC_BT709;
  video->thread_count =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
  Dictionary options;
  VideoOptions(settings.container, *video, options);

  const std::vector<AddressRange> before = AnonymousMappings();
  errno = 0;
  if (const int code = avcodec_open2(video, video->codec, &options.entries); code < 0)
    return Fail(std::string("cannot start the ") + codecs.video + " encoder", code);
  // The VP9 encoder clears a buffer for the coefficients of a worst-case frame (59 MB at
  // 1280 x 960) of which a picture of flat colours fills a few pages: the pages it only
  // cleared go back to the system. (The H.264 encoder's threads are running by now, so
  // nothing is given back there; it holds no such buffer.)
  ReleaseZeroPages(Uncovered(AnonymousMappings(), before));
  if (const int code = avcodec_parameters_from_context(videoStream->codecpar, video); code < 0)
    return Fail("cannot set up the video stream", code);
  videoStream->time_base = video->time_base;
  videoStream->avg_frame_rate = video->framerate;
  videoStream->r_frame_rate = video->framerate;

  if (settings.container == VideoContainer::WebM) {
    vp9Repeats.emplace();
  } else if (video->extradata != nullptr) {
    h264Repeats = H264Repeats::For(
        std::span<const uint8_t>(video->extradata, static_cast<size_t>(video->extradata_size)));
    if (h264Repeats) {
      if (std::string error = AddParameterSet(h264Repeats->ParameterSet()); !error.empty())
        return error;
    }
  }

  picture = av_frame_alloc();
  if (picture == nullptr) return Fail(OutOfMemory(), 0);
  picture->format = video->pix_fmt;
  picture->width = width;
  picture->height = height;
  picture->color_range = video->color_range;
  picture->colorspace = video->colorspace;
  picture->color_primaries = video->color_primaries;
  picture->color_trc = video->color_trc;
  if (const int code = av_frame_get_buffer(picture, 0); code < 0) return Fail(OutOfMemory(), 0);
  shown.resize(kScreenPixels);
  return {};
}

// The stream's parameter sets (Annex B) with one more at their end.
std::string AddParameterSet(const std::vector<uint8_t>& set) {
  AVCodecParameters& parameters = *videoStream->codecpar;
  const size_t size = static_cast<size_t>(parameters.extradata_size) + set.size();
  auto* data = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (data == nullptr) return Fail(OutOfMemory(), 0);
  std::copy_n(parameters.extradata, parameters.extradata_size, data);
  std::copy(set.begin(), set.end(), data + parameters.extradata_size);
  av_free(parameters.extradata);
  parameters.extradata = data;
  parameters.extradata_size = static_cast<int>(size);
  return {};
}

std::string OpenAudio(const Codecs& codecs) {
  if (std::string error = AddStream(codecs.audio, audio, audioStream); !error.empty()) return error;
  audio->sample_fmt = codecs.sampleFormat;
  audio->sample_rate = kCodecSampleRate;
  audio->bit_rate = codecs.audioBitRate;
  audio->time_base = AVRational{1, kCodecSampleRate};
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;  // not const: older resampler signatures
  if (const int code = av_channel_layout_copy(&audio->ch_layout, &mono); code < 0)
    return Fail(OutOfMemory(), 0);
  errno = 0;
  if (const int code = avcodec_open2(audio, audio->codec, nullptr); code < 0)
    return Fail(std::string("cannot start the ") + codecs.audio + " encoder", code);
  if (const int code = avcodec_parameters_from_context(audioStream->codecpar, audio); code < 0)
    return Fail("cannot set up the sound stream", code);
  audioStream->time_base = audio->time_base;
  // WebM states the Opus encoder's delay as the track's codec delay, which players take off
  // every timestamp. Packets stamped early by that delay as well would start before zero, and
  // the muxer would move the whole file, picture too, later by it: the picture would lag.
  if (settings.container == VideoContainer::WebM) soundDelay = audio->initial_padding;

  if (const int code =
          swr_alloc_set_opts2(&resampler, &audio->ch_layout, audio->sample_fmt, kCodecSampleRate,
                              &mono, AV_SAMPLE_FMT_S16, kInputSampleRate, 0, nullptr);
      code < 0)
    return Fail("cannot set up the resampler", code);
  if (const int code = swr_init(resampler); code < 0)
    return Fail("cannot set up the resampler", code);
  fifo = av_audio_fifo_alloc(audio->sample_fmt, 1, audio->frame_size);
  sound = av_frame_alloc();
  if (fifo == nullptr || sound == nullptr) return Fail(OutOfMemory(), 0);
  sound->format = audio->sample_fmt;
  sound->sample_rate = audio->sample_rate;
  sound->nb_samples = audio->frame_size;
  if (const int code = av_channel_layout_copy(&sound->ch_layout, &mono); code < 0)
    return Fail(OutOfMemory(), 0);
  if (const int code = av_frame_get_buffer(sound, 0); code < 0) return Fail(OutOfMemory(), 0);
  return {};
}

// Sends a frame (or, with nullptr, the end) to an encoder and writes what comes out.
std::string Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  errno = 0;
  if (const int code = avcodec_send_frame(codec, frame); code < 0)
    return Fail("cannot encode", code);
  for (;;) {
    errno = 0;
    const int code = avcodec_receive_packet(codec, packet);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return {};
    if (code < 0) return Fail("cannot encode", code);
    if (codec == video) {
      if (std::string error = TakeVideoPacket(); !error.empty()) return error;
    }
    if (std::string error = Write(codec, stream, packet); !error.empty()) return error;
  }
}

std::string Write(AVCodecContext* codec, AVStream* stream, AVPacket* out) {
  av_packet_rescale_ts(out, codec->time_base, stream->time_base);
  out->stream_index = stream->index;
  if (const int written = av_interleaved_write_frame(format, out); written < 0)
    return Fail("cannot write", written);
  return {};
}

// The repeats before the encoder's packet, then the packet as the repeats need it.
std::string TakeVideoPacket() {
  const int64_t at = packet->pts;
  ++framesOut;
  if ((packet->flags & AV_PKT_FLAG_KEY) != 0) lastKey = std::max(lastKey, at);
  if (std::string error = WriteRepeats(at); !error.empty()) return error;
  framesWritten = at + 1;
  const std::span<const uint8_t> data(packet->data, static_cast<size_t>(packet->size));
  if (vp9Repeats) vp9Repeats->Take(data);
  if (h264Repeats) return SetPacketData(h264Repeats->Renumber(data));
  return {};
}

// The packet's data replaced, its timing and flags kept.
std::string SetPacketData(const std::vector<uint8_t>& data) {
  AVPacket* replaced = av_packet_alloc();
  if (replaced == nullptr) return Fail(OutOfMemory(), 0);
  int code = av_new_packet(replaced, static_cast<int>(data.size()));
  if (code >= 0) code = av_packet_copy_props(replaced, packet);
  if (code < 0) {
    av_packet_free(&replaced);
    return Fail(OutOfMemory(), 0);
  }
  std::copy(data.begin(), data.end(), replaced->data);
  av_packet_unref(packet);
  av_packet_move_ref(packet, replaced);
  av_packet_free(&replaced);
  return {};
}

// The frames up to `end` that were not encoded: each shows the frame before once more.
std::string WriteRepeats(int64_t end) {
  if (!h264Repeats && !(vp9Repeats && vp9Repeats->Ready())) {
    framesWritten = std::max(framesWritten, end);  // an encoder's own gap stays a gap
    return {};
  }
  for (; framesWritten < end; ++framesWritten) {
    const std::vector<uint8_t> data = h264Repeats ? h264Repeats->Repeat() : vp9Repeats->Repeat();
    if (const int code = av_new_packet(repeat, static_cast<int>(data.size())); code < 0)
      return Fail(OutOfMemory(), 0);
    std::copy(data.begin(), data.end(), repeat->data);
    repeat->pts = framesWritten;
    repeat->dts = framesWritten;
    repeat->duration = 1;
    if (std::string error = Write(video, videoStream, repeat); !error.empty()) return error;
  }
  return {};
}

bool KeyDue() const {
  return frames - lastKey >= video->gop_size;
}

// Whether the next frame, the same as the one before, can be written as a repeat.
bool CanRepeat() const {
  if (KeyDue()) return false;
  if (h264Repeats) return true;
  // The slot the latest frame lies in is known once the encoder has given that frame back.
  return vp9Repeats && framesOut == framesEncoded && vp9Repeats->Ready();
}

// The converted picture as the next frame.
std::string EncodePicture() {
  picture->pts = frames;
  picture->pict_type = AV_PICTURE_TYPE_NONE;
  if (frames == 0 || KeyDue()) {
    picture->pict_type = AV_PICTURE_TYPE_I;
    lastKey = frames;
  }
  ++frames;
  ++framesEncoded;
  return Encode(video, videoStream, picture);
}

// The frame before once more.
std::string Repeat() {
  if (!CanRepeat()) return EncodePicture();
  ++frames;  // written when the encoder's next packet comes out, or at the end
  return {};
}

// Encodes whole codec frames of the sound held; at the end also the short rest.
std::string EncodeSound(bool last) {
  const int frameSize = audio->frame_size;
  const bool smallLast = (audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
  while (av_audio_fifo_size(fifo) >= frameSize || (last && av_audio_fifo_size(fifo) > 0)) {
    if (const int code = av_frame_make_writable(sound); code < 0) return Fail(OutOfMemory(), 0);
    const int count = std::min(frameSize, av_audio_fifo_size(fifo));
    if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(sound->data), count) != count)
      return Fail("cannot buffer the sound", 0);
    sound->nb_samples = count;
    if (count < frameSize && !smallLast) {
      av_samples_set_silence(sound->data, count, frameSize - count, 1, audio->sample_fmt);
      sound->nb_samples = frameSize;
    }
    sound->pts = soundSamples + soundDelay;
    soundSamples += sound->nb_samples;
    if (std::string error = Encode(audio, audioStream, sound); !error.empty()) return error;
  }
  return {};
}

// Resamples `count` input samples (none: what the resampler still holds) into the fifo.
std::string Resample(const int16_t* samples, int count) {
  const int capacity = swr_get_out_samples(resampler, count);
  if (capacity < 0) return Fail("cannot resample", capacity);
  if (capacity > resampledCapacity) {
    av_freep(&resampled[0]);
    if (const int code =
            av_samples_alloc(resampled.data(), nullptr, 1, capacity, audio->sample_fmt, 0);
        code < 0)
      return Fail(OutOfMemory(), 0);
    resampledCapacity = capacity;
  }
  const auto* in = reinterpret_cast<const uint8_t*>(samples);
  const int made =
      swr_convert(resampler, resampled.data(), capacity, samples ? &in : nullptr, count);
  if (made < 0) return Fail("cannot resample", made);
  if (av_audio_fifo_write(fifo, reinterpret_cast<void**>(resampled.data()), made) != made)
    return Fail("cannot buffer the sound: " + OutOfMemory(), 0);
  return {};
}

// The palette picture into the encoder's frame; only the rows that changed are converted
// again.
std::string Convert(std::span<const uint8_t> pixels) {
  changed.fill(!converted);
  if (converted)
    for (const PictureRect& rect : ChangedRects(pixels, shown))
      std::fill_n(changed.begin() + rect.y, rect.h, true);
  for (int y = 0; y < kScreenHeight; ++y)
    if (changed[y])
      std::memcpy(shown.data() + static_cast<size_t>(y) * kScreenWidth,
                  pixels.data() + static_cast<size_t>(y) * kScreenWidth, kScreenWidth);
  converted = true;
  if (const int code = av_frame_make_writable(picture); code < 0) return Fail(OutOfMemory(), 0);
  ToYuv420(pixels, changed, settings.scale,
           YuvPlanes{{picture->data[0], picture->data[1], picture->data[2]},
                     {picture->linesize[0], picture->linesize[1], picture->linesize[2]}});
  return {};
}
};  // namespace karvellon

VideoWriter::VideoWriter() = default;

VideoWriter::~VideoWriter() = default;

std::string VideoWriter::Open(int fd, const std::string& url, const VideoSettings& settings) try {
  if (state_) return "a video is open already";
  // What goes wrong comes back as the calls' reasons; the libraries' own chatter is not shown,
  // only their errors kept, for what the reasons leave out.
  av_log_set_level(AV_LOG_QUIET);
  av_log_set_callback(KeepErrors);
  if (settings.scale < kMinVideoScale || settings.scale > kMaxVideoScale ||
      settings.fps < kMinVideoFps || settings.fps > kMaxVideoFps)
    return "bad video settings";
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.fd = fd;
  s.settings = settings;
  s.width = kScreenWidth * settings.scale;
  s.height = kScreenHeight * settings.scale;
  const Codecs codecs = CodecsFor(settings.container);

  if (const int code = avformat_alloc_output_context2(&s.format, nullptr, codecs.format, nullptr);
      code < 0)
    return s.Fail("cannot start the video file", code);
  // Read back as a local file whatever the name looks like ("a:b.mp4" is no protocol here).
  av_freep(&s.format->url);
  s.format->url = av_strdup(("file:" + url).c_str());
  s.format->protocol_whitelist = av_strdup("file");
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  if (buffer == nullptr) return s.Fail(OutOfMemory(), 0);
  s.io = avio_alloc_context(buffer, kIoBufferSize, 1, &s, nullptr, &State::Write, &State::Seek);
  if (s.io == nullptr) {
    av_free(buffer);
    return s.Fail(OutOfMemory(), 0);
  }
  const bool seekable = ::lseek(fd, 0, SEEK_CUR) >= 0;
  // An MP4's index is written at the end and then moved to the front.
  if (settings.container == VideoContainer::Mp4 && !seekable)
    return s.Fail("an MP4 needs a file it can seek in; .mkv or .webm can go to a pipe", 0);
  s.io->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
  s.format->pb = s.io;
  s.packet = av_packet_alloc();
  s.repeat = av_packet_alloc();
  if (s.packet == nullptr || s.repeat == nullptr) return s.Fail(OutOfMemory(), 0);

  if (std::string error = s.OpenVideo(codecs); !error.empty()) return error;
  if (std::string error = s.OpenAudio(codecs); !error.empty()) return error;

  Dictionary options;
  // Players and browsers can start before the whole file has arrived.
  if (settings.container == VideoContainer::Mp4) options.Set("movflags", "+faststart");
  if (const int code = avformat_write_header(s.format, &options.entries); code < 0)
    return s.Fail("cannot write the video header", code);
  s.headerWritten = true;
  return {};
} catch (const std::bad_alloc&) {
  // The libraries' own allocations fail with a code; the writer's own with this.
  return state_ ? state_->Fail(OutOfMemory(), 0) : OutOfMemory();
}

std::string VideoWriter::AddFrame(std::span<const uint8_t> pixels) try {
  if (!state_) return "no video is open";
  State& s = *state_;
  if (!s.failure.empty()) return s.failure;
  if (pixels.size() != static_cast<size_t>(kScreenPixels)) return "frame of the wrong size";
  // Most frames repeat the one before.
  if (s.converted && std::equal(pixels.begin(), pixels.end(), s.shown.begin())) return s.Repeat();
  if (std::string error = s.Convert(pixels); !error.empty()) return error;
  return s.EncodePicture();
} catch (const std::bad_alloc&) {
  // The libraries' own allocations fail with a code; the writer's own with this.
  return state_ ? state_->Fail(OutOfMemory(), 0) : OutOfMemory();
}

std::string VideoWriter::RepeatFrame() try {
  if (!state_) return "no video is open";
  State& s = *state_;
  if (!s.failure.empty()) return s.failure;
  if (!s.converted) return "no frame to repeat";
  return s.Repeat();
} catch (const std::bad_alloc&) {
  // The libraries' own allocations fail with a code; the writer's own with this.
  return state_ ? state_->Fail(OutOfMemory(), 0) : OutOfMemory();
}

std::string VideoWriter::AddSound(std::span<const int16_t> samples) try {
  if (!state_) return "no video is open";
  State& s = *state_;
  if (!s.failure.empty()) return s.failure;
  if (samples.empty()) return {};
  if (std::string error = s.Resample(samples.data(), static_cast<int>(samples.size()));
      !error.empty())
    return error;
  return s.EncodeSound(false);
} catch (const std::bad_alloc&) {
  // The libraries' own allocations fail with a code; the writer's own with this.
  return state_ ? state_->Fail(OutOfMemory(), 0) : OutOfMemory();
}

std::string VideoWriter::Close() try {
  if (!state_) return {};
  std::unique_ptr<State> state = std::move(state_);
  State& s = *state;
  if (!s.failure.empty()) return s.failure;
  if (std::string error = s.Resample(nullptr, 0); !error.empty()) return error;
  if (std::string error = s.EncodeSound(true); !error.empty()) return error;
  if (std::string error = s.Encode(s.audio, s.audioStream, nullptr); !error.empty()) return error;
  if (std::string error = s.Encode(s.video, s.videoStream, nullptr); !error.empty()) return error;
  if (std::string error = s.WriteRepeats(s.frames); !error.empty()) return error;
  if (const int code = av_write_trailer(s.format); code < 0)
    return s.Fail("cannot finish the video", code);
  avio_flush(s.io);
  if (s.io->error < 0 || s.writeErrno != 0) return s.Fail("cannot write", s.io->error);
  return {};
} catch (const std::bad_alloc&) {
  // The libraries' own allocations fail with a code; the writer's own with this.
  return state_ ? state_->Fail(OutOfMemory(), 0) : OutOfMemory();
}

}  // namespace karvellon

// The module's build id as an ELF note, for the recorder to read from the file before it loads
// the module (see video_module.hpp).
namespace {

constexpr size_t kNoteOwnerSize = karvellon::kVideoModuleNoteOwner.size() + 1;
constexpr size_t kNoteBuildSize = sizeof(KARVELLON_VIDEO_MODULE_BUILD);
constexpr size_t Padded(size_t size) {
  return (size + 3) / 4 * 4;
}

struct BuildNote {
  uint32_t ownerSize;
  uint32_t buildSize;
  uint32_t type;
  std::array<char, Padded(kNoteOwnerSize)> owner;
  std::array<char, Padded(kNoteBuildSize)> build;
};

constexpr BuildNote MakeBuildNote() {
  BuildNote note{kNoteOwnerSize, kNoteBuildSize, karvellon::kVideoModuleNoteType, {}, {}};
  for (size_t i = 0; i < karvellon::kVideoModuleNoteOwner.size(); ++i)
    note.owner[i] = karvellon::kVideoModuleNoteOwner[i];
  for (size_t i = 0; i < kNoteBuildSize; ++i) note.build[i] = KARVELLON_VIDEO_MODULE_BUILD[i];
  return note;
}

[[gnu::section(".note.karvellon.build"),
  gnu::used]] alignas(4) const BuildNote kBuildNote = MakeBuildNote();

}  // namespace

// The module's entry, found by name when a run asks for a video.
extern "C" {
extern const karvellon::VideoModule karvellon_video_module;
const karvellon::VideoModule karvellon_video_module = {
    KARVELLON_VIDEO_MODULE_BUILD, []() -> std::unique_ptr<karvellon::VideoOutput> {
      return std::make_unique<karvellon::VideoWriter>();
    }};
}
