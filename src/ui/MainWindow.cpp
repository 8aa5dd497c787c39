#include "ui/MainWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTimer>

#include "app/FileSettings.h"
#include "app/GlobalOptions.h"
#include "app/IniFiles.h"
#include "lang/DocumentFileTypes.h"
#include "lang/FileTypes.h"
#include "platform/StringIds.h"
#include "platform/Strings.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtFontMeasurer.h"
#include "text/DocumentEnvironment.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "view/DocumentSession.h"
#include "view/FontMetrics.h"

namespace kastrell {

namespace {

QString Text(unsigned id) {
  std::string_view s = LoadString(id);
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The editor font until the font slots are read: a fixed-pitch face that
// Debian always has, else the desktop's fixed font.
QFont DefaultEditorFont() {
  QFont f(QStringLiteral("DejaVu Sans Mono"));
  f.setPointSize(10);
  if (!QFontInfo(f).fixedPitch()) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setStyleHint(QFont::Monospace);
  return f;
}

// [Files] "JScript": server script is JavaScript when a page does not say.
bool JScriptSetting() { return GetIniInt(kMainIni, u"Files", u"JScript", 0) != 0; }

AppFileTypeBinding& FileTypeBindingInstance() {
  static AppFileTypeBinding binding;
  return binding;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), mdi_(new QMdiArea(this)), background_(new QTimer(this)) {
  // A zero timer runs when the event queue is empty: idle time.
  background_->setInterval(0);
  connect(background_, &QTimer::timeout, this, [this] {
    bool more = false;
    for (ChildFrame* f : Frames()) more = f->Session().ContinueBackgroundWork() || more;
    if (!more) background_->stop();
  });
  setWindowTitle(Text(ids::kAppTitle));
  mdi_->setViewMode(QMdiArea::SubWindowView);
  setCentralWidget(mdi_);
  SetEditorFont(DefaultEditorFont());
  FileTypeHooks hooks;
  hooks.applied = [this](CMyEditDoc& doc) { TypeApplied(doc); };
  hooks.redrawAll = [this] {
    for (ChildFrame* f : Frames()) f->Session().InvalidateViews();
  };
  SetFileTypeHooks(std::move(hooks));
  BuildMenus();
  resize(1000, 700);
}

MainWindow::~MainWindow() {
  SetFileTypeHooks({});
  // The child windows (and their documents) go before the fonts they draw with.
  for (QMdiSubWindow* w : mdi_->subWindowList()) delete w;
}

void MainWindow::BuildMenus() {
  // The top-level menus by their names in the string table: File, Edit, View,
  // Search, HTML, Browser, Tools, Window, Help. Their items come with the
  // commands that fill them.
  for (unsigned id = 20070; id <= 20078; ++id) menuBar()->addMenu(Text(id));
  QMenu* file = menuBar()->actions().front()->menu();
  QAction* exit = file->addAction(Text(ids::kMenuFileExit));
  connect(exit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
}

void MainWindow::SetEditorFont(const QFont& font) {
  // The panes keep a reference to the fonts: a new font replaces them in place.
  QtCanvasFonts fonts(font);
  if (fonts_) *fonts_ = std::move(fonts);
  else fonts_ = std::make_unique<QtCanvasFonts>(std::move(fonts));
  measurer_ = std::make_unique<QtFontMeasurer>(fonts_->Editor());
  AppEditorFont().Apply(*measurer_, AppOptions().lineSpace);
  AppViewStyle().Derive();
  for (ChildFrame* f : Frames()) {
    f->Session().Layout().FontChanged();
    for (CMyEditView* v : f->Session().Views()) v->RecalcMargins(true);
    f->Session().InvalidateViews();
  }
}

DocumentEnvironment MainWindow::MakeEnvironment() {
  DocumentEnvironment env;
  env.settings = ReadDocumentSettings();
  env.load.settings = ReadLoadSettings();
  env.save.settings = ReadSaveSettings();
  env.hooks = this;
  env.fileTypes = &FileTypeBindingInstance();
  return env;
}

std::vector<ChildFrame*> MainWindow::Frames() const {
  std::vector<ChildFrame*> out;
  for (QMdiSubWindow* w : mdi_->subWindowList())
    if (auto* f = qobject_cast<ChildFrame*>(w->widget())) out.push_back(f);
  return out;
}

ChildFrame* MainWindow::ActiveFrame() const {
  QMdiSubWindow* w = mdi_->activeSubWindow();
  return w ? qobject_cast<ChildFrame*>(w->widget()) : nullptr;
}

ChildFrame* MainWindow::FrameOf(const CMyEditDoc& doc) const {
  for (ChildFrame* f : Frames())
    if (&f->Session().Doc() == &doc) return f;
  return nullptr;
}

bool MainWindow::OpenDocumentFile(const std::string& path) {
  auto session = std::make_unique<DocumentSession>();
  DocumentSession& s = *session;
  DocumentEnvironment env = MakeEnvironment();
  // The frame exists before the load so that the type's values reach its panes.
  auto* frame = new ChildFrame(std::move(session), *fonts_, AppOptions());
  if (!s.Doc().OnOpenDocument(path, env)) {
    delete frame;
    return false;
  }
  s.TypeApplied(&AppFileTypes(), AppOptions(), JScriptSetting());
  frame->UpdateTitle();
  StartBackgroundWork();
  QMdiSubWindow* sub = mdi_->addSubWindow(frame);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  if (AppOptions().maximize) sub->showMaximized();
  else sub->show();
  frame->FocusActivePane();
  return true;
}

void MainWindow::TypeApplied(CMyEditDoc& doc) {
  for (ChildFrame* f : Frames()) {
    if (&f->Session().Doc() != &doc) continue;
    f->Session().TypeApplied(&AppFileTypes(), AppOptions(), JScriptSetting());
    StartBackgroundWork();
    return;
  }
}

void MainWindow::StartBackgroundWork() {
  if (!background_->isActive()) background_->start();
}

void MainWindow::UpdateTab(CMyEditDoc& doc) {
  if (ChildFrame* f = FrameOf(doc)) f->UpdateTitle();
}

void MainWindow::TextReplaced(CMyEditDoc& doc) {
  if (ChildFrame* f = FrameOf(doc)) f->Session().TextReplaced();
  StartBackgroundWork();
}

}  // namespace kastrell
