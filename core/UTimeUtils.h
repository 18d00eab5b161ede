#pragma once
// Date-time values (TDateTime: days since 1899-12-30) and the time texts of run
// summaries, progress displays and stored files.

#include <cstdint>
#include <string>

#include "core/UTypes.h"

TDateTime Now();  // local time, millisecond resolution
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& minute, int& second, int& ms);
// Days since 1970-01-01 of a proleptic Gregorian date (year 0 is 1 BC), and back;
// exact over the whole int64 day range that dates can reach.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);

// Pattern letters: yyyy yy, mm m (minutes right after hh/h), dd d, hh h, nn n, ss s,
// zzz z; text in '...' or "..." and every other character are copied.
std::string FormatDateTime(const std::string& pattern, TDateTime dt);

// "hh:nn:ss.zzz" with the flag, else "hh:nn:ss"; a field that rounds up to its limit
// carries into the next one, so the text is always a valid clock time. Hours beyond 99
// print with more digits. Negative or non-finite durations count as 0.
std::string FormatElapsedTime(double milliseconds, bool withMilliseconds);
// 0 when done or total is 0; else ceil(elapsed / (done / total)) - elapsed, clamped
// to the signed 32-bit range.
int32_t EstimateRemainingTime(double elapsedMs, int64_t done, int64_t total);
std::string FormatFileTimestamp(TDateTime dt);     // "yyyy_mm_dd_hh_nn_ss"
std::string FormatDisplayTimestamp(TDateTime dt);  // "yyyy-mm-dd hh:nn:ss"
