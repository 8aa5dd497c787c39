// Everything a document operation needs from outside: the settings, the load
// and save environments, the hooks of other subsystems, the file types and
// the interaction that asks its questions.
#pragma once
#include <string>

#include "platform/Interaction.h"
#include "text/DocumentHooks.h"
#include "text/DocumentSave.h"
#include "text/FileLoader.h"

namespace kastrell {

struct DocumentEnvironment {
  DocumentSettings settings;
  LoadEnvironment load;
  SaveEnvironment save;            // its hooks are the document's own; set others here
  DocumentHooks* hooks = nullptr;  // null: no other subsystem
  FileTypeBinding* fileTypes = nullptr;
  bool reopeningWorkspace = false;  // the restore list is not consulted
  bool suppressCaret = false;       // a group of files is opening
  bool batchRunning = false;        // no restore entries while a batch closes documents
  // Asks the questions and shows the messages of the document's operations,
  // its loads and saves too unless their environments have one of their
  // own; null: the user, through the platform's boxes (interface thread only).
  Interaction* interaction = nullptr;

  // The environment of one load of the operation, with its encoding override
  // (number 0: none).
  LoadEnvironment LoadWith(CodePage encoding) const {
    LoadEnvironment one = load;
    one.encoding = encoding;
    if (!one.interaction) one.interaction = interaction;
    return one;
  }
  // The environment of one save of the operation.
  SaveEnvironment Save() const {
    SaveEnvironment one = save;
    if (!one.write.interaction) one.write.interaction = interaction;
    return one;
  }
};

}  // namespace kastrell
