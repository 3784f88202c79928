#include "dbtarget/DefinedValuesParser.h"


namespace tabulon {

namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(text, pos, hit - pos).append(to);
  return out.append(text, pos, std::string::npos);
}

}  // namespace

void TDefinedValuesParser::SetText(std::string_view text) {
  Lines.clear();
  size_t pos = 0;
  for (;;) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) {
      Lines.emplace_back(text.substr(pos));
      break;
    }
    Lines.emplace_back(text.substr(pos, eol - pos));
    pos = eol + 1;
  }
}

std::string TDefinedValuesParser::Text() const {
  std::string out;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) out += '\n';
    out += Lines[i];
  }
  return out;
}

std::vector<std::string> TDefinedValuesParser::SplitCommandLine(std::string_view text) {
  std::vector<std::string> tokens;
  size_t i = 0, n = text.size();
  for (;;) {
    while (i < n && static_cast<unsigned char>(text[i]) <= 32) ++i;
    // An empty pair of quotes in front of a token is no token of its own.
    while (i + 1 < n && text[i] == '"' && text[i + 1] == '"') {
      i += 2;
      while (i < n && static_cast<unsigned char>(text[i]) <= 32) ++i;
    }
    if (i >= n) break;
    std::string token;
    bool quoted = false;
    while (i < n && (quoted || static_cast<unsigned char>(text[i]) > 32)) {
      if (text[i] == '"')
        quoted = !quoted;
      else
        token += text[i];
      ++i;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

// The two patterns "DEFINE.*" and "&&([\d|\w]+)" are searched for by hand: both
// are plain scans, and the reference's class is ASCII word characters and "|".
void TDefinedValuesParser::CollectDefines() {
  Defines.Clear();
  for (const std::string& line : Lines) {
    // The match runs to the end of the line, so a line holds at most one.
    size_t at = line.find("DEFINE");
    if (at == std::string::npos) continue;
    std::string matched = ReplaceAll(ReplaceAll(line.substr(at), " =", "="), "= ", "=");
    std::vector<std::string> tokens = SplitCommandLine(matched);
    for (size_t k = 1; k < tokens.size(); ++k) Defines.AddLine(tokens[k]);
  }
}

std::string TDefinedValuesParser::Substitute() {
  CollectDefines();
  std::string text = Text();
  if (Defines.Empty()) return text;
  auto nameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '|';
  };
  std::vector<std::string> names;
  for (size_t i = text.find("&&"); i != std::string::npos;) {
    size_t end = i + 2;
    while (end < text.size() && nameChar(text[end])) ++end;
    if (end == i + 2) {
      i = text.find("&&", i + 1);
      continue;
    }
    names.push_back(text.substr(i + 2, end - i - 2));
    i = text.find("&&", end);
  }
  for (const std::string& name : names) {
    int i = Defines.IndexOfName(name);
    if (i < 0) continue;
    text = ReplaceAll(text, "&&" + name, Defines.ValueFromIndex(static_cast<size_t>(i)));
  }
  return text;
}

}  // namespace tabulon
