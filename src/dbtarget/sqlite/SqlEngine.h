// The two database engines behind one connection class: the system SQLite for
// plain files and the renamed SQLCipher copy for password-protected files.
#pragma once

#include "dbtarget/sqlite/SqlEngineApi.h"

namespace tabulon {

const TabSqlEngineApi& PlainSqlEngine();
const TabSqlEngineApi& CipherSqlEngine();

// SQLite's result codes and open flags, shared by both engines, for code that must
// not include sqlite3.h.
namespace sqlcode {
inline constexpr int kOk = 0;
inline constexpr int kError = 1;
inline constexpr int kBusy = 5;
inline constexpr int kLocked = 6;
inline constexpr int kNoMem = 7;
inline constexpr int kReadOnly = 8;
inline constexpr int kInterrupt = 9;
inline constexpr int kIoErr = 10;
inline constexpr int kCorrupt = 11;
inline constexpr int kFull = 13;
inline constexpr int kCantOpen = 14;
inline constexpr int kProtocol = 15;
inline constexpr int kMisuse = 21;
inline constexpr int kNotADb = 26;
inline constexpr int kRow = 100;
inline constexpr int kDone = 101;

inline constexpr int kOpenReadOnly = 0x00000001;
inline constexpr int kOpenReadWrite = 0x00000002;
inline constexpr int kOpenCreate = 0x00000004;
inline constexpr int kOpenNoMutex = 0x00008000;
inline constexpr int kOpenFullMutex = 0x00010000;

inline constexpr int kInteger = 1;
inline constexpr int kFloat = 2;
inline constexpr int kText = 3;
inline constexpr int kBlob = 4;
inline constexpr int kNull = 5;
}  // namespace sqlcode

}  // namespace tabulon
