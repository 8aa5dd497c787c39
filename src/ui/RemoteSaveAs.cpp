/*
 * Points the document at a fresh temporary copy, marks it remote with the chosen encoding and
 * saves it under the remote name. On success the previous copy is deleted; on failure the new copy
 * is deleted and the three fields are put back.
 */
#include "ui/RemoteSaveAs.h"

#include "platform/FileSystem.h"
#include "platform/Platform.h"
#include "platform/ToolProcess.h"
#include "text/CMyEditDoc.h"
#include "text/DocumentEnvironment.h"

namespace kastrell {

bool SaveDocumentAsRemote(CMyEditDoc& doc, const std::string& remoteName, std::int32_t encoding,
                          DocumentEnvironment& env) {
  std::string copy;
  // A true result stops here, before the document is touched.
  if (CreateToolTempFile("rmt", copy)) return false;
  const bool wasRemote = doc.remote;
  const std::string oldCopy = doc.remoteCachePath;
  const std::int32_t oldEncoding = doc.encoding;
  doc.remote = true;
  doc.remoteCachePath = copy;
  doc.encoding = encoding;
  if (doc.DoSave(remoteName, true, env)) {
    // The copy of the old name is no longer the document's.
    if (!oldCopy.empty() && oldCopy != copy) CurrentPlatform().files->Remove(oldCopy);
    return true;
  }
  if (!doc.remoteCachePath.empty()) CurrentPlatform().files->Remove(doc.remoteCachePath);
  doc.remote = wasRemote;
  doc.remoteCachePath = oldCopy;
  doc.encoding = oldEncoding;
  return false;
}

}  // namespace kastrell
