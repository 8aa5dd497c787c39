/*
 * Turns the file-type table into on/off states with extensions, resolves each state to MIME types
 * through Qt's database, and updates mimeapps.list from the difference between two such snapshots.
 * The types of every type enabled afterwards are wanted; the types of those enabled before that no
 * one still wants are dropped.
 */
#include "ui/ShellIntegration.h"

#include <QMimeDatabase>
#include <algorithm>

#include "app/MimeApps.h"

namespace kastrell {

std::vector<ShellTypeState> ShellStates(const FileTypeTable& table) {
  std::vector<ShellTypeState> out;
  for (const FileType& t : table.types) out.push_back({t.explorer, t.extensions, t.wildcard});
  return out;
}

std::vector<std::string> MimeTypesOf(const ShellTypeState& type) {
  // One database is shared by all calls and built on first use.
  static const QMimeDatabase db;
  std::vector<std::string> out;
  auto take = [&](const QString& fileName) {
    for (const QMimeType& m : db.mimeTypesForFileName(fileName)) {
      const std::string name = m.name().toStdString();
      // The catch-all type would put Kastrell on every file.
      if (name == "application/octet-stream") continue;
      if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  };
  for (const std::u16string& e : type.extensions)
    if (!e.empty()) take(QStringLiteral("x.") + QString::fromStdU16String(e));
  // A wildcard counts only as an exact file name; one containing * or ? adds nothing.
  if (!type.wildcard.empty() && type.wildcard.find_first_of(u"*?") == std::u16string::npos)
    take(QString::fromStdU16String(type.wildcard));
  return out;
}

bool UpdateShellIntegration(const std::vector<ShellTypeState>& before, const std::vector<ShellTypeState>& after) {
  std::vector<std::string> wanted, dropped;
  for (const ShellTypeState& t : after)
    if (t.on)
      for (std::string& m : MimeTypesOf(t)) wanted.push_back(std::move(m));
  for (const ShellTypeState& t : before)
    if (t.on)
      for (std::string& m : MimeTypesOf(t))
        if (std::find(wanted.begin(), wanted.end(), m) == wanted.end()) dropped.push_back(std::move(m));
  bool anyBefore = std::any_of(before.begin(), before.end(), [](const ShellTypeState& t) { return t.on; });
  // When nothing was enabled before or after, the file is left unwritten and success is reported.
  if (wanted.empty() && !anyBefore) return true;
  return UpdateMimeAppsList(MimeAppsListPath(), wanted, dropped);
}

}  // namespace kastrell
