// The movie decoder: the whole file is demuxed once at open (the video packets kept, the sound
// decoded to mono samples); frames are decoded on demand from the kept packets, starting at the
// key frame before a frame that is not the next one.
#include "host/movies.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace host {
namespace {

// Opening a movie runs ReadAll over a file held in memory and stores the result under an integer
// handle, by which the other calls find it. A picture request looks in the movie's small cache
// first; on a miss it goes through DecodeNext and Convert, and Remember keeps the result. The
// decoder's internal state and nextToDecode must stay in step, because a packet may build on the
// pictures before it. The sound is complete once the movie is open, so reading it never disturbs
// the video decoder.
constexpr int32_t kMaxFrames = 100000;
// Counted in mono samples at the file's own rate, so the 28,800,000 samples last twenty minutes at
// 24 kHz.
constexpr size_t kMaxAudioSamples = size_t(48000) * 600;  // ten minutes at 48 kHz
// A budget for each open movie, not for all of them together; OpenMovieData turns it into a number
// of pictures.
constexpr size_t kFrameCacheBytes = size_t(24) << 20;
constexpr int kIoBufferBytes = 32768;

// Stands in for a file while FFmpeg demuxes. The position stays between 0 and the size of the
// bytes, which both callbacks rely on.
struct MemoryReader {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  auto* r = static_cast<MemoryReader*>(opaque);
  // The end must be reported as AVERROR_EOF; FFmpeg does not take a return of 0 as the end of the
  // data.
  if (r->position >= r->bytes.size()) return AVERROR_EOF;
  // The last read may be short: with requests of 32768, a file of 100000 bytes gives three full
  // reads and then 1696 bytes.
  const size_t n = std::min(size_t(size), r->bytes.size() - r->position);
  std::memcpy(buffer, r->bytes.data() + r->position, n);
  r->position += n;
  return int(n);
}

int64_t SeekReader(void* opaque, int64_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(opaque);
  const int64_t size = int64_t(r->bytes.size());
  int64_t target;
  // AVSEEK_FORCE is a flag that may be combined with the real mode, so it is masked off before the
  // comparison.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      // A size query must leave the position alone.
      return size;
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = int64_t(r->position) + offset;
      break;
    case SEEK_END:
      target = size + offset;
      break;
    default:
      return -1;
  }
  // A target equal to the size is allowed, and the next read then reports the end. A refused seek
  // leaves the position as it was.
  if (target < 0 || target > size) return -1;
  r->position = size_t(target);
  return target;
}

std::string ErrorText(int code) {
  char text[128] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Owns all that playback needs after the file's bytes are gone. Each FFmpeg pointer may still be
// null, since a failed open destroys a half-filled movie.
struct Movie {
  MovieInfo info;
  AVCodecContext* video = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  std::vector<PacketPtr> packets;  // one per video frame
  // Runs parallel to the packets: entry i tells whether decoding can start at frame i.
  std::vector<bool> key;
  std::vector<int16_t> audio;
  // The decoder's position: the frame the next packet sent gives.
  int32_t nextToDecode = -1;
  std::map<int32_t, std::vector<uint32_t>> cache;
  size_t cacheFrames = 2;
  std::vector<uint32_t> last;  // the last good picture
  // Counts packets put through DecodeNext, including those replayed on the way to a requested
  // frame; cache hits add nothing.
  int64_t decoded = 0;

  // These free functions accept null, so the destructor suits a movie at any stage of opening. The
  // packets free themselves through PacketDeleter.
  ~Movie() {
    sws_freeContext(scaler);
    av_frame_free(&frame);
    avcodec_free_context(&video);
  }
};

// Handles start at 1, leaving 0 to mean a failed open, and the counter only rises, so a closed
// handle does not come to name a newer movie. No lock guards the map or the movies, so calls must
// not overlap between threads.
struct MovieSystem {
  std::map<int, std::unique_ptr<Movie>> movies;
  int next = 1;
};

MovieSystem& System() {
  static MovieSystem system;
  return system;
}

// The pointer stays valid until the movie is closed; opening others does not move it.
Movie* Find(int handle) {
  auto it = System().movies.find(handle);
  return it == System().movies.end() ? nullptr : it->second.get();
}

// The constant false lets a caller report and leave in one statement.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

// The caller owns the returned context and must free it with avcodec_free_context.
AVCodecContext* OpenDecoder(const AVStream* stream, std::string* error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    Fail(error, std::string("no decoder for ") + avcodec_get_name(stream->codecpar->codec_id));
    return nullptr;
  }
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  if (ctx == nullptr) return nullptr;
  // Frame threading would hold pictures back by several packets, while DecodeNext expects a
  // packet's picture right after sending it.
  ctx->thread_count = 1;
  int rc = avcodec_parameters_to_context(ctx, stream->codecpar);
  if (rc >= 0) rc = avcodec_open2(ctx, codec, nullptr);
  if (rc < 0) {
    Fail(error, "the decoder could not start: " + ErrorText(rc));
    avcodec_free_context(&ctx);
    return nullptr;
  }
  return ctx;
}

// Appends the decoded sound of one packet (or the decoder's rest for null) as mono samples.
void DecodeSound(AVCodecContext* ctx, SwrContext* resampler, const AVPacket* packet,
                 AVFrame* frame, std::vector<int16_t>* out) {
  if (avcodec_send_packet(ctx, packet) < 0) return;
  // One packet may give no frame or several, so the decoder is emptied each time. The skips below
  // continue rather than return for the same reason: a decoder left full would refuse the next
  // packet.
  while (avcodec_receive_frame(ctx, frame) >= 0) {
    if (out->size() + size_t(frame->nb_samples) > kMaxAudioSamples) {
      av_frame_unref(frame);
      continue;
    }
    // This is an upper bound, so the vector grows by it and is then cut to what was really
    // written: from 1000 samples with room for 1200 and 1152 converted, it ends at 2152. A failed
    // conversion restores the old length.
    const int room = swr_get_out_samples(resampler, frame->nb_samples);
    if (room <= 0) {
      av_frame_unref(frame);
      continue;
    }
    const size_t at = out->size();
    out->resize(at + size_t(room));
    uint8_t* dst = reinterpret_cast<uint8_t*>(out->data() + at);
    const int got = swr_convert(resampler, &dst, room,
                                const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    out->resize(at + size_t(std::max(got, 0)));
    av_frame_unref(frame);
  }
}

// Demuxes the whole file: the video packets kept, the sound decoded.
bool ReadAll(Movie* movie, MemoryReader* reader, std::string* error) {
  // The buffer must come from av_malloc, because FFmpeg may free it and put another in its place.
  uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (ioBuffer == nullptr) return Fail(error, "out of memory");
  AVIOContext* io =
      avio_alloc_context(ioBuffer, kIoBufferBytes, 0, reader, ReadPacket, nullptr, SeekReader);
  if (io == nullptr) {
    av_free(ioBuffer);
    return Fail(error, "out of memory");
  }
  AVFormatContext* format = avformat_alloc_context();
  bool ok = false;
  AVCodecContext* sound = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* soundFrame = av_frame_alloc();
  // A loop that runs once, so that break at any failure leads to the shared cleanup below, with ok
  // still false.
  do {
    if (format == nullptr || packet == nullptr || soundFrame == nullptr) {
      Fail(error, "out of memory");
      break;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const AVInputFormat* avi = av_find_input_format("avi");
    int rc = avformat_open_input(&format, nullptr, avi, nullptr);
    if (rc < 0) {
      Fail(error, "not an AVI movie: " + ErrorText(rc));
      format = nullptr;  // freed by the failed open
      break;
    }
    rc = avformat_find_stream_info(format, nullptr);
    if (rc < 0) {
      Fail(error, "its streams can't be read: " + ErrorText(rc));
      break;
    }
    const int videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
      Fail(error, "it holds no video");
      break;
    }
    const AVStream* videoStream = format->streams[videoIndex];
    const AVCodecParameters* vp = videoStream->codecpar;
    // Checked before the decoder opens, which also bounds the picture buffers sized from these
    // numbers later.
    if (vp->width < 1 || vp->height < 1 || vp->width > kMaxMovieSide ||
        vp->height > kMaxMovieSide) {
      Fail(error, "its pictures are larger than the player takes");
      break;
    }
    movie->video = OpenDecoder(videoStream, error);
    if (movie->video == nullptr) break;
    movie->info.width = vp->width;
    movie->info.height = vp->height;
    AVRational rate = videoStream->avg_frame_rate;
    // The average rate is preferred, then the stream's base rate; if neither is usable or the
    // result lies outside 0.5 to 240 frames a second, 15 is assumed.
    if (rate.num <= 0 || rate.den <= 0) rate = videoStream->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || av_q2d(rate) > 240.0 || av_q2d(rate) < 0.5) {
      rate = AVRational{15, 1};
    }
    // A duration is the rate turned over: 30000/1001 frames a second becomes 1001/30000 of a
    // second for each frame.
    movie->info.frameDurationNum = rate.den;
    movie->info.frameDurationDen = rate.num;

    const int soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (soundIndex >= 0) {
      const AVStream* soundStream = format->streams[soundIndex];
      // Sound that cannot be decoded does not fail the movie, so its error text is dropped and the
      // film plays silent.
      std::string ignored;
      sound = OpenDecoder(soundStream, &ignored);
      if (sound != nullptr && sound->sample_rate > 0 && sound->sample_rate <= 192000 &&
          sound->ch_layout.nb_channels > 0) {
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        // A file that names only the number of channels gets that number's usual layout.
        AVChannelLayout input{};
        if (sound->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
          av_channel_layout_default(&input, sound->ch_layout.nb_channels);
        } else {
          av_channel_layout_copy(&input, &sound->ch_layout);
        }
        // Input and output rates are equal, so only the channels are mixed down and the sample
        // format changed; the audio keeps the file's own rate.
        const int rc = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_S16,
                                           sound->sample_rate, &input, sound->sample_fmt,
                                           sound->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        if (rc < 0 ||
            swr_init(resampler) < 0) {
          swr_free(&resampler);
        }
      }
      // From here on, a non-null sound decoder implies a ready resampler, which the read loop
      // relies on.
      if (resampler == nullptr) avcodec_free_context(&sound);
    }
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == videoIndex) {
        // Reaching the limit ends the reading altogether, so sound stored after that point is left
        // out as well.
        if (int32_t(movie->packets.size()) >= kMaxFrames) {
          av_packet_unref(packet);
          break;
        }
        movie->key.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        // The clone holds its own reference to the data, so it outlives both the unref below and
        // the closing of the file.
        movie->packets.emplace_back(av_packet_clone(packet));
        if (movie->packets.back() == nullptr) {
          av_packet_unref(packet);
          break;
        }
      } else if (sound != nullptr && packet->stream_index == soundIndex) {
        DecodeSound(sound, resampler, packet, soundFrame, &movie->audio);
      }
      av_packet_unref(packet);
    }
    if (sound != nullptr) {
      // The null packet drains the frames the decoder still holds; without it the end of the sound
      // could be lost.
      DecodeSound(sound, resampler, nullptr, soundFrame, &movie->audio);
      movie->info.hasAudio = !movie->audio.empty();
      movie->info.audioRate = uint32_t(sound->sample_rate);
    }
    movie->info.frameCount = int32_t(movie->packets.size());
    if (movie->info.frameCount == 0) {
      Fail(error, "it holds no frames");
      break;
    }
    ok = true;
  } while (false);
  swr_free(&resampler);
  avcodec_free_context(&sound);
  av_frame_free(&soundFrame);
  av_packet_free(&packet);
  // The format context goes before the I/O context it reads through. With the custom I/O flag set,
  // closing it leaves that context for the lines below to free.
  if (format != nullptr) avformat_close_input(&format);
  if (io != nullptr) {
    // Frees the buffer the context holds now, not ioBuffer, since FFmpeg may have replaced it.
    av_freep(&io->buffer);
    avio_context_free(&io);
  }
  return ok;
}

// Converts the decoder's last picture into `out`.
bool Convert(Movie* m, std::vector<uint32_t>* out) {
  AVFrame* f = m->frame;
  // A stream can change its picture size midway; such frames are refused, because callers were
  // promised the size given at open.
  if (f->width != m->info.width || f->height != m->info.height) return false;
  // Reuses the scaler while the parameters stay the same and replaces it when they differ, for
  // example on a new pixel format.
  m->scaler = sws_getCachedContext(m->scaler, f->width, f->height, AVPixelFormat(f->format),
                                   m->info.width, m->info.height, AV_PIX_FMT_RGB32,
                                   SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr,
                                   nullptr, nullptr);
  if (m->scaler == nullptr) return false;
  out->resize(size_t(m->info.width) * size_t(m->info.height));
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out->data()), nullptr, nullptr, nullptr};
  int stride[4] = {m->info.width * 4, 0, 0, 0};
  if (sws_scale(m->scaler, f->data, f->linesize, 0, f->height, dst, stride) <= 0) return false;
  // The conversion fills the top byte with alpha; clearing it turns 0xFF102030 into 0x00102030.
  for (uint32_t& p : *out) p &= 0x00FFFFFFu;
  return true;
}

// Sends the packet of frame `index` and takes the picture it gives; a packet that gives none
// repeats the last picture.
void DecodeNext(Movie* m, int32_t index, std::vector<uint32_t>* out) {
  bool got = false;
  if (avcodec_send_packet(m->video, m->packets[size_t(index)].get()) >= 0) {
    // If one packet gives several pictures, the last one that converts is kept.
    while (avcodec_receive_frame(m->video, m->frame) >= 0) {
      std::vector<uint32_t> picture;
      if (Convert(m, &picture)) {
        m->last = std::move(picture);
        got = true;
      }
      av_frame_unref(m->frame);
    }
  }
  ++m->decoded;
  // With nothing to repeat, as after a jump onto a damaged packet, the frame is black.
  if (!got && m->last.empty()) {
    m->last.assign(size_t(m->info.width) * size_t(m->info.height), 0u);
  }
  *out = m->last;
  // Advances even when the packet failed, since it has been used up and the next in order is still
  // the one after it.
  m->nextToDecode = index + 1;
}

// Works for play in both directions. With room for two, adding 6 to {4, 5} drops 4, while adding 3
// to {7, 8} drops 8. As the limit is at least 2, the picture just added is never the one dropped.
void Remember(Movie* m, int32_t index, const std::vector<uint32_t>& picture) {
  m->cache[index] = picture;
  while (m->cache.size() > m->cacheFrames) {
    // The frame farthest from the one just decoded goes first.
    auto first = m->cache.begin();
    auto last = std::prev(m->cache.end());
    if (index - first->first >= last->first - index) {
      m->cache.erase(first);
    } else {
      m->cache.erase(last);
    }
  }
}

}  // namespace

int OpenMovieData(std::vector<uint8_t> bytes, MovieInfo* info, std::string* error) {
  // A static initialiser, so the log level, which holds for the whole process, is set on the first
  // open only.
  static const bool quiet = [] {
    // Damaged files are answered with our own message; the libraries stay silent.
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  auto reader = std::make_unique<MemoryReader>();
  reader->bytes = std::move(bytes);
  auto movie = std::make_unique<Movie>();
  // On failure the half-built movie and the reader are released by their owners, and 0 is
  // returned.
  if (!ReadAll(movie.get(), reader.get(), error)) return 0;
  movie->frame = av_frame_alloc();
  if (movie->frame == nullptr) {
    Fail(error, "out of memory");
    return 0;
  }
  const size_t frameBytes = size_t(movie->info.width) * size_t(movie->info.height) * 4;
  // At 640 by 480 a picture takes 1,228,800 bytes, so 20 fit the budget; at 320 by 200 the 98 that
  // would fit are capped to 64. Very large pictures still get 2.
  movie->cacheFrames = std::clamp<size_t>(kFrameCacheBytes / std::max<size_t>(frameBytes, 1), 2, 64);
  if (info != nullptr) *info = movie->info;
  const int handle = System().next++;
  System().movies[handle] = std::move(movie);
  return handle;
}

// An unknown or already closed handle is ignored.
void CloseMovieData(int movie) { System().movies.erase(movie); }

bool DecodeMovieFrame(int handle, int32_t frame, std::vector<uint32_t>* pixels) {
  Movie* m = Find(handle);
  if (m == nullptr || pixels == nullptr || frame < 0 || frame >= m->info.frameCount) return false;
  auto cached = m->cache.find(frame);
  // A hit leaves the decoder where it was, so ordinary forward play can resume after it without a
  // replay.
  if (cached != m->cache.end()) {
    *pixels = cached->second;
    return true;
  }
  // The first request always comes this way, as nextToDecode starts at -1. A jump ahead does too:
  // from 3 to 12 with key frames at 0 and 10, frames 10 and 11 are decoded first, then 12.
  if (frame != m->nextToDecode) {
    // Start again from the key frame at or before it.
    int32_t start = frame;
    while (start > 0 && !m->key[size_t(start)]) --start;
    // Drops the pictures the decoder still refers to, and the next line drops the one DecodeNext
    // would repeat, so nothing from the old position shows after the jump.
    avcodec_flush_buffers(m->video);
    m->last.clear();
    for (int32_t i = start; i < frame; ++i) {
      std::vector<uint32_t> picture;
      DecodeNext(m, i, &picture);
      // The frames just before the one asked for are what a backward play asks next.
      if (frame - i < int32_t(m->cacheFrames)) Remember(m, i, picture);
    }
  }
  DecodeNext(m, frame, pixels);
  Remember(m, frame, *pixels);
  return true;
}

// Returns the whole track as a copy; a silent movie gives true with no samples, and false is kept
// for a bad handle or a null output.
bool DecodeMovieAudio(int handle, std::vector<int16_t>* samples) {
  Movie* m = Find(handle);
  if (m == nullptr || samples == nullptr) return false;
  *samples = m->audio;
  return true;
}

int64_t MovieFramesDecoded(int handle) {
  Movie* m = Find(handle);
  return m != nullptr ? m->decoded : 0;
}

}  // namespace host
