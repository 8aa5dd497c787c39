#include "ui/StartUp.h"

#include "app/Directories.h"
#include "app/GlobalOptions.h"
#include "app/Language.h"
#include "app/UserValues.h"
#include "lang/FileTypes.h"
#include "platform/Platform.h"
#include "view/ColourSlots.h"
#include "view/DocumentSession.h"

namespace kastrell {

void PrepareStart() {
  UserValues& values = AppUserValues();
  values.SetPath(UserValues::DefaultPath(*CurrentPlatform().system));
  StartLanguage(values, ResolveInstallDirectory(values));
  AppDirectories() = ResolveDirectories(values);
}

void LoadSettings() {
  AppViewStyle().colours = ReadColourSlots();
  AppViewStyle().Derive();
  LoadFileTypes();
  AppOptions() = ReadGlobalOptions();
}

}  // namespace kastrell
