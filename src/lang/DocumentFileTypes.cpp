#include "lang/DocumentFileTypes.h"

#include "lang/FileTypes.h"

namespace kastrell {

// Forwards each FileTypeBinding call unchanged to the free functions of lang/FileTypes for the
// document.
void AppFileTypeBinding::MatchAndApplyFileType(CMyEditDoc& doc) { kastrell::MatchAndApplyFileType(doc); }

void AppFileTypeBinding::ApplyFileType(CMyEditDoc& doc, int type) { kastrell::ApplyFileType(doc, type); }

void AppFileTypeBinding::ReleaseFileType(CMyEditDoc& doc) { kastrell::ReleaseFileType(doc); }

}  // namespace kastrell
