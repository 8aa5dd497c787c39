/*
 * Holds one compile-time table of every command (its id, its dotted name, its string id, its
 * scope, its flag bits and up to two spans of key chords) and answers lookups against it. The
 * chord arrays come first so that each row can point at its own through a span, and the helper C
 * packs the seven values of a row. FindCommand binary-searches the rows by id, so the table must
 * stay sorted by rising id, while FindCommandByName scans it in order. CommandText and CommandTip
 * load a command's string through its textId and split it at the first newline into a menu text
 * and a tip, and both are empty for a row whose textId is 0.
 */
#include "app/Commands.h"

#include <algorithm>
#include <array>

#include "platform/Strings.h"

namespace kastrell {

namespace {

// The keys of the commands that have some (virtual-key code, modifier bits).
constexpr KeyChord kKeys12771[] = {{0x54, 8}};
// Used only by edit.increase-indent. edit.decrease-indent on the next line takes the same key code
// 0x49 with modifier 12, which is this chord's 8 with bit 4 added (8 | 4 = 12), so the two chords
// differ in that one bit.
constexpr KeyChord kKeys12774[] = {{0x49, 8}};
// Used only by edit.decrease-indent. It is its pair's chord plus bit 4: 8 | 4 gives 12.
constexpr KeyChord kKeys12775[] = {{0x49, 12}};
// search.find-next takes key 0x72 with no modifier bits. search.find-previous takes the same key
// with bit 4, so the pair is told apart by that bit alone.
constexpr KeyChord kKeys12793[] = {{0x72, 0}};
// document.word-wrap takes 0x57 with 12. edit.select-word takes 0x57 with 8, so the two chords
// share a key code and differ only in bit 4.
constexpr KeyChord kKeys12794[] = {{0x57, 12}};
// file.save-all takes 0x53 with 12. file.save takes the same key with 8, one bit less.
constexpr KeyChord kKeys12798[] = {{0x53, 12}};
// search.line takes 0x47 with 8. search.column takes 0x47 with 12 further down.
constexpr KeyChord kKeys32818[] = {{0x47, 8}};
// search.find-previous is find-next's chord with bit 4 set: 0 | 4 = 4 on the same key 0x72.
constexpr KeyChord kKeys32820[] = {{0x72, 4}};
// search.find-in-files takes 0x46 with 12, and search.find takes the same key with 8, so adding
// bit 4 turns the find chord into the find-in-files one.
constexpr KeyChord kKeys32832[] = {{0x46, 12}};
// search.toggle-marker takes a key with no modifier bits at all.
constexpr KeyChord kKeys32907[] = {{0x78, 0}};
// search.next-marker takes 0x73 bare. The same key code appears with 4 in search.previous-marker
// and with 8 in file.close, so these three commands are told apart by modifier bits only.
constexpr KeyChord kKeys32908[] = {{0x73, 0}};
// search.previous-marker is next-marker's chord plus bit 4.
constexpr KeyChord kKeys32909[] = {{0x73, 4}};
// edit.insert-mode takes 0x2D bare. 0x2D also appears with 8 as edit.copy's second chord and with
// 4 as edit.paste's second chord.
constexpr KeyChord kKeys32926[] = {{0x2D, 0}};
// edit.upper-case takes 0x55 with 8. edit.capitalize-words takes the same key with 12.
constexpr KeyChord kKeys32927[] = {{0x55, 8}};
// edit.lower-case takes a different key code (0x4C) with the same modifier 8 as upper-case.
constexpr KeyChord kKeys32928[] = {{0x4C, 8}};
// edit.capitalize-words is upper-case's chord with bit 4 added: 8 | 4 = 12.
constexpr KeyChord kKeys32929[] = {{0x55, 12}};
// search.matching-bracket takes 0xDD with 8. search.select-to-bracket adds bit 4 on the same key
// (modifier 12).
constexpr KeyChord kKeys32934[] = {{0xDD, 8}};
// edit.date takes 0x44 with 8, and edit.long-date the same key with 12.
constexpr KeyChord kKeys32935[] = {{0x44, 8}};
// edit.long-date is edit.date's chord with bit 4 added.
constexpr KeyChord kKeys32936[] = {{0x44, 12}};
// edit.long-time takes 0x4D with 12. edit.time, much further down, takes the same key with 8.
constexpr KeyChord kKeys32938[] = {{0x4D, 12}};
// edit.select-word takes 0x57 with 8. This is document.word-wrap's chord without bit 4.
constexpr KeyChord kKeys32939[] = {{0x57, 8}};
// edit.select-line takes 0x52 with 8. edit.reformat-paragraph takes the same key with 12.
constexpr KeyChord kKeys32940[] = {{0x52, 8}};
// edit.delete-word takes 0x2E with modifier 16. 0x2E carries six different chords across the
// tables: 0 (edit.delete), 4 (cut), 8, 12, 16 and 20.
constexpr KeyChord kKeys32941[] = {{0x2E, 16}};
// edit.delete-line takes 0x2E with 20, which is delete-word's 16 plus bit 4.
constexpr KeyChord kKeys32942[] = {{0x2E, 20}};
constexpr KeyChord kFixed32946[] = {{0x25, 0}};
constexpr KeyChord kFixed32947[] = {{0x27, 0}};
// caret.select-char-left is char-left's chord with bit 4: 0 | 4 = 4. Every caret.select-* row
// pairs with a move command in this way, on the same key code with bit 4 added.
constexpr KeyChord kFixed32948[] = {{0x25, 4}};
// caret.select-char-right is char-right's chord plus bit 4.
constexpr KeyChord kFixed32949[] = {{0x27, 4}};
// caret.document-end takes 0x23 with 8. The same key code also serves line-end (0),
// select-line-end (4) and select-document-end (12).
constexpr KeyChord kFixed32950[] = {{0x23, 8}};
// caret.select-document-end is document-end's chord plus bit 4: 8 | 4 = 12.
constexpr KeyChord kFixed32951[] = {{0x23, 12}};
// caret.document-start takes 0x24 with 8. Like 0x23 for the end, 0x24 carries the four start
// chords 0, 4, 8 and 12.
constexpr KeyChord kFixed32952[] = {{0x24, 8}};
// caret.select-document-start is document-start's chord plus bit 4.
constexpr KeyChord kFixed32953[] = {{0x24, 12}};
// caret.line-down takes 0x28 bare. The same key also serves select-line-down (4), scroll-down (8)
// and edit.move-down (20).
constexpr KeyChord kFixed32954[] = {{0x28, 0}};
// caret.line-up takes 0x26 bare, mirroring line-down with 4, 8 and 20 for select-line-up,
// scroll-up and edit.move-up.
constexpr KeyChord kFixed32955[] = {{0x26, 0}};
// caret.select-line-down is line-down's chord plus bit 4.
constexpr KeyChord kFixed32956[] = {{0x28, 4}};
// caret.select-line-up is line-up's chord plus bit 4.
constexpr KeyChord kFixed32957[] = {{0x26, 4}};
// caret.select-line-end comes before caret.line-end here because the arrays follow the rising
// command ids (32958 before 32960), not the pairing. It is line-end's chord 0x23 with bit 4.
constexpr KeyChord kFixed32958[] = {{0x23, 4}};
// caret.select-line-start is line-start's 0x24 with bit 4, placed ahead of it by id order (32959
// before 32961).
constexpr KeyChord kFixed32959[] = {{0x24, 4}};
// caret.line-end takes 0x23 bare.
constexpr KeyChord kFixed32960[] = {{0x23, 0}};
// caret.line-start takes 0x24 bare.
constexpr KeyChord kFixed32961[] = {{0x24, 0}};
// caret.page-up takes 0x21 bare. Adding bit 8 gives screen-top, and adding 12 gives
// select-screen-top.
constexpr KeyChord kFixed32962[] = {{0x21, 0}};
// caret.page-down takes 0x22 bare. Its select variant takes 4, screen-bottom takes 8 and
// select-screen-bottom takes 12.
constexpr KeyChord kFixed32963[] = {{0x22, 0}};
// caret.select-page-up is page-up's chord plus bit 4.
constexpr KeyChord kFixed32964[] = {{0x21, 4}};
// caret.select-page-down is page-down's chord plus bit 4.
constexpr KeyChord kFixed32965[] = {{0x22, 4}};
constexpr KeyChord kFixed32966[] = {{0x22, 8}};
constexpr KeyChord kFixed32967[] = {{0x21, 8}};
constexpr KeyChord kFixed32968[] = {{0x25, 8}};
constexpr KeyChord kFixed32969[] = {{0x27, 8}};
// Ctrl+1 ... Ctrl+9, Ctrl+0 run the first ten tools of the current group.
constexpr KeyChord kKeys11459[] = {{0x31, 8}};
// Second of the ten tool chords. The key codes rise by one from 0x31 to 0x39, each with modifier
// 8.
constexpr KeyChord kKeys11460[] = {{0x32, 8}};
// Third tool chord, for tools.user-tool-3.
constexpr KeyChord kKeys11461[] = {{0x33, 8}};
// Fourth tool chord, for tools.user-tool-4.
constexpr KeyChord kKeys11462[] = {{0x34, 8}};
// Fifth tool chord, for tools.user-tool-5.
constexpr KeyChord kKeys11463[] = {{0x35, 8}};
// Sixth tool chord, for tools.user-tool-6.
constexpr KeyChord kKeys11464[] = {{0x36, 8}};
// Seventh tool chord, for tools.user-tool-7.
constexpr KeyChord kKeys11465[] = {{0x37, 8}};
// Eighth tool chord, for tools.user-tool-8.
constexpr KeyChord kKeys11466[] = {{0x38, 8}};
// Ninth tool chord, for tools.user-tool-9.
constexpr KeyChord kKeys11467[] = {{0x39, 8}};
// tools.user-tool-10 takes 0x30, so the tenth tool ends the run rather than coming before the
// first. The rows for tools.user-tool-11 to -20 pass empty key spans, so these ten arrays are the
// only tool chords.
constexpr KeyChord kKeys11468[] = {{0x30, 8}};
// caret.select-word-left is word-left's chord with bit 4 added: 8 | 4 = 12.
constexpr KeyChord kFixed32970[] = {{0x25, 12}};
// caret.select-word-right is word-right's chord plus bit 4.
constexpr KeyChord kFixed32971[] = {{0x27, 12}};
// caret.backspace takes 0x08 bare. The same key code appears with 8 in edit.delete-word-left and
// with 16 as edit.undo's second chord.
constexpr KeyChord kFixed32972[] = {{0x08, 0}};
// caret.select-screen-bottom is screen-bottom's chord plus bit 4.
constexpr KeyChord kFixed32973[] = {{0x22, 12}};
// caret.select-screen-top is screen-top's chord plus bit 4.
constexpr KeyChord kFixed32974[] = {{0x21, 12}};
// edit.from-cliptext-titles takes 0x71 bare. edit.from-this-document takes the same key with 4 and
// edit.from-all-open-files with 8.
constexpr KeyChord kKeys32977[] = {{0x71, 0}};
// edit.time takes 0x4D with 8. edit.long-time takes the same key with 12.
constexpr KeyChord kKeys33003[] = {{0x4D, 8}};
// edit.join-lines takes 0x4A with 12. edit.duplicate-line takes the same key with 8.
constexpr KeyChord kKeys33020[] = {{0x4A, 12}};
// edit.column-selection takes 0x43 with 16. edit.copy's first chord takes the same key with 8.
constexpr KeyChord kKeys33061[] = {{0x43, 16}};
// edit.invert-case takes 0x4B with 8. edit.split-the-selected-lines takes the same key with 12.
constexpr KeyChord kKeys33063[] = {{0x4B, 8}};
// caret.scroll-down takes line-down's key 0x28 with bit 8 added. It is a fixed chord like the
// other caret moves.
constexpr KeyChord kFixed33075[] = {{0x28, 8}};
// caret.scroll-up takes line-up's key 0x26 with 8.
constexpr KeyChord kFixed33076[] = {{0x26, 8}};
// edit.delete-to-word-end takes 0x2E with 8. edit.delete-to-end-of-line adds bit 4 on the same
// key.
constexpr KeyChord kKeys33082[] = {{0x2E, 8}};
// edit.delete-to-end-of-line takes 0x2E with 12, which is 8 | 4.
constexpr KeyChord kKeys33083[] = {{0x2E, 12}};
// edit.duplicate-line takes 0x4A with 8, one bit fewer than join-lines.
constexpr KeyChord kKeys33089[] = {{0x4A, 8}};
// search.file-in-current-line takes a key with no modifier bits.
constexpr KeyChord kKeys33096[] = {{0x76, 0}};
// edit.split-the-selected-lines takes 0x4B with 12, which is invert-case's chord plus bit 4.
constexpr KeyChord kKeys33120[] = {{0x4B, 12}};
// search.url takes a key with no modifier bits.
constexpr KeyChord kKeys33132[] = {{0x77, 0}};
// edit.delete-word-left takes backspace's key 0x08 with 8.
constexpr KeyChord kKeys33149[] = {{0x08, 8}};
// view.full-screen's array sits here although its id, 32978, is lower than its neighbours'. The
// arrays are reached only through the rows that name them, so their order in the file does not
// change any lookup.
constexpr KeyChord kKeys32978[] = {{0x7A, 0}};
// window.next takes 0x09 with 8, and window.previous adds bit 4 on the same key.
constexpr KeyChord kKeys33152[] = {{0x09, 8}};
// window.previous takes 0x09 with 12, which is 8 | 4.
constexpr KeyChord kKeys33153[] = {{0x09, 12}};
// caret.previous-tab is a fixed chord on the same key 0x09 with modifier 4.
constexpr KeyChord kFixed33157[] = {{0x09, 4}};
// edit.reformat-paragraph takes 0x52 with 12, which is select-line's chord plus bit 4.
constexpr KeyChord kKeys33192[] = {{0x52, 12}};
// document.next-column-marker takes char-right's key 0x27 with modifier 16.
constexpr KeyChord kKeys33244[] = {{0x27, 16}};
// document.previous-column-marker takes char-left's key 0x25 with 16.
constexpr KeyChord kKeys33245[] = {{0x25, 16}};
// search.select-to-bracket is matching-bracket's chord plus bit 4.
constexpr KeyChord kKeys33259[] = {{0xDD, 12}};
// tools.open-next takes 0x74 with 8, and tools.open-previous takes the same key with 12.
constexpr KeyChord kKeys33267[] = {{0x74, 8}};
// tools.open-previous is open-next's chord plus bit 4.
constexpr KeyChord kKeys33268[] = {{0x74, 12}};
// edit.begin-end-selection takes 0x42 with 20, which combines bits 16 and 4.
constexpr KeyChord kKeys33276[] = {{0x42, 20}};
// edit.begin-end-column-selection takes a different key, 0x45, with the same modifier 20.
constexpr KeyChord kKeys33278[] = {{0x45, 20}};
// edit.duplicate-character takes 0xBD with 8.
constexpr KeyChord kKeys33280[] = {{0xBD, 8}};
// view.collapse takes 0x6D with 8, and view.expand takes 0x6B with the same modifier.
constexpr KeyChord kKeys33338[] = {{0x6D, 8}};
// view.expand takes 0x6B with 8.
constexpr KeyChord kKeys33339[] = {{0x6B, 8}};
// edit.from-this-document takes 0x71 with 4. The bare key serves from-cliptext-titles, and 8
// serves from-all-open-files.
constexpr KeyChord kKeys33342[] = {{0x71, 4}};
// edit.from-all-open-files takes 0x71 with 8.
constexpr KeyChord kKeys33343[] = {{0x71, 8}};
// search.column takes 0x47 with 12, which is search.line's chord plus bit 4.
constexpr KeyChord kKeys33359[] = {{0x47, 12}};
// search.matching-tag takes 0xDB with 8, and search.select-to-tag adds bit 4 on the same key.
constexpr KeyChord kKeys33371[] = {{0xDB, 8}};
// search.select-to-tag takes 0xDB with 12.
constexpr KeyChord kKeys33372[] = {{0xDB, 12}};
// view.toggle-fold takes 0x6A with 8, next to collapse's 0x6D and expand's 0x6B.
constexpr KeyChord kKeys33375[] = {{0x6A, 8}};
// edit.move-down takes line-down's key 0x28 with 20, which is 16 | 4.
constexpr KeyChord kKeys33384[] = {{0x28, 20}};
// edit.move-up takes line-up's key 0x26 with 20.
constexpr KeyChord kKeys33385[] = {{0x26, 20}};
// file.new takes 0x4E with 8. The file commands here share modifier 8 and differ by key code.
constexpr KeyChord kKeys57600[] = {{0x4E, 8}};
// file.open takes 0x4F with 8.
constexpr KeyChord kKeys57601[] = {{0x4F, 8}};
// file.close takes 0x73 with 8. The same key serves next-marker bare and previous-marker with 4.
constexpr KeyChord kKeys57602[] = {{0x73, 8}};
// file.save takes 0x53 with 8, and save-all takes the same key with 12.
constexpr KeyChord kKeys57603[] = {{0x53, 8}};
// file.print takes 0x50 with 8.
constexpr KeyChord kKeys57607[] = {{0x50, 8}};
// edit.delete is a fixed chord, 0x2E with no modifier bits.
constexpr KeyChord kFixed57632[] = {{0x2E, 0}};
// edit.copy lists two chords in one span, so its keys field holds both. The second chord, 0x2D
// with 8, shares its key code with insert-mode (bare) and paste's second chord (4).
constexpr KeyChord kKeys57634[] = {{0x43, 8}, {0x2D, 8}};
// edit.cut has two chords. Its second, 0x2E with 4, is one of the six modifier values taken by key
// 0x2E.
constexpr KeyChord kKeys57635[] = {{0x58, 8}, {0x2E, 4}};
// search.find takes 0x46 with 8, and find-in-files takes the same key with 12.
constexpr KeyChord kKeys57636[] = {{0x46, 8}};
// edit.paste has two chords. Its second is 0x2D with 4.
constexpr KeyChord kKeys57637[] = {{0x56, 8}, {0x2D, 4}};
// search.replace takes 0x48 with 8.
constexpr KeyChord kKeys57641[] = {{0x48, 8}};
// edit.select-all takes 0x41 with 8.
constexpr KeyChord kKeys57642[] = {{0x41, 8}};
// edit.undo has two chords. Its second, 0x08 with 16, shares its key code with backspace (bare)
// and delete-word-left (8).
constexpr KeyChord kKeys57643[] = {{0x5A, 8}, {0x08, 16}};
// edit.redo takes 0x59 with 8.
constexpr KeyChord kKeys57644[] = {{0x59, 8}};
// file.exit takes 0x51 with 8. Its row has textId 0, so it has a chord but no menu text or tip
// from CommandText and CommandTip.
constexpr KeyChord kKeys57665[] = {{0x51, 8}};
// help.help takes 0x70 with no modifier bits.
constexpr KeyChord kKeys57670[] = {{0x70, 0}};

// Builds one row for kCommands. Being constexpr lets the whole table be made at compile time. Each
// row below passes its command's own id as textId when the command has a string and 0 when it has
// none, and 0 makes CommandText and CommandTip return empty. The spans point at the
// namespace-scope arrays above, which have static storage, so the views they hold stay valid for
// the whole run. A {} argument gives an empty span.
constexpr CommandInfo C(int id, std::string_view name, std::uint32_t textId, CommandScope scope, int flags,
                        std::span<const KeyChord> keys, std::span<const KeyChord> fixedKeys) {
  // The int id is turned into a CommandId, and the flag bits are narrowed to std::uint8_t, so any
  // flag must fit in the low eight bits or the cast drops it. The braces fill the row in the same
  // order as C's parameters.
  return CommandInfo{CommandId(id), name, textId, scope, std::uint8_t(flags), keys, fixedKeys};
}

// One row per command, by rising id. The name is the command's category and
// its short English name; a name never changes once given, since key-binding
// files, recordings and scripts refer to it.
constexpr auto kCommands = std::to_array<CommandInfo>({
    C(4501, "window.document-1", 0, CommandScope::Workbench, 0, {}, {}),
    C(4502, "window.document-2", 0, CommandScope::Workbench, 0, {}, {}),
    C(4503, "window.document-3", 0, CommandScope::Workbench, 0, {}, {}),
    C(4504, "window.document-4", 0, CommandScope::Workbench, 0, {}, {}),
    C(4505, "window.document-5", 0, CommandScope::Workbench, 0, {}, {}),
    C(4506, "window.document-6", 0, CommandScope::Workbench, 0, {}, {}),
    C(4507, "window.document-7", 0, CommandScope::Workbench, 0, {}, {}),
    C(4508, "window.document-8", 0, CommandScope::Workbench, 0, {}, {}),
    C(4509, "window.document-9", 0, CommandScope::Workbench, 0, {}, {}),
    C(4510, "window.document-10", 0, CommandScope::Workbench, 0, {}, {}),
    C(11459, "tools.user-tool-1", 0, CommandScope::Application, 0, kKeys11459, {}),
    C(11460, "tools.user-tool-2", 0, CommandScope::Application, 0, kKeys11460, {}),
    C(11461, "tools.user-tool-3", 0, CommandScope::Application, 0, kKeys11461, {}),
    C(11462, "tools.user-tool-4", 0, CommandScope::Application, 0, kKeys11462, {}),
    C(11463, "tools.user-tool-5", 0, CommandScope::Application, 0, kKeys11463, {}),
    C(11464, "tools.user-tool-6", 0, CommandScope::Application, 0, kKeys11464, {}),
    C(11465, "tools.user-tool-7", 0, CommandScope::Application, 0, kKeys11465, {}),
    C(11466, "tools.user-tool-8", 0, CommandScope::Application, 0, kKeys11466, {}),
    C(11467, "tools.user-tool-9", 0, CommandScope::Application, 0, kKeys11467, {}),
    C(11468, "tools.user-tool-10", 0, CommandScope::Application, 0, kKeys11468, {}),
    C(11469, "tools.user-tool-11", 0, CommandScope::Application, 0, {}, {}),
    C(11470, "tools.user-tool-12", 0, CommandScope::Application, 0, {}, {}),
    C(11471, "tools.user-tool-13", 0, CommandScope::Application, 0, {}, {}),
    C(11472, "tools.user-tool-14", 0, CommandScope::Application, 0, {}, {}),
    C(11473, "tools.user-tool-15", 0, CommandScope::Application, 0, {}, {}),
    C(11474, "tools.user-tool-16", 0, CommandScope::Application, 0, {}, {}),
    C(11475, "tools.user-tool-17", 0, CommandScope::Application, 0, {}, {}),
    C(11476, "tools.user-tool-18", 0, CommandScope::Application, 0, {}, {}),
    C(11477, "tools.user-tool-19", 0, CommandScope::Application, 0, {}, {}),
    C(11478, "tools.user-tool-20", 0, CommandScope::Application, 0, {}, {}),
    C(11479, "file.template-1", 0, CommandScope::Workbench, 0, {}, {}),
    C(11480, "file.template-2", 0, CommandScope::Workbench, 0, {}, {}),
    C(11481, "file.template-3", 0, CommandScope::Workbench, 0, {}, {}),
    C(11482, "file.template-4", 0, CommandScope::Workbench, 0, {}, {}),
    C(11483, "file.template-5", 0, CommandScope::Workbench, 0, {}, {}),
    C(11484, "file.template-6", 0, CommandScope::Workbench, 0, {}, {}),
    C(11485, "file.template-7", 0, CommandScope::Workbench, 0, {}, {}),
    C(11486, "file.template-8", 0, CommandScope::Workbench, 0, {}, {}),
    C(11487, "file.template-9", 0, CommandScope::Workbench, 0, {}, {}),
    C(11488, "file.template-10", 0, CommandScope::Workbench, 0, {}, {}),
    C(11489, "file.template-11", 0, CommandScope::Workbench, 0, {}, {}),
    C(11490, "file.template-12", 0, CommandScope::Workbench, 0, {}, {}),
    C(11491, "file.template-13", 0, CommandScope::Workbench, 0, {}, {}),
    C(11492, "file.template-14", 0, CommandScope::Workbench, 0, {}, {}),
    C(11493, "file.template-15", 0, CommandScope::Workbench, 0, {}, {}),
    C(11494, "file.template-16", 0, CommandScope::Workbench, 0, {}, {}),
    C(11495, "file.template-17", 0, CommandScope::Workbench, 0, {}, {}),
    C(11496, "file.template-18", 0, CommandScope::Workbench, 0, {}, {}),
    C(11497, "file.template-19", 0, CommandScope::Workbench, 0, {}, {}),
    C(11498, "file.template-20", 0, CommandScope::Workbench, 0, {}, {}),
    C(11499, "file.template-21", 0, CommandScope::Workbench, 0, {}, {}),
    C(11500, "file.template-22", 0, CommandScope::Workbench, 0, {}, {}),
    C(11501, "file.template-23", 0, CommandScope::Workbench, 0, {}, {}),
    C(11502, "file.template-24", 0, CommandScope::Workbench, 0, {}, {}),
    C(11503, "file.template-25", 0, CommandScope::Workbench, 0, {}, {}),
    C(11504, "file.template-26", 0, CommandScope::Workbench, 0, {}, {}),
    C(11505, "file.template-27", 0, CommandScope::Workbench, 0, {}, {}),
    C(11506, "file.template-28", 0, CommandScope::Workbench, 0, {}, {}),
    C(11507, "file.template-29", 0, CommandScope::Workbench, 0, {}, {}),
    C(11508, "file.template-30", 0, CommandScope::Workbench, 0, {}, {}),
    C(11509, "file.template-31", 0, CommandScope::Workbench, 0, {}, {}),
    C(11510, "file.template-32", 0, CommandScope::Workbench, 0, {}, {}),
    C(11511, "file.template-33", 0, CommandScope::Workbench, 0, {}, {}),
    C(11512, "file.template-34", 0, CommandScope::Workbench, 0, {}, {}),
    C(11513, "file.template-35", 0, CommandScope::Workbench, 0, {}, {}),
    C(11514, "file.template-36", 0, CommandScope::Workbench, 0, {}, {}),
    C(11515, "file.template-37", 0, CommandScope::Workbench, 0, {}, {}),
    C(11516, "file.template-38", 0, CommandScope::Workbench, 0, {}, {}),
    C(11517, "file.template-39", 0, CommandScope::Workbench, 0, {}, {}),
    C(11518, "file.template-40", 0, CommandScope::Workbench, 0, {}, {}),
    C(11519, "file.template-41", 0, CommandScope::Workbench, 0, {}, {}),
    C(11520, "file.template-42", 0, CommandScope::Workbench, 0, {}, {}),
    C(11521, "file.template-43", 0, CommandScope::Workbench, 0, {}, {}),
    C(11522, "file.template-44", 0, CommandScope::Workbench, 0, {}, {}),
    C(11523, "file.template-45", 0, CommandScope::Workbench, 0, {}, {}),
    C(11524, "file.template-46", 0, CommandScope::Workbench, 0, {}, {}),
    C(11525, "file.template-47", 0, CommandScope::Workbench, 0, {}, {}),
    C(11526, "file.template-48", 0, CommandScope::Workbench, 0, {}, {}),
    C(11527, "file.template-49", 0, CommandScope::Workbench, 0, {}, {}),
    C(11528, "file.template-50", 0, CommandScope::Workbench, 0, {}, {}),
    C(11529, "file.template-51", 0, CommandScope::Workbench, 0, {}, {}),
    C(11530, "file.template-52", 0, CommandScope::Workbench, 0, {}, {}),
    C(11531, "file.template-53", 0, CommandScope::Workbench, 0, {}, {}),
    C(11532, "file.template-54", 0, CommandScope::Workbench, 0, {}, {}),
    C(11533, "file.template-55", 0, CommandScope::Workbench, 0, {}, {}),
    C(11534, "file.template-56", 0, CommandScope::Workbench, 0, {}, {}),
    C(11535, "file.template-57", 0, CommandScope::Workbench, 0, {}, {}),
    C(11536, "file.template-58", 0, CommandScope::Workbench, 0, {}, {}),
    C(11537, "file.template-59", 0, CommandScope::Workbench, 0, {}, {}),
    C(11538, "file.template-60", 0, CommandScope::Workbench, 0, {}, {}),
    C(11539, "file.template-61", 0, CommandScope::Workbench, 0, {}, {}),
    C(11540, "file.template-62", 0, CommandScope::Workbench, 0, {}, {}),
    C(11541, "file.template-63", 0, CommandScope::Workbench, 0, {}, {}),
    C(11542, "file.template-64", 0, CommandScope::Workbench, 0, {}, {}),
    C(11543, "file.template-65", 0, CommandScope::Workbench, 0, {}, {}),
    C(11544, "file.template-66", 0, CommandScope::Workbench, 0, {}, {}),
    C(11545, "file.template-67", 0, CommandScope::Workbench, 0, {}, {}),
    C(11546, "file.template-68", 0, CommandScope::Workbench, 0, {}, {}),
    C(11547, "file.template-69", 0, CommandScope::Workbench, 0, {}, {}),
    C(11548, "file.template-70", 0, CommandScope::Workbench, 0, {}, {}),
    C(11549, "file.template-71", 0, CommandScope::Workbench, 0, {}, {}),
    C(11550, "file.template-72", 0, CommandScope::Workbench, 0, {}, {}),
    C(11551, "file.template-73", 0, CommandScope::Workbench, 0, {}, {}),
    C(11552, "file.template-74", 0, CommandScope::Workbench, 0, {}, {}),
    C(11553, "file.template-75", 0, CommandScope::Workbench, 0, {}, {}),
    C(11554, "file.template-76", 0, CommandScope::Workbench, 0, {}, {}),
    C(11555, "file.template-77", 0, CommandScope::Workbench, 0, {}, {}),
    C(11556, "file.template-78", 0, CommandScope::Workbench, 0, {}, {}),
    C(11557, "file.template-79", 0, CommandScope::Workbench, 0, {}, {}),
    C(11558, "file.template-80", 0, CommandScope::Workbench, 0, {}, {}),
    C(11559, "file.template-81", 0, CommandScope::Workbench, 0, {}, {}),
    C(11560, "file.template-82", 0, CommandScope::Workbench, 0, {}, {}),
    C(11561, "file.template-83", 0, CommandScope::Workbench, 0, {}, {}),
    C(11562, "file.template-84", 0, CommandScope::Workbench, 0, {}, {}),
    C(11563, "file.template-85", 0, CommandScope::Workbench, 0, {}, {}),
    C(11564, "file.template-86", 0, CommandScope::Workbench, 0, {}, {}),
    C(11565, "file.template-87", 0, CommandScope::Workbench, 0, {}, {}),
    C(11566, "file.template-88", 0, CommandScope::Workbench, 0, {}, {}),
    C(11567, "file.template-89", 0, CommandScope::Workbench, 0, {}, {}),
    C(11568, "file.template-90", 0, CommandScope::Workbench, 0, {}, {}),
    C(11569, "file.template-91", 0, CommandScope::Workbench, 0, {}, {}),
    C(11570, "file.template-92", 0, CommandScope::Workbench, 0, {}, {}),
    C(11571, "file.template-93", 0, CommandScope::Workbench, 0, {}, {}),
    C(11572, "file.template-94", 0, CommandScope::Workbench, 0, {}, {}),
    C(11573, "file.template-95", 0, CommandScope::Workbench, 0, {}, {}),
    C(11574, "file.template-96", 0, CommandScope::Workbench, 0, {}, {}),
    C(11575, "file.template-97", 0, CommandScope::Workbench, 0, {}, {}),
    C(11576, "file.template-98", 0, CommandScope::Workbench, 0, {}, {}),
    C(12771, "edit.transpose", 12771, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys12771, {}),
    C(12774, "edit.increase-indent", 12774, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys12774, {}),
    C(12775, "edit.decrease-indent", 12775, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys12775, {}),
    C(12778, "view.view-in-browser", 12778, CommandScope::Application, 0, {}, {}),
    C(12779, "browser.back", 12779, CommandScope::Application, 0, {}, {}),
    C(12780, "browser.forward", 12780, CommandScope::Application, 0, {}, {}),
    C(12781, "browser.stop", 12781, CommandScope::Application, 0, {}, {}),
    C(12782, "browser.refresh", 12782, CommandScope::Application, 0, {}, {}),
    C(12783, "tools.preferences", 12783, CommandScope::Application, 0, {}, {}),
    C(12793, "search.find-next", 12793, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys12793, {}),
    C(12794, "document.word-wrap", 12794, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys12794, {}),
    C(12795, "document.auto-indent", 12795, CommandScope::Document, kNeedsDocument, {}, {}),
    C(12797, "file.close-all", 12797, CommandScope::Workbench, 0, {}, {}),
    C(12798, "file.save-all", 12798, CommandScope::Workbench, 0, kKeys12798, {}),
    C(12800, "tools.document", 12800, CommandScope::Document, kNeedsDocument, {}, {}),
    C(12803, "view.output-window", 12803, CommandScope::Application, 0, {}, {}),
    C(12804, "view.line-numbers", 12804, CommandScope::Application, 0, {}, {}),
    C(12806, "browser.command-12806", 0, CommandScope::Application, 0, {}, {}),
    C(12810, "browser.home", 12810, CommandScope::Application, 0, {}, {}),
    C(12813, "browser.search", 12813, CommandScope::Application, 0, {}, {}),
    C(12900, "browser.edit-source", 12900, CommandScope::Application, 0, {}, {}),
    C(32817, "tools.stop", 32817, CommandScope::Application, 0, {}, {}),
    C(32818, "search.line", 32818, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32818, {}),
    C(32820, "search.find-previous", 32820, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32820, {}),
    C(32821, "file.delete-file", 32821, CommandScope::Workbench, 0, {}, {}),
    C(32830, "view.command-32830", 0, CommandScope::Application, 0, {}, {}),
    C(32831, "edit.enter-without-indent", 32831, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32832, "search.find-in-files", 32832, CommandScope::Application, 0, kKeys32832, {}),
    C(32833, "view.html-toolbar", 32833, CommandScope::Application, 0, {}, {}),
    C(32834, "html.bold", 32834, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32835, "html.italic", 32835, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32836, "html.underline", 32836, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32837, "html.center", 32837, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32843, "html.non-breaking-space", 32843, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32844, "file.html-page", 32844, CommandScope::Workbench, 0, {}, {}),
    C(32848, "html.paragraph", 32848, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32849, "html.line-break", 32849, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32850, "html.unordered-list", 32850, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32852, "html.definition-list", 32852, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32853, "html.ordered-list", 32853, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32855, "html.blockquote", 32855, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32856, "html.preformatted", 32856, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32857, "html.table", 32857, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32858, "view.cliptext-window", 32858, CommandScope::Application, 0, {}, {}),
    C(32859, "tools.configure-user-tools", 32859, CommandScope::Application, 0, {}, {}),
    C(32860, "html.special-characters", 32860, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32861, "html.anchor", 32861, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32862, "html.image", 32862, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32864, "html.color", 32864, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32865, "html.horizontal-rule", 32865, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32866, "html.comment", 32866, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32868, "html.frame", 32868, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32869, "html.script", 32869, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32870, "html.applet", 32870, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32872, "html.image-map", 32872, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32873, "html.form", 32873, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32878, "browser.largest", 32878, CommandScope::Application, 0, {}, {}),
    C(32879, "browser.larger", 32879, CommandScope::Application, 0, {}, {}),
    C(32880, "browser.medium", 32880, CommandScope::Application, 0, {}, {}),
    C(32881, "browser.smaller", 32881, CommandScope::Application, 0, {}, {}),
    C(32882, "browser.smallest", 32882, CommandScope::Application, 0, {}, {}),
    C(32883, "html.h1", 32883, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32884, "html.h2", 32884, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32885, "html.h3", 32885, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32887, "html.h4", 32887, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32888, "html.h5", 32888, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32890, "html.h6", 32890, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32891, "file.browser-window", 32891, CommandScope::Workbench, 0, {}, {}),
    C(32892, "html.text-box", 32892, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32893, "html.list-box", 32893, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32894, "html.radio-button", 32894, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32895, "html.check-box", 32895, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32896, "html.text-area", 32896, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32897, "html.reset-button", 32897, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32899, "html.submit-button", 32899, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32900, "html.password-box", 32900, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32901, "html.hidden-field", 32901, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32902, "html.image-menu", 32902, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32904, "file.open-header-file", 32904, CommandScope::Workbench, 0, {}, {}),
    C(32907, "search.toggle-marker", 32907, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32907, {}),
    C(32908, "search.next-marker", 32908, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32908, {}),
    C(32909, "search.previous-marker", 32909, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32909, {}),
    C(32911, "search.clear-all-markers", 32911, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(32913, "tools.current-selection", 32913, CommandScope::Document, kNeedsDocument, {}, {}),
    C(32914, "tools.current-word", 32914, CommandScope::Document, kNeedsDocument, {}, {}),
    C(32915, "tools.from-cursor-position", 32915, CommandScope::Document, kNeedsDocument, {}, {}),
    C(32918, "html.font", 32918, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32923, "html.object", 32923, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(32924, "tools.record-keystrokes", 32924, CommandScope::Application, 0, {}, {}),
    C(32925, "tools.play-recording-1", 32925, CommandScope::Application, 0, {}, {}),
    C(32926, "edit.insert-mode", 32926, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32926, {}),
    C(32927, "edit.upper-case", 32927, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32927, {}),
    C(32928, "edit.lower-case", 32928, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32928, {}),
    C(32929, "edit.capitalize-words", 32929, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32929, {}),
    C(32934, "search.matching-bracket", 32934, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32934, {}),
    C(32935, "edit.date", 32935, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32935, {}),
    C(32936, "edit.long-date", 32936, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32936, {}),
    C(32938, "edit.long-time", 32938, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32938, {}),
    C(32939, "edit.select-word", 32939, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32939, {}),
    C(32940, "edit.select-line", 32940, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys32940, {}),
    C(32941, "edit.delete-word", 32941, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32941, {}),
    C(32942, "edit.delete-line", 32942, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32942, {}),
    C(32946, "caret.char-left", 32946, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32946),
    C(32947, "caret.char-right", 32947, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32947),
    C(32948, "caret.select-char-left", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32948),
    C(32949, "caret.select-char-right", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32949),
    C(32950, "caret.document-end", 32950, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32950),
    C(32951, "caret.select-document-end", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32951),
    C(32952, "caret.document-start", 32952, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32952),
    C(32953, "caret.select-document-start", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32953),
    C(32954, "caret.line-down", 32954, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32954),
    C(32955, "caret.line-up", 32955, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32955),
    C(32956, "caret.select-line-down", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32956),
    C(32957, "caret.select-line-up", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32957),
    C(32958, "caret.select-line-end", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32958),
    C(32959, "caret.select-line-start", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32959),
    C(32960, "caret.line-end", 32960, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32960),
    C(32961, "caret.line-start", 32961, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32961),
    C(32962, "caret.page-up", 32962, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32962),
    C(32963, "caret.page-down", 32963, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32963),
    C(32964, "caret.select-page-up", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32964),
    C(32965, "caret.select-page-down", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32965),
    C(32966, "caret.screen-bottom", 32966, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32966),
    C(32967, "caret.screen-top", 32967, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32967),
    C(32968, "caret.word-left", 32968, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32968),
    C(32969, "caret.word-right", 32969, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32969),
    C(32970, "caret.select-word-left", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32970),
    C(32971, "caret.select-word-right", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32971),
    C(32972, "caret.backspace", 32972, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32972),
    C(32973, "caret.select-screen-bottom", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32973),
    C(32974, "caret.select-screen-top", 0, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed32974),
    C(32975, "edit.append-copy", 32975, CommandScope::Pane, kRecordable | kNeedsDocument | kNeedsSelection, {}, {}),
    C(32976, "edit.append-cut", 32976, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument | kNeedsSelection, {}, {}),
    C(32977, "edit.from-cliptext-titles", 32977, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys32977, {}),
    C(32978, "view.full-screen", 32978, CommandScope::Application, 0, kKeys32978, {}),
    C(32979, "help.kastrell-on-the-web", 32979, CommandScope::Application, 0, {}, {}),
    C(32980, "cliptext.add", 0, CommandScope::Application, 0, {}, {}),
    C(32981, "cliptext.modify", 0, CommandScope::Application, 0, {}, {}),
    C(32982, "cliptext.reload", 0, CommandScope::Application, 0, {}, {}),
    C(32983, "cliptext.remove", 0, CommandScope::Application, 0, {}, {}),
    C(32984, "cliptext.save-library", 0, CommandScope::Application, 0, {}, {}),
    C(32985, "cliptext.sort", 0, CommandScope::Application, 0, {}, {}),
    C(32986, "cliptext.insert", 0, CommandScope::Application, 0, {}, {}),
    C(32987, "cliptext.hide", 0, CommandScope::Application, 0, {}, {}),
    C(32988, "cliptext.refresh", 0, CommandScope::Application, 0, {}, {}),
    C(32989, "cliptext.new-library", 0, CommandScope::Application, 0, {}, {}),
    C(32990, "cliptext.rename-library", 0, CommandScope::Application, 0, {}, {}),
    C(32991, "cliptext.delete-library", 0, CommandScope::Application, 0, {}, {}),
    C(32992, "tools.clear", 32992, CommandScope::Application, 0, {}, {}),
    C(32993, "tools.hide", 32993, CommandScope::Application, 0, {}, {}),
    C(32994, "view.command-32994", 0, CommandScope::Application, 0, {}, {}),
    C(33003, "edit.time", 33003, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33003, {}),
    C(33006, "cliptext.edit-library", 0, CommandScope::Application, 0, {}, {}),
    C(33008, "document.auto-completion", 33008, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33020, "edit.join-lines", 33020, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33020, {}),
    C(33021, "tools.copy-line", 33021, CommandScope::Application, 0, {}, {}),
    C(33023, "file.configure-templates", 33023, CommandScope::Workbench, 0, {}, {}),
    C(33025, "tools.copy-all", 33025, CommandScope::Application, 0, {}, {}),
    C(33038, "view.document-selector", 33038, CommandScope::Application, 0, {}, {}),
    C(33039, "project.load", 33039, CommandScope::Workbench, 0, {}, {}),
    C(33040, "project.add-document", 33040, CommandScope::Workbench, 0, {}, {}),
    C(33041, "project.add-all-documents", 33041, CommandScope::Workbench, 0, {}, {}),
    C(33042, "project.edit", 33042, CommandScope::Workbench, 0, {}, {}),
    C(33043, "view.user-toolbar", 33043, CommandScope::Application, 0, {}, {}),
    C(33044, "view.set-font", 33044, CommandScope::Application, 0, {}, {}),
    C(33056, "window.restore", 33056, CommandScope::Workbench, 0, {}, {}),
    C(33057, "window.minimize", 33057, CommandScope::Workbench, 0, {}, {}),
    C(33058, "window.maximize", 33058, CommandScope::Workbench, 0, {}, {}),
    C(33059, "document.monitor-clipboard", 33059, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33061, "edit.column-selection", 33061, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33061, {}),
    C(33062, "edit.insert-file", 33062, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33063, "edit.invert-case", 33063, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33063, {}),
    C(33065, "tools.play-multiple-times", 33065, CommandScope::Application, 0, {}, {}),
    C(33066, "tools.export-recording", 33066, CommandScope::Application, 0, {}, {}),
    C(33067, "tools.import-recording", 33067, CommandScope::Application, 0, {}, {}),
    C(33074, "window.minimize-all", 33074, CommandScope::Workbench, 0, {}, {}),
    C(33075, "caret.scroll-down", 33075, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed33075),
    C(33076, "caret.scroll-up", 33076, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed33076),
    C(33078, "view.tabs-and-spaces", 33078, CommandScope::Application, 0, {}, {}),
    C(33079, "edit.allow-virtual-space", 33079, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33080, "project.close", 33080, CommandScope::Workbench, 0, {}, {}),
    C(33081, "window.restore-all", 33081, CommandScope::Workbench, 0, {}, {}),
    C(33082, "edit.delete-to-word-end", 33082, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33082, {}),
    C(33083, "edit.delete-to-end-of-line", 33083, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33083, {}),
    C(33084, "document.reload", 33084, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33085, "document.read-only", 33085, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33089, "edit.duplicate-line", 33089, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33089, {}),
    C(33093, "search.find-next-word", 33093, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33094, "search.find-previous-word", 33094, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33096, "search.file-in-current-line", 33096, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33096, {}),
    C(33097, "edit.customize-date-time", 33097, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33120, "edit.split-the-selected-lines", 33120, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33120, {}),
    C(33127, "edit.delete-trailing-spaces", 33127, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33128, "tools.sort", 33128, CommandScope::Pane, kChangesText | kNeedsDocument, {}, {}),
    C(33129, "view.url-highlighting", 33129, CommandScope::Application, 0, {}, {}),
    C(33132, "search.url", 33132, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33132, {}),
    C(33133, "view.default", 33133, CommandScope::Application, 0, {}, {}),
    C(33134, "view.custom-1", 33134, CommandScope::Application, 0, {}, {}),
    C(33135, "view.custom-2", 33135, CommandScope::Application, 0, {}, {}),
    C(33136, "view.custom-3", 33136, CommandScope::Application, 0, {}, {}),
    C(33137, "view.custom-4", 33137, CommandScope::Application, 0, {}, {}),
    C(33138, "view.custom-5", 33138, CommandScope::Application, 0, {}, {}),
    C(33139, "view.screen-font-menu", 33139, CommandScope::Application, 0, {}, {}),
    C(33146, "file.new-menu", 33146, CommandScope::Application, 0, {}, {}),
    C(33148, "edit.remove-html-tags", 33148, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33149, "edit.delete-word-left", 33149, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33149, {}),
    C(33150, "document.tabs-and-indent", 33150, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33151, "document.command-33151", 0, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33152, "window.next", 33152, CommandScope::Workbench, 0, kKeys33152, {}),
    C(33153, "window.previous", 33153, CommandScope::Workbench, 0, kKeys33153, {}),
    C(33154, "window.last-visited-window", 33154, CommandScope::Workbench, 0, {}, {}),
    C(33155, "window.window-list", 33155, CommandScope::Workbench, 0, {}, {}),
    C(33156, "document.command-33156", 0, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33157, "caret.previous-tab", 33157, CommandScope::Pane, kRecordable | kNeedsDocument, {}, kFixed33157),
    C(33167, "view.ruler", 33167, CommandScope::Application, 0, {}, {}),
    C(33168, "view.line-breaks", 33168, CommandScope::Application, 0, {}, {}),
    C(33170, "view.cursor-indicator", 33170, CommandScope::Application, 0, {}, {}),
    C(33171, "file.ftp-upload", 33171, CommandScope::Workbench, 0, {}, {}),
    C(33173, "tools.group-1", 33173, CommandScope::Application, 0, {}, {}),
    C(33174, "tools.group-2", 33174, CommandScope::Application, 0, {}, {}),
    C(33175, "tools.group-3", 33175, CommandScope::Application, 0, {}, {}),
    C(33176, "tools.group-4", 33176, CommandScope::Application, 0, {}, {}),
    C(33177, "tools.group-5", 33177, CommandScope::Application, 0, {}, {}),
    C(33178, "tools.group-6", 33178, CommandScope::Application, 0, {}, {}),
    C(33179, "tools.group-7", 33179, CommandScope::Application, 0, {}, {}),
    C(33180, "tools.group-8", 33180, CommandScope::Application, 0, {}, {}),
    C(33181, "tools.group-9", 33181, CommandScope::Application, 0, {}, {}),
    C(33182, "tools.group-10", 33182, CommandScope::Application, 0, {}, {}),
    C(33183, "tools.user-tool-group-menu", 33183, CommandScope::Application, 0, {}, {}),
    C(33184, "file.open-remote-file", 33184, CommandScope::Workbench, 0, {}, {}),
    C(33185, "file.save-as-remote-file", 33185, CommandScope::Workbench, 0, {}, {}),
    C(33192, "edit.reformat-paragraph", 33192, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33192, {}),
    C(33195, "edit.align-left", 33195, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33196, "edit.align-center", 33196, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33197, "edit.align-right", 33197, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33199, "edit.tabs-to-spaces", 33199, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33200, "edit.spaces-to-tabs", 33200, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33201, "edit.leading-spaces-to-tabs", 33201, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33202, "edit.ansi-to-html-entities", 33202, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33203, "edit.html-entities-to-ansi", 33203, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33204, "document.change-file-type", 33204, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33205, "document.command-33205", 0, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33206, "view.print-with-screen-font", 33206, CommandScope::Application, 0, {}, {}),
    C(33207, "edit.character-count", 33207, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33208, "view.language-simplified-chinese", 33208, CommandScope::Application, 0, {}, {}),
    C(33209, "view.language-korean", 33209, CommandScope::Application, 0, {}, {}),
    C(33210, "tools.set-directories", 33210, CommandScope::Application, 0, {}, {}),
    C(33211, "cliptext.properties", 0, CommandScope::Application, 0, {}, {}),
    C(33212, "file.ftp-settings", 33212, CommandScope::Workbench, 0, {}, {}),
    C(33215, "tools.play-recording-2", 33215, CommandScope::Application, 0, {}, {}),
    C(33216, "tools.play-recording-3", 33216, CommandScope::Application, 0, {}, {}),
    C(33217, "tools.play-recording-4", 33217, CommandScope::Application, 0, {}, {}),
    C(33218, "tools.play-recording-5", 33218, CommandScope::Application, 0, {}, {}),
    C(33219, "tools.play-recording-6", 33219, CommandScope::Application, 0, {}, {}),
    C(33220, "tools.play-recording-7", 33220, CommandScope::Application, 0, {}, {}),
    C(33221, "tools.play-recording-8", 33221, CommandScope::Application, 0, {}, {}),
    C(33222, "tools.play-recording-9", 33222, CommandScope::Application, 0, {}, {}),
    C(33223, "tools.play-recording-10", 33223, CommandScope::Application, 0, {}, {}),
    C(33226, "document.command-33226", 0, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33227, "document.command-33227", 0, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33228, "search.function-list", 33228, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33229, "view.syntax-highlighting", 33229, CommandScope::Application, 0, {}, {}),
    C(33230, "view.set-printer-font", 33230, CommandScope::Application, 0, {}, {}),
    C(33231, "view.directory-window", 33231, CommandScope::Application, 0, {}, {}),
    C(33232, "view.command-33232", 0, CommandScope::Application, 0, {}, {}),
    C(33233, "directory.open", 0, CommandScope::Application, 0, {}, {}),
    C(33234, "directory.insert-as-tag", 0, CommandScope::Application, 0, {}, {}),
    C(33240, "file.other", 33240, CommandScope::Workbench, 0, {}, {}),
    C(33241, "edit.comment-lines", 33241, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33242, "edit.page-break", 33242, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33243, "help.keyboard-map", 33243, CommandScope::Application, 0, {}, {}),
    C(33244, "document.next-column-marker", 33244, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33244, {}),
    C(33245, "document.previous-column-marker", 33245, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33245, {}),
    C(33247, "directory.folder-of-document", 0, CommandScope::Application, 0, {}, {}),
    C(33248, "directory.change-folder", 0, CommandScope::Application, 0, {}, {}),
    C(33249, "view.position", 33249, CommandScope::Application, 0, {}, {}),
    C(33250, "tools.open-all", 33250, CommandScope::Application, 0, {}, {}),
    C(33254, "directory.rename-file", 0, CommandScope::Application, 0, {}, {}),
    C(33255, "directory.delete-file", 0, CommandScope::Application, 0, {}, {}),
    C(33256, "tools.tab-size", 33256, CommandScope::Application, 0, {}, {}),
    C(33257, "directory.open-with-encoding", 0, CommandScope::Application, 0, {}, {}),
    C(33258, "document.reload-with-another-encoding", 33258, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33259, "search.select-to-bracket", 33259, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33259, {}),
    C(33260, "edit.uncomment-lines", 33260, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33261, "file.multi-file-upload", 33261, CommandScope::Workbench, 0, {}, {}),
    C(33262, "file.save-and-exit", 33262, CommandScope::Workbench, 0, {}, {}),
    C(33263, "edit.fill-selected-lines", 33263, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33264, "directory.upload", 0, CommandScope::Application, 0, {}, {}),
    C(33265, "cliptext.copy", 0, CommandScope::Application, 0, {}, {}),
    C(33267, "tools.open-next", 33267, CommandScope::Application, 0, kKeys33267, {}),
    C(33268, "tools.open-previous", 33268, CommandScope::Application, 0, kKeys33268, {}),
    C(33269, "file.disconnect", 33269, CommandScope::Workbench, 0, {}, {}),
    C(33273, "file.upload-all", 33273, CommandScope::Workbench, 0, {}, {}),
    C(33274, "file.properties", 33274, CommandScope::Workbench, 0, {}, {}),
    C(33275, "edit.auto-complete", 33275, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33276, "edit.begin-end-selection", 33276, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33276, {}),
    C(33277, "file.lock-files", 33277, CommandScope::Workbench, 0, {}, {}),
    C(33278, "edit.begin-end-column-selection", 33278, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33278, {}),
    C(33280, "edit.duplicate-character", 33280, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33280, {}),
    C(33281, "directory.open-with-associated-program", 0, CommandScope::Application, 0, {}, {}),
    C(33283, "view.matching-brackets", 33283, CommandScope::Application, 0, {}, {}),
    C(33284, "edit.cut-marked-lines", 33284, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33285, "edit.copy-marked-lines", 33285, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33286, "edit.delete-marked-lines", 33286, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33310, "edit.paste-as-column-block", 33310, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33312, "directory.properties", 0, CommandScope::Application, 0, {}, {}),
    C(33313, "directory.view-in-browser", 0, CommandScope::Application, 0, {}, {}),
    C(33315, "directory.create-folder", 0, CommandScope::Application, 0, {}, {}),
    C(33316, "directory.delete-folder", 0, CommandScope::Application, 0, {}, {}),
    C(33318, "directory.rename-folder", 0, CommandScope::Application, 0, {}, {}),
    C(33322, "file.open-files-in-selection", 33322, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33325, "document.change-file-format", 33325, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33330, "directory.show-drive-names", 0, CommandScope::Application, 0, {}, {}),
    C(33331, "edit.copy-as-html", 33331, CommandScope::Pane, kRecordable | kNeedsDocument | kNeedsSelection, {}, {}),
    C(33332, "view.use-code-folding", 33332, CommandScope::Application, 0, {}, {}),
    C(33333, "document.file-format", 33333, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33334, "view.collapse-all", 33334, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33335, "view.expand-all", 33335, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33338, "view.collapse", 33338, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33338, {}),
    C(33339, "view.expand", 33339, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33339, {}),
    C(33340, "view.collapse-one-level", 33340, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33341, "view.expand-one-level", 33341, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33342, "edit.from-this-document", 33342, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33342, {}),
    C(33343, "edit.from-all-open-files", 33343, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33343, {}),
    C(33344, "tools.sum", 33344, CommandScope::Application, 0, {}, {}),
    C(33346, "view.view-in-browser-2", 33346, CommandScope::Application, 0, {}, {}),
    C(33347, "edit.lock-insert-mode", 33347, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33350, "html.style", 33350, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33352, "directory.create-file", 0, CommandScope::Application, 0, {}, {}),
    C(33355, "html.div", 33355, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33356, "html.span", 33356, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33359, "search.column", 33359, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33359, {}),
    C(33360, "edit.character-code", 33360, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33361, "document.function-pattern", 33361, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33362, "window.always-on-top", 33362, CommandScope::Workbench, 0, {}, {}),
    C(33363, "directory.find-in-folder", 0, CommandScope::Application, 0, {}, {}),
    C(33366, "window.save-window-width", 33366, CommandScope::Workbench, 0, {}, {}),
    C(33367, "window.stretch", 33367, CommandScope::Workbench, 0, {}, {}),
    C(33369, "file.command-33369", 0, CommandScope::Workbench, 0, {}, {}),
    C(33370, "window.translucent", 33370, CommandScope::Workbench, 0, {}, {}),
    C(33371, "search.matching-tag", 33371, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33371, {}),
    C(33372, "search.select-to-tag", 33372, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33372, {}),
    C(33375, "view.toggle-fold", 33375, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys33375, {}),
    C(33377, "edit.comment-lines-indented", 33377, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33378, "project.remove-document", 33378, CommandScope::Workbench, 0, {}, {}),
    C(33379, "html.button", 33379, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33382, "edit.copy-url", 33382, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33384, "edit.move-down", 33384, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33384, {}),
    C(33385, "edit.move-up", 33385, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys33385, {}),
    C(33387, "document.change-file-encoding", 33387, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33388, "document.file-encoding", 33388, CommandScope::Document, kNeedsDocument, {}, {}),
    C(33389, "project.next", 33389, CommandScope::Workbench, 0, {}, {}),
    C(33390, "project.previous", 33390, CommandScope::Workbench, 0, {}, {}),
    C(33392, "edit.allow-drag-and-drop", 33392, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, {}),
    C(33394, "file.close-others", 33394, CommandScope::Workbench, 0, {}, {}),
    C(33395, "window.find-window", 33395, CommandScope::Workbench, 0, {}, {}),
    C(33396, "search.next-function", 33396, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(33397, "search.previous-function", 33397, CommandScope::Pane, kRecordable | kNeedsDocument, {}, {}),
    C(57347, "file.print-all", 57347, CommandScope::Workbench, 0, {}, {}),
    C(57600, "file.new", 57600, CommandScope::Workbench, 0, kKeys57600, {}),
    C(57601, "file.open", 57601, CommandScope::Workbench, 0, kKeys57601, {}),
    C(57602, "file.close", 57602, CommandScope::Workbench, 0, kKeys57602, {}),
    C(57603, "file.save", 57603, CommandScope::Workbench, 0, kKeys57603, {}),
    C(57604, "file.save-as", 57604, CommandScope::Workbench, 0, {}, {}),
    C(57606, "file.print-setup", 57606, CommandScope::Workbench, 0, {}, {}),
    C(57607, "file.print", 57607, CommandScope::Workbench, 0, kKeys57607, {}),
    C(57608, "file.print-directly", 57608, CommandScope::Workbench, 0, {}, {}),
    C(57609, "file.print-preview", 57609, CommandScope::Workbench, 0, {}, {}),
    C(57612, "file.send-by-mail", 57612, CommandScope::Workbench, 0, {}, {}),
    C(57632, "edit.delete", 57632, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, {}, kFixed57632),
    C(57634, "edit.copy", 57634, CommandScope::Pane, kRecordable | kNeedsDocument | kNeedsSelection, kKeys57634, {}),
    C(57635, "edit.cut", 57635, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument | kNeedsSelection, kKeys57635, {}),
    C(57636, "search.find", 57636, CommandScope::Pane, kNeedsDocument, kKeys57636, {}),
    C(57637, "edit.paste", 57637, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys57637, {}),
    C(57641, "search.replace", 57641, CommandScope::Pane, kNeedsDocument, kKeys57641, {}),
    C(57642, "edit.select-all", 57642, CommandScope::Pane, kRecordable | kNeedsDocument, kKeys57642, {}),
    C(57643, "edit.undo", 57643, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys57643, {}),
    C(57644, "edit.redo", 57644, CommandScope::Pane, kRecordable | kChangesText | kNeedsDocument, kKeys57644, {}),
    C(57649, "window.arrange-icons", 57649, CommandScope::Workbench, 0, {}, {}),
    C(57650, "window.cascade", 57650, CommandScope::Workbench, 0, {}, {}),
    C(57651, "window.tile-horizontally", 57651, CommandScope::Workbench, 0, {}, {}),
    C(57652, "window.tile-vertically", 57652, CommandScope::Workbench, 0, {}, {}),
    C(57653, "window.split", 57653, CommandScope::Frame, kNeedsDocument, {}, {}),
    C(57664, "help.about-kastrell", 57664, CommandScope::Application, 0, {}, {}),
    C(57665, "file.exit", 0, CommandScope::Application, 0, kKeys57665, {}),
    C(57667, "help.help-topics", 57667, CommandScope::Application, 0, {}, {}),
    C(57669, "help.context-help", 57669, CommandScope::Application, 0, {}, {}),
    C(57670, "help.help", 57670, CommandScope::Application, 0, kKeys57670, {}),
    C(57680, "window.next-pane", 57680, CommandScope::Workbench, 0, {}, {}),
    C(57681, "window.previous-pane", 57681, CommandScope::Workbench, 0, {}, {}),
    C(59392, "view.toolbar", 59392, CommandScope::Application, 0, {}, {}),
    C(59393, "view.status-bar", 59393, CommandScope::Application, 0, {}, {}),
});

}  // namespace

// Returns a view over every row in rising id order. It reads the static table directly, so the
// span stays valid for the whole program and no copy is made.
std::span<const CommandInfo> AllCommands() { return kCommands; }

// Returns a pointer into the static table, or nullptr when no row has the id. The binary search is
// correct only while the rows stay sorted by rising id: a row put out of place can make lookups
// miss ids that are present. If two rows shared an id, the first one would be returned.
const CommandInfo* FindCommand(CommandId id) {
  // lower_bound stops at the first row whose id is not less than the one sought. For example, for
  // 12776, which has no row, it stops at the 12778 row, between 12775 and 12778.
  const auto it = std::lower_bound(kCommands.begin(), kCommands.end(), id,
                                   [](const CommandInfo& c, CommandId v) { return c.id < v; });
  // The end check comes before the dereference. An id above the last row, 59393, leaves the
  // iterator at end and gives nullptr. Otherwise the id must match exactly, so in the example
  // above 12778 != 12776 also gives nullptr.
  return it != kCommands.end() && it->id == id ? &*it : nullptr;
}

// Scans the rows in id order and compares names exactly, byte for byte, so case and punctuation
// must match, as in "edit.copy". It returns the first matching row or nullptr, and each call walks
// up to the whole table rather than searching it.
const CommandInfo* FindCommandByName(std::string_view name) {
  // The first row whose name equals the argument wins, so names are expected to be unique.
  for (const CommandInfo& c : kCommands)
    if (c.name == name) return &c;
  // No row carries the name, including a name that differs only in case.
  return nullptr;
}

namespace {

// Gives the command's loaded string, which may hold a menu text, a newline and a tip. It is empty
// when the id has no row or the row's textId is 0.
std::string_view CommandString(CommandId id) {
  const CommandInfo* c = FindCommand(id);
  // Checking textId first means LoadString is never asked for string 0. For the caret.select-*
  // rows, for example, the result is an empty view without any load.
  return c && c->textId ? LoadString(c->textId) : std::string_view();
}

}  // namespace

// Gives the part of the command's string before the first newline, as a new std::string copied out
// of the loaded view.
std::string CommandText(CommandId id) {
  const std::string_view s = CommandString(id);
  // When the string has no newline, find returns npos and substr(0, npos) keeps all of it. For
  // example, "Save\nSaves the document" gives "Save", while "Save" alone stays "Save", and an
  // empty string gives an empty one.
  return std::string(s.substr(0, s.find('\n')));
}

// Gives the part of the command's string after the first newline, or an empty string when there is
// none. Any later newlines stay inside the tip.
std::string CommandTip(CommandId id) {
  const std::string_view s = CommandString(id);
  // Only the first newline splits the string. A tip that itself holds a newline is returned whole.
  const std::size_t br = s.find('\n');
  // br + 1 is at most the string's size, so substr is valid even for a trailing newline: "Save\n"
  // gives an empty tip. A string without a newline, or an empty one, gives an empty tip too.
  return br == std::string_view::npos ? std::string() : std::string(s.substr(br + 1));
}

}  // namespace kastrell
