// The one slot for the remote folders of the directory page.
#include "remote/RemoteFolders.h"

namespace kastrell {
namespace {
RemoteFolders* installed = nullptr;
}  // namespace

RemoteFolders* AppRemoteFolders() { return installed; }
void SetAppRemoteFolders(RemoteFolders* folders) { installed = folders; }

}  // namespace kastrell
