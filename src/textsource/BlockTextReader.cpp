#include "textsource/BlockTextReader.h"

#include <algorithm>
#include <cstring>

#include "log/Log.h"
#include "platform/AnsiCodePage.h"
#include "platform/Utf8.h"
#include "textsource/CharsetUtil.h"
#include "textsource/Decompress.h"
#include "textsource/FileLineCountCache.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tabulon {

namespace {

constexpr size_t kNoBreak = static_cast<size_t>(-1);

// A NUL inside the text, at this byte of the file (never leaves FillBlock).
struct TNulFound {
  int64_t offset;
};
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr int64_t kGuessBytes = 1048576;  // "Auto Detect" judges a file without a mark by its first 1 MiB

// The first CR or LF in [p, end), or end.
const char* FindBreakSse2(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (m) return p + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  for (; p < end; ++p)
    if (*p == '\n' || *p == '\r') return p;
  return end;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) const char* FindBreakAvx2(const char* p, const char* end) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  while (end - p >= 32) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    unsigned m = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr))));
    if (m) return p + __builtin_ctz(m);
    p += 32;
  }
  return FindBreakSse2(p, end);
}
#endif

using TFindBreak = const char* (*)(const char*, const char*);

TFindBreak ChooseFindBreak() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // this runs among the static initialisers
  if (__builtin_cpu_supports("avx2")) return FindBreakAvx2;
#endif
  return FindBreakSse2;
}

// Chosen once for the machine: one indirect call per line, none per byte.
const TFindBreak FindBreak = ChooseFindBreak();

bool AllZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

TBlockTextReader::TBlockTextReader() : TBlockTextReader(TBlockTextReaderLimits{}) {}

TBlockTextReader::TBlockTextReader(const TBlockTextReaderLimits& limits) : limits_(limits) {
  if (limits_.BlockSize == 0) limits_.BlockSize = 1;
  encodingName_ = kEncodingAnsi;
}

TBlockTextReader::~TBlockTextReader() = default;

void TBlockTextReader::Close() {
  file_.reset();
  memory_.reset();
  stream_.reset();
  streamPos_ = 0;
  sourceError_.clear();
  fileName_.clear();
  bom_.clear();
  fileSize_ = 0;
  startPosition_ = 0;
  Reset();
}

void TBlockTextReader::Open(const std::string& fileName) {
  Close();
  if (IsStandardInput(fileName)) {
    OpenStream(fileName, OpenStandardInput(), 0, -1);
    return;
  }
  // One open serves the mark, the size and the reading, so a file replaced or
  // removed in between cannot give a mark of one file and the text of another.
  auto file = std::make_unique<TFileByteStream>(fileName);
  char head[16];
  size_t n = file->ReadAt(0, head, sizeof head);
  if (TCompression c = CompressionOf(std::string_view(head, n)); c != TCompression::None) {
    const int64_t stamp = file->LastWriteTime(), size = file->Size();
    file.reset();
    OpenStream(fileName, OpenCompressedFile(fileName, c), stamp, size);
    return;
  }
  n = std::min<size_t>(n, 4);
  std::string bom = BomFromBytes(std::string_view(head, n));
  lastWrite_ = file->LastWriteTime();
  openSize_ = file->Size();
  tally_ = TLineFeedTally(LineFeedUnitOf(std::string_view(head, n)));
  tallied_ = file->Size() == 0;
  std::unique_ptr<TMemoryByteStream> memory;
  if (file->Size() < limits_.MemoryCopyLimit) {
    memory = std::make_unique<TMemoryByteStream>(file->ReadAll());
    file.reset();
  }
  fileName_ = fileName;
  bom_ = std::move(bom);
  fileSize_ = memory ? memory->Size() : file->Size();
  file_ = std::move(file);
  memory_ = std::move(memory);
  LogFallback = true;
  loggedFallback_ = false;
  // The first block serves the encoding guess and the checks of the head, and
  // stays in the window for the first lines. It is no bigger than the guess needs:
  // a file is opened for its sample too, which reads only a few lines.
  ReadMore(static_cast<size_t>(kGuessBytes));
  SetEncodingName(kEncodingAutoDetect);
}

void TBlockTextReader::OpenStream(const std::string& fileName, std::unique_ptr<TSequentialSource> stream,
                                  int64_t lastWrite, int64_t packedSize) {
  // The size is known once the end is reached; until then the end is as far
  // away as can be.
  stream_ = std::move(stream);
  streamPos_ = 0;
  fileName_ = fileName;
  fileSize_ = kUnknownSize;
  lastWrite_ = lastWrite;
  openSize_ = packedSize;
  LogFallback = true;
  loggedFallback_ = false;
  tallied_ = false;
  // The mark and the unit of line feeds come from the first plain bytes, which
  // stay in the window for the first lines (and for the sample that is read
  // before the run, so standard input need not be read twice).
  tally_ = TLineFeedTally(TLineFeedUnit::Byte);
  winStart_ = 0;
  winLen_ = 0;
  const size_t first = static_cast<size_t>(kGuessBytes);
  GrowWindow(first);
  size_t n = ReadStream(raw_.get(), first);
  winLen_ = n;
  if (n < first && sourceError_.empty()) fileSize_ = static_cast<int64_t>(n);
  std::string_view head(raw_.get(), std::min<size_t>(n, 4));
  bom_ = BomFromBytes(head);
  tally_ = TLineFeedTally(LineFeedUnitOf(head));
  Tally(0, raw_.get(), n);
  CheckTallied();
  SetEncodingName(kEncodingAutoDetect);
}

size_t TBlockTextReader::ReadStream(char* buffer, size_t want) {
  // The good bytes before a fault are the file's too: the fault waits until the
  // lines they hold have been delivered (FillBlock raises it then).
  size_t got = 0;
  if (!sourceError_.empty()) return 0;
  try {
    while (got < want) {
      size_t k = stream_->Read(buffer + got, want - got);
      if (k == 0) break;
      got += k;
    }
  } catch (const EDecompressError& e) {
    sourceError_ = e.what();
    sourceDataFault_ = true;
  } catch (const EInOutError& e) {
    sourceError_ = e.what();
    sourceDataFault_ = false;
  }
  streamPos_ += static_cast<int64_t>(got);
  return got;
}

void TBlockTextReader::SeekStream(int64_t position) {
  if (position < streamPos_) {
    stream_->Rewind();
    streamPos_ = 0;
    sourceError_.clear();
  }
  char skip[65536];
  while (streamPos_ < position) {
    size_t want = static_cast<size_t>(std::min<int64_t>(sizeof skip, position - streamPos_));
    const int64_t at = streamPos_;
    size_t n = ReadStream(skip, want);
    Tally(at, skip, n);
    if (n < want) {
      if (sourceError_.empty()) fileSize_ = streamPos_;
      CheckTallied();
      break;
    }
  }
}

void TBlockTextReader::CheckTallied() {
  if (tallied_ || tally_.Bytes() < fileSize_ || !sourceError_.empty()) return;
  tallied_ = true;
  // A compressed file is remembered under its own stamp; standard input is not.
  if (stream_ && openSize_ >= 0 && lastWrite_ != 0)
    TFileLineCountCache::Remember(fileName_, tally_.Lines(), lastWrite_, static_cast<uint64_t>(openSize_));
}

[[noreturn]] void TBlockTextReader::FailSource() {
  const std::string where = "Line " + std::to_string(lineNo_ + 1) + " of " +
                            (IsStandardInput(fileName_) ? std::string("standard input") : "file \"" + fileName_ + "\"");
  if (sourceDataFault_)
    throw EDecompressError(where + " could not be read: " + sourceError_ +
                           ". Every line before it was read; the rest of the data is lost");
  throw EInOutError(where + " could not be read: " + sourceError_);
}

void TBlockTextReader::Tally(int64_t offset, const char* data, size_t n) {
  const int64_t done = tally_.Bytes();
  if (tallied_ || offset > done || offset + static_cast<int64_t>(n) <= done) return;
  size_t skip = static_cast<size_t>(done - offset);
  tally_.Add(data + skip, n - skip);
  if (!stream_ && tally_.Bytes() >= fileSize_) {
    tallied_ = true;
    // A file that shrank while it was read is not the file the stamp names.
    if (fileSize_ == openSize_) TFileLineCountCache::Remember(fileName_, tally_.Lines(), lastWrite_, static_cast<uint64_t>(openSize_));
  }
}

int64_t TBlockTextReader::LineCountEstimate() const {
  if (tallied_) return tally_.Lines();
  if (stream_) {
    // Projected by the raw bytes taken so far: a compressed file's progress goes
    // by its compressed bytes. Standard input has no size to project to.
    const int64_t raw = stream_->RawPosition(), total = stream_->RawSize();
    if (total <= 0 || raw <= 0) return -1;
    const int64_t feeds = tally_.Feeds();
    long double projected = static_cast<long double>(feeds) * static_cast<long double>(total) / static_cast<long double>(raw);
    return std::max(static_cast<int64_t>(projected) + 1, feeds + 1);
  }
  const int64_t bytes = tally_.Bytes();
  if (bytes <= 0) return fileSize_ == 0 ? 0 : -1;
  const int64_t feeds = tally_.Feeds();
  // The rest of the file is taken to hold lines as dense as the part read.
  long double projected = static_cast<long double>(feeds) * static_cast<long double>(fileSize_) / static_cast<long double>(bytes);
  int64_t estimate = static_cast<int64_t>(projected) + 1;
  return std::max(estimate, feeds + 1);
}

void TBlockTextReader::SetEncodingName(const std::string& name) {
  if (!name.empty() && name != kEncodingAutoDetect)
    encodingName_ = name;
  else if (!bom_.empty())
    encodingName_ = BomToEncodingName(bom_);
  else
    encodingName_ = GuessWithoutMark();
  TLogger& log = TLog::Global();
  if (log.Enabled(llDebug)) log.Debug("BlockTextReader EncodingName " + encodingName_);
  if (encodingName_ == kEncodingUnicodeBigEndian)
    decoder_ = TDecoder::Utf16BE;
  else if (encodingName_ == kEncodingUnicode)
    decoder_ = TDecoder::Utf16LE;
  else if (encodingName_ == kEncodingUtf8)
    decoder_ = TDecoder::Utf8;
  else
    decoder_ = TDecoder::Ansi;
  ansi_ = &AnsiCodePage();
  std::string ascii;
  for (int c = 1; c < 128; ++c) ascii.push_back(static_cast<char>(c));
  ansiKeepsAscii_ = ansi_->IsSingleByte() && ansi_->Decode(ascii) == ascii;
  ansiTable_.reset();
  if (ansiKeepsAscii_) {
    ansiTable_ = std::make_unique<TAnsiTable>();
    for (int b = 0; b < 0x100; ++b) {
      std::string u = b < 0x80 ? std::string(1, static_cast<char>(b)) : ansi_->Decode(std::string(1, static_cast<char>(b)));
      size_t len = std::min<size_t>(u.size(), 3);
      std::memcpy(ansiTable_->bytes[b], u.data(), len);
      ansiTable_->length[b] = static_cast<unsigned char>(len);
    }
  }
  Reset();
}

std::string TBlockTextReader::HeadBytes(size_t n) const {
  n = static_cast<size_t>(std::min<int64_t>(fileSize_, static_cast<int64_t>(n)));
  if (memory_) return std::string(memory_->Bytes().data(), n);
  if (winStart_ == 0 && winLen_ >= n) return std::string(WindowData(), n);
  if (stream_) {
    // The whole text is in the window, or all of it that could be decoded.
    if (winStart_ == 0 && (fileSize_ == static_cast<int64_t>(winLen_) || !sourceError_.empty()))
      return std::string(WindowData(), winLen_);
    return ReadHeadBytes(fileName_, n);
  }
  std::string bytes(n, '\0');
  bytes.resize(file_ ? file_->ReadAt(0, bytes.data(), n) : 0);
  return bytes;
}

std::string TBlockTextReader::GuessWithoutMark() const {
  // Nearly every text file here is UTF-8 without a mark; ANSI files rarely form
  // valid UTF-8 by chance once they hold a non-ASCII character.
  const size_t n = static_cast<size_t>(std::min<int64_t>(fileSize_, kGuessBytes));
  std::string copy;
  std::string_view head;
  if (memory_) {
    head = std::string_view(memory_->Bytes().data(), n);
  } else if (winStart_ == 0 && winLen_ >= n) {
    head = std::string_view(WindowData(), n);
  } else {
    copy = HeadBytes(n);
    head = copy;
  }
  if (head.size() >= 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(head.data());
    if (b[0] == 0 && b[2] == 0) return kEncodingUnicodeBigEndian;
    if (b[1] == 0 && b[3] == 0) return kEncodingUnicode;
  }
  if (static_cast<int64_t>(head.size()) < fileSize_) {
    // A character cut by the end of the probe is no fault of the file.
    size_t k = head.size();
    while (k > 0 && head.size() - k < 3 && (static_cast<unsigned char>(head[k - 1]) & 0xC0) == 0x80) --k;
    if (k > 0 && static_cast<unsigned char>(head[k - 1]) >= 0xC0) head = head.substr(0, k - 1);
  }
  return IsStrictUtf8(head) ? kEncodingUtf8 : kEncodingAnsi;
}

void TBlockTextReader::SetStartPosition(int64_t position, int64_t lineNo) {
  startPosition_ = std::clamp<int64_t>(position, 0, fileSize_);
  startLineNo_ = lineNo < 0 ? 0 : lineNo;
  Reset();
}

int64_t TBlockTextReader::LineEndOffset() const {
  if (linePos_ >= text_.size()) return textRawEnd_;
  if (inPlace_) return textRawStart_ + static_cast<int64_t>(linePos_);
  MapLines();
  return textRawStart_ + static_cast<int64_t>(mapPos_);
}

int64_t TBlockTextReader::LineStartOffset() const {
  if (blockLines_ == 0) return textRawStart_;
  if (inPlace_) return textRawStart_ + static_cast<int64_t>(lineStartPos_);
  MapLines();
  return textRawStart_ + static_cast<int64_t>(mapPrev_);
}

// Counts the raw bytes' lines of the block up to the current one; each call goes
// on from where the last one stopped, so a block is scanned once in all.
void TBlockTextReader::MapLines() const {
  const char* raw = WindowData() + (textRawStart_ - winStart_);
  const size_t n = static_cast<size_t>(textRawEnd_ - textRawStart_);
  const bool wide = decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE;
  const size_t hi = decoder_ == TDecoder::Utf16LE ? 1 : 0;
  auto unitIs = [&](size_t k, char c) { return k + 1 < n && raw[k + hi] == 0 && raw[k + 1 - hi] == c; };
  while (mapLines_ < blockLines_ && mapPos_ < n) {
    mapPrev_ = mapPos_;
    size_t k = mapPos_;
    if (!wide) {
      k = static_cast<size_t>(FindBreak(raw + k, raw + n) - raw);
      if (k < n) k += (raw[k] == '\r' && k + 1 < n && raw[k + 1] == '\n') ? 2 : 1;
    } else {
      while (k + 1 < n && !unitIs(k, '\n') && !unitIs(k, '\r')) k += 2;
      if (k + 1 < n) {
        const bool cr = unitIs(k, '\r');
        k += 2;
        if (cr && unitIs(k, '\n')) k += 2;
      } else {
        k = n;
      }
    }
    mapPos_ = k;
    ++mapLines_;
  }
}

void TBlockTextReader::Reset() {
  // Bytes already in the window from the start position are used again, not read again.
  if (winStart_ == startPosition_ && (file_ || memory_ || stream_)) {
    rescan_ = winLen_ > 0;
  } else {
    winStart_ = startPosition_;
    winLen_ = 0;
    rescan_ = false;
  }
  consumed_ = 0;
  pendingCr_ = false;
  // Reading that goes on after a line whose CR ended just before the start
  // position: an LF there belongs to that line.
  if (startPosition_ > 0 && (file_ || memory_)) {
    const bool wide = decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE;
    const int64_t unit = wide ? 2 : 1;
    char u[2] = {0, 0};
    if (startPosition_ >= unit) {
      if (memory_)
        std::memcpy(u, memory_->Bytes().data() + startPosition_ - unit, static_cast<size_t>(unit));
      else
        file_->ReadAt(startPosition_ - unit, u, static_cast<size_t>(unit));
      const size_t hi = decoder_ == TDecoder::Utf16LE ? 1 : 0;
      pendingCr_ = wide ? (u[hi] == 0 && u[1 - hi] == '\r') : u[0] == '\r';
    }
  }
  textRawStart_ = textRawEnd_ = startPosition_;
  inPlace_ = true;
  blockLines_ = 0;
  lineStartPos_ = 0;
  mapLines_ = 0;
  mapPos_ = mapPrev_ = 0;
  lastBreak_ = breakBefore_ = {};
  cutCharacter_ = false;
  firstFill_ = true;
  text_ = {};
  linePos_ = 0;
  markOnlyLine_ = false;
  currentLine_.clear();
  lineView_ = {};
  lineCopied_ = true;
  lineNo_ = startLineNo_;
  fallbackLine_ = 0;
  if (winLen_ == 0 && rawSize_ > 4 * limits_.BlockSize) {  // left from a very long line
    raw_.reset();
    rawSize_ = 0;
  }
  if (decoded_.size() > 8 * limits_.BlockSize) std::string().swap(decoded_);
  if (scratchSize_ > 16 * limits_.BlockSize) {
    scratch_.reset();
    scratchSize_ = 0;
  }
}

bool TBlockTextReader::BytesRemain() const {
  return consumed_ < winLen_ || winStart_ + static_cast<int64_t>(winLen_) < fileSize_ || !sourceError_.empty();
}

const char* TBlockTextReader::WindowData() const {
  static const char none = 0;  // an empty window is still a valid place
  return memory_ ? memory_->Bytes().data() + winStart_ : raw_ ? raw_.get() : &none;
}

bool TBlockTextReader::ReadMore(size_t most) {
  int64_t readPos = winStart_ + static_cast<int64_t>(winLen_);
  if (readPos >= fileSize_) return false;
  const size_t block = std::min(limits_.BlockSize, most);
  size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block), fileSize_ - readPos));
  if (memory_) {
    Tally(readPos, memory_->Bytes().data() + readPos, want);
    winLen_ += want;
    return true;
  }
  if (rawSize_ < winLen_ + want) GrowWindow(winLen_ + want);
  if (stream_) {
    if (streamPos_ != readPos) SeekStream(readPos);
    if (streamPos_ != readPos) return false;  // the data ended (or failed) before it
    size_t n = ReadStream(raw_.get() + winLen_, want);
    Tally(readPos, raw_.get() + winLen_, n);
    winLen_ += n;
    if (n < want && sourceError_.empty()) fileSize_ = readPos + static_cast<int64_t>(n);
    CheckTallied();
    return n > 0;
  }
  size_t n = file_->ReadAt(readPos, raw_.get() + winLen_, want);
  Tally(readPos, raw_.get() + winLen_, n);
  winLen_ += n;
  if (n < want) fileSize_ = readPos + static_cast<int64_t>(n);  // the file shrank while open
  return n > 0;
}

void TBlockTextReader::GrowWindow(size_t need) {
  // The first window leaves room for the part line a block ends with, so the
  // next block mostly fits without growing; a longer line doubles it.
  size_t size = rawSize_ == 0 ? need + need / 8 : std::max(need, rawSize_ * 2);
  auto bigger = std::make_unique_for_overwrite<char[]>(size);
  if (winLen_ > 0) std::memcpy(bigger.get(), raw_.get(), winLen_);
  raw_ = std::move(bigger);
  rawSize_ = size;
}

size_t TBlockTextReader::FindLastBreak(const char* data, size_t from, size_t to) const {
  if (decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE) {
    const size_t hi = decoder_ == TDecoder::Utf16LE ? 1 : 0;  // index of the unit's high byte
    for (size_t k = to & ~size_t{1}; k >= from + 2; k -= 2) {
      const char* u = data + k - 2;
      if (u[hi] == 0 && (u[1 - hi] == '\n' || u[1 - hi] == '\r')) return k;
    }
    return kNoBreak;
  }
  for (size_t k = to; k > from; --k) {
    char c = data[k - 1];
    if (c == '\n' || c == '\r') return k;
  }
  return kNoBreak;
}

void TBlockTextReader::KeepLine() {
  CurrentLine();
  lineView_ = currentLine_;
}

void TBlockTextReader::FillBlock() {
  KeepLine();  // the block's text goes, the current line stays readable
  text_ = {};
  linePos_ = 0;
  // The previous block's lines are all delivered: its bytes can go.
  if (consumed_ > 0) {
    if (!memory_) std::memmove(raw_.get(), raw_.get() + consumed_, winLen_ - consumed_);
    winStart_ += static_cast<int64_t>(consumed_);
    winLen_ -= consumed_;
    consumed_ = 0;
  }
  const bool wide = decoder_ == TDecoder::Utf16LE || decoder_ == TDecoder::Utf16BE;
  const size_t unit = wide ? 2 : 1;
  const size_t hi = decoder_ == TDecoder::Utf16LE ? 1 : 0;
  auto isUnit = [&](const char* u, char c) { return wide ? (u[hi] == 0 && u[1 - hi] == c) : *u == c; };

  // Find the cut: right after the last line break of the window, reading on in
  // block-size steps while the window holds none. The bytes kept from the previous
  // block hold no break, so only new bytes are searched.
  size_t skip = 0;
  bool crChecked = !pendingCr_;
  size_t scanned = rescan_ ? 0 : winLen_ & ~(unit - 1);
  rescan_ = false;
  size_t cut;
  bool endsAtBreak = false;
  for (;;) {
    if (!crChecked && winLen_ >= unit) {
      if (isUnit(WindowData(), '\n')) {  // the LF of a CR LF cut between two blocks
        skip = unit;
        if (lastBreak_ == "\r") lastBreak_ = "\r\n";
      }
      crChecked = true;
      scanned = std::max(scanned, skip);
    }
    size_t found = FindLastBreak(WindowData(), scanned, winLen_);
    if (found != kNoBreak) {
      cut = found;
      endsAtBreak = true;
      break;
    }
    scanned = winLen_ & ~(unit - 1);
    if (winLen_ - skip > limits_.MaxLineBytes)
      throw ETextDecodeError("Line " + std::to_string(lineNo_ + 1) + " of file \"" + fileName_ +
                             "\" is longer than " + std::to_string(limits_.MaxLineBytes) + " bytes");
    if (!ReadMore()) {
      if (!sourceError_.empty()) FailSource();
      if (IsStandardInput(fileName_) && winLen_ > skip && !AllZero(WindowData() + skip, winLen_ - skip))
        // A pipe whose writer stopped midway ends like any other; a last line
        // without its break is the one sign of it, and a cut row is no row.
        throw EDecompressError("Standard input ended inside line " + std::to_string(lineNo_ + 1) +
                          " (it has no line break): the data may be cut off; that line was not read");
      cut = winLen_;
      break;
    }
  }

  const char* data = WindowData();
  try {
    DecodeBlock(std::string_view(data + skip, cut > skip ? cut - skip : 0), winStart_ + static_cast<int64_t>(skip));
  } catch (const TNulFound& nul) {
    // The lines before the one holding the NUL are sound: they go out first, and
    // the next fill, which starts at that line, fails.
    size_t at = static_cast<size_t>(nul.offset - winStart_);
    size_t brk = FindLastBreak(data, skip, at);
    if (brk == kNoBreak || brk <= skip)
      throw ETextDecodeError("Line " + std::to_string(lineNo_ + 1) + " of file \"" + fileName_ +
                             "\" holds a NUL character at byte " + std::to_string(nul.offset) +
                             ": it is binary or not in the encoding \"" + encodingName_ + "\"");
    cut = brk;
    endsAtBreak = true;
    DecodeBlock(std::string_view(data + skip, cut - skip), winStart_ + static_cast<int64_t>(skip));
  }
  textRawStart_ = winStart_ + static_cast<int64_t>(skip);
  textRawEnd_ = winStart_ + static_cast<int64_t>(cut > skip ? cut : skip);
  blockLines_ = 0;
  lineStartPos_ = 0;
  mapLines_ = 0;
  mapPos_ = mapPrev_ = 0;
  if (firstFill_ && text_.substr(0, 3) == kUtf8Mark) {
    // The mark is no character of the first line; a mark alone is one empty line.
    linePos_ = 3;
    markOnlyLine_ = text_.size() == 3;
  }
  firstFill_ = false;
  pendingCr_ = endsAtBreak && cut >= skip + unit && isUnit(data + cut - unit, '\r');
  consumed_ = cut;
}

void TBlockTextReader::FailNul(int64_t offset) const { throw TNulFound{offset}; }

std::string_view TBlockTextReader::DropNulPadding(std::string_view raw, int64_t rawOffset) const {
  const void* p = std::memchr(raw.data(), 0, raw.size());
  if (!p) return raw;
  size_t i = static_cast<size_t>(static_cast<const char*>(p) - raw.data());
  if (!AllZero(raw.data() + i, raw.size() - i)) FailNul(rawOffset + static_cast<int64_t>(i));
  return raw.substr(0, i);
}

void TBlockTextReader::DecodeBlock(std::string_view raw, int64_t rawOffset) {
  inPlace_ = false;
  switch (decoder_) {
    case TDecoder::Utf16LE:
    case TDecoder::Utf16BE: {
      size_t need = Utf16ToUtf8MaxSize(raw.size());
      char* out = Scratch(need);
      // Blocks end at line breaks: only the file's last one can end in half a unit.
      if (raw.size() % 2 != 0) cutCharacter_ = true;
      size_t len = Utf16ToUtf8(raw, decoder_ == TDecoder::Utf16BE, out);
      std::string_view text(out, len);
      if (const void* nul = std::memchr(text.data(), 0, text.size())) {
        // U+0000 comes only from a zero code unit: find it among the bytes.
        size_t k = 0;
        while (k + 1 < raw.size() && (raw[k] != 0 || raw[k + 1] != 0)) k += 2;
        if (!AllZero(raw.data() + k, raw.size() - k)) FailNul(rawOffset + static_cast<int64_t>(k));
        text = text.substr(0, static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
      }
      text_ = text;
      return;
    }
    case TDecoder::Utf8:
      raw = DropNulPadding(raw, rawOffset);
      if (IsStrictUtf8(raw)) {
        text_ = raw;
        inPlace_ = true;
        return;
      }
      DecodeMixed(raw);
      return;
    case TDecoder::Ansi:
      raw = DropNulPadding(raw, rawOffset);
      if (ansiKeepsAscii_ && IsAscii(raw)) {
        text_ = raw;
        inPlace_ = true;
        return;
      }
      break;
  }
  DecodeAnsi(raw);
}

void TBlockTextReader::DecodeMixed(std::string_view raw) {
  // One bad line must not garble the others: only the lines that are not UTF-8
  // are read with the ANSI code page. Lines never split a character (LF and CR
  // are no part of a multi-byte one), so each is judged alone.
  mixed_.clear();
  mixed_.reserve(raw.size() + raw.size() / 2);
  const char* p = raw.data();
  const char* end = p + raw.size();
  if (firstFill_ && raw.substr(0, 3) == kUtf8Mark) {
    mixed_.append(kUtf8Mark);
    p += 3;
  }
  int64_t line = lineNo_ + 1;
  while (p < end) {
    const char* q = FindBreak(p, end);
    std::string_view text(p, static_cast<size_t>(q - p));
    if (IsStrictUtf8(text)) {
      mixed_.append(text);
    } else {
      if (fallbackLine_ == 0) fallbackLine_ = line;
      ansi_->DecodeAppend(text, mixed_);
    }
    if (q < end) {
      size_t brk = (*q == '\r' && q + 1 < end && q[1] == '\n') ? 2 : 1;
      mixed_.append(q, brk);
      q += brk;
    }
    p = q;
    ++line;
  }
  decoded_.swap(mixed_);
  text_ = decoded_;
}

void TBlockTextReader::DecodeAnsi(std::string_view raw) {
  if (!ansiTable_) {  // a multi-byte page: through the code page itself
    decoded_.clear();
    ansi_->DecodeAppend(raw, decoded_);
    text_ = decoded_;
    return;
  }
  const size_t need = raw.size() * 3 + 16;  // each byte gives at most 3; 4 are stored at once
  char* const start = Scratch(need);
  const auto* s = reinterpret_cast<const unsigned char*>(raw.data());
  const size_t n = raw.size();
  const TAnsiTable& t = *ansiTable_;
  char* o = start;
  size_t i = 0;
  auto one = [&](unsigned char c) {
    std::memcpy(o, t.bytes[c], 4);
    o += t.length[c];
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time: an ASCII run is copied as it is; a window with other
  // bytes goes through the table whole, so mixed text costs one branch per window.
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (!_mm_movemask_epi8(v)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
      o += 16;
    } else {
      for (size_t k = 0; k < 16; ++k) one(s[i + k]);
    }
  }
#endif
  for (; i < n; ++i) one(s[i]);
  text_ = std::string_view(start, static_cast<size_t>(o - start));
}

char* TBlockTextReader::Scratch(size_t need) {
  if (scratchSize_ < need) {
    scratch_.reset();  // the old block's text is no longer needed
    size_t size = std::max(need, scratchSize_ * 2);
    scratch_ = std::make_unique_for_overwrite<char[]>(size);
    scratchSize_ = size;
  }
  return scratch_.get();
}

bool TBlockTextReader::HasMoreLines() {
  while (!LineInBuffer() && BytesRemain()) FillBlock();
  return LineInBuffer();
}

void TBlockTextReader::ReadLine() {
  while (!LineInBuffer() && BytesRemain()) FillBlock();
  breakBefore_ = lastBreak_;
  lastBreak_ = {};
  if (linePos_ < text_.size()) {
    // A line ends at CR LF, LF or a lone CR; a break at the very end of the text
    // leaves nothing behind it, so it gives no empty last line.
    const char* base = text_.data();
    const char* end = base + text_.size();
    const char* p = base + linePos_;
    lineStartPos_ = linePos_;
    ++blockLines_;
    const char* q = FindBreak(p, end);
    lineView_ = std::string_view(p, static_cast<size_t>(q - p));
    lineCopied_ = false;
    if (q < end) {
      const bool crLf = *q == '\r' && q + 1 < end && q[1] == '\n';
      lastBreak_ = crLf ? "\r\n" : *q == '\r' ? "\r" : "\n";
      q += crLf ? 2 : 1;
    }
    linePos_ = static_cast<size_t>(q - base);
  } else {
    lineView_ = {};  // past the end (or the line of a lone byte order mark)
    lineCopied_ = true;
    currentLine_.clear();
    markOnlyLine_ = false;
  }
  ++lineNo_;
  if (lineNo_ == fallbackLine_) {
    if (LogFallback) {
      TLog::Global().Log(llWarn, "line " + std::to_string(lineNo_) + " is not valid UTF-8; read as " + ansi_->Name());
      LogFallback = false;
      loggedFallback_ = true;
    }
    fallbackLine_ = 0;
  }
}

void ReadFirstLines(const std::string& fileName, int count, std::vector<std::string>& lines,
                    const std::string& encodingName) {
  lines.clear();
  if (count <= 0) return;
  TBlockTextReader reader;
  reader.Open(fileName);
  reader.LogFallback = false;  // a preview; the import logs it
  reader.SetEncodingName(encodingName);
  reader.SetStartPosition(0);
  while (static_cast<int>(lines.size()) < count && reader.HasMoreLines()) {
    reader.ReadLine();
    lines.push_back(TrimRight(reader.CurrentLine()));
  }
}

}  // namespace tabulon
