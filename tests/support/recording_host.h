// A test host that also keeps the screen at every clear and key wait, for
// in-process tests of screens that end by clearing.
#pragma once

#include <string>
#include <vector>

#include "foundation/screen.h"
#include "support/test_host.h"

namespace lumov {

class RecordingHost : public TestHost {
 public:
  std::vector<Screen> screens;  // one per entry of events except "beep"

  void screenEvent(const Screen& screen, const char* event) override;
};

// Like useTestHost, with a fresh RecordingHost.
RecordingHost& useRecordingHost();

// A row's characters (code page 437) and its colours (0-9 then A-V, one a cell).
std::string rowText(const Screen& screen, int row);
std::string rowColours(const Screen& screen, int row);
// Characters of one row from a column on.
std::string cellsText(const Screen& screen, int row, int column, int count);

}  // namespace lumov
