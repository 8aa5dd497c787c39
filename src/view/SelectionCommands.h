// The ids of the selection and clipboard commands of an editor pane.
#pragma once
#include "platform/CommandId.h"

namespace kastrell::cmd {

inline constexpr CommandId kCopy{57634}, kCut{57635}, kPaste{57637}, kSelectAll{57642};
inline constexpr CommandId kAppendCopy{32975}, kAppendCut{32976}, kPasteColumn{33310};
inline constexpr CommandId kSelectLine{32940}, kSelectWord{32939}, kColumnSelect{33061};
inline constexpr CommandId kBeginEndSelection{33276}, kBeginEndColumnSelection{33278};
inline constexpr CommandId kCutMarkedLines{33284}, kCopyMarkedLines{33285}, kDeleteMarkedLines{33286};
inline constexpr CommandId kCopyAsHtml{33331}, kCopyUrl{33382}, kMonitorClipboard{33059};
// Items of the context menus that belong to other parts.
inline constexpr CommandId kDeleteSelection{57632};

}  // namespace kastrell::cmd
