#include "app/MainMenu.h"

#include <array>

#include "platform/StringIds.h"
#include "platform/Strings.h"

namespace kastrell {

namespace {

using K = MenuEntry::Kind;
constexpr MenuEntry Menu(std::uint32_t text, std::uint8_t level = 0) { return MenuEntry{K::Menu, level, {}, text}; }
constexpr MenuEntry Item(int command, std::uint8_t level = 1, std::uint32_t text = 0) {
  return MenuEntry{K::Command, level, CommandId(command), text};
}
constexpr MenuEntry Separator(std::uint8_t level = 1) { return MenuEntry{K::Separator, level, {}, 0}; }

// The menu bar. Submenu titles (kMenu...) and the menu texts of commands whose
// own string is a prompt with a tool tip (kMenuItem...) are strings of their
// own. Lists that change while the program runs are not rows: the code that
// opens the menu adds them where the comments say. Commands without a row: the caret moves, Backspace
// (32972), Shift+Tab (33157) and the line break without indent (32831) are
// keys of the editor pane; the cliptext and directory windows' commands and
// the output window's paste (33323) live in those windows' context menus.
constexpr auto kMenu = std::to_array<MenuEntry>({
    Menu(ids::kMenuBarFile),
      Menu(ids::kMenuNew, 1),
        Item(57600, 2),  // Normal Text
        Item(32844, 2),  // HTML Page
        Item(32891, 2),  // Browser Window
        Item(33240, 2),  // Other...
        Separator(2),
        Item(33023, 2),  // Configure Templates...
        // The configured templates (11479-11576) follow here, added when the menu opens.
      Item(57601),  // Open...
      Separator(),
      Item(57603),  // Save
      Item(57604),  // Save As...
      Item(12798),  // Save All
      Item(33262),  // Save and Exit
      Separator(),
      Item(57602),  // Close
      Item(33394),  // Close Others
      Separator(),
      Menu(ids::kMenuFtp, 1),
        Item(33184, 2),  // Open Remote File...
        Item(33185, 2),  // Save As Remote File...
        Separator(2),
        Item(33171, 2),  // FTP Upload...
        Item(33261, 2),  // Multi-file Upload...
        Item(33273, 2),  // Upload All...
        Separator(2),
        Item(33269, 2),  // Disconnect...
        Item(33212, 2),  // FTP Settings...
      Separator(),
      Item(57607),  // Print...
      Item(57608),  // Print Directly
      Item(57347),  // Print All...
      Item(57609),  // Print Preview
      Item(57606),  // Print Setup...
      Separator(),
      Item(32821),  // Delete File
      Separator(),
      Menu(ids::kMenuRecentFiles, 1),
        // The recent files, filled when the menu opens.
      Menu(ids::kMenuRecentDirectories, 1),
        // The recent folders, filled when the menu opens.
      Separator(),
      Item(57665, 1, ids::kMenuFileExit),  // Exit
    Menu(ids::kMenuBarEdit),
      Item(57643),  // Undo
      Item(57644),  // Redo
      Separator(),
      Item(57635),  // Cut
      Item(57634),  // Copy
      Item(57637),  // Paste
      Item(57632),  // Delete
      Item(57642),  // Select All
      Menu(ids::kMenuClipboard, 1),
        Item(32976, 2),  // Append Cut
        Item(32975, 2),  // Append Copy
        Item(33310, 2),  // Paste as Column Block
        Separator(2),
        Item(33331, 2),  // Copy as HTML
        Item(33382, 2),  // Copy URL
      Menu(ids::kMenuSelection, 1),
        Item(32939, 2),  // Select Word
        Item(32940, 2),  // Select Line
        Separator(2),
        Item(33061, 2),  // Column Selection
        Item(33276, 2),  // Begin/End Selection
        Item(33278, 2),  // Begin/End Column Selection
      Separator(),
      Menu(ids::kMenuInsert, 1),
        Item(32935, 2),  // Date
        Item(32936, 2),  // Long Date
        Item(33003, 2),  // Time
        Item(32938, 2),  // Long Time
        Item(33097, 2),  // Customize Date/Time...
        Separator(2),
        Item(33242, 2),  // Page Break
        Item(33062, 2),  // Insert File...
      Menu(ids::kMenuDelete, 1),
        Item(33149, 2),  // Delete Word Left
        Item(32941, 2),  // Delete Word
        Item(33082, 2),  // Delete to Word End
        Item(33083, 2),  // Delete to End of Line
        Item(32942, 2),  // Delete Line
        Item(33127, 2),  // Delete Trailing Spaces
      Menu(ids::kMenuLines, 1),
        Item(33089, 2),  // Duplicate Line
        Item(33280, 2),  // Duplicate Character
        Item(12771, 2),  // Transpose
        Separator(2),
        Item(33020, 2),  // Join Lines
        Item(33120, 2),  // Split Lines
        Item(33263, 2),  // Fill Selected Lines...
        Separator(2),
        Item(33385, 2),  // Move Up
        Item(33384, 2),  // Move Down
      Menu(ids::kMenuChangeCase, 1),
        Item(32927, 2),  // Upper Case
        Item(32928, 2),  // Lower Case
        Item(33063, 2),  // Invert Case
        Item(32929, 2),  // Capitalize Words
      Menu(ids::kMenuConvert, 1),
        Item(12774, 2),  // Increase Indent
        Item(12775, 2),  // Decrease Indent
        Separator(2),
        Item(33128, 2),  // Sort...
        Item(33192, 2),  // Reformat Paragraph
        Separator(2),
        Item(33195, 2),  // Align Left
        Item(33196, 2),  // Align Center
        Item(33197, 2),  // Align Right
        Separator(2),
        Item(33199, 2),  // Tabs to Spaces
        Item(33200, 2),  // Spaces to Tabs
        Item(33201, 2),  // Leading Spaces to Tabs
      Menu(ids::kMenuComment, 1),
        Item(33241, 2),  // Comment Lines
        Item(33377, 2),  // Comment Lines Indented
        Item(33260, 2),  // Uncomment Lines
      Menu(ids::kMenuCompleteWord, 1),
        Item(33275, 2),  // Auto-complete
        Separator(2),
        Item(32977, 2),  // From Cliptext Titles
        Item(33342, 2),  // From This Document
        Item(33343, 2),  // From All Open Files
      Separator(),
      Menu(ids::kMenuEditingOptions, 1),
        Item(32926, 2, ids::kMenuItemInsertMode),  // Insert Mode
        Item(33347, 2),  // Lock Insert Mode
        Item(33079, 2),  // Allow Virtual Space
        Item(33392, 2),  // Allow Drag and Drop
    Menu(ids::kMenuBarView),
      Item(12778),  // View in Browser
      Item(33346),  // View in Browser 2
      Separator(),
      Menu(ids::kMenuShow, 1),
        Item(12804, 2),  // Line Numbers
        Item(33167, 2),  // Ruler
        Item(33078, 2),  // Tabs and Spaces
        Item(33168, 2),  // Line Breaks
        Item(33170, 2),  // Cursor Indicator
        Item(33283, 2),  // Matching Brackets
        Item(33129, 2),  // URL Highlighting
        Item(33229, 2),  // Syntax Highlighting
      Menu(ids::kMenuCodeFolding, 1),
        Item(33332, 2),  // Use Code Folding
        Separator(2),
        Item(33338, 2),  // Collapse
        Item(33339, 2),  // Expand
        Item(33375, 2),  // Toggle Fold
        Separator(2),
        Item(33334, 2),  // Collapse All
        Item(33335, 2),  // Expand All
        Item(33340, 2),  // Collapse One Level
        Item(33341, 2),  // Expand One Level
      Menu(ids::kMenuScreenFont, 1),
        Item(33133, 2),  // Default
        Item(33134, 2),  // Custom 1
        Item(33135, 2),  // Custom 2
        Item(33136, 2),  // Custom 3
        Item(33137, 2),  // Custom 4
        Item(33138, 2),  // Custom 5
        Separator(2),
        Item(33044, 2),  // Set Font...
      Item(33206),  // Print with Screen Font
      Item(33230),  // Set Printer Font...
      Separator(),
      Item(59392),  // Toolbar
      Item(33043),  // User Toolbar
      Item(32833),  // HTML Toolbar
      Item(59393),  // Status Bar
      Item(33038),  // Document Selector
      Item(32858),  // Cliptext Window
      Item(33231),  // Directory Window
      Item(12803),  // Output Window
      Item(33249),  // Position...
      Separator(),
      Item(32978),  // Full Screen
      Separator(),
      Menu(ids::kMenuLanguage, 1),
        Item(33208, 2),  // Simplified Chinese
        Item(33209, 2),  // Korean
    Menu(ids::kMenuBarSearch),
      Item(57636),  // Find...
      Item(12793),  // Find Next
      Item(32820),  // Find Previous
      Item(33093),  // Find Next Word
      Item(33094),  // Find Previous Word
      Item(57641),  // Replace...
      Item(32832),  // Find in Files...
      Separator(),
      Menu(ids::kMenuGoTo, 1),
        Item(32818, 2),  // Line...
        Item(33359, 2),  // Column...
        Item(33096, 2),  // File in Current Line
        Item(33132, 2),  // URL
        Separator(2),
        Item(32904, 2),  // Open Header File
        Item(33322, 2),  // Open Files in Selection
      Separator(),
      Item(32934),  // Matching Bracket
      Item(33259),  // Select to Bracket
      Item(33371),  // Matching Tag
      Item(33372),  // Select to Tag
      Separator(),
      Item(33228),  // Function List...
      Item(33396),  // Next Function
      Item(33397),  // Previous Function
      Separator(),
      Menu(ids::kMenuMarkers, 1),
        Item(32907, 2),  // Toggle Marker
        Item(32908, 2),  // Next Marker
        Item(32909, 2),  // Previous Marker
        Item(32911, 2),  // Clear All Markers
        Separator(2),
        Item(33284, 2),  // Cut Marked Lines
        Item(33285, 2),  // Copy Marked Lines
        Item(33286, 2),  // Delete Marked Lines
    Menu(ids::kMenuBarDocument),
      Item(33084),  // Reload
      Menu(ids::kMenuEncoding, 1),
        Item(33387, 2),  // Change File Encoding...
        Item(33388, 2),  // File Encoding (Multiple Files)...
        Separator(2),
        Item(33258, 2),  // Reload with Another Encoding...
      Menu(ids::kMenuFileFormat, 1),
        Item(33325, 2, ids::kMenuItemChangeFileFormat),  // Change File Format...
        Item(33333, 2),  // File Format (Multiple Files)...
      Separator(),
      Item(33204),  // Change File Type...
      Item(33361),  // Function Pattern...
      Item(33008),  // Auto-completion
      Separator(),
      Item(12794),  // Word Wrap
      Item(12795),  // Auto Indent
      Menu(ids::kMenuColumnMarkers, 1),
        Item(33244, 2),  // Next Column Marker
        Item(33245, 2),  // Previous Column Marker
      Separator(),
      Item(33085),  // Read Only
      Item(33277),  // Lock Files
      Item(33274),  // Properties...
      Item(33360),  // Character Code...
      Separator(),
      Item(57612),  // Send by Mail...
    Menu(ids::kMenuBarProject),
      Menu(ids::kMenuSelectProject, 1),
        // The default project (4001) and the projects (4002-4500), filled when the menu opens.
      Separator(),
      Item(33039),  // Load Project
      Item(33080),  // Close Project
      Item(33389, 1, ids::kMenuItemNextProject),  // Next Project
      Item(33390, 1, ids::kMenuItemPreviousProject),  // Previous Project
      Separator(),
      Menu(ids::kMenuManageProject, 1),
        Item(33040, 2, ids::kMenuItemAddToProject),  // Add to Project
        Item(33378, 2, ids::kMenuItemRemoveFromProject),  // Remove from Project
        Item(33041, 2, ids::kMenuItemAddAllToProject),  // Add All to Project
        Separator(2),
        Item(33042, 2, ids::kMenuItemEditProjects),  // Edit Projects...
      // The current project's files (3001-3500) follow after a separator, added when the menu opens.
    Menu(ids::kMenuBarTools),
      Menu(ids::kMenuKeystrokeRecordings, 1),
        Item(32924, 2),  // Record Keystrokes...
        Separator(2),
        Item(32925, 2),  // Play Recording 1
        Item(33215, 2),  // Play Recording 2
        Item(33216, 2),  // Play Recording 3
        Item(33217, 2),  // Play Recording 4
        Item(33218, 2),  // Play Recording 5
        Item(33219, 2),  // Play Recording 6
        Item(33220, 2),  // Play Recording 7
        Item(33221, 2),  // Play Recording 8
        Item(33222, 2),  // Play Recording 9
        Item(33223, 2),  // Play Recording 10
        Separator(2),
        Item(33065, 2),  // Play Multiple Times...
        Item(33066, 2),  // Export Recording...
        Item(33067, 2),  // Import Recording...
      Menu(ids::kMenuSpelling, 1),
        Item(12800, 2),  // Document
        Item(32915, 2),  // From Cursor Position
        Item(32913, 2),  // Current Selection
        Item(32914, 2),  // Current Word
      Menu(ids::kMenuToolsHtml, 1),
        Menu(ids::kMenuTextStyle, 2),
          Item(32834, 3, ids::kMenuItemBold),  // Bold
          Item(32835, 3, ids::kMenuItemItalic),  // Italic
          Item(32836, 3, ids::kMenuItemUnderline),  // Underline
          Separator(3),
          Item(32918, 3, ids::kMenuItemFont),  // Font
          Item(32864, 3, ids::kMenuItemColor),  // Color...
          Separator(3),
          Item(32837, 3, ids::kMenuItemCenter),  // Center
          Item(32855, 3, ids::kMenuItemBlockquote),  // Blockquote
          Item(32856, 3, ids::kMenuItemPreformatted),  // Preformatted
        Menu(ids::kMenuHeading, 2),
          Item(32883, 3),  // H1
          Item(32884, 3),  // H2
          Item(32885, 3),  // H3
          Item(32887, 3),  // H4
          Item(32888, 3),  // H5
          Item(32890, 3),  // H6
        Menu(ids::kMenuList, 2),
          Item(32850, 3),  // Unordered List
          Item(32853, 3),  // Ordered List
          Item(32852, 3),  // Definition List
        Separator(2),
        Item(32848, 2, ids::kMenuItemParagraph),  // Paragraph
        Item(32849, 2, ids::kMenuItemLineBreak),  // Line Break
        Item(32843, 2, ids::kMenuItemNonbreakingSpace),  // Non-breaking Space
        Item(32865, 2, ids::kMenuItemHorizontalRule),  // Horizontal Rule
        Item(32866, 2, ids::kMenuItemComment),  // Comment
        Item(32860, 2, ids::kMenuItemSpecialCharacters),  // Special Characters...
        Separator(2),
        Item(32861, 2, ids::kMenuItemAnchor),  // Anchor
        Item(32862, 2, ids::kMenuItemImage),  // Image...
        Item(32872, 2, ids::kMenuItemImageMap),  // Image Map
        Item(32857, 2, ids::kMenuItemTable),  // Table...
        Item(32868, 2, ids::kMenuItemFrame),  // Frame
        Separator(2),
        Item(32873, 2, ids::kMenuItemForm),  // Form
        Menu(ids::kMenuFormControl, 2),
          Item(32892, 3),  // Text Box
          Item(32893, 3),  // List Box
          Item(32894, 3),  // Radio Button
          Item(32895, 3),  // Check Box
          Item(32896, 3),  // Text Area
          Item(32897, 3),  // Reset Button
          Item(32899, 3),  // Submit Button
          Item(33379, 3),  // Button
          Item(32900, 3),  // Password Box
          Item(32901, 3),  // Hidden Field
          Item(32902, 3),  // Image
        Separator(2),
        Item(32869, 2, ids::kMenuItemScript),  // Script
        Item(32870, 2, ids::kMenuItemApplet),  // Applet
        Item(32923, 2, ids::kMenuItemObject),  // Object...
        Item(33350, 2, ids::kMenuItemStyle),  // Style
        Item(33355, 2, ids::kMenuItemDiv),  // Div
        Item(33356, 2, ids::kMenuItemSpan),  // Span
        Separator(2),
        Menu(ids::kMenuHtmlConvert, 2),
          Item(33202, 3),  // Ansi to HTML Entities
          Item(33203, 3),  // HTML Entities to Ansi
          Item(33148, 3),  // Remove HTML Tags
      Separator(),
      Item(33207),  // Character Count...
      Item(33344),  // Sum...
      Item(33059),  // Monitor Clipboard
      Separator(),
      Menu(ids::kMenuOutputWindow, 1),
        Item(33267, 2),  // Open Next
        Item(33268, 2),  // Open Previous
        Item(33250, 2),  // Open All
        Separator(2),
        Item(33021, 2),  // Copy Line
        Item(33025, 2),  // Copy All
        Item(32992, 2),  // Clear
        Separator(2),
        Item(32817, 2),  // Stop
        Item(33256, 2),  // Tab Size...
        Item(32993, 2),  // Hide
      Separator(),
      Item(12783),  // Preferences...
      Item(33210),  // Set Directories...
      Separator(),
      Menu(ids::kMenuUserToolGroups, 1),
        Item(33173, 2, ids::kMenuItemGroup1),  // Group 1
        Item(33174, 2, ids::kMenuItemGroup2),  // Group 2
        Item(33175, 2, ids::kMenuItemGroup3),  // Group 3
        Item(33176, 2, ids::kMenuItemGroup4),  // Group 4
        Item(33177, 2, ids::kMenuItemGroup5),  // Group 5
        Item(33178, 2, ids::kMenuItemGroup6),  // Group 6
        Item(33179, 2, ids::kMenuItemGroup7),  // Group 7
        Item(33180, 2, ids::kMenuItemGroup8),  // Group 8
        Item(33181, 2, ids::kMenuItemGroup9),  // Group 9
        Item(33182, 2, ids::kMenuItemGroup10),  // Group 10
        Separator(2),
        Item(32859, 2),  // Configure User Tools...
      // The current group's user tools (11459-11478) follow after a separator, added when the menu opens.
    Menu(ids::kMenuBarBrowser),
      Item(12779),  // Back
      Item(12780),  // Forward
      Item(12781),  // Stop
      Item(12782),  // Refresh
      Item(12810),  // Home
      Item(12813),  // Search
      Separator(),
      Menu(ids::kMenuTextSize, 1),
        Item(32878, 2),  // Largest
        Item(32879, 2),  // Larger
        Item(32880, 2),  // Medium
        Item(32881, 2),  // Smaller
        Item(32882, 2),  // Smallest
      Separator(),
      Item(12900),  // Edit Source
    Menu(ids::kMenuBarWindow),
      Item(33152),  // Next
      Item(33153),  // Previous
      Item(33154),  // Last Visited Window
      Item(33395),  // Find Window...
      Separator(),
      Item(57650),  // Cascade
      Item(57651),  // Tile Horizontally
      Item(57652),  // Tile Vertically
      Item(57649),  // Arrange Icons
      Separator(),
      Item(33074),  // Minimize All
      Item(33081),  // Restore All
      Menu(ids::kMenuActiveWindow, 1),
        Item(33058, 2),  // Maximize
        Item(33057, 2),  // Minimize
        Item(33056, 2),  // Restore
        Separator(2),
        Item(33367, 2),  // Stretch
        Item(33366, 2),  // Save Window Width
      Menu(ids::kMenuSplit, 1),
        Item(57653, 2),  // Split
        Item(57680, 2),  // Next Pane
        Item(57681, 2),  // Previous Pane
      Menu(ids::kMenuMainWindow, 1),
        Item(33362, 2),  // Always on Top
        Item(33370, 2),  // Translucent
      Separator(),
      Item(33394),  // Close Others
      Item(12797),  // Close All
      Separator(),
      Item(33155, 1, ids::kMenuItemWindowList),  // Window List...
      // The first ten windows (4501-4510) are listed above the window list entry when the menu opens.
    Menu(ids::kMenuBarHelp),
      Item(57667),  // Help Topics
      Item(57670),  // Help
      Item(57669),  // Context Help
      Separator(),
      Item(33243),  // Keyboard Map
      Separator(),
      Item(32979),  // Kastrell on the Web
      Item(57664),  // About Kastrell...
});

}  // namespace

std::span<const MenuEntry> MainMenuTable() { return kMenu; }

std::string MenuText(const MenuEntry& e) {
  const std::uint32_t id = e.textId ? e.textId : std::uint32_t(RawId(e.command));
  std::string text(LoadString(id));
  const std::size_t br = text.find('\n');
  if (br != std::string::npos) text.resize(br);
  return text;
}

}  // namespace kastrell
