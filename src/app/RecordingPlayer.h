// Replays a keystroke recording into the active text view: typed text is
// typed, searches run with the options they were recorded with, commands run
// as from a shortcut. A search that finds nothing ends the playback.
// Playback never nests, so a recording that plays itself cannot recurse.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/KeystrokeRecording.h"
#include "platform/CommandId.h"
#include "search/SearchRecording.h"

namespace kastrell {

// Where a playback goes: the active pane and the search commands.
class PlaybackTarget {
 public:
  virtual ~PlaybackTarget() = default;
  // Typed text, and the keys kept by their code (Tab, Enter, an HTML "<").
  virtual void Type(std::u16string_view text) = 0;
  // A command as from a shortcut.
  virtual void Command(CommandId id) = 0;
  // The searches; false when nothing was found.
  virtual bool Find(const SearchRecord& record) = 0;
  virtual bool ReplaceAll(const SearchRecord& record) = 0;
  virtual bool RepeatSearch(SearchDirection direction) = 0;
  virtual bool FindWord(SearchDirection direction) = 0;
  virtual void AutoComplete() = 0;
  // A find in files with its parameter; false ends the playback.
  virtual bool FindInFiles(std::u16string_view) { return false; }
};

enum class PlaybackEnd {
  Done,       // every record ran
  Stopped,    // a search found nothing, or a find in files could not run
  BadRecord,  // a search record whose lengths do not fit its text
  Nested,     // a playback is already running: nothing was played
};

PlaybackEnd PlayRecording(const Recording& recording, PlaybackTarget& target);
// Plays the recording count times; goOn is asked before each repetition
// after the first (false: stop there). Ends early as PlayRecording does.
PlaybackEnd RepeatRecording(const Recording& recording, PlaybackTarget& target, std::int64_t count,
                            const std::function<bool(std::int64_t done)>& goOn = {});
bool PlaybackRunning();

}  // namespace kastrell
