// The run, step by step; every failure ends in one of the two reports.
#include "run/driver.h"

#include <new>
#include <stdexcept>

#include "errors/errors.h"
#include "foundation/console.h"
#include "foundation/files.h"
#include "foundation/host.h"
#include "foundation/numbers.h"
#include "foundation/run_time_error.h"
#include "listing/conversion_pass.h"
#include "listing/work_ahead.h"
#include "run/configuration.h"
#include "screens/screens.h"
#include "settings/run_settings.h"

namespace lumov {

namespace {

RunOutcome stopWithCode(RunSettings& run, float code) {
  run.errorCode = numberToText(code);
  return reportErrorCode(run);
}

RunOutcome runSteps(RunSettings& run) {
  clearScreen();  // in the console's start colour
  run = RunSettings{};

  if (!readGtPath(run)) return stopWithCode(run, 247);

  loadConfiguration(run);
  if (!run.errorCode.empty()) return reportErrorCode(run);
  if (run.proDoorMode == "NO") return stopWithCode(run, 249);

  setColour(run.colourFG);
  clearScreen();
  showTitleScreen(run);
  if (run.helpSwitch == "/H") {
    showHelp(run);
    return RunOutcome{};
  }

  takeCustomNoDescription(run);
  // Only once the configuration is accepted, so a configuration failure is
  // appended to the log of earlier runs. Created first, so that the removal
  // never meets a missing file. The new log is the old one's user's, as a run
  // as root must not take the BBS user's log away.
  if (run.keepErrorLog == "NO" && errorLogWritten(run)) {
    TextFile log = openForOutput(errorLogName(run));
    closeFile(log);
    deleteFile(errorLogName(run));
  }

  showStatusPanel(run);
  readDirectoryTable(run);
  selectQuickPaths(run);
  if (run.lastDirectory > run.gtDirCount) return stopWithCode(run, 252);

  runConversionPass(run);
  showCompletionScreen(run);
  // KG=YES: the run ends in good order, with the first failure gone past.
  if (run.firstDirectoryFailure != 0) return RunOutcome{run.firstDirectoryFailure, run.reportLines};
  return RunOutcome{};
}

// Every failure ends in its report.
RunOutcome runAndReport() {
  // Outside the try block, so that the handler reports with the settings and
  // colours the run had reached.
  RunSettings run;
  try {
    return runSteps(run);
  } catch (const RunTimeError& failure) {
    return handleRunTimeError(run, failure);
  } catch (const std::bad_alloc&) {
    return handleRunTimeError(run, RunTimeError(errorNumber::outOfStringSpace, "memory"));
  } catch (const std::length_error&) {
    return handleRunTimeError(run, RunTimeError(errorNumber::outOfStringSpace, "memory"));
  }
}

}  // namespace

RunOutcome runProgram() {
  RunOutcome outcome = runAndReport();
  // Last: no work is given to the workers after the pass, so those idle now
  // stay idle.
  outcome.workersStillBusy = !workersIdle();
  return outcome;
}

}  // namespace lumov
