/*
 * Connects the user tools to the main window. It runs configured tools and event tools against a
 * document through DocumentToolHost, keeps the output dock in step with the tool output, and
 * handles the commands of the tools menu, the tool groups and the output window. The constructor
 * creates the ToolRunner around the shared output object, builds and hides the dock, and registers
 * a listener that refreshes the dock and the command states as lines arrive and runs start or end.
 * OnCommand and UpdateCommand map command ids onto these actions. Jumps from output lines, from
 * the caret line and from the Open commands all go through JumpContext and OpenAtLocation.
 * MayClose stops a running tool and saves the dock height that ShowOutputWindow reads back.
 */
#include "ui/UserTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "app/ComboHistory.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "app/IniStore.h"
#include "app/Projects.h"
#include "lang/DocumentSearchHooks.h"
#include "platform/Clipboard.h"
#include "platform/EventLoop.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/Platform.h"
#include "platform/PlatformInteraction.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/Utf.h"
#include "text/DocumentSave.h"
#include "ui/ChildFrame.h"
#include "ui/DocumentWindows.h"
#include "ui/MainWindow.h"
#include "side/DirectoryModel.h"
#include "ui/OutputDock.h"
#include "ui/ToolsPage.h"
#include "view/DocumentSession.h"
#include "view/SelectionText.h"

namespace kastrell {

namespace {

// Tool commands take kMenuTools consecutive ids from kFirstTool, and group commands take
// kUserToolGroups ids from kFirstGroup. OnCommand and UpdateCommand test ranges against these
// bases, so tool i of the current group is kFirstTool + i.
constexpr int kFirstTool = 11459, kFirstGroup = 33173;
constexpr CommandId kStop{32817}, kConfigure{32859}, kOpenAll{33250}, kOpenNext{33267}, kOpenPrevious{33268};
constexpr CommandId kClear{32992}, kHide{32993}, kCopyLine{33021}, kCopyAll{33025}, kPaste{33323};
constexpr CommandId kTabSize{33256}, kShowOutput{12803}, kGoToFile{33096};

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
QString Q(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }

// Directory of the running executable, read from the /proc/self/exe link. readlink does not
// terminate the text, so its length n is used. A failure (n of -1) or an empty result gives an
// empty string.
std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? path::DirName(std::string(buffer, std::size_t(n))) : std::string();
}

// Empty when getcwd fails, for example when the path does not fit in PATH_MAX bytes.
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Joins every line with LF alone and adds nothing after the last line: the lines "a" and "b" give
// "a\nb".
std::u16string WholeText(const TextBuffer& b) {
  std::u16string text;
  for (std::int32_t i = 0; i < b.LineCount(); ++i) {
    if (i) text += u'\n';
    text += b.LineView(i);
  }
  return text;
}

// Drops each CR that directly precedes an LF and keeps lone CRs: "a\r\nb\r" becomes "a\nb\r".
std::u16string LfText(std::u16string_view crlf) {
  std::u16string out;
  for (std::size_t i = 0; i < crlf.size(); ++i)
    if (!(crlf[i] == u'\r' && i + 1 < crlf.size() && crlf[i + 1] == u'\n')) out += crlf[i];
  return out;
}

// The $(Prompt) dialog: the typed text (OK), "" (Skip) or nothing (Cancel);
// the field keeps its history under "Combo\Argument".
std::optional<std::u16string> AskToolArgument(QWidget* parent, std::u16string_view toolText) {
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("promptDialog"));
  dialog.setWindowTitle(Q(LoadString(ids::kPromptArgumentTitle)) + QStringLiteral(" - ") +
                        Q(ToolTextWithoutMnemonic(toolText)));
  ComboHistory history = LoadComboHistory(u"Combo\\Argument");
  auto* field = new QComboBox(&dialog);
  field->setObjectName(QStringLiteral("promptField"));
  field->setEditable(true);
  for (const std::u16string& e : history.Entries()) field->addItem(Q(e));
  // The field starts empty although the history entries are listed, so OK with nothing typed
  // passes an empty argument, and that argument still goes to Use.
  field->setCurrentText(QString());
  auto* label = new QLabel(Q(LoadString(ids::kPromptArgumentLabel)), &dialog);
  label->setBuddy(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(Q(LoadString(ids::kOkButton)), QDialogButtonBox::AcceptRole);
  QPushButton* skip = buttons->addButton(Q(LoadString(ids::kPromptSkip)), QDialogButtonBox::ActionRole);
  buttons->addButton(Q(LoadString(ids::kCancelButton)), QDialogButtonBox::RejectRole);
  bool skipped = false;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  // Skip is an action-role button, which does not close the box by itself, so it sets the flag and
  // accepts the dialog; after exec the flag tells Skip apart from OK.
  QObject::connect(skip, &QPushButton::clicked, &dialog, [&] {
    skipped = true;
    dialog.accept();
  });
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(label);
  layout->addWidget(field);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (skipped) return std::u16string();
  const QString text = field->currentText();
  // QString holds UTF-16 code units, so its buffer is copied unit for unit into the char16_t
  // string.
  std::u16string typed(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
  history.Use(typed);
  SaveComboHistory(history);
  return typed;
}

// The document side of a run: the given document and the first pane of its
// window (none: the macros that need one stay as written).
class DocumentToolHost final : public ToolRunHost {
 public:
  DocumentToolHost(MainWindow& window, UserTools& tools, CMyEditDoc* doc) : window_(window), tools_(tools), doc_(doc) {}

  // A document being opened has no window yet: its file macros expand, its
  // caret is at the start and it has no selection.
  bool HasDocument() override { return doc_ != nullptr; }
  // With offerSave and no path yet, runs the save procedure so the document can get a file. The
  // path is read afterwards, so it can still be empty.
  std::string DocumentPath(bool offerSave) override {
    if (doc_->PathName().empty() && offerSave) {
      DocumentEnvironment env = window_.Bench().Environment();
      DoFileSave(*doc_, env.save);
    }
    return doc_->PathName();
  }
  int CaretLine() override { return Caret().line + 1; }
  int CaretColumn() override { return Caret().column + 1; }
  std::u16string SelectionText() override { return View() ? View()->GetSelectedText() : std::u16string(); }
  // Takes the word around the caret on its line, using the document type's word delimiters; the
  // span runs from start up to end in UTF-16 units.
  std::u16string CurrentWord() override {
    const TextPos caret = Caret();
    const std::u16string_view line = doc_->Buffer().LineView(caret.line);
    const std::u16string delimiters = DocumentTypeSearchHooks().WordDelimiters(*doc_);
    const UnitSpan span = WordSpanAt(line, caret.column, delimiters);
    return std::u16string(line.substr(std::size_t(span.start), std::size_t(span.end - span.start)));
  }
  // Copies the selection with CRLF pairs turned into LF, or the whole text when nothing is
  // selected; nothing happens when the platform has no clipboard.
  void CopySelection() override {
    if (Clipboard* c = CurrentPlatform().clipboard) {
      const std::u16string sel = SelectionText();
      c->SetText(sel.empty() ? WholeText(doc_->Buffer()) : LfText(sel), false, nullptr);
    }
  }
  std::string AppDir() override { return ProgramDirectory(); }
  // Reads the project ini and returns the name of the project that the set's settings index
  // selects.
  std::string ProjectName() override {
    return IniStore::ReadFile(IniPath(kProjectIni), [](const IniBuffer* ini) {
      const ProjectSet set = ReadProjectSet(ini);
      return set.projects.at(std::size_t(set.settings.index)).name;
    });
  }
  std::string DirWin() override { return AppDirectoryWindowFolder(); }
  std::optional<std::vector<std::string>> ChooseWindows() override {
    // The window list in file mode: the chosen documents' files (a temporary
    // copy for one without a file, or a remote one with the box checked).
    const WindowListResult r = window_.Windows().ShowWindowList(WindowListMode::File);
    if (!r.ok) return std::nullopt;
    return r.paths;
  }
  // toolText, which OnCommand sets before the run, names the tool in the dialog title.
  std::optional<std::u16string> PromptArgument() override { return AskToolArgument(&window_, toolText); }
  std::optional<std::string> Environment(const std::string& name) override {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
  }
  void SaveAllModified() override {
    DocumentEnvironment env = window_.Bench().Environment();
    SaveAll(window_.Bench(), false, env.save);
  }
  // The text a filter tool reads: the selection with CRLF turned into LF, or else the whole
  // document joined with LF; nothing without a document.
  std::optional<std::u16string> FilterInput() override {
    if (!doc_) return std::nullopt;
    const std::u16string sel = SelectionText();
    return sel.empty() ? WholeText(doc_->Buffer()) : LfText(sel);
  }
  // Puts the filter's output in place of its input. With no selection, the whole buffer from {0,0}
  // to the end of the last line is selected first, so the output replaces what FilterInput read.
  // The column flag is taken before that selection, and the text goes in with CRLF line ends.
  void ReplaceFilterInput(const std::u16string& text) override {
    CMyEditView* v = View();
    if (!v) return;
    const bool column = doc_->Sel().IsColumn();
    if (doc_->Sel().Empty()) {
      const TextBuffer& b = doc_->Buffer();
      const std::int32_t last = b.LineCount() - 1;
      v->SelectRange({0, 0}, {last, std::int32_t(b.LineView(last).size())});
    }
    v->ReplaceSelection(ToCrLf(text), column, false);
  }
  void ShowOutput() override { tools_.ShowOutputWindow(true); }
  void StatusText(const std::string& text) override { window_.StatusMessage(text); }

  std::u16string toolText;

 private:
  // Finds the frame whose session holds this document and uses its active pane. A document that
  // has no frame yet has no view, so the caret falls back to {0,0}.
  TextPos Caret() { return View() ? View()->CaretPos() : TextPos{}; }
  CMyEditView* View() {
    if (!doc_) return nullptr;
    for (ChildFrame* f : window_.Frames())
      if (&f->Session().Doc() == doc_) return &f->ActiveView();
    return nullptr;
  }

  MainWindow& window_;
  UserTools& tools_;
  CMyEditDoc* doc_;
};

}  // namespace

// The output object gets a function that posts work to the platform event loop. The runner starts
// tools through kastrell-launcher in the executable's directory.
UserTools::UserTools(MainWindow& window)
    : QObject(&window),
      window_(window),
      output_([](std::function<void()> fn) { CurrentPlatform().loop->Post(std::move(fn)); }),
      runner_(std::make_unique<ToolRunner>(output_, path::Join(ProgramDirectory(), "kastrell-launcher"))) {
  // Tool groups load from the tool ini before any menu or command reads them.
  AppToolGroups().Load(IniPath(kToolIni));
  dock_ = new OutputDock(output_, [this](CommandId id) { window_.RouteCommand(id); }, &window);
  // The dock's buttons follow the window's command state, so they match the menu entries with the
  // same ids.
  dock_->enabled = [this](CommandId id) { return window_.CommandStateOf(id).enabled; };
  dock_->SetTabSize(AppOptions().outputTab);
  const ColourSlots& colours = AppViewStyle().colours;
  dock_->SetColours(colours.Fg(ColourSlot::OutputWindow), colours.Bg(ColourSlot::OutputWindow));
  // The editor's font until font slots exist.
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  // Falls back to the system fixed font when the named family does not resolve to a fixed-pitch
  // font.
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  dock_->List()->setFont(font);
  dock_->List()->jump = [this] { JumpFromCurrent(); };
  window.addDockWidget(Qt::BottomDockWidgetArea, dock_);
  dock_->hide();
  OutputWindow::Listener listener;
  listener.linesAdded = [this](std::size_t) { dock_->List()->LinesChanged(); };
  listener.cleared = [this] { dock_->List()->LinesChanged(); };
  listener.currentChanged = [this] { dock_->List()->ShowCurrent(); };
  // Every start or end of a run refreshes command states such as Stop; in a benchmark run, the end
  // of the run prints the last output line and quits.
  listener.runningChanged = [this] {
    window_.RequestCommandUpdate();
    if (benchmarkRun_ && !output_.Running()) {
      // The benchmark's run ended: its timing line goes to standard error.
      const std::string last = Utf16ToUtf8(output_.Line(output_.LineCount() - 1).text);
      std::fprintf(stderr, "%s\n", last.c_str());
      QApplication::quit();
    }
  };
  output_.SetListener(std::move(listener));
  // The benchmarks' KASTRELL_RUN_TOOL_AND_EXIT=N runs tool N of the current
  // group once the window is up and ends the program after its timing line.
  if (const char* n = std::getenv("KASTRELL_RUN_TOOL_AND_EXIT"); n && std::atoi(n) >= 1) {
    // N is 1-based, so N = 3 routes kFirstTool + 2. A zero timer sends the command once the event
    // loop turns. If no run started, the program exits with status 1 instead of waiting for the
    // listener.
    const CommandId id = CommandId(kFirstTool + std::atoi(n) - 1);
    QTimer::singleShot(0, this, [this, id] {
      window_.RouteCommand(id);
      benchmarkRun_ = output_.Running();
      if (!benchmarkRun_) QApplication::exit(1);
    });
  }
}

// The listener's callbacks capture this, so they are cleared before the object goes away.
UserTools::~UserTools() { output_.SetListener({}); }

void UserTools::AttachToolsMenu(QMenu* menu) {
  toolsMenu_ = menu;
  connect(menu, &QMenu::aboutToShow, this, &UserTools::FillToolsMenu);
}

// Runs each time the menu is about to show. It removes and deletes the actions added last time,
// then adds a separator and up to kMenuTools tools of the current group, or a disabled placeholder
// when there are none. Group commands that have an action get their names from the tool ini and
// are checked for the current group.
void UserTools::FillToolsMenu() {
  if (!toolsMenu_) return;
  for (QAction* a : toolActions_) {
    toolsMenu_->removeAction(a);
    delete a;
  }
  toolActions_.clear();
  toolActions_.push_back(toolsMenu_->addSeparator());
  const std::vector<ToolRecord>& tools = AppToolGroups().tools();
  const int shown = std::min<int>(int(tools.size()), kMenuTools);
  for (int i = 0; i < shown; ++i) {
    QAction* a = toolsMenu_->addAction(Q(tools[std::size_t(i)].text));
    const CommandId id = CommandId(kFirstTool + i);
    connect(a, &QAction::triggered, this, [this, id] { window_.RouteCommand(id); });
    toolActions_.push_back(a);
  }
  if (shown == 0) {
    QAction* a = toolsMenu_->addAction(Q(LoadString(ids::kEmptyMenuItem)));
    a->setEnabled(false);
    toolActions_.push_back(a);
  }
  const auto names = ToolGroups::ReadGroupNames(IniPath(kToolIni));
  for (int g = 0; g < kUserToolGroups; ++g) {
    if (QAction* a = window_.ActionOf(CommandId(kFirstGroup + g))) {
      a->setText(Q(names[std::size_t(g)]));
      a->setCheckable(true);
      a->setChecked(g == AppToolGroups().current());
    }
  }
}

// Name used to match output lines to documents: the path, or else the title without a trailing "
// *", so "Doc1 *" matches "Doc1".
std::string OutputDocumentName(const CMyEditDoc& doc) {
  if (!doc.PathName().empty()) return doc.PathName();
  std::string title = doc.Title();
  if (title.size() >= 2 && title.compare(title.size() - 2, 2, " *") == 0) title.resize(title.size() - 2);
  return title;
}

bool UserTools::OnCommand(CommandId id) {
  const int raw = int(RawId(id));
  if (raw >= kFirstTool && raw < kFirstTool + kMenuTools) {
    const std::vector<ToolRecord>& tools = AppToolGroups().tools();
    const std::size_t i = std::size_t(raw - kFirstTool);
    // A tool id past the group's tool count is still reported as handled but runs nothing;
    // UpdateCommand disables such ids.
    if (i >= tools.size()) return true;
    const ToolRecord tool = tools[i];
    CMyEditDoc* active = window_.Active();
    DocumentToolHost host(window_, *this, active);
    // The host needs the tool's text before the run, because the prompt dialog's title uses it.
    host.toolText = tool.text;
    runner_->Run(tool, host);
    // Saving may have activated another window; the tool's document stays in front.
    if (active && window_.Active() != active) window_.Activate(active);
    window_.RequestCommandUpdate();
    return true;
  }
  if (raw >= kFirstGroup && raw < kFirstGroup + kUserToolGroups) {
    // The chosen group is stored in the tool ini; the menu shows it at its next FillToolsMenu.
    AppToolGroups().SelectGroup(raw - kFirstGroup, IniPath(kToolIni));
    window_.RequestCommandUpdate();
    return true;
  }
  if (id == kStop) output_.Stop();
  else if (id == kConfigure) ConfigureTools();
  else if (id == kOpenAll) {
    // Each location is opened and activated in turn, so the last one opened ends up in front.
    for (const OutputLocation& loc : output_.All(JumpContext())) OpenAtLocation(loc);
  } else if (id == kOpenNext || id == kOpenPrevious) {
    const auto loc = id == kOpenNext ? output_.Next(JumpContext()) : output_.Previous(JumpContext());
    if (loc) OpenAtLocation(*loc);
  } else if (id == kClear) output_.Clear();
  else if (id == kHide) ShowOutputWindow(false);
  else if (id == kShowOutput) ShowOutputWindow(dock_->isHidden());
  else if (id == kCopyLine || id == kCopyAll) {
    if (Clipboard* c = CurrentPlatform().clipboard) {
      std::u16string text;
      if (id == kCopyAll) text = output_.AllText();
      else if (output_.current() >= 0) text = output_.Line(std::size_t(output_.current())).text;
      c->SetText(text, false, nullptr);
    }
  } else if (id == kPaste) {
    if (Clipboard* c = CurrentPlatform().clipboard)
      c->ReadText([this](std::u16string_view text, bool) { output_.AppendText(text); });
    ShowOutputWindow(true);
  } else if (id == kTabSize) AskTabSize();
  else if (id == kGoToFile) GoToFile();
  else return false;
  return true;
}

// Returns the enabled and checked state for the ids this object handles, and nothing for any other
// id.
std::optional<CommandState> UserTools::UpdateCommand(CommandId id) const {
  const int raw = int(RawId(id));
  if (raw >= kFirstTool && raw < kFirstTool + kMenuTools)
    return CommandState{std::size_t(raw - kFirstTool) < AppToolGroups().tools().size(), false};
  if (raw >= kFirstGroup && raw < kFirstGroup + kUserToolGroups)
    return CommandState{true, raw - kFirstGroup == AppToolGroups().current()};
  const bool lines = output_.LineCount() > 0;
  if (id == kStop) return CommandState{output_.Running(), false};
  if (id == kOpenAll || id == kOpenNext || id == kOpenPrevious || id == kCopyAll || id == kClear)
    return CommandState{lines, false};
  if (id == kCopyLine) return CommandState{output_.current() >= 0, false};
  if (id == kShowOutput) return CommandState{true, dock_ && !dock_->isHidden()};
  if (id == kHide) return CommandState{dock_ && !dock_->isHidden(), false};
  if (id == kConfigure || id == kTabSize || id == kPaste) return CommandState{true, false};
  if (id == kGoToFile) return CommandState{window_.ActiveFrame() != nullptr, false};
  return std::nullopt;
}

// Only on the first show does the dock take the height MayClose saved under [Options] "Output"; a
// stored 0 or a missing entry leaves Qt's height.
void UserTools::ShowOutputWindow(bool show) {
  const bool first = show && !shownOnce_;
  dock_->setVisible(show);
  if (first) {
    // The height of the last run ([Options] "Output").
    shownOnce_ = true;
    const int height = IniStore::ReadInt(IniPath(kMainIni), u"Options", u"Output", 0);
    if (height > 0) window_.resizeDocks({dock_}, {height}, Qt::Vertical);
  }
  window_.RequestCommandUpdate();
}

// Context for parsing output lines: relative names resolve against the process's current directory
// and the active document's name. A file counts as reachable when an open document has that name,
// or when Stat returns zero and reports a regular file.
OutputJumpContext UserTools::JumpContext() {
  OutputJumpContext c;
  c.parse.currentDirectory = CurrentDirectory();
  if (CMyEditDoc* doc = window_.Active()) c.parse.activeDocument = OutputDocumentName(*doc);
  c.reachable = [this](const std::string& file) {
    for (CMyEditDoc* d : window_.Documents())
      if (OutputDocumentName(*d) == file) return true;
    FileInfo info;
    return !CurrentPlatform().files->Stat(file, info) && info.kind == FileKind::Regular;
  };
  return c;
}

// Opens the location of the current output line, and beeps when there is no current line, no
// location or the open fails.
void UserTools::JumpFromCurrent() {
  const long current = output_.current();
  std::optional<OutputLocation> loc;
  if (current >= 0) loc = output_.LocationOf(std::size_t(current), JumpContext());
  if (!loc || !OpenAtLocation(*loc)) UserInteraction().Beep(BeepKind::Information);
}

// Parses the caret line of the active pane with the output's pattern and initial directory, as if
// it were a tool output line, and opens what it names. A file that is neither open nor on disk is
// dropped and ends in a beep.
void UserTools::GoToFile() {
  ChildFrame* frame = window_.ActiveFrame();
  if (!frame) return;
  CMyEditView& view = frame->ActiveView();
  const std::u16string line(frame->Session().Doc().Buffer().LineView(view.CaretPos().line));
  OutputParser parser;
  parser.SetPattern(output_.pattern());
  OutputJumpContext context = JumpContext();
  context.parse.initialDirectory = output_.initialDirectory();
  std::optional<OutputLocation> loc = parser.Parse(line, context.parse);
  if (loc && context.reachable && !context.reachable(loc->file)) loc.reset();
  if (!loc || !OpenAtLocation(*loc)) UserInteraction().Beep(BeepKind::Information);
}

// Uses a document whose output name equals the file, or whose path is the same file by path::Same;
// with several matches the last in Documents order wins. Otherwise it opens the file. The 1-based
// line and column become the 0-based caret, which is then scrolled into view before the pane is
// focused.
bool UserTools::OpenAtLocation(const OutputLocation& location) {
  // An empty name, or one of PATH_MAX bytes or more, is refused before any lookup.
  if (location.file.empty() || location.file.size() >= PATH_MAX) return false;
  CMyEditDoc* target = nullptr;
  for (CMyEditDoc* d : window_.Documents())
    if (OutputDocumentName(*d) == location.file || (!d->PathName().empty() && path::Same(d->PathName(), location.file)))
      target = d;
  if (target) window_.Activate(target);
  else if (!window_.OpenDocumentFile(location.file)) return false;
  ChildFrame* frame = window_.ActiveFrame();
  if (!frame) return false;
  CMyEditView& view = frame->ActiveView();
  view.SetCaretPos({location.line - 1, location.column - 1});
  view.EnsureCaretVisible();
  frame->FocusActivePane();
  window_.RefreshStatusBar();
  return true;
}

// Runs the current group's tools hooked to this event, with the given document as host even when
// it has no window yet.
void UserTools::RunEventTools(CMyEditDoc& doc, DocumentEvent event) {
  const std::vector<ToolRecord>& tools = AppToolGroups().eventTools(int(event));
  if (tools.empty()) return;
  DocumentToolHost host(window_, *this, &doc);
  runner_->RunEventTools(tools, &doc, host);
}

// True only when the output list has focus and the key is one of the listed navigation keys
// without Alt, so the list keeps these keys.
bool UserTools::OwnsKey(const QWidget* focus, const KeyChord& chord) const {
  if (!focus || focus != dock_->List()) return false;
  // Enter, Page Up, Page Down, End, Home and the arrows, with Shift or Ctrl or none.
  const bool nav = chord.key == 0x0D || (chord.key >= 0x21 && chord.key <= 0x28);
  return nav && (chord.modifiers & KeyChord::kAlt) == 0;
}

// While a tool runs, and only when ask is set, it asks whether to stop the tool; any answer but
// Yes keeps the program open. Without asking, it stops the tool directly.
bool UserTools::MayClose(bool ask) {
  if (output_.Running()) {
    if (ask && UserInteraction().Message(ids::kStopToolsAndExit, Buttons::YesNo, Icon::Question).answer != Answer::Yes)
      return false;
    output_.Stop();
  }
  // The output window's height is kept for the next run.
  if (dock_->isVisible()) IniStore::WriteInt(IniPath(kMainIni), u"Options", u"Output", dock_->height());
  return true;
}

// Asks for a tab width from 1 to 100, starting from the current option. Cancel changes nothing;
// otherwise the option, the [Options] "Tab" entry and the dock all take the new width.
void UserTools::AskTabSize() {
  const std::optional<std::int64_t> tab =
      window_.AskNumber(ids::kOutputTabTitle, std::string(LoadString(ids::kOutputTabPrompt)), 1, 100, AppOptions().outputTab);
  if (!tab) return;
  AppOptions().outputTab = std::int32_t(*tab);
  IniStore::WriteInt(IniPath(kMainIni), u"Options", u"Tab", int(*tab));
  dock_->SetTabSize(int(*tab));
}

// Edits a fresh copy of the settings read from the tool ini. Cancel leaves everything unchanged,
// while OK saves all groups back and refreshes the command states.
void UserTools::ConfigureTools() {
  ToolSettings settings = IniStore::ReadFile(IniPath(kToolIni), [](const IniBuffer* ini) { return ReadToolSettings(ini); });
  if (!EditToolSettings(&window_, settings)) return;
  AppToolGroups().SaveAll(settings, IniPath(kToolIni));
  window_.RequestCommandUpdate();
}

}  // namespace kastrell
