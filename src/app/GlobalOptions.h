// The program-wide options of the main settings file ("Options", "Tool
// Option", "Printing", "Keystroke Recordings" and the "Combobox" section of
// combobox_u.ini), read once at start into one struct; every default and
// clamp is in ReadGlobalOptions. A menu toggle changes the value here and
// writes its single key at once (WriteOption).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kastrell {

struct IniBuffer;

struct GlobalOptions {
  // ---- "Options"
  bool allowMultipleInstances = true;
  bool blank = false;
  bool saveWorkspace = false;
  bool restore = false;
  std::u16string workspacePath;
  bool saveDir = false;
  bool maximize = true;
  bool matchCase = false;                 // "Case"
  std::int32_t lineSpace = 0;             // percent, 0-100
  std::u16string delimiters = u",.?!;:/<>(){}[]\"'=";  // at most 32 characters
  bool closeBracket = false;
  bool lowerTag = false;
  bool xhtml = false;
  bool external = false;
  bool altHome = false;
  bool lockInsert = false;
  bool virtualSpace = false;
  bool invisibles = false;
  bool lineBreaks = false;
  bool urlHilite = true;
  bool matchingBrace = false;
  bool indicator = true;
  bool ruler = true;
  bool lineNumber = true;
  bool folding = false;
  bool dragDrop = true;
  bool lockFiles = false;
  bool driveNames = false;
  std::int32_t width = 0;
  bool wrapFind = true;
  bool subfolder = false;
  bool sortFunction = false;
  bool fontFunction = false;
  std::int32_t outputTab = 4;             // "Tab"
  // The user formats of the date and time commands; empty: the system's.
  std::u16string dateFormat;              // "Date"
  std::u16string dateLongFormat;          // "Date Long"
  std::u16string timeFormat;              // "Time"
  std::u16string timeLongFormat;          // "Time Long"
  // Remote-file options, written back at every exit.
  bool ftpCheck = false;                  // "FtpCheck"
  bool disconnect = false;                // "Disconnect"
  bool showHidden = false;                // "Show hidden"
  bool timeout = true;                    // "Timeout"
  bool ftpV2 = false;                     // "FtpV2"
  bool cacheDir = false;                  // "Cache Dir"
  // ---- "Tool Option"
  bool doubleColumn = false;
  bool htmlToolbarWrap = false;           // "Wrap"
  bool statusClick = false;
  bool tempFile = false;
  bool theme = true;
  bool topSelector = false;
  bool rightCliptext = false;
  // ---- "Files"
  bool noMru = false;
  // ---- "Printing"
  bool drawMargin = false;
  bool ignoreColor = false;
  bool printWrap = false;
  bool separator = true;
  // ---- "Keystroke Recordings"
  std::array<std::u16string, 10> recordingNames;
  // ---- combobox_u.ini "Combobox"
  std::int32_t comboboxHistory = 20;
  bool comboboxAutoCompletion = true;

  // The effective lower-tag setting: never while XHTML is on.
  bool LowerTags() const { return lowerTag && !xhtml; }
  friend bool operator==(const GlobalOptions&, const GlobalOptions&) = default;
};

GlobalOptions ReadGlobalOptions(const IniBuffer* mainIni, const IniBuffer* comboboxIni);
// Reads both files of AppDirectories().
GlobalOptions ReadGlobalOptions();
// Writes every key (a preferences page confirmed); comboboxIni may be null.
// False when a buffer refused a value.
bool WriteGlobalOptions(IniBuffer* mainIni, IniBuffer* comboboxIni, const GlobalOptions& options);

// The program's options, read at start.
GlobalOptions& AppOptions();

// Writes one "Options" key of the main settings file at once (a menu toggle).
bool WriteOption(std::u16string_view key, int value);
// The same for a text value.
bool WriteOptionText(std::u16string_view key, std::u16string_view value);

// The options the main window writes back at every exit: "Workspace Path",
// the six remote-file options, "Case", "Maximize" and the ten recording
// names. False when the buffer refused a value.
bool WriteExitOptions(IniBuffer* mainIni, const GlobalOptions& options);

}  // namespace kastrell
