/*
 * Keeps the paper plug-in's books on disk. CPaperBook::Order appends a CSV line to orders.csv,
 * books it in the in-memory CLedger, then rewrites ledger.csv whole from CLedger::Text through
 * ReplaceFile. On construction and Reload the ledger is rebuilt from ledger.csv by CLedger::Parse,
 * which empties it on any bad line. CsvField and SplitCsv are the quoting pair that both files
 * use.
 */
#include "orders/plugins/paperledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "orders/odexapi.h"

namespace paper {

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// Makes `folder` and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder) {
  // Makes each prefix that ends before a slash, then the whole path: "a/b" makes "a", then "a/b".
  // Starting at 1 skips the root of an absolute path. EEXIST is accepted even when the name is a
  // file, so the final stat checks for a folder.
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') {
      const std::string part = folder.substr(0, at);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat info {};
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write is retried, and a zero-byte write counts as failure so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces `path` with `text` through a temporary file renamed over it.
bool ReplaceFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // fsync puts the new contents on disk before the rename replaces the old file. On any failure
  // the temporary file is removed and path keeps its old text.
  const bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// A missing or unreadable file reads as "", which Parse takes as an empty ledger without error, so
// a first run starts empty with no message.
std::string ReadFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// True only when the whole non-empty field is a number: "12x" and "" are rejected.
bool ParseDouble(const std::string& text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}

bool ParseInt(const std::string& text, int64_t* value) {
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end == text.c_str() + text.size();
}

}  // namespace

// Marks each holding at its last order price; for a short, the negative position flips the sign:
// -5 held at 110 with last 100 gives (100 - 110) * -5 = 50.
double CAccount::OpenProfit() const {
  double open = 0;
  for (const auto& [symbol, h] : holdings) {
    open += (h.last - h.average) * static_cast<double>(h.position);
  }
  return open;
}

bool CLedger::Book(const std::string& account, const std::string& symbol, const std::string& side,
                   int32_t quantity, double price) {
  int64_t delta = 0;
  if (side == ODEX_SIDE_BUY) {
    delta = quantity;
  } else if (side == ODEX_SIDE_SELL || side == ODEX_SIDE_SHORT) {
    delta = -static_cast<int64_t>(quantity);
  }
  if (delta == 0 || quantity < 1) return false;
  CAccount& a = m_accounts[account];
  CHolding& h = a.holdings[symbol];
  // Cash moves by the whole order, including any part that crosses zero: buying 10 at 100 takes
  // 1000.
  a.cash -= static_cast<double>(delta) * price;
  h.last = price;
  const int64_t before = h.position;
  const int64_t after = before + delta;
  // Example: flat, then BUY 10 at 100 gives an average of (0*0 + 100*10) / 10 = 100; a further BUY
  // 10 at 110 gives 105.
  if (before == 0 || (before > 0) == (delta > 0)) {
    // Adding to the position (or opening it): the average moves towards the price.
    const double held = static_cast<double>(before < 0 ? -before : before);
    const double added = static_cast<double>(delta < 0 ? -delta : delta);
    h.average = (h.average * held + price * added) / (held + added);
  } else {
    // Closing: the closed part realises its profit; a crossing opens the rest at the price.
    const int64_t closable = before < 0 ? -before : before;
    const int64_t asked = delta < 0 ? -delta : delta;
    // Only the held quantity can close. Long 10 at 100, SELL 15 at 110 closes 10, realises 10 * 10
    // * 1 = 100, then opens short 5 at 110. SELL 4 at 90 instead realises -40 and keeps the
    // average of 100.
    const int64_t closed = asked < closable ? asked : closable;
    const double direction = before > 0 ? 1.0 : -1.0;
    a.realised += static_cast<double>(closed) * (price - h.average) * direction;
    if (after == 0) {
      h.average = 0;
    } else if ((after > 0) != (before > 0)) {
      h.average = price;
    }
  }
  h.position = after;
  return true;
}

std::string CLedger::Text() const {
  std::string out = "# A,account,cash,realised / P,account,symbol,position,average,last\n";
  for (const auto& [name, a] : m_accounts) {
    out += "A," + CsvField(name) + "," + Number(a.cash) + "," + Number(a.realised) + "\n";
    for (const auto& [symbol, h] : a.holdings) {
      out += "P," + CsvField(name) + "," + CsvField(symbol) + "," + std::to_string(h.position) +
             "," + Number(h.average) + "," + Number(h.last) + "\n";
    }
  }
  return out;
}

bool CLedger::Parse(const std::string& text) {
  m_accounts.clear();
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = SplitCsv(line);
    bool ok = false;
    if (f.size() == 4 && f[0] == "A") {
      CAccount& a = m_accounts[f[1]];
      ok = ParseDouble(f[2], &a.cash) && ParseDouble(f[3], &a.realised);
    } else if (f.size() == 6 && f[0] == "P") {
      CHolding& h = m_accounts[f[1]].holdings[f[2]];
      ok = ParseInt(f[3], &h.position) && ParseDouble(f[4], &h.average) &&
           ParseDouble(f[5], &h.last);
    }
    if (!ok) {
      m_accounts.clear();
      return false;
    }
  }
  return true;
}

std::string CsvField(const std::string& text) {
  // Quotes only when needed and doubles inner quotes: a"b becomes "a""b", while plain text is
  // returned as it is.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::vector<std::string> SplitCsv(const std::string& line) {
  // Starts with one field, so an empty line gives one empty field and "a,,b" gives three. Carriage
  // returns outside quotes are dropped, so CRLF lines split the same way.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

std::string PaperFolder() {
  const char* home = std::getenv("VELTRIX_HOME");
  if (home != nullptr && *home != '\0') return std::string(home) + "/paper";
  const char* user = std::getenv("HOME");
  // Without HOME the folder is the relative path veltrix/paper, taken from the working directory.
  const std::string base =
      user != nullptr && *user != '\0' ? std::string(user) + "/.local/share/veltrix" : "veltrix";
  return base + "/paper";
}

CPaperBook::CPaperBook(std::string folder) : m_folder(std::move(folder)) {
  Reload();
}

void CPaperBook::Reload() {
  if (!m_ledger.Parse(ReadFile(LedgerPath()))) {
    std::fprintf(stderr, "odexpaper: %s is damaged; starting an empty ledger\n",
                 LedgerPath().c_str());
  }
}

bool CPaperBook::Order(int64_t time, const char* symbol, const char* side, int32_t quantity,
                       const char* orderType, float price, const char* mode, const char* account) {
  auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
  if (!MakeFolders(m_folder)) return false;
  const time_t value = static_cast<time_t>(time);
  struct tm fields {};
  localtime_r(&value, &fields);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &fields);
  char priceText[32];
  std::snprintf(priceText, sizeof priceText, "%.4f", static_cast<double>(price));
  std::string line = CsvField(stamp) + "," + CsvField(text(symbol)) + "," + CsvField(text(side)) +
                     "," + std::to_string(quantity) + "," + CsvField(text(orderType)) + "," +
                     priceText + "," + CsvField(text(mode)) + "," + CsvField(text(account)) + "\n";

  const std::string path = OrdersPath();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat info {};
  // An empty file, new or truncated, gets the heading before the line. The size is read after
  // opening, so a file that this open created counts as empty.
  if (fstat(fd, &info) == 0 && info.st_size == 0) line = std::string(kOrdersHeading) + "\n" + line;
  const bool written = WriteAll(fd, line);
  close(fd);
  if (!written) return false;
  // Booked only after the order line is written. Book's false for an unknown side or a quantity
  // below 1 leaves the ledger as it was, and ledger.csv is still rewritten.
  m_ledger.Book(text(account), text(symbol), text(side), quantity, static_cast<double>(price));
  return SaveLedger();
}

bool CPaperBook::Reset() {
  m_ledger.Reset();
  // The folder may not exist yet if no order has been made, so it is made before the ledger file
  // is replaced.
  return MakeFolders(m_folder) && SaveLedger();
}

bool CPaperBook::SaveLedger() const {
  return ReplaceFile(LedgerPath(), m_ledger.Text());
}

}  // namespace paper
