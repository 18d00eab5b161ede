#pragma once
// What the table, memo and field code of the DBF provider share: byte order, the
// provider's error, and whole reads and writes at an offset. Internal to the provider.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vkdbf {

// Raises EDatabaseError with the provider "DBF".
[[noreturn]] void Fail(const std::string& message);

inline uint16_t U16le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t U32le(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint32_t U32be(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (static_cast<uint32_t>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}
inline uint64_t U64le(const char* p) { return U32le(p) | (static_cast<uint64_t>(U32le(p + 4)) << 32); }
inline uint64_t U64be(const char* p) { return (static_cast<uint64_t>(U32be(p)) << 32) | U32be(p + 4); }
inline void Put16le(char* p, uint16_t v) { p[0] = char(v); p[1] = char(v >> 8); }
inline void Put32le(char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = char(v >> (8 * i)); }
inline void Put32be(char* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = char(v >> (24 - 8 * i)); }
inline void Put64le(char* p, uint64_t v) { Put32le(p, uint32_t(v)); Put32le(p + 4, uint32_t(v >> 32)); }
inline void Put64be(char* p, uint64_t v) { Put32be(p, uint32_t(v >> 32)); Put32be(p + 4, uint32_t(v)); }

// The file opened for reading (and writing); raises naming the file.
int OpenOrFail(const std::string& path, bool writable);
// 0 when the size cannot be had.
uint64_t FileSize(int fd);
// All `size` bytes at `offset`, or a raise naming the file ("unexpected end of file").
void PReadAll(int fd, char* buf, size_t size, uint64_t offset, const std::string& path);
void PWriteAll(int fd, const char* buf, size_t size, uint64_t offset, const std::string& path);
// A whole new file, renamed into place complete.
void WriteNewFile(const std::string& path, const std::string& bytes);

}  // namespace vkdbf
