// Dialog 107 "设置目录" (33210, and 33211 with the syntax folder focused):
// the INI and syntax folders, each with a folder picker and "打开", which
// shows the folder in the desktop's file manager (xdg-open, no shell).
#pragma once

namespace kastrell {

class MainWindow;

// Shows the dialog; true when it ended with OK and something was stored.
bool RunDirectoriesDialog(MainWindow& window, bool syntaxFirst);

}  // namespace kastrell
