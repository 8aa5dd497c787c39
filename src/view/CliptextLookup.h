// F2 (expand from the cliptext titles): the items of the cliptext window the
// view looks a word up in. The view knows nothing of the side window: the
// front end installs a source while its cliptext page exists.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kastrell {

struct CliptextEntry {
  std::u16string title, body;  // as shown and as inserted
};

using CliptextSource = std::function<std::vector<CliptextEntry>()>;
// The installed source; empty while there is no cliptext window.
CliptextSource& AppCliptextSource();

// The items a key stands for: the first title equal to it ignoring case;
// without one, every title that begins with it ignoring case, in list order.
std::vector<std::size_t> MatchCliptextTitles(const std::vector<CliptextEntry>& items, std::u16string_view key);

}  // namespace kastrell
