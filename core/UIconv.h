#pragma once
// A text converter between two character sets (glibc iconv), opened once and used for
// many texts.

#include <cstddef>
#include <string>

class TIconv {
public:
  // Opens a converter from `from` to `to` (iconv names); raises Exception with
  // unavailableMessage (or a message naming both sets) when the system has none.
  TIconv(const std::string& from, const std::string& to, const std::string& unavailableMessage = "");
  ~TIconv();
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;

  // True when the system can convert from `from` to `to`.
  static bool Available(const std::string& from, const std::string& to);

  // Back to the initial shift state.
  void Reset();

  enum class TStop { Done, Invalid, Incomplete };
  // Converts from in (advancing in and inLeft) and appends to out until the input is used
  // up (Done), a byte sequence is not valid in the source set or has no counterpart in the
  // target set (Invalid; in points at it), or the input ends inside a sequence
  // (Incomplete; in points at its start).
  TStop Convert(const char*& in, size_t& inLeft, std::string& out);
  // Appends what a stateful target set still owes (its shift-back sequence).
  void Finish(std::string& out);

  // Converts a whole text into out, from the initial state. strict: the first sequence
  // that does not convert stops it (false; *badAt, when given, gets its offset). Else each
  // such sequence of `unit` bytes (or an incomplete end) becomes `replacement` and the
  // conversion goes on (true).
  bool ConvertAll(const std::string& in, std::string& out, bool strict, const std::string& replacement = "\xEF\xBF\xBD",
                  size_t unit = 1, size_t* badAt = nullptr);

private:
  void* cd_;  // iconv_t
};
