#include "log/FileLogAppender.h"

#include "log/LogUtil.h"

namespace tabulon {

void TFileLogAppender::Append(const std::string& text) { WriteLogLine(FileName, text); }

}  // namespace tabulon
