// Windows' console gets the table printed interval after interval (PrintedTable.cpp), not drawn
// in place: there is no ncurses there.

#include "cli/watch/WatchReport.h"

namespace cli {

std::unique_ptr<WatchReport> CreateLiveTable(std::ostream&, std::ostream&) {
  return nullptr;
}

}  // namespace cli
