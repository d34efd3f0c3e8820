// Byte-order codecs for stored records. Every file or packet record is read and written field by
// field through these, never by copying a struct, so the stored layout does not depend on the
// compiler's padding or on 64-bit pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint16_t LoadBE16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t LoadBE32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
inline uint32_t LoadLE32(const uint8_t* p) {
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | uint32_t(p[0]);
}
inline void StoreBE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void StoreBE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24); p[1] = uint8_t(v >> 16); p[2] = uint8_t(v >> 8); p[3] = uint8_t(v);
}
inline void StoreLE16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void StoreLE32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

enum class ByteOrder { Big, Little };

// Reads fields in order from a bounded buffer. A read past the end yields zeros and sets the
// failure flag, so a codec can read a whole record and check ok() once at the end.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, ByteOrder order)
      : data_(data), size_(size), order_(order) {}

  uint8_t u8() { const uint8_t* p = take(1); return p ? p[0] : 0; }
  int8_t i8() { return int8_t(u8()); }
  uint16_t u16() {
    const uint8_t* p = take(2);
    return p ? (order_ == ByteOrder::Big ? LoadBE16(p) : LoadLE16(p)) : 0;
  }
  int16_t i16() { return int16_t(u16()); }
  uint32_t u32() {
    const uint8_t* p = take(4);
    return p ? (order_ == ByteOrder::Big ? LoadBE32(p) : LoadLE32(p)) : 0;
  }
  int32_t i32() { return int32_t(u32()); }
  // Copies n raw bytes (texts, names); zeros when they are not there.
  void bytes(void* out, size_t n) {
    const uint8_t* p = take(n);
    if (p) std::memcpy(out, p, n); else std::memset(out, 0, n);
  }
  void skip(size_t n) { take(n); }
  void seek(size_t pos) { if (pos > size_) { failed_ = true; pos_ = size_; } else pos_ = pos; }

  size_t position() const { return pos_; }
  size_t remaining() const { return size_ - pos_; }
  bool ok() const { return !failed_; }

 private:
  const uint8_t* take(size_t n) {
    if (failed_ || n > size_ - pos_) { failed_ = true; return nullptr; }
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  ByteOrder order_;
  bool failed_ = false;
};

// Writes fields in order into a bounded buffer; the mirror of ByteReader.
class ByteWriter {
 public:
  ByteWriter(uint8_t* data, size_t size, ByteOrder order)
      : data_(data), size_(size), order_(order) {}

  void u8(uint8_t v) { if (uint8_t* p = take(1)) p[0] = v; }
  void i8(int8_t v) { u8(uint8_t(v)); }
  void u16(uint16_t v) {
    if (uint8_t* p = take(2)) { if (order_ == ByteOrder::Big) StoreBE16(p, v); else StoreLE16(p, v); }
  }
  void i16(int16_t v) { u16(uint16_t(v)); }
  void u32(uint32_t v) {
    if (uint8_t* p = take(4)) { if (order_ == ByteOrder::Big) StoreBE32(p, v); else StoreLE32(p, v); }
  }
  void i32(int32_t v) { u32(uint32_t(v)); }
  void bytes(const void* in, size_t n) { if (uint8_t* p = take(n)) std::memcpy(p, in, n); }
  void zeros(size_t n) { if (uint8_t* p = take(n)) std::memset(p, 0, n); }

  size_t position() const { return pos_; }
  bool ok() const { return !failed_; }

 private:
  uint8_t* take(size_t n) {
    if (failed_ || n > size_ - pos_) { failed_ = true; return nullptr; }
    uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  ByteOrder order_;
  bool failed_ = false;
};
