/*
 * Plays recorded editing steps against a PlaybackTarget. Each record's code picks typing, a find,
 * a replace-all, find in files, a repeated or word search, autocomplete, or a plain command.
 * RepeatRecording runs a copy of the recording up to count times and asks goOn before each pass
 * after the first. A file-wide flag refuses a playback started while another one is running.
 */
#include "app/RecordingPlayer.h"

namespace kastrell {

namespace {

// Set only by RepeatRecording's guard, for the length of one playback.
bool playing = false;

// The keys whose records carry their character code instead of text.
constexpr std::int32_t kTabCode = 9, kEnterCode = 13, kLessThanCode = 60;
constexpr std::int32_t kAutoComplete = 33275;

PlaybackEnd PlayOnce(const Recording& recording, PlaybackTarget& target) {
  for (const RecordEntry& r : recording) {
    // Steps that are not searches keep found true. A search that finds nothing ends the pass with
    // Stopped.
    bool found = true;
    switch (r.code) {
      case 0: target.Type(r.text); break;
      case kTabCode:
      case kEnterCode:
      case kLessThanCode: target.Type(std::u16string(1, char16_t(r.code))); break;
      case std::int32_t(kCmdFind): {
        const std::optional<SearchRecord> s = ParseFindRecord(r.text);
        // A find or replace record that does not parse ends playback at once with BadRecord; the
        // steps already played stay done.
        if (!s) return PlaybackEnd::BadRecord;
        found = target.Find(*s);
        break;
      }
      case std::int32_t(kCmdReplace): {
        const std::optional<SearchRecord> s = ParseReplaceAllRecord(r.text);
        if (!s) return PlaybackEnd::BadRecord;
        found = target.ReplaceAll(*s);
        break;
      }
      case kFindInFilesRecord: found = target.FindInFiles(r.text); break;
      case std::int32_t(kCmdFindNext): found = target.RepeatSearch(SearchDirection::Down); break;
      case std::int32_t(kCmdFindPrevious): found = target.RepeatSearch(SearchDirection::Up); break;
      case std::int32_t(kCmdFindNextWord): found = target.FindWord(SearchDirection::Down); break;
      case std::int32_t(kCmdFindPreviousWord): found = target.FindWord(SearchDirection::Up); break;
      case kAutoComplete: target.AutoComplete(); break;
      default:
        // Codes outside the 16-bit ids (a damaged file) are no commands.
        if (r.code > 0 && r.code <= 0xFFFF) target.Command(CommandId(r.code));
        break;
    }
    if (!found) return PlaybackEnd::Stopped;
  }
  return PlaybackEnd::Done;
}

}  // namespace

bool PlaybackRunning() { return playing; }

PlaybackEnd RepeatRecording(const Recording& recording, PlaybackTarget& target, std::int64_t count,
                            const std::function<bool(std::int64_t done)>& goOn) {
  if (playing) return PlaybackEnd::Nested;
  struct Guard {
    Guard() { playing = true; }
    // The destructor clears the flag on every way out of RepeatRecording, exceptions included, so
    // a later playback is not refused as Nested.
    ~Guard() { playing = false; }
  } guard;
  // A copy: a command of the recording may change the slot it came from.
  const Recording records = recording;
  PlaybackEnd end = PlaybackEnd::Done;
  // Playback stops after count passes, at the first pass that does not end Done, or when goOn
  // returns false. A count of 0 or less plays nothing and returns Done.
  for (std::int64_t done = 0; done < count && end == PlaybackEnd::Done; ++done) {
    if (done > 0 && goOn && !goOn(done)) break;
    end = PlayOnce(records, target);
  }
  return end;
}

PlaybackEnd PlayRecording(const Recording& recording, PlaybackTarget& target) {
  return RepeatRecording(recording, target, 1);
}

}  // namespace kastrell
