// Reads a video file back for tests: its streams, every picture as RGB and the sound as float
// samples, decoded by FFmpeg's libraries without any help from the writer's code.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/host.hpp"

namespace karvellon::testing {

struct DecodedVideo {
  std::string format;  // the demuxer's name
  std::string videoCodec;
  std::string audioCodec;
  int width = 0;
  int height = 0;
  AVRational frameRate{0, 1};
  AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
  double start = 0;     // seconds: when the container starts; times below count from here
  double duration = 0;  // seconds, as the container says
  int sampleRate = 0;
  int64_t frames = 0;
  std::vector<double> keyFrames;  // seconds: the pictures a player can start decoding at
  std::vector<float> sound;       // mono, sampleRate, from time 0 (the encoders' delay removed)
};

// Decodes `path`. `onFrame(index, seconds, rgb)` sees each picture in order, rgb 3 bytes a pixel.
// Matroska starts at the sound's priming delay (AAC's 1024 samples), when the picture starts too.
inline DecodedVideo DecodeVideo(
    const std::string& path,
    const std::function<void(int64_t, double, const std::vector<uint8_t>&)>& onFrame = {}) {
  DecodedVideo out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  avformat_find_stream_info(format, nullptr);
  out.format = format->iformat->name;
  out.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  if (format->start_time != AV_NOPTS_VALUE)
    out.start = static_cast<double>(format->start_time) / AV_TIME_BASE;
  const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* decoders[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    const int index = i == 0 ? videoIndex : audioIndex;
    if (index < 0) continue;
    const AVCodecParameters* parameters = format->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], parameters);
    decoders[i]->pkt_timebase = format->streams[index]->time_base;
    avcodec_open2(decoders[i], codec, nullptr);
    (i == 0 ? out.videoCodec : out.audioCodec) = codec->name;
  }
  if (videoIndex >= 0) {
    const AVStream* stream = format->streams[videoIndex];
    out.width = stream->codecpar->width;
    out.height = stream->codecpar->height;
    out.frameRate = stream->avg_frame_rate;
    out.pixelFormat = static_cast<AVPixelFormat>(stream->codecpar->format);
  }
  if (audioIndex >= 0) out.sampleRate = format->streams[audioIndex]->codecpar->sample_rate;

  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  SwsContext* toRgb = nullptr;
  SwrContext* toFloat = nullptr;
  std::vector<uint8_t> rgb;
  const auto drain = [&](int which) {
    while (avcodec_receive_frame(decoders[which], frame) == 0) {
      if (which == 0) {
        toRgb = sws_getCachedContext(
            toRgb, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_RGB24,
            SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        // The colours as the stream says they were made.
        const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
        sws_setColorspaceDetails(toRgb, sws_getCoefficients(space),
                                 frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        rgb.resize(static_cast<size_t>(frame->width) * frame->height * 3);
        uint8_t* planes[] = {rgb.data()};
        const int strides[] = {frame->width * 3};
        sws_scale(toRgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
        const double seconds = static_cast<double>(frame->best_effort_timestamp) *
                                   av_q2d(format->streams[videoIndex]->time_base) -
                               out.start;
        if (onFrame) onFrame(out.frames, seconds, rgb);
        ++out.frames;
      } else {
        if (toFloat == nullptr) {
          AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
          swr_alloc_set_opts2(&toFloat, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate,
                              &frame->ch_layout, static_cast<AVSampleFormat>(frame->format),
                              frame->sample_rate, 0, nullptr);
          swr_init(toFloat);
        }
        // The first timestamp places the sound; the samples then follow one another (a
        // container may round its timestamps to the millisecond).
        if (out.sound.empty()) {
          const double start = static_cast<double>(frame->best_effort_timestamp) *
                                   av_q2d(format->streams[audioIndex]->time_base) -
                               out.start;
          out.sound.assign(
              static_cast<size_t>(std::max<int64_t>(0, std::llround(start * frame->sample_rate))),
              0.0f);
        }
        const size_t at = out.sound.size();
        out.sound.resize(at + static_cast<size_t>(frame->nb_samples));
        uint8_t* planes[] = {reinterpret_cast<uint8_t*>(out.sound.data() + at)};
        const int made =
            swr_convert(toFloat, planes, frame->nb_samples,
                        const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        out.sound.resize(at + static_cast<size_t>(std::max(made, 0)));
      }
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    const int which = packet->stream_index == videoIndex   ? 0
                      : packet->stream_index == audioIndex ? 1
                                                           : -1;
    if (which == 0 && (packet->flags & AV_PKT_FLAG_KEY) != 0)
      out.keyFrames.push_back(static_cast<double>(packet->pts) *
                                  av_q2d(format->streams[videoIndex]->time_base) -
                              out.start);
    if (which >= 0 && avcodec_send_packet(decoders[which], packet) >= 0) drain(which);
    av_packet_unref(packet);
  }
  for (int i = 0; i < 2; ++i) {
    if (decoders[i] == nullptr) continue;
    avcodec_send_packet(decoders[i], nullptr);
    drain(i);
    avcodec_free_context(&decoders[i]);
  }
  sws_freeContext(toRgb);
  swr_free(&toFloat);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avformat_close_input(&format);
  return out;
}

struct PictureError {
  double meanAbsolute = 0;  // per channel, over the whole picture, 0..255
  double offColour = 0;     // share of pixels away from colour edges nearer another palette colour
};

// A decoded picture (RGB, `scale` times 640 x 480) scaled back by averaging each scale x scale
// block, against the 640 x 480 palette picture it should show.
inline PictureError ComparePicture(const std::vector<uint8_t>& rgb, int scale,
                                   const std::vector<uint8_t>& indices) {
  const auto& palette = kDefaultPalette;
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  PictureError error;
  int64_t inner = 0;
  int64_t off = 0;
  double total = 0;
  const int width = kWidth * scale;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      double sum[3] = {0, 0, 0};
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const uint8_t* p =
              &rgb[(static_cast<size_t>(y * scale + dy) * width + (x * scale + dx)) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += p[c];
        }
      double seen[3];
      for (int c = 0; c < 3; ++c) seen[c] = sum[c] / (scale * scale);
      const uint8_t index = indices[static_cast<size_t>(y) * kWidth + x] & 15;
      const Rgb want = palette[index];
      total +=
          std::fabs(seen[0] - want.r) + std::fabs(seen[1] - want.g) + std::fabs(seen[2] - want.b);
      bool edge = false;
      for (int dy = -1; dy <= 1 && !edge; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = std::clamp(x + dx, 0, kWidth - 1);
          const int ny = std::clamp(y + dy, 0, kHeight - 1);
          if ((indices[static_cast<size_t>(ny) * kWidth + nx] & 15) != index) edge = true;
        }
      if (edge) continue;
      ++inner;
      int nearest = 0;
      double best = 1e18;
      for (int i = 0; i < 16; ++i) {
        const double d = std::pow(seen[0] - palette[i].r, 2) + std::pow(seen[1] - palette[i].g, 2) +
                         std::pow(seen[2] - palette[i].b, 2);
        if (d < best) {
          best = d;
          nearest = i;
        }
      }
      if (nearest != index) ++off;
    }
  }
  error.meanAbsolute = total / (3.0 * kWidth * kHeight);
  error.offColour = inner > 0 ? static_cast<double>(off) / static_cast<double>(inner) : 0;
  return error;
}

// A stretch of sound: when it starts and the frequency of its square wave.
struct HeardTone {
  double start = 0;  // seconds
  double hz = 0;
};

// The tones in `sound`: stretches louder than `threshold`, apart by at least 5 ms of quiet,
// each with the frequency its rising zero crossings give.
inline std::vector<HeardTone> HearTones(const std::vector<float>& sound, int rate,
                                        float threshold = 0.1f) {
  std::vector<HeardTone> tones;
  const auto gap = static_cast<size_t>(rate / 200);
  size_t n = 0;
  while (n < sound.size()) {
    while (n < sound.size() && std::fabs(sound[n]) <= threshold) ++n;
    if (n == sound.size()) break;
    const size_t begin = n;
    size_t quiet = 0;
    size_t end = n;
    for (; n < sound.size() && quiet < gap; ++n) {
      if (std::fabs(sound[n]) > threshold) {
        quiet = 0;
        end = n + 1;
      } else {
        ++quiet;
      }
    }
    // Rising crossings, each counted once the wave has been well below zero.
    std::vector<double> rising;
    bool low = false;
    for (size_t i = begin + 1; i < end; ++i) {
      if (sound[i] < -threshold) low = true;
      if (low && sound[i - 1] < 0 && sound[i] >= 0) {
        rising.push_back(static_cast<double>(i - 1) + sound[i - 1] / (sound[i - 1] - sound[i]));
        low = false;
      }
    }
    HeardTone tone;
    tone.start = static_cast<double>(begin) / rate;
    if (rising.size() >= 2)
      tone.hz = static_cast<double>(rising.size() - 1) * rate / (rising.back() - rising.front());
    tones.push_back(tone);
  }
  return tones;
}

}  // namespace karvellon::testing
