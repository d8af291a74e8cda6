// The live table, drawn in place by ncurses on the terminal of standard output. ncurses, not
// escape sequences of our own: it knows each terminal from its terminfo description instead of
// assuming one, takes the alternate screen and gives the shell's screen back as it was, sends
// only the cells that changed (little to send over ssh at every interval), and follows a resize
// (SIGWINCH) with the new size. The watch's signals stay the watch's: Ctrl-C and SIGTERM are
// caught before ncurses starts, which then leaves them alone, and ends it at End.

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <iostream>
#include <ostream>

#include "cli/base/CheckWritten.h"
#include "cli/watch/TableLayout.h"
#include "cli/watch/WatchReport.h"

namespace cli {

namespace {

class LiveTable : public WatchReport {
 public:
  LiveTable(SCREEN* screen, bool utf8, std::ostream& out, std::ostream& errors)
      : screen_(screen), utf8_(utf8), out_(out), errors_(errors) {}

  ~LiveTable() override { Close(); }

  void Begin(const WatchPlan& plan) override { plan_ = &plan; }

  void Interval(const WatchInterval& interval, const WatchStatistics& statistics) override {
    interval_ = &interval;
    statistics_ = &statistics;
    Draw();
  }

  void Notice(const std::string& text) override {
    notices_.push_back(text);
    if (interval_ != nullptr) {
      Draw();
    }
  }

  void Idle() override {
    if (getch() == KEY_RESIZE && interval_ != nullptr) {
      Draw();
    }
  }

  void End(const WatchStatistics& statistics) override {
    Close();
    for (const std::string& text : notices_) {
      errors_ << "cpu-frequency-cli: " << text << '\n';
    }
    WriteWatchSummary(out_, *plan_, statistics);
    CheckWritten(out_);
  }

 private:
  void Draw() {
    int height = 0;
    int width = 0;
    getmaxyx(stdscr, height, width);
    // One column short of the edge: a character in the last cell of the last line would scroll
    // some terminals.
    const TableScreen screen{width - 1, height, utf8_};
    const std::vector<std::string> lines = TableLines(*plan_, *interval_, *statistics_, screen,
                                                      notices_.empty() ? "" : notices_.back());
    erase();
    for (std::size_t row = 0; row < lines.size(); ++row) {
      mvaddstr(static_cast<int>(row), 0, lines[row].c_str());
    }
    refresh();
  }

  void Close() {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
    }
  }

  SCREEN* screen_;
  bool utf8_;
  std::ostream& out_;
  std::ostream& errors_;
  const WatchPlan* plan_ = nullptr;
  const WatchInterval* interval_ = nullptr;
  const WatchStatistics* statistics_ = nullptr;
  std::vector<std::string> notices_;  // said once each, so as many as the sources refused
};

}  // namespace

std::unique_ptr<WatchReport> CreateLiveTable(std::ostream& out, std::ostream& errors) {
  // ncurses draws on the descriptor of standard output, not through out: only where out is
  // standard output, and a terminal.
  if (&out != &std::cout || isatty(STDOUT_FILENO) != 1) {
    return nullptr;
  }
  // The sparkline's block characters need the terminal's character set, which the locale names;
  // the numbers stay in the C locale's syntax (LC_NUMERIC is left alone).
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    return nullptr;
  }
  set_term(screen);
  cbreak();
  noecho();
  nodelay(stdscr, TRUE);
  keypad(stdscr, TRUE);
  curs_set(0);
  return std::make_unique<LiveTable>(screen, utf8, out, errors);
}

}  // namespace cli
