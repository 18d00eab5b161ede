/*
 * Keeps long values in a block-addressed file beside the table, where a value is known only by the
 * number of its first block. The constructor takes the block size from the header, and both Read
 * and Write turn a block number into a byte offset with it. Write appends and returns the number
 * that Read later needs. The cached file size bounds the reads and is refreshed by Write, so a
 * value written through this object can be read back at once.
 */
#include "database/dac/providers/dbf/UDbfMemoFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "database/dac/providers/dbf/UDbfBytes.h"

using namespace vkdbf;

TDbfMemoFile::TDbfMemoFile(const std::string& path, Kind kind, bool writable) : FPath(path), FKind(kind) {
  FFd = OpenOrFail(path, writable);
  FSize = FileSize(FFd);
  char h[8];
  if (FSize < 8) { ::close(FFd); Fail("Memo file " + path + " is damaged: its header is truncated"); }
  PReadAll(FFd, h, 8, 0, path);
  if (kind == Kind::Fpt) {
    // FoxPro keeps the block size big-endian in bytes 6 and 7: the 0 and 64 that NewHeader writes
    // give 0 << 8 | 64 = 64.
    FBlockSize = static_cast<uint32_t>(static_cast<unsigned char>(h[6]) << 8 | static_cast<unsigned char>(h[7]));
  } else if (kind == Kind::Dbt4 && FSize >= 22) {
    char b[2];
    PReadAll(FFd, b, 2, 20, path);
    FBlockSize = U16le(b);
  }
  // A stored size of 0 would put every block at offset 0 and make Write divide by zero. Dbt3 reads
  // no size and keeps the default of 512.
  if (FBlockSize == 0) FBlockSize = 512;
}

TDbfMemoFile::~TDbfMemoFile() {
  if (FFd >= 0) ::close(FFd);
}

TDbfMemoFile::Kind TDbfMemoFile::KindOf(uint8_t version, TDbfFormat format) {
  if (format == TDbfFormat::FoxPro2 || format == TDbfFormat::VisualFoxPro) return Kind::Fpt;
  if (version == 0x83 || format == TDbfFormat::dBaseIII) return Kind::Dbt3;
  return Kind::Dbt4;
}

std::string TDbfMemoFile::NewHeader(Kind kind) {
  std::string h(512, '\0');
  if (kind == Kind::Fpt) {
    // The first free block follows the 512-byte header: 512 / 64 = block 8. The dBase kinds use
    // 512-byte blocks, so theirs is block 1.
    Put32be(h.data(), 512 / 64);
    h[6] = 0; h[7] = 64;
  } else {
    Put32le(h.data(), 1);
    if (kind == Kind::Dbt4) { h[16] = 0; h[17] = 0; h[18] = 2; h[19] = 1; Put16le(h.data() + 20, 512); }
    else h[16] = 3;
  }
  return h;
}

std::string TDbfMemoFile::Read(uint64_t block) {
  uint64_t offset = block * FBlockSize;
  // Block 0 is the header, so it can never hold a value.
  if (block == 0 || offset >= FSize)
    Fail(fmt::format("Memo file {} is damaged: block {} lies past its end", FPath, block));
  if (FKind == Kind::Fpt) {
    if (offset + 8 > FSize) Fail(fmt::format("Memo file {} is damaged: block {} is truncated", FPath, block));
    char h[8];
    PReadAll(FFd, h, 8, offset, FPath);
    uint64_t length = U32be(h + 4);
    // The length is checked before the string is allocated, so a damaged length cannot ask for
    // more memory than the file has bytes.
    if (offset + 8 + length > FSize)
      Fail(fmt::format("Memo file {} is damaged: the value in block {} runs past its end", FPath, block));
    std::string out(length, '\0');
    if (length) PReadAll(FFd, out.data(), length, offset + 8, FPath);
    return out;
  }
  // A block without the FF FF 08 00 lead-in falls through to the dBase III scan below, so both
  // layouts can be read from one file.
  if (FKind == Kind::Dbt4 && offset + 8 <= FSize) {
    char h[8];
    PReadAll(FFd, h, 8, offset, FPath);
    if (static_cast<unsigned char>(h[0]) == 0xFF && static_cast<unsigned char>(h[1]) == 0xFF &&
        h[2] == 8 && h[3] == 0) {
      uint64_t length = U32le(h + 4);
      // This length counts its own 8-byte head, unlike FoxPro's: a 100-byte value is stored as 108
      // here and as 100 in an .fpt. Anything below 8 would wrap around in the subtraction below.
      if (length < 8 || offset + length > FSize)
        Fail(fmt::format("Memo file {} is damaged: the value in block {} runs past its end", FPath, block));
      std::string out(length - 8, '\0');
      if (length > 8) PReadAll(FFd, out.data(), length - 8, offset + 8, FPath);
      return out;
    }
  }
  // dBase III: the value ends at the first end-of-file mark (or at the end of the file).
  std::string out;
  char buf[8192];
  while (offset < FSize) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, FSize - offset));
    PReadAll(FFd, buf, n, offset, FPath);
    const void* mark = std::memchr(buf, 0x1A, n);
    if (mark) { out.append(buf, static_cast<const char*>(mark) - buf); return out; }
    out.append(buf, n);
    offset += n;
  }
  return out;
}

uint64_t TDbfMemoFile::Write(const std::string& bytes, bool text) {
  char h[4];
  // The next-free block is read from the file each time, so blocks taken through another handle
  // are seen.
  PReadAll(FFd, h, 4, 0, FPath);
  uint64_t next = FKind == Kind::Fpt ? U32be(h) : U32le(h);
  FSize = FileSize(FFd);
  uint64_t endBlock = (FSize + FBlockSize - 1) / FBlockSize;
  // The larger of the header's block and the file's end, rounded up, wins, so a stale header
  // cannot cause existing bytes to be overwritten. With 512-byte blocks, a file of 1000 bytes
  // gives endBlock 2.
  uint64_t block = std::max<uint64_t>({next, endBlock, 1});
  std::string data;
  if (FKind == Kind::Dbt3) {
    // The first 0x1A ends the value when it is read back, so one inside the data would cut it
    // short.
    if (std::memchr(bytes.data(), 0x1A, bytes.size()))
      Fail("A dBase III memo cannot hold the byte 0x1A; use another DBF format for binary values");
    data.reserve(bytes.size() + 2);
    data = bytes;
    data += "\x1A\x1A";
  } else {
    // The limit leaves room for the 8 added to the 32-bit length below.
    if (bytes.size() > 0xFFFFFFF0u) Fail("A memo value is limited to 4 GB");
    data.assign(8, '\0');
    if (FKind == Kind::Fpt) {
      Put32be(data.data(), text ? 1 : 0);
      Put32be(data.data() + 4, static_cast<uint32_t>(bytes.size()));
    } else {
      data[0] = char(0xFF); data[1] = char(0xFF); data[2] = 8; data[3] = 0;
      Put32le(data.data() + 4, static_cast<uint32_t>(bytes.size() + 8));
    }
    data += bytes;
  }
  // Whole blocks are written: with 64-byte blocks, 100 bytes plus the head make 108, padded to
  // 128, so the next-free block moves on by 2.
  size_t padded = (data.size() + FBlockSize - 1) / FBlockSize * FBlockSize;
  data.resize(padded, '\0');
  uint64_t newNext = block + padded / FBlockSize;
  // Checked before anything is written, because the header holds the block number in 32 bits.
  if (newNext > 0xFFFFFFFFu) Fail("Memo file " + FPath + " is full");
  PWriteAll(FFd, data.data(), data.size(), block * FBlockSize, FPath);
  if (FKind == Kind::Fpt) Put32be(h, static_cast<uint32_t>(newNext));
  else Put32le(h, static_cast<uint32_t>(newNext));
  PWriteAll(FFd, h, 4, 0, FPath);
  FSize = FileSize(FFd);
  return block;
}
