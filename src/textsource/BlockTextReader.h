// TBlockTextReader: a text file of any size and encoding as a stream of decoded
// UTF-8 lines.
//
// Read this first. The file is read in blocks of about 4 MiB with pread into a
// sliding window, whatever its size (a whole-file copy would cost its size in
// memory). Each block is cut right after its last line
// break (LF, or CR for files that end lines with CR alone), so a block always holds
// whole lines and no multi-byte character is ever split: the bytes after the cut wait
// for the next block. A line longer than a block makes its block grow in block-size
// steps until a break (or the end of the file) turns up. The one state carried from
// block to block is a CR at the very end of a block, whose LF may open the next one.
// The bytes are counted into lines as they are read, so the one pass that reads
// the file also gives its line count (remembered in the line count cache), and a
// Reset while the first block is still in the window reads nothing again.
//
// A block is decoded as a whole, never a character at a time through a virtual call:
// "UTF-8" blocks are validated and cut in place (no copy at all), ANSI blocks that are
// pure ASCII likewise; other ANSI blocks go through the code page's table, UTF-16
// blocks through a vector decoder; single-byte ANSI pages copy ASCII runs 16 bytes
// at a time and look the other bytes up in a table taken from the page. In a "UTF-8" block that is not valid UTF-8
// as a whole, each line that is not is read with the ANSI code page. ReadLine finds the next line end in the block's
// text and copies that one line out; nothing else is kept per line.
//
// NUL characters: a run of NULs that goes on to the end of a block is padding and is
// dropped; a NUL with any other text after it means the file is binary or read in
// the wrong encoding. The lines before the one holding it are delivered; reading
// that line raises ETextDecodeError (naming line and byte), and so does every later
// read, rather than losing the rest silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "textsource/ByteStream.h"
#include "textsource/Decompress.h"
#include "textsource/TxtFileLineCounter.h"

namespace tabulon {

class TAnsiCodePage;

// A file that cannot be read as text in the encoding in force: a NUL character in the
// middle of the text, or a line beyond the line length limit.
class ETextDecodeError : public EError {
 public:
  explicit ETextDecodeError(const std::string& message) : EError(message) {}
};

// Sizes the reader works with; the defaults are the product's, tests shrink them to
// push every boundary case into tiny files.
struct TBlockTextReaderLimits {
  size_t BlockSize = 262144;             // bytes read per step (256 KiB)
  int64_t MemoryCopyLimit = 0;           // files smaller than this are copied whole into memory (tests)
  size_t MaxLineBytes = 268435456;       // longest line accepted (256 MiB of raw bytes)
};

class TBlockTextReader {
 public:
  TBlockTextReader();
  explicit TBlockTextReader(const TBlockTextReaderLimits& limits);
  ~TBlockTextReader();
  TBlockTextReader(const TBlockTextReader&) = delete;
  TBlockTextReader& operator=(const TBlockTextReader&) = delete;

  // Opens the file (closing the previous one), reads its byte order mark and sets the
  // encoding to "Auto Detect". Raises EFOpenError when the file is missing, unreadable
  // or not a regular file; the reader is then closed (no lines).
  void Open(const std::string& fileName);

  // Sets the encoding by name. "Auto Detect" or "" resolve from the mark read at
  // Open; without a mark, a file whose first two characters hold zero bytes
  // alternately is UTF-16, one whose first 1 MiB is valid UTF-8 is "UTF-8", any
  // other is "Ansi". A name outside the five is read as "Ansi". Reading starts
  // again at the start position. Logs "BlockTextReader EncodingName " + name (debug).
  // With "UTF-8", a line that is not valid UTF-8 is read with the ANSI code page
  // and the first such line is logged (warn) when it is delivered, unless
  // LogFallback is false.
  void SetEncodingName(const std::string& name);
  // The resolved name in force (never "Auto Detect").
  const std::string& EncodingName() const { return encodingName_; }

  // Byte offset where reading begins and where Reset returns (clamped to the file);
  // reading starts again there. `lineNo` is the number of lines taken as read
  // before it (LineNo counts on from there), for a reading that continues where an
  // earlier one ended (see LineEndOffset).
  void SetStartPosition(int64_t position, int64_t lineNo = 0);
  int64_t StartPosition() const { return startPosition_; }

  // The byte offset just after the current line and its break: where a reading
  // that stopped after this line goes on (SetStartPosition). A break cut between
  // two blocks (CR | LF) may leave its LF after the offset; reading from there
  // skips it. The file's size once past its last line.
  int64_t LineEndOffset() const;
  // The byte offset where the current line begins (the end of the one before).
  int64_t LineStartOffset() const;

  // Back to the start position: the next ReadLine delivers the first line again.
  void Reset();

  // True while a line remains to be read. May read ahead a block to find out.
  bool HasMoreLines();
  // Moves to the next line (empty when none is left) and counts it in LineNo.
  // Raises ETextDecodeError for a NUL inside the text or an over-long line, and
  // EInOutError when the file cannot be read.
  void ReadLine();
  const std::string& CurrentLine() const {
    if (!lineCopied_) {
      currentLine_.assign(lineView_.data(), lineView_.size());
      lineCopied_ = true;
    }
    return currentLine_;
  }
  // The same text without a copy: valid until the next ReadLine, Reset or Close.
  std::string_view CurrentLineView() const { return lineView_; }
  // Lines delivered since Open or Reset.
  int64_t LineNo() const { return lineNo_; }
  // The line break (CR LF, LF or CR, as the file has it) that ended the line
  // before the current one: a record of several lines keeps its own breaks.
  std::string_view BreakBefore() const { return breakBefore_; }
  // A UTF-16 file whose last character is cut off (an odd number of bytes): what
  // was read of it became U+FFFD.
  bool EndsInsideCharacter() const { return cutCharacter_; }

  // Whether the next line read in the ANSI code page inside a UTF-8 file is
  // logged; logging it clears this, so a file gets one such line in the log.
  bool LogFallback = true;
  // A line was logged so since Open.
  bool LoggedFallback() const { return loggedFallback_; }

  // The file's first bytes, at most n of them.
  std::string HeadBytes(size_t n) const;

  const std::string& FileName() const { return fileName_; }
  const std::string& Bom() const { return bom_; }
  // The size in bytes of the text (decompressed); -1 while a stream's end has not
  // been reached.
  int64_t FileSize() const { return fileSize_ == kUnknownSize ? -1 : fileSize_; }
  // The source is compressed or standard input: read once in order.
  bool IsStream() const { return stream_ != nullptr; }
  // Bytes of the file taken into lines so far, from offset 0: the measure for
  // progress (never the decoded length, which differs for UTF-16).
  int64_t BytePosition() const { return winStart_ + static_cast<int64_t>(consumed_); }

  // The file's line count as the line counter gives it: exact once every byte
  // has been read (it is then remembered in the line count cache too), before
  // that projected from the bytes read so far (never below the lines already
  // seen); -1 before anything was read.
  int64_t LineCountEstimate() const;
  bool LineCountExact() const { return tallied_; }

 private:
  enum class TDecoder { Ansi, Utf8, Utf16LE, Utf16BE };

  void Close();
  void OpenStream(const std::string& fileName, std::unique_ptr<TSequentialSource> stream, int64_t lastWrite,
                  int64_t packedSize);
  size_t ReadStream(char* buffer, size_t want);
  void SeekStream(int64_t position);
  void CheckTallied();
  [[noreturn]] void FailSource();
  bool BytesRemain() const;
  bool LineInBuffer() const { return linePos_ < text_.size() || markOnlyLine_; }
  const char* WindowData() const;
  // Reads the next block (at most `most` bytes) into the window.
  bool ReadMore(size_t most = SIZE_MAX);
  void Tally(int64_t offset, const char* data, size_t n);
  size_t FindLastBreak(const char* data, size_t from, size_t to) const;
  void FillBlock();
  void DecodeBlock(std::string_view raw, int64_t rawOffset);
  void DecodeAnsi(std::string_view raw);
  void DecodeMixed(std::string_view raw);
  std::string GuessWithoutMark() const;
  std::string_view DropNulPadding(std::string_view raw, int64_t rawOffset) const;
  // Raises TNulFound: FillBlock turns it into the lines before it, or the error.
  [[noreturn]] void FailNul(int64_t offset) const;

  TBlockTextReaderLimits limits_;
  std::string fileName_;
  std::string bom_;
  std::string encodingName_;
  TDecoder decoder_ = TDecoder::Ansi;
  const TAnsiCodePage* ansi_ = nullptr;  // not owned: the process's code page
  bool ansiKeepsAscii_ = false;          // the page decodes ASCII bytes to themselves
  // For such a single-byte page: the UTF-8 form of every byte (up to 3 bytes each).
  struct TAnsiTable {
    char bytes[256][4];
    unsigned char length[256];
  };
  std::unique_ptr<TAnsiTable> ansiTable_;
  std::unique_ptr<TFileByteStream> file_;
  std::unique_ptr<TMemoryByteStream> memory_;  // the whole file, when it is small
  // A compressed file or standard input: read once in order (rewound to start over).
  std::unique_ptr<TSequentialSource> stream_;
  int64_t streamPos_ = 0;       // plain bytes taken from stream_
  std::string sourceError_;     // stream_ failed after the bytes in the window
  bool sourceDataFault_ = false;
  static constexpr int64_t kUnknownSize = INT64_MAX;
  int64_t fileSize_ = 0;
  int64_t startPosition_ = 0;
  int64_t startLineNo_ = 0;

  // Where the block's text lies in the file: [textRawStart_, textRawEnd_). When it
  // is the raw bytes themselves (inPlace_), a text offset is a file offset too;
  // otherwise the raw line breaks are counted up to the line asked about (the
  // decoded text has exactly the raw bytes' breaks).
  int64_t textRawStart_ = 0;
  int64_t textRawEnd_ = 0;
  bool inPlace_ = false;
  int64_t blockLines_ = 0;         // lines delivered from the block's text
  size_t lineStartPos_ = 0;        // where the current line begins in text_
  mutable int64_t mapLines_ = 0;   // raw lines of the block mapped so far
  mutable size_t mapPos_ = 0;      // and the raw offset (from textRawStart_) after them
  mutable size_t mapPrev_ = 0;     // the raw offset after the line before those
  void MapLines() const;

  // The window: bytes from file offset winStart_, winLen_ of them; the first
  // consumed_ belong to the block whose lines are being delivered.
  // The window's bytes when streaming from the file; left uninitialised, so only
  // the pages the reads fill cost time and become resident.
  std::unique_ptr<char[]> raw_;
  size_t rawSize_ = 0;
  void GrowWindow(size_t need);
  int64_t winStart_ = 0;
  size_t winLen_ = 0;
  size_t consumed_ = 0;
  bool pendingCr_ = false;  // the last block ended with CR
  bool rescan_ = false;     // the window was kept by Reset: its breaks are not known yet
  TLineFeedTally tally_;    // line feeds of the bytes [0, tally_.Bytes()) of the file
  bool tallied_ = false;    // the tally covers the whole file
  int64_t lastWrite_ = 0;   // the file's stamp at Open, for the line count cache
  int64_t openSize_ = 0;
  bool firstFill_ = true;

  std::string decoded_;    // text of a block that could not be used in place
  // Room for a block decoded by table or from UTF-16, sized for the worst case
  // but left uninitialised: only the pages the text fills become resident.
  std::unique_ptr<char[]> scratch_;
  size_t scratchSize_ = 0;
  char* Scratch(size_t need);
  std::string_view text_;  // text of the current block
  size_t linePos_ = 0;     // where the next line starts in text_
  bool markOnlyLine_ = false;  // the first block was a byte order mark alone: one empty line
  std::string mixed_;       // the next block's text while lines are decoded one by one
  // The current line: a view into the block's text, copied only when asked for as
  // a string or when the block it points into is about to go.
  std::string_view lineView_;
  mutable std::string currentLine_;
  mutable bool lineCopied_ = true;
  void KeepLine();
  int64_t lineNo_ = 0;
  std::string_view lastBreak_;    // the break that ended the current line (a literal)
  std::string_view breakBefore_;  // the one that ended the line before it
  bool cutCharacter_ = false;
  int64_t fallbackLine_ = 0;   // number of the first line read as ANSI in the current block, 0: none
  bool loggedFallback_ = false;
};

// Clears `lines` and fills it with at most `count` lines from the start of the file,
// read with the given encoding name, each without its trailing characters of code
// up to 32. Raises what Open and ReadLine raise.
void ReadFirstLines(const std::string& fileName, int count, std::vector<std::string>& lines,
                    const std::string& encodingName);

}  // namespace tabulon
