// Saving a document as a remote file (from the remote dialog in save mode):
// the document takes the encoding chosen, a fresh local copy is written and
// uploaded through the document's save hooks, and on success the document
// is remote under `remoteName` and not modified. On failure the document is
// as it was.
#pragma once
#include <cstdint>
#include <string>

namespace kastrell {

class CMyEditDoc;
struct DocumentEnvironment;

bool SaveDocumentAsRemote(CMyEditDoc& doc, const std::string& remoteName, std::int32_t encoding,
                          DocumentEnvironment& env);

}  // namespace kastrell
