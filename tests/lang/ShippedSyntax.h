// The shipped syntax files (data/*.stx) loaded the way a document of their
// type gets them: C/C++ in cpp mode, Perl in perl mode, and, for HTML and for
// syntaxes embedded in HTML, the HTML, JavaScript, VBScript and CSS syntaxes
// beside them. Colours are a palette given by the caller.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lang/Highlighter.h"
#include "lang/SyntaxDef.h"

namespace kastrell::test {

inline std::string ShippedDataDir() { return KASTRELL_SHIPPED_DATA_DIR; }

// The names of the shipped syntax files, sorted.
inline std::vector<std::string> ShippedSyntaxNames() {
  std::vector<std::string> names;
  if (DIR* d = opendir(ShippedDataDir().c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".stx") == 0) names.push_back(n);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::unique_ptr<SyntaxDef> LoadShippedSyntax(const std::string& name,
                                                    const std::array<std::uint32_t, 17>& colours) {
  std::ifstream in(ShippedDataDir() + "/" + name, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream ss;
  ss << in.rdbuf();
  auto def = std::make_unique<SyntaxDef>();
  ParseSyntaxBytes(*def, ss.str());
  def->refCount = 1;
  std::copy(colours.begin(), colours.end(), def->colors.begin());
  return def;
}

struct ShippedSyntaxSet {
  std::unique_ptr<SyntaxDef> own, html, js, vbs, css;
  bool isCss = false;
  HighlightSyntaxes Syntaxes() const { return {own.get(), html.get(), js.get(), vbs.get(), css.get(), isCss}; }
};

inline ShippedSyntaxSet LoadShippedSet(const std::string& name, const std::array<std::uint32_t, 17>& colours) {
  ShippedSyntaxSet set;
  set.own = LoadShippedSyntax(name, colours);
  if (!set.own) return set;
  set.isCss = name == "css.stx";
  if (name == "cpp.stx") set.own->specialMode = kSpecialCpp;
  if (name == "perl.stx") set.own->specialMode = kSpecialPerl;
  if (name == "html.stx") {
    set.own->specialMode = kSpecialHtml;
    set.own->htmlEmbedded = false;
  }
  if (set.own->htmlEmbedded && set.own->specialMode == kSpecialHtml) set.own->specialMode = kSpecialNone;
  if (set.own->htmlEmbedded || set.own->specialMode == kSpecialHtml) {
    if (set.own->htmlEmbedded) {
      set.html = LoadShippedSyntax("html.stx", colours);
      if (set.html) set.html->specialMode = kSpecialHtml;
    }
    set.js = LoadShippedSyntax("js.stx", colours);
    set.vbs = LoadShippedSyntax("vb.stx", colours);
    set.css = LoadShippedSyntax("css.stx", colours);
  }
  return set;
}

}  // namespace kastrell::test
