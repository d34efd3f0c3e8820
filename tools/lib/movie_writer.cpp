/*
 * Encodes pictures and sound samples into an AVI file through the FFmpeg libraries. Begin sets up
 * the encoders, the colour converter and the container, then AddFrame and AddSound may be called
 * in turn, and Finish drains what is left and closes the file. Both kinds of input end in
 * State::Encode, which sends a frame to its encoder and hands the packets to the container writer.
 * Everything lives in one State object, whose destructor also removes the partial file of a movie
 * that was not finished.
 */
#include "movie_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdio>
#include <cstring>

namespace {

// Samples per sound frame. Begin allocates the sound buffer for this many, so a frame may be
// shorter (the last one is) but not longer.
constexpr int kSoundFrame = 1024;

// Joins a description of the failed step to FFmpeg's text for the error code.
std::string ErrorText(const char* what, int code) {
  char text[128] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// Returns false whatever it is given, so a caller can store the reason and leave in one statement.
// A null `error` drops the text.
bool Fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

}  // namespace

// Owns every FFmpeg object of one movie. The two streams are the exception: they belong to
// `output` and are freed with it.
struct MovieWriter::State {
  MovieFormat format;
  AVFormatContext* output = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* sound = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* soundStream = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* samples = nullptr;
  AVPacket* packet = nullptr;
  // The two counters are also the next timestamps: each encoder's time base is one frame or one
  // sample.
  int64_t framesWritten = 0;
  int64_t samplesWritten = 0;
  // Samples not yet encoded. After a successful AddSound fewer than kSoundFrame remain here.
  std::vector<int16_t> pendingSound;
  // Set as the very last step of Finish; until then the destructor deletes the partial file.
  bool finished = false;
  std::string path, partPath;

  ~State() {
    // The file is closed before its context goes, since `pb` hangs on the context, and before the
    // removal below, since some systems refuse to delete an open file.
    if (output != nullptr) {
      if (output->pb != nullptr) avio_closep(&output->pb);
      avformat_free_context(output);
    }
    // An unfinished movie leaves nothing behind.
    if (!finished && !partPath.empty()) std::remove(partPath.c_str());
    avcodec_free_context(&video);
    avcodec_free_context(&sound);
    sws_freeContext(scaler);
    av_frame_free(&picture);
    av_frame_free(&samples);
    av_packet_free(&packet);
  }

  // Sends a frame (or null to drain) and writes every packet that comes out.
  bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, std::string* error) {
    // The encoder may keep its own reference to the frame's buffer after this call, which is why
    // the callers make their frame writable before refilling it.
    int rc = avcodec_send_frame(codec, frame);
    if (rc < 0) return Fail(error, ErrorText("encoding", rc));
    for (;;) {
      rc = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants more input, EOF that a drain is complete. Both are the
      // normal ends of this loop.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail(error, ErrorText("encoding", rc));
      // Timestamps come out in the encoder's units. The container may have chosen another time
      // base when its header was written, so they are converted for each packet.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's data and leaves the packet blank, so it can be reused without an
      // unref. Packets may be held back here until they can be written in time order across both
      // streams.
      rc = av_interleaved_write_frame(output, packet);
      if (rc < 0) return Fail(error, ErrorText("writing", rc));
    }
  }

  // Encodes `count` samples, at most kSoundFrame, as one frame. Its timestamp is the number of
  // samples before it: 0, then 1024, then 2048.
  bool WriteSoundFrame(const int16_t* data, int count, std::string* error) {
    samples->nb_samples = count;
    if (av_frame_make_writable(samples) < 0) return Fail(error, "out of memory");
    std::memcpy(samples->data[0], data, size_t(count) * sizeof(int16_t));
    samples->pts = samplesWritten;
    samplesWritten += count;
    return Encode(sound, soundStream, samples, error);
  }
};

// The constructor and destructor are defined here because unique_ptr needs the complete State to
// delete it, and the header only declares it.
MovieWriter::MovieWriter() = default;
MovieWriter::~MovieWriter() = default;

bool MovieWriter::Begin(const MovieFormat& format, const std::string& path, std::string* error) {
  // The libraries' own chatter stays out of the build's output; failures are said by us.
  av_log_set_level(AV_LOG_ERROR);
  // Replacing the state destroys an earlier movie first. If that one was unfinished its partial
  // file goes now, before a new one is opened under what may be the same name.
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.format = format;
  s.path = path;
  s.partPath = path + ".part";
  // YUV420P stores colour at half the width and half the height, hence the even sizes.
  if (format.width < 2 || format.height < 2 || format.width % 2 || format.height % 2 ||
      format.framesPerSecond < 1) {
    return Fail(error, "bad movie size or rate");
  }
  int rc = avformat_alloc_output_context2(&s.output, nullptr, "avi", nullptr);
  if (rc < 0 || s.output == nullptr) return Fail(error, ErrorText("the AVI writer", rc));
  // No version strings or times in the file: the same movie gives the same bytes.
  s.output->flags |= AVFMT_FLAG_BITEXACT;
  s.packet = av_packet_alloc();
  if (s.packet == nullptr) return Fail(error, "out of memory");

  const AVCodec* vp8 = avcodec_find_encoder_by_name("libvpx");
  if (vp8 == nullptr) return Fail(error, "no VP8 encoder in this FFmpeg");
  s.video = avcodec_alloc_context3(vp8);
  s.videoStream = avformat_new_stream(s.output, nullptr);
  if (s.video == nullptr || s.videoStream == nullptr) return Fail(error, "out of memory");
  s.video->width = format.width;
  s.video->height = format.height;
  s.video->pix_fmt = AV_PIX_FMT_YUV420P;
  s.video->time_base = AVRational{1, format.framesPerSecond};
  s.video->framerate = AVRational{format.framesPerSecond, 1};
  s.video->gop_size = format.keyInterval;
  s.video->bit_rate = format.bitRate;
  s.video->thread_count = 1;
  s.video->flags |= AV_CODEC_FLAG_BITEXACT;
  // Some containers want the codec's headers once in the file header and not in the packets. The
  // encoder must know this before it is opened.
  if (s.output->oformat->flags & AVFMT_GLOBALHEADER) s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // One packet per frame: no hidden reference frames held back, no look-ahead.
  av_opt_set(s.video->priv_data, "auto-alt-ref", "0", 0);
  av_opt_set(s.video->priv_data, "lag-in-frames", "0", 0);
  av_opt_set(s.video->priv_data, "deadline", "good", 0);
  av_opt_set(s.video->priv_data, "cpu-used", "2", 0);
  rc = avcodec_open2(s.video, vp8, nullptr);
  if (rc < 0) return Fail(error, ErrorText("the VP8 encoder", rc));
  // Copied only after the encoder is open, because opening can fill in parameters the container
  // needs.
  rc = avcodec_parameters_from_context(s.videoStream->codecpar, s.video);
  if (rc < 0) return Fail(error, ErrorText("the video stream", rc));
  s.videoStream->time_base = s.video->time_base;

  if (format.soundRate > 0) {
    const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    // The allocation accepts a null codec, so one test below covers all three pointers.
    s.sound = avcodec_alloc_context3(pcm);
    s.soundStream = avformat_new_stream(s.output, nullptr);
    if (pcm == nullptr || s.sound == nullptr || s.soundStream == nullptr) {
      return Fail(error, "no PCM encoder");
    }
    s.sound->sample_fmt = AV_SAMPLE_FMT_S16;
    s.sound->sample_rate = int(format.soundRate);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    av_channel_layout_copy(&s.sound->ch_layout, &mono);
    // One tick per sample, which lets samplesWritten serve as the timestamp.
    s.sound->time_base = AVRational{1, int(format.soundRate)};
    s.sound->flags |= AV_CODEC_FLAG_BITEXACT;
    rc = avcodec_open2(s.sound, pcm, nullptr);
    if (rc < 0) return Fail(error, ErrorText("the PCM encoder", rc));
    rc = avcodec_parameters_from_context(s.soundStream->codecpar, s.sound);
    if (rc < 0) return Fail(error, ErrorText("the sound stream", rc));
    s.soundStream->time_base = s.sound->time_base;
    s.samples = av_frame_alloc();
    if (s.samples == nullptr) return Fail(error, "out of memory");
    s.samples->format = AV_SAMPLE_FMT_S16;
    s.samples->sample_rate = int(format.soundRate);
    av_channel_layout_copy(&s.samples->ch_layout, &mono);
    s.samples->nb_samples = kSoundFrame;
    // Allocates from the format, layout and sample count set above, so those come first.
    if (av_frame_get_buffer(s.samples, 0) < 0) return Fail(error, "out of memory");
  }

  s.picture = av_frame_alloc();
  if (s.picture == nullptr) return Fail(error, "out of memory");
  s.picture->format = AV_PIX_FMT_YUV420P;
  s.picture->width = format.width;
  s.picture->height = format.height;
  if (av_frame_get_buffer(s.picture, 0) < 0) return Fail(error, "out of memory");
  // The size stays the same; only the pixel format changes. RGB32 is defined on the 32-bit value
  // and not on byte order, so it fits 0x00RRGGBB pixels on any machine.
  s.scaler = sws_getContext(format.width, format.height, AV_PIX_FMT_RGB32, format.width,
                            format.height, AV_PIX_FMT_YUV420P,
                            SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (s.scaler == nullptr) return Fail(error, "no colour converter");

  rc = avio_open(&s.output->pb, s.partPath.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) return Fail(error, ErrorText(("cannot write " + s.partPath).c_str(), rc));
  // Needs both streams complete and the file open. It may also change the streams' time bases,
  // which Encode reads afterwards.
  rc = avformat_write_header(s.output, nullptr);
  if (rc < 0) return Fail(error, ErrorText("the AVI header", rc));
  return true;
}

bool MovieWriter::AddFrame(const std::vector<uint32_t>& pixels, std::string* error) {
  if (state_ == nullptr || state_->finished) return Fail(error, "no movie begun");
  State& s = *state_;
  // The converter reads width x height pixels without knowing the vector's length, so this test
  // keeps it inside the data.
  if (pixels.size() != size_t(s.format.width) * size_t(s.format.height)) {
    return Fail(error, "a frame of the wrong size");
  }
  if (av_frame_make_writable(s.picture) < 0) return Fail(error, "out of memory");
  const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(pixels.data()), nullptr, nullptr,
                           nullptr};
  // Bytes per row of packed 32-bit pixels: 1280 for a width of 320.
  const int stride[4] = {s.format.width * 4, 0, 0, 0};
  sws_scale(s.scaler, src, stride, 0, s.format.height, s.picture->data, s.picture->linesize);
  // Timestamps count frames: at 15 frames per second, frame 15 is shown at one second.
  s.picture->pts = s.framesWritten++;
  return s.Encode(s.video, s.videoStream, s.picture, error);
}

// Collects samples and encodes them in whole frames. With nothing pending, 2500 samples give two
// frames of 1024 and leave 452 for the next call or for Finish.
bool MovieWriter::AddSound(const std::vector<int16_t>& samples, std::string* error) {
  if (state_ == nullptr || state_->finished) return Fail(error, "no movie begun");
  State& s = *state_;
  if (s.sound == nullptr) return Fail(error, "the movie has no sound track");
  s.pendingSound.insert(s.pendingSound.end(), samples.begin(), samples.end());
  size_t at = 0;
  while (s.pendingSound.size() - at >= size_t(kSoundFrame)) {
    if (!s.WriteSoundFrame(s.pendingSound.data() + at, kSoundFrame, error)) return false;
    at += kSoundFrame;
  }
  // One erase after the loop moves the remainder to the front once, not once per frame.
  s.pendingSound.erase(s.pendingSound.begin(), s.pendingSound.begin() + ptrdiff_t(at));
  return true;
}

// Works in a fixed order: the short last sound frame, a drain of each encoder, the trailer, the
// close, the rename. Each step needs the output of the one before.
bool MovieWriter::Finish(std::string* error) {
  if (state_ == nullptr || state_->finished) return Fail(error, "no movie begun");
  State& s = *state_;
  if (s.sound != nullptr && !s.pendingSound.empty()) {
    if (!s.WriteSoundFrame(s.pendingSound.data(), int(s.pendingSound.size()), error)) return false;
    s.pendingSound.clear();
  }
  if (!s.Encode(s.video, s.videoStream, nullptr, error)) return false;
  if (s.sound != nullptr && !s.Encode(s.sound, s.soundStream, nullptr, error)) return false;
  // Also flushes the packets still held for interleaving.
  int rc = av_write_trailer(s.output);
  if (rc < 0) return Fail(error, ErrorText("the AVI index", rc));
  // Closing writes out buffered data, so a late write error can first appear here. It also nulls
  // `pb`, which keeps the destructor from closing it again.
  rc = avio_closep(&s.output->pb);
  if (rc < 0) return Fail(error, ErrorText(("cannot write " + s.partPath).c_str(), rc));
  // Only a complete, closed file gets the final name. If the rename fails, `finished` stays false
  // and the destructor removes the partial file.
  if (std::rename(s.partPath.c_str(), s.path.c_str()) != 0) {
    return Fail(error, "cannot write " + s.path);
  }
  s.finished = true;
  return true;
}
