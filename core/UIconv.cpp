/*
 * Wraps one iconv descriptor, which lives as long as the object and carries shift state from one
 * call to the next. Convert does the work and stops at input it cannot use; ConvertAll resets the
 * state, calls it as often as needed, decides what happens at each stop and has Finish write the
 * closing bytes. A caller that uses Convert directly has to call Reset and Finish itself.
 */
#include "core/UIconv.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "core/UException.h"

namespace {
iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }
// iconv_open reports failure with this value, not with null.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
}  // namespace

TIconv::TIconv(const std::string& from, const std::string& to, const std::string& unavailableMessage) {
  // iconv_open takes the target set first, the reverse of this constructor's order.
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNone)
    throw Exception(unavailableMessage.empty() ? "No conversion from " + from + " to " + to + " is available"
                                               : unavailableMessage);
  cd_ = cd;
}

TIconv::~TIconv() { iconv_close(Handle(cd_)); }

bool TIconv::Available(const std::string& from, const std::string& to) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == kNone) return false;
  iconv_close(cd);
  return true;
}

void TIconv::Reset() { iconv(Handle(cd_), nullptr, nullptr, nullptr, nullptr); }

TIconv::TStop TIconv::Convert(const char*& in, size_t& inLeft, std::string& out) {
  size_t start = out.size();
  // Room for four bytes per input byte plus 16 is a first guess, 56 for 10 bytes; the E2BIG branch
  // grows it when that is too little.
  out.resize(start + inLeft * 4 + 16);
  char* outp = out.data() + start;
  size_t outLeft = out.size() - start;
  TStop stop = TStop::Done;
  while (inLeft > 0) {
    char* src = const_cast<char*>(in);
    size_t r = iconv(Handle(cd_), &src, &inLeft, &outp, &outLeft);
    in = src;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      // resize may move the storage, so the write position is kept as an offset and outp is set
      // anew. What iconv has already converted stays.
      size_t used = static_cast<size_t>(outp - out.data());
      out.resize(out.size() + inLeft * 4 + 64);
      outp = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    stop = errno == EINVAL ? TStop::Incomplete : TStop::Invalid;
    break;
  }
  out.resize(static_cast<size_t>(outp - out.data()));
  return stop;
}

void TIconv::Finish(std::string& out) {
  // A sequence that does not fit is tried again with twice the room; a target set without shift
  // states adds nothing.
  for (size_t room = 16;; room *= 2) {
    size_t start = out.size();
    out.resize(start + room);
    char* outp = out.data() + start;
    size_t outLeft = room;
    size_t r = iconv(Handle(cd_), nullptr, nullptr, &outp, &outLeft);
    out.resize(static_cast<size_t>(outp - out.data()));
    if (r != static_cast<size_t>(-1) || errno != E2BIG) return;
  }
}

// replacement is appended as it is, so it must already be in the target set. unit must be at least
// 1, or the skipping could not advance.
bool TIconv::ConvertAll(const std::string& text, std::string& out, bool strict, const std::string& replacement,
                        size_t unit, size_t* badAt) {
  Reset();
  out.clear();
  const char* in = text.data();
  size_t inLeft = text.size();
  while (inLeft > 0) {
    TStop stop = Convert(in, inLeft, out);
    if (stop == TStop::Done) break;
    if (strict) {
      if (badAt) *badAt = static_cast<size_t>(in - text.data());
      return false;
    }
    // With unit 2 and 3 bytes left in an incomplete end, (3 + 1) / 2 = 2 replacements are written
    // and the input is used up.
    size_t skip = stop == TStop::Incomplete ? inLeft : std::min(unit, inLeft);
    // An incomplete end stands for one replacement per unit it holds.
    for (size_t n = stop == TStop::Incomplete ? (inLeft + unit - 1) / unit : 1; n > 0; --n) out += replacement;
    in += skip;
    inLeft -= skip;
    Reset();
  }
  Finish(out);
  return true;
}
