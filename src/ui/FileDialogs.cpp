#include "ui/FileDialogs.h"

#include <QFileDialog>

#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

QString Text(unsigned id) {
  const std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString ToQ(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

std::optional<SaveAsChoice> QtSaveAsDialog::AskSaveAs(const SaveAsProposal& proposal) {
  QString start = ToQ(proposal.initialDirectory);
  if (!proposal.fileName.empty()) start = start.isEmpty() ? ToQ(proposal.fileName) : start + u'/' + ToQ(proposal.fileName);
  const QString path = QFileDialog::getSaveFileName(parent_, Text(ids::kSaveAsTitle), start);
  if (path.isEmpty()) return std::nullopt;
  return SaveAsChoice{path.toStdString(), proposal.encoding};
}

std::vector<std::string> AskOpenFiles(QWidget* parent, const std::string& startDirectory) {
  const QStringList files = QFileDialog::getOpenFileNames(parent, Text(ids::kOpenTitle), ToQ(startDirectory));
  std::vector<std::string> out;
  for (const QString& f : files) out.push_back(f.toStdString());
  return out;
}

}  // namespace kastrell
