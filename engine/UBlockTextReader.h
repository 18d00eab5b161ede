#pragma once
// Reads a text file of any size line by line in blocks of a fixed size, decoding each
// block from the file's encoding to UTF-8. Lines that cross a block edge, characters cut
// by it and a CR LF split by it come out whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/UTypes.h"

class TTextDecoder;

class TBlockTextReader {
public:
  // Files smaller than memoryLimit are read into memory whole first.
  TBlockTextReader(size_t blockSize, size_t memoryLimit);
  virtual ~TBlockTextReader();
  TBlockTextReader(const TBlockTextReader&) = delete;
  TBlockTextReader& operator=(const TBlockTextReader&) = delete;

  // Opens the file (raises when it cannot) and starts at its beginning.
  void SetFileName(const std::string& file);
  // Empty or "Auto Detect": the file's detected encoding. An unknown name raises.
  void SetEncoding(const std::string& name);
  // Byte position where reading starts; the next line begins there.
  void SetStartPosition(int64_t position);

  bool HasMoreLines();
  // Takes the next line ("" when there is none) and counts it.
  void NextLine();

  const std::string& CurrentLine() const { return FCurrentLine; }
  // The line end that followed CurrentLine: "\r\n", "\n", "\r", or "" for the file's last
  // line and for the pieces of an over-long line.
  const std::string& CurrentLineEnd() const { return FCurrentLineEnd; }
  int64_t LineNumber() const { return FLineNumber; }
  const std::string& EncodingName() const { return FEncodingName; }

  // A line longer than this comes out in pieces of at most this many bytes, so that the
  // memory held stays bounded whatever the file holds.
  size_t MaxLineLength = 64 * 1024 * 1024;

private:
  bool ReadBlock();
  // True when a whole line (or the file's rest) waits in FText; reads blocks as needed.
  bool FillLine();
  void CloseFile();

  size_t FBlockSize;
  size_t FMemoryLimit;
  std::string FFileName;
  int FFd = -1;
  std::string FMemory;  // the whole file when it is small
  bool FInMemory = false;
  int64_t FSize = 0;
  int64_t FPosition = 0;  // next byte to read
  bool FAtFileStart = true;
  std::string FBlock;
  std::string FText;  // decoded, from FTextPos on not yet taken
  size_t FTextPos = 0;
  bool FLineReady = false;  // FillLine found the end of the next line
  size_t FLineEnd = 0;      // its line-end position in FText; npos: the line runs to FText's end
  std::string FEncodingName;
  std::unique_ptr<TTextDecoder> FDecoder;
  std::string FCurrentLine;
  std::string FCurrentLineEnd;
  int64_t FLineNumber = 0;
};

// At most count first lines of the file, trailing blanks and control characters cut.
void ReadFirstLines(const std::string& file, int count, TStringList& list, const std::string& encodingName);
// The same lines, each followed by LF.
std::string ReadFirstLinesText(const std::string& file, const std::string& encodingName, int count);
