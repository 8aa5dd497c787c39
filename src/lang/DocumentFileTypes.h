// The document lifecycle's file-type seam (FileTypeBinding) over the
// application's type table: a document opened, saved under a new name, given
// another type or closed takes and gives back its syntax and auto-completion
// references through lang/FileTypes.
#pragma once
#include "text/DocumentHooks.h"

namespace kastrell {

class AppFileTypeBinding final : public FileTypeBinding {
 public:
  void MatchAndApplyFileType(CMyEditDoc& doc) override;
  void ApplyFileType(CMyEditDoc& doc, int type) override;
  void ReleaseFileType(CMyEditDoc& doc) override;
};

}  // namespace kastrell
