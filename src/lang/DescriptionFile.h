// Reading the editor's description files (.stx syntax files, .acp
// auto-completion files): the size and kind limits, and how the bytes become
// text. Where a configured name lives is SyntaxFileToRead (app/Directories.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace kastrell {


// Description files larger than this are not read.
inline constexpr std::uint64_t kMaxDescriptionFileBytes = std::uint64_t(64) << 20;

// The text of a description file: UTF-16 LE after a leading FF FE (a final odd
// byte dropped); UTF-8 after EF BB BF (dropped) or when the bytes are valid
// UTF-8 with a non-ASCII byte; otherwise the bytes in the ANSI code page. Cut
// at the first NUL unit.
std::u16string DecodeDescriptionFile(std::string_view bytes);

// Space, tab, CR, LF and the other white-space units that end a keyword.
bool IsDescriptionBlank(char16_t c);

// Reads a regular file of at most kMaxDescriptionFileBytes into bytes; false
// for anything else (missing, a directory or device, too large, unreadable).
bool ReadDescriptionFile(const std::string& path, FileSystem& fs, std::string& bytes,
                         std::int64_t* mtimeNs = nullptr, std::uint64_t* size = nullptr);
// The same, with the reason of a failure.
FileError LoadDescriptionFile(const std::string& path, FileSystem& fs, std::string& bytes,
                              std::int64_t* mtimeNs = nullptr, std::uint64_t* size = nullptr);

}  // namespace kastrell
