// The user manual: HTML pages, one folder per language, in manual/ of the
// install directory, or in the build tree when the program runs from there.
// The Help commands open its pages in the desktop's browser.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

class FileSystem;

inline constexpr std::string_view kManualIndexPage = "index.html";
// The page about the Find and Replace dialogs.
inline constexpr std::string_view kManualSearchPage = "search.html";

// The manual's folder for an interface language: "en" for English (1252),
// "zh" for the built-in texts (Chinese), which every other language shows.
std::string_view ManualLanguageFolder(int language);

// The folders that may hold the manual, in the order they are searched:
// <installDir>manual, then the build tree's (when the program was built with one).
std::vector<std::string> ManualRoots(const std::string& installDir);

// The file of `page` (a file name such as "index.html"): the first root that
// has it in the language's folder, else in another language's; nullopt when
// no root has it.
std::optional<std::string> FindManualPage(const std::vector<std::string>& roots, int language, std::string_view page,
                                          FileSystem& fs);

// Help requests that follow the previous one within a second are ignored: a
// held F1 repeats, and every request would open another page in the browser.
class HelpRequestGate {
 public:
  static constexpr std::int64_t kQuietMs = 1000;
  // Whether a request at `nowMs` (a monotonic clock) is carried out.
  bool Allow(std::int64_t nowMs);

 private:
  std::optional<std::int64_t> last_;
};

}  // namespace kastrell
