/*
 * Finds pages of the HTML manual and throttles help requests. ManualRoots gives the folders to
 * search, and FindManualPage tries each root in turn, the interface language's folder first and
 * then the others, taking the first regular file. HelpRequestGate remembers only the time of the
 * last request.
 */
#include "app/Manual.h"

#include "app/Language.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"

#ifndef KASTRELL_MANUAL_BUILD_DIR
// An empty value means no build-tree root is added.
#define KASTRELL_MANUAL_BUILD_DIR ""
#endif

namespace kastrell {

namespace {

constexpr std::string_view kManualLanguages[] = {"en", "zh"};

}  // namespace

std::string_view ManualLanguageFolder(int language) { return language == kEnglishLanguage ? "en" : "zh"; }

std::vector<std::string> ManualRoots(const std::string& installDir) {
  std::vector<std::string> roots{path::Join(installDir, "manual")};
  const std::string build = KASTRELL_MANUAL_BUILD_DIR;
  if (!build.empty() && build != roots.front()) roots.push_back(build);
  return roots;
}

std::optional<std::string> FindManualPage(const std::vector<std::string>& roots, int language, std::string_view page,
                                          FileSystem& fs) {
  std::vector<std::string_view> folders{ManualLanguageFolder(language)};
  for (std::string_view other : kManualLanguages)
    if (other != folders.front()) folders.push_back(other);
  for (const std::string& root : roots) {
    for (std::string_view folder : folders) {
      const std::string file = path::Join(path::Join(root, folder), page);
      FileInfo info;
      if (!fs.Stat(file, info) && info.kind == FileKind::Regular) return file;
    }
  }
  return std::nullopt;
}

bool HelpRequestGate::Allow(std::int64_t nowMs) {
  // The first request always passes. Requests at 0, 600 and 1700 ms: 0 passes, 600 is refused, and
  // 1700 passes because 1700 - 600 = 1100 is at least 1000.
  const bool allow = !last_ || nowMs - *last_ >= kQuietMs;
  // This is stored even on a refusal, so repeats from a held key keep being refused until they
  // pause for kQuietMs.
  last_ = nowMs;
  return allow;
}

}  // namespace kastrell
