// The ids of the selection and clipboard commands of an editor pane.
#pragma once

namespace kastrell::cmd {

inline constexpr int kCopy = 57634, kCut = 57635, kPaste = 57637, kSelectAll = 57642;
inline constexpr int kAppendCopy = 32975, kAppendCut = 32976, kPasteColumn = 33310;
inline constexpr int kSelectLine = 32940, kSelectWord = 32939, kColumnSelect = 33061;
inline constexpr int kBeginEndSelection = 33276, kBeginEndColumnSelection = 33278;
inline constexpr int kCutMarkedLines = 33284, kCopyMarkedLines = 33285, kDeleteMarkedLines = 33286;
inline constexpr int kCopyAsHtml = 33331, kCopyUrl = 33382, kMonitorClipboard = 33059;
// Items of the context menus that belong to other parts.
inline constexpr int kDeleteSelection = 57632;

}  // namespace kastrell::cmd
