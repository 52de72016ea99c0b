// The configuration in its fixed order: settings file, command line, colours.
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/text.h"
#include "run/configuration.h"

namespace lumov {

bool readGtPath(RunSettings& run) {
  run.gtPath = environmentValue("GTPATH");
  if (run.gtPath.empty()) {
    run.withoutGtPath = true;
    return false;
  }
  run.gtPath = dropFinalBackslash(run.gtPath);
  run.errorLogDir = run.gtPath;
  return true;
}

void loadConfiguration(RunSettings& run) {
  run.commandLine = trimBoth(commandLineForParsing(commandLineText()));
  readSettingsFile(run);
  // The /Q numbers are checked against ND, so a bad settings file leaves the
  // command line unread.
  if (run.errorCode.empty()) parseCommandLine(run);
  // Read whatever failed before, so that the report is drawn in these colours.
  readColourFile(run);
  closeAll();
}

}  // namespace lumov
