// The setting of the GUI tests: a QApplication on the offscreen platform
// (set by the test's environment), the Qt platform installed, a settings
// folder of its own and a main window into which a test opens files.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <fstream>
#include <string>

#include "app/UserValues.h"
#include "platform/qt/QtPlatform.h"
#include "support/TempDir.h"
#include "ui/ChildFrame.h"
#include "ui/EditorWidget.h"
#include "ui/MainWindow.h"
#include "ui/SideWindow.h"
#include "ui/StartUp.h"

namespace kastrell::test {

inline int& TestArgc() {
  static int argc = 1;
  return argc;
}
inline char** TestArgv() {
  static char name[] = "test_ui";
  static char* argv[] = {name, nullptr};
  return argv;
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    ::setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
    ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);  // backups and copies stay in the test's folder
    // The tests read the built-in (Chinese) texts whatever the locale.
    UserValues(home / "kastrell/registry_u.ini").SetInt(user_values::kInstall, user_values::kLanguage, 0);
    PrepareStart();
    LoadWindowSettings();
  }
  // Opens text as a file in a main window of a fixed size; the pane of the
  // document.
  EditorWidget& Open(const std::string& text, const char* fileName = "sample.c") {
    const std::string path = home / fileName;
    std::ofstream(path, std::ios::binary) << text;
    window.resize(700, 420);
    // The editor tests measure the document area at this size: without the side window.
    window.Side().Dock()->hide();
    window.show();
    EXPECT_TRUE(window.OpenDocumentFile(path));
    QApplication::processEvents();
    ChildFrame* frame = window.ActiveFrame();
    EXPECT_NE(frame, nullptr);
    return frame->ActivePane();
  }

  QApplication app{TestArgc(), TestArgv()};
  QtPlatform qt;
  ScopedPlatform installed{qt.platform};
  TempDir home;
  MainWindow window;
};

}  // namespace kastrell::test
