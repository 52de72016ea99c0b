#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/console.h"
#include "foundation/files.h"
#include "foundation/open_file.h"
#include "foundation/run_time_error.h"

namespace lumov {

namespace {

// The next bytes of the text; false at its end. A byte 26 ends the text, so
// nothing after it is ever read.
bool fill(OpenFile& file) {
  InputState& input = file.input;
  if (input.textEnded) return false;
  input.next = 0;
  input.nextNul = -1;
  if (input.buffer.empty()) input.buffer.resize(bufferSize);
  if (input.mayWait) settleScreen();
  input.filled = disk().read(file.descriptor.number(), input.buffer.data(), bufferSize);
  if (input.filled <= 0) {
    input.filled = 0;
    input.textEnded = true;
    // Many files open at once take memory only while they are being read.
    std::vector<char>().swap(input.buffer);
    return false;
  }
  const char* start = input.buffer.data();
  if (const void* stop = std::memchr(start, 26, static_cast<size_t>(input.filled))) {
    input.filled = static_cast<const char*>(stop) - start;
    input.textEnded = true;
  }
  return input.filled > 0;
}

bool hasMore(OpenFile& file) {
  return file.input.next < file.input.filled || fill(file);
}

void appendWithoutNuls(std::string& line, const char* from, const char* to) {
  while (from != to) {
    const void* nul = std::memchr(from, 0, static_cast<size_t>(to - from));
    const char* stop = nul ? static_cast<const char*>(nul) : to;
    line.append(from, stop);
    from = nul ? stop + 1 : to;
  }
}

// The bytes of a word that are equal to b, each as its high bit; exact, with
// no carry from one byte into the next.
std::uint64_t bytesEqual(std::uint64_t word, unsigned char b) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * b);
  return ~(((x & low7) + low7) | x | low7);
}

// The first carriage return or line feed in [from, to), or to. One pass, a word
// at a time: whichever ends the line, the search stops at the line's end.
const char* lineEndIn(const char* from, const char* to) {
#if defined(__SSE2__)
  const __m128i carriageReturns = _mm_set1_epi8('\r');
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  for (; to - from >= 16; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int ends = _mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)));
    if (ends != 0) return from + std::countr_zero(static_cast<unsigned>(ends));
  }
#endif
  for (; to - from >= 8; from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, 8);
    if (const std::uint64_t ends = bytesEqual(word, '\r') | bytesEqual(word, '\n')) {
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(ends)
                                                                 : std::countl_zero(ends);
      return from + bit / 8;
    }
  }
  while (from != to && *from != '\r' && *from != '\n') ++from;
  return from;
}

// A line ends at a carriage return and the line feed right after it, at a
// carriage return alone, or at a line feed alone (as the host's own tools write
// them); bytes 0 are dropped from it, but still stand between a carriage return
// and a line feed.
void readLineFrom(OpenFile& file, std::string& line) {
  InputState& input = file.input;
  line.clear();
  while (hasMore(file)) {
    const char* data = input.buffer.data();
    const char* start = data + input.next;
    const char* end = lineEndIn(start, data + input.filled);
    appendWithoutNuls(line, start, end);
    input.next = end - data;
    if (input.next == input.filled) continue;
    ++input.next;
    if (*end == '\r' && hasMore(file) && input.buffer[input.next] == '\n') ++input.next;
    return;
  }
}

// The usual line lies whole in the buffer with its line end (and, after a
// carriage return, the byte that tells whether a line feed belongs to it) and
// holds no byte 0: it is taken where it lies. Any other goes the general way,
// into the file's own copy.
std::string_view readLineViewFrom(OpenFile& file) {
  InputState& input = file.input;
  const char* data = input.buffer.data();
  const char* start = data + input.next;
  const char* stop = data + input.filled;
  // Sought once for many lines, rather than within every line.
  if (input.nextNul < input.next) {
    const void* nul = std::memchr(start, 0, static_cast<size_t>(stop - start));
    input.nextNul = nul ? static_cast<const char*>(nul) - data : input.filled;
  }
  const char* end = lineEndIn(start, stop);
  if (end - data < input.nextNul && (*end == '\n' || end + 1 < stop)) {
    input.next = end + 1 - data;
    if (*end == '\r' && end[1] == '\n') ++input.next;
    return std::string_view(start, static_cast<size_t>(end - start));
  }
  // A huge line's copy is not kept for the lines after it.
  if (input.line.capacity() > static_cast<size_t>(bufferSize)) std::string().swap(input.line);
  readLineFrom(file, input.line);
  return input.line;
}

}  // namespace

bool atEnd(TextFile& file) {
  OpenFile& state = openState(file, "atEnd");
  if (state.mode != FileMode::input) raiseFor(errorNumber::badFileMode, "atEnd", state);
  try {
    return !hasMore(state);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "atEnd", state);
    throw;
  }
}

std::string readLine(TextFile& file) {
  OpenFile& state = openState(file, "readLine");
  if (state.mode != FileMode::input) raiseFor(errorNumber::badFileMode, "readLine", state);
  try {
    if (!hasMore(state)) raiseRunTimeError(errorNumber::inputPastEnd, "");
    std::string line;
    readLineFrom(state, line);
    return line;
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "readLine", state);
    throw;
  }
}

std::string_view readLineView(TextFile& file) {
  OpenFile& state = openState(file, "readLine");
  if (state.mode != FileMode::input) raiseFor(errorNumber::badFileMode, "readLine", state);
  try {
    if (!hasMore(state)) raiseRunTimeError(errorNumber::inputPastEnd, "");
    return readLineViewFrom(state);
  } catch (RunTimeError& error) {
    nameFailedOperation(error, "readLine", state);
    throw;
  }
}

}  // namespace lumov
