/*
 * Presses the result list's buttons on a real TForm1 and checks what reaches the disk, the boxes
 * and the two result fields. The fixture shows the form on a scripted machine; a test fills
 * ListBox1, queues answers in boxes.Answers, clicks a button and then reads boxes.Shown, the list,
 * Edit1, Edit4 or a temporary folder. Answers must be queued before the click, which returns only
 * once the boxes it opens are answered. Tests that loop over rows share one form, so they first
 * reset the state a row depends on. One test puts the real save chooser in place of the scripted
 * one, and another lowers the process's file size limit to make a save fail.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/kalvex.h"
#include "form/DesktopBoxes.h"
#include "form/SaveDialog.h"
#include "tests/app/ModalBoxDriver.h"
#include "tests/app/WindowLooks.h"
#include "tests/form/CalibrationScript.h"
#include "tests/form/ScriptedBoxes.h"
#include "tests/support/ScriptedMachine.h"

namespace {

using testing_support::BoxKind;
using testing_support::Entries;
using testing_support::SetEntries;
using testing_support::ShownBox;

// Each entry has 14 characters, so with CR and LF the saved list takes 2 * 16 = 32 bytes; the
// failing-save test relies on that size.
const std::vector<std::string> kTwoResults = {"233012345.6790", "233012301.0010"};

// An unreadable file is reported here, because the empty string returned would otherwise pass for
// the saved form of an empty list.
std::string ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "cannot read " << path.toStdString();
    return {};
  }
  return file.readAll().toStdString();
}

// The file is flushed and closed on return, when the QFile goes out of scope. A failed ASSERT
// leaves only this helper, not the calling test.
void WriteBytes(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
            static_cast<qint64>(bytes.size()));
}

// Hidden entries count too, so a temporary file left behind under a dot name would show up in the
// comparison.
QStringList FolderContents(const QString& path) {
  return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Every file and folder below `path`, with the bytes of each file.
std::map<QString, std::string> Snapshot(const QString& path) {
  std::map<QString, std::string> snapshot;
  QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString entry = it.next();
    // Folders get an entry of their own, so an empty folder that vanished, or a folder replaced by
    // a file, also changes the snapshot.
    snapshot[entry] = it.fileInfo().isDir() ? "(folder)" : ReadBytes(entry);
  }
  return snapshot;
}

struct ResultListTest : ::testing::Test {
  ResultListTest() {
    form.show();
    boxes.Shown.clear();  // the start-up question
    form.Edit1->setText(QStringLiteral("mean before"));
    form.Edit4->setText(QStringLiteral("deviation before"));
  }

  // Saves through the chooser, which picks `path`.
  void SaveTo(const QString& path) {
    // The answer waits in the queue for the next box to open, so this must come before the click.
    boxes.Answers.push_back({mrOk, path.toStdString()});
    form.Button5->click();
  }

  std::string Edit1() const { return form.Edit1->text().toStdString(); }
  std::string Edit4() const { return form.Edit4->text().toStdString(); }

  // Declaration order matters: the form keeps using the machine, and its constructor already asks
  // a question that the scripted boxes must answer. Both therefore have to exist before the form
  // and outlive it.
  testing_support::ScriptedMachine machine;
  testing_support::ScriptedBoxes boxes;
  TForm1 form{machine};
  QTemporaryDir folder;
};

TEST_F(ResultListTest, SaveWritesEachEntryWithCrLfAndNothingElse) {
  struct Row {
    const char* what;
    std::vector<std::string> entries;
    std::string bytes;
  };
  const Row rows[] = {
      {"an empty list", {}, ""},
      {"two results", kTwoResults, "233012345.6790\r\n233012301.0010\r\n"},
  };
  ASSERT_TRUE(folder.isValid());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    boxes.Shown.clear();
    SetEntries(*form.ListBox1, row.entries);
    const QString path = folder.filePath(QStringLiteral("list.txt"));
    // Each row saves over the file of the row before: nothing of it may remain.
    WriteBytes(path, "an older and much longer file than any of the lists\r\n");

    SaveTo(path);

    EXPECT_EQ(ReadBytes(path), row.bytes);
    EXPECT_EQ(Entries(*form.ListBox1), row.entries);
    ASSERT_EQ(boxes.Shown.size(), 1u);  // the chooser, and no error
    EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::SaveFile);
    EXPECT_EQ(FolderContents(folder.path()), QStringList{QStringLiteral("list.txt")});
  }
}

TEST_F(ResultListTest, CancelInTheChooserWritesNothing) {
  ASSERT_TRUE(folder.isValid());
  SetEntries(*form.ListBox1, kTwoResults);
  const QString existing = folder.filePath(QStringLiteral("existing.txt"));
  WriteBytes(existing, "kept\r\n");
  // The cancelled answer carries a file name as well, so a save that looked only at the name and
  // not at the button would overwrite the file.
  boxes.Answers.push_back({mrCancel, existing.toStdString()});

  form.Button5->click();

  EXPECT_EQ(ReadBytes(existing), "kept\r\n");
  EXPECT_EQ(FolderContents(folder.path()), QStringList{QStringLiteral("existing.txt")});
  ASSERT_EQ(boxes.Shown.size(), 1u);
  EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::SaveFile);
}

// Each time the chooser opens, it offers the name chosen last; a cancel keeps it.
TEST_F(ResultListTest, ChooserStartsWithTheNameChosenLast) {
  ASSERT_TRUE(folder.isValid());
  const QString first = folder.filePath(QStringLiteral("first.txt"));
  const QString second = folder.filePath(QStringLiteral("second.txt"));

  SaveTo(first);
  // No answer is queued here, and the scripted chooser then counts as cancelled.
  form.Button5->click();  // cancelled
  SaveTo(second);
  form.Button5->click();

  std::vector<std::string> offered;
  for (const ShownBox& box : boxes.Shown) {
    EXPECT_EQ(box.Kind, BoxKind::SaveFile);
    offered.push_back(box.Default);
  }
  // One entry for each of the four clicks: nothing chosen yet, the first name, the first name
  // again because the cancel in between kept it, then the second.
  EXPECT_EQ(offered, (std::vector<std::string>{"", first.toStdString(), first.toStdString(),
                                               second.toStdString()}));
}

// Scripted boxes but for the save chooser, which is the real one.
class RealChooser : public testing_support::ScriptedBoxes {
 public:
  std::optional<std::string> ChooseSaveFile(const std::string& initialName) override {
    return DesktopBoxes().ChooseSaveFile(initialName);
  }
};

// The real chooser asks before it replaces a file. No leaves the file as it was and the chooser
// open (cancelled here); Yes saves the list over it.
TEST_F(ResultListTest, RealChooserAsksBeforeReplacingAFile) {
  struct Row {
    QMessageBox::StandardButton answer;
    std::string bytes;
    bool chooserStaysOpen;
  };
  const Row rows[] = {
      {QMessageBox::No, "kept\r\n", true},
      {QMessageBox::Yes, "233012345.6790\r\n233012301.0010\r\n", false},
  };
  ASSERT_TRUE(folder.isValid());
  SetEntries(*form.ListBox1, kTwoResults);
  const QString existing = folder.filePath(QStringLiteral("existing.txt"));
  // Created after the fixture's boxes, it is the one the form's save goes through in this test, so
  // an error would be recorded in its Shown and not in that of the fixture.
  RealChooser chooser;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.answer == QMessageBox::Yes ? "Yes" : "No");
    WriteBytes(existing, "kept\r\n");
    // Presets the name the chooser offers, so that Enter alone picks the existing file.
    form.Logic.SaveDialog1.FileName = existing.toStdString();
    QString question;
    bool openAfterTheAnswer = false;
    testing_support::WhenModalBoxOpens([&](QWidget* dialog) {
      // Armed before Enter is sent, because that key press does not return until the question is
      // answered. The inner timer can tick only once an event loop runs again, which is the
      // question's own; by then the question, not the chooser, is the active modal widget.
      testing_support::WhenModalBoxOpens([&](QWidget* box) {
        auto* message = qobject_cast<QMessageBox*>(box);
        ASSERT_NE(message, nullptr);
        question = message->text();
        message->button(row.answer)->click();
      });
      // Enter takes the file offered; the question comes, and is answered, before it returns.
      QTest::keyClick(dialog, Qt::Key_Return);
      openAfterTheAnswer = dialog->isVisible();
      // After No the chooser is still running its loop, and the click on Button5 would not return
      // until it closes.
      if (openAfterTheAnswer) {
        QTest::keyClick(dialog, Qt::Key_Escape);
      }
    });

    form.Button5->click();

    EXPECT_TRUE(question.contains(QStringLiteral("existing.txt"))) << question.toStdString();
    EXPECT_EQ(openAfterTheAnswer, row.chooserStaysOpen);
    EXPECT_EQ(ReadBytes(existing), row.bytes);
    EXPECT_EQ(FolderContents(folder.path()), QStringList{QStringLiteral("existing.txt")});
    EXPECT_TRUE(chooser.Shown.empty());  // no error
  }
}

// Files may grow to `bytes` only, and a write beyond fails instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    // Ignored before the limit is lowered: by default this signal ends the process when a write
    // crosses the limit, whereas ignored it lets the write fail with an error.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    // Only the soft limit is lowered. A process without privileges may raise it again up to the
    // hard limit, which the destructor needs in order to restore it.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    // Undone in reverse order, so the signal has its former handling back only once the low limit
    // is gone.
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  sighandler_t previousHandler_ = SIG_DFL;
};

TEST_F(ResultListTest, FailedSaveKeepsWhatWasThereAndNamesTheFile) {
  struct Row {
    const char* what;
    const char* target;  // within a fresh folder
    std::function<void(const QTemporaryDir&)> prepare;
    rlim_t fileSizeLimit;  // 0: none
  };
  const Row rows[] = {
      {"the folder is a regular file", "notes.txt/list.txt",
       [](const QTemporaryDir& dir) { WriteBytes(dir.filePath("notes.txt"), "notes\r\n"); }, 0},
      {"the target is a folder", "results",
       [](const QTemporaryDir& dir) {
         ASSERT_TRUE(QDir(dir.path()).mkdir("results"));
         WriteBytes(dir.filePath("results/inside.txt"), "inside\r\n");
       },
       0},
      // The list has 32 bytes; a save that wrote over the old file would leave 16 of them.
      {"the file cannot grow to the whole list", "list.txt",
       [](const QTemporaryDir& dir) { WriteBytes(dir.filePath("list.txt"), "old list\r\n"); }, 16},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    row.prepare(dir);
    const QString target = dir.filePath(QString::fromLatin1(row.target));
    // Taken after the row's preparation and before the save, so any difference later is the save's
    // doing.
    const std::map<QString, std::string> before = Snapshot(dir.path());
    SetEntries(*form.ListBox1, kTwoResults);
    boxes.Shown.clear();

    {
      // The limit holds for the whole process, so it ends with this block, before the checks run.
      // FileSizeLimit cannot be copied or moved; emplace builds it in place, and only for the row
      // that needs it.
      std::optional<FileSizeLimit> limit;
      if (row.fileSizeLimit != 0) {
        limit.emplace(row.fileSizeLimit);
      }
      SaveTo(target);
    }

    // The chooser comes first and the error second, hence index 1 below.
    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[1].Kind, BoxKind::Error);
    // Built by appending: GCC 12 reports "\"" + std::string as an overlapping copy at -O3.
    std::string quotedTarget(1, '"');
    quotedTarget.append(target.toStdString()).push_back('"');
    EXPECT_NE(boxes.Shown[1].Text.find(quotedTarget), std::string::npos) << boxes.Shown[1].Text;
    EXPECT_EQ(Entries(*form.ListBox1), kTwoResults);
    // Nothing was changed or destroyed, and no partial file was left behind.
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

TEST_F(ResultListTest, MeanAndDeviationGoToTwoBoxesInTurnAndThenToTheFields) {
  struct Row {
    std::vector<std::string> entries;
    std::string mean;
    std::string deviation;
  };
  // For 1 to 4 the squared distances from the mean 2.5 are 2.25, 0.25, 0.25 and 2.25, in sum 5;
  // the root of 5 / 4 is 1.1180. A single entry gives 0, where a divisor of n - 1 would be zero.
  // For two entries the deviation is half their distance: 44.6780 / 2 = 22.3390.
  const Row rows[] = {
      {{"1", "2", "3", "4"}, "2.5000", "1.1180"},  // divisor n: n - 1 would give 1.2910
      {{"233012345.6790"}, "233012345.6790", "0.0000"},
      {kTwoResults, "233012323.3400", "22.3390"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mean);
    SetEntries(*form.ListBox1, row.entries);
    form.Edit1->setText(QStringLiteral("mean before"));
    form.Edit4->setText(QStringLiteral("deviation before"));
    boxes.Shown.clear();
    // Whatever the user does in the boxes is of no use.
    boxes.Answers = {{mrOk, "typed over"}, {mrCancel, "typed over"}};
    std::vector<std::string> fieldsAtBox;
    // Records both fields at the moment a box opens, which shows when each is written. The lambda
    // refers to this row's vector, so every row sets it anew.
    boxes.OnShow = [&](const ShownBox&) { fieldsAtBox.push_back(Edit1() + " | " + Edit4()); };

    form.Button6->click();

    ASSERT_EQ(boxes.Shown.size(), 2u);
    EXPECT_EQ(boxes.Shown[0].Kind, BoxKind::Input);
    EXPECT_EQ(boxes.Shown[0].Caption, "  Frequency of the CPU");
    EXPECT_EQ(boxes.Shown[0].Text, " mean ");
    EXPECT_EQ(boxes.Shown[0].Default, row.mean);
    EXPECT_EQ(boxes.Shown[1].Kind, BoxKind::Input);
    EXPECT_EQ(boxes.Shown[1].Caption, "  Standard devation ");
    EXPECT_EQ(boxes.Shown[1].Text, "  ");
    EXPECT_EQ(boxes.Shown[1].Default, row.deviation);
    // The mean reaches Edit1 after the first box closes and before the second opens; the deviation
    // is still the old one then and is written only after the second box.
    EXPECT_EQ(fieldsAtBox, (std::vector<std::string>{"mean before | deviation before",
                                                     row.mean + " | deviation before"}));
    EXPECT_EQ(Edit1(), row.mean);
    EXPECT_EQ(Edit4(), row.deviation);
    EXPECT_EQ(form.Edit1->cursorPosition(), 0);  // leading digits in view
    EXPECT_EQ(form.Edit4->cursorPosition(), 0);
    EXPECT_EQ(Entries(*form.ListBox1), row.entries);
  }
}

TEST_F(ResultListTest, MeanOfNothingOrOfABadEntryShowsNoBoxAndKeepsTheFields) {
  struct Row {
    std::vector<std::string> entries;
    std::vector<std::string> errors;
  };
  const Row rows[] = {
      {{}, {}},
      // The bad entry comes last: every entry is read before the first box.
      {{"1", "2", "x"}, {"'x' is not a valid floating point value."}},
  };
  // The fields are not reset between rows, since neither row may change them.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entries.size());
    SetEntries(*form.ListBox1, row.entries);
    boxes.Shown.clear();

    form.Button6->click();

    EXPECT_EQ(boxes.Texts(BoxKind::Input), std::vector<std::string>{});
    EXPECT_EQ(boxes.Texts(BoxKind::Error), row.errors);
    EXPECT_EQ(Edit1(), "mean before");
    EXPECT_EQ(Edit4(), "deviation before");
    EXPECT_EQ(Entries(*form.ListBox1), row.entries);
  }
}

TEST_F(ResultListTest, ResultsWithADecimalCommaAreListedSavedAndReadBackWithIt) {
  // Stays in force to the end of the test: the interval in Edit2 is typed with a comma, and
  // Button6 has to read the listed entries back with the same separator.
  const testing_support::DecimalSeparatorScope comma(',');
  ASSERT_TRUE(folder.isValid());
  testing_support::QueueSeries(machine, 233000000, {233012345.6789L, 233012301.001L});
  form.Edit2->setText(QStringLiteral("0,5"));
  form.Edit3->setText(QStringLiteral("2"));
  form.Button1->click();
  // The queued 233012345.6789 is expected as 233012345,6790: rounded to three decimals, with a
  // zero in the fourth place.
  ASSERT_EQ(Entries(*form.ListBox1),
            (std::vector<std::string>{"233012345,6790", "233012301,0010"}));

  const QString path = folder.filePath(QStringLiteral("comma.txt"));
  SaveTo(path);
  form.Button6->click();

  EXPECT_EQ(ReadBytes(path), "233012345,6790\r\n233012301,0010\r\n");
  EXPECT_EQ(boxes.Texts(BoxKind::Error), std::vector<std::string>{});
  EXPECT_EQ(Edit1(), "233012323,3400");
  EXPECT_EQ(Edit4(), "22,3390");
}

TEST_F(ResultListTest, DeleteRemovesTheSelectedEntryOnly) {
  constexpr int kNone = -1;
  struct Row {
    int current;   // the entry a click would also have made current; kNone: the first, unselected
    int selected;  // kNone: no selection
    int presses;
    std::vector<std::string> remaining;
  };
  const Row rows[] = {
      // Selected by a click: the entry is the current one as well.
      {1, 1, 1, {"a", "c"}},
      {0, 0, 1, {"b", "c"}},
      {2, 2, 1, {"a", "b"}},
      // A second press finds nothing selected: the entry after the deleted one is not chosen.
      {1, 1, 2, {"a", "c"}},
      {2, 2, 2, {"a", "b"}},
      // The current entry is not always a selected one: only the selection counts.
      {kNone, 2, 1, {"a", "b"}},
      {kNone, kNone, 1, {"a", "b", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.selected) + " pressed " + std::to_string(row.presses));
    SetEntries(*form.ListBox1, {"a", "b", "c"});
    if (row.current == kNone) {
      // NoUpdate moves the current row without selecting it, which separates the two states; the
      // plain call below selects the row as well, as a click does.
      form.ListBox1->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    } else {
      form.ListBox1->setCurrentRow(row.current);
    }
    if (row.selected != kNone) {
      form.ListBox1->item(row.selected)->setSelected(true);
    }

    for (int press = 0; press < row.presses; ++press) {
      form.Button10->click();
    }

    EXPECT_EQ(Entries(*form.ListBox1), row.remaining);
    // Removing the current entry makes a list widget move on to a neighbour. Were that neighbour
    // left selected, a second press would delete an entry the user never chose.
    EXPECT_TRUE(form.ListBox1->selectedItems().empty());
    EXPECT_EQ(Edit1(), "mean before");
    EXPECT_EQ(Edit4(), "deviation before");
  }
  form.ListBox1->clear();
  form.Button10->click();  // an empty list
  EXPECT_EQ(form.ListBox1->count(), 0);
}

TEST_F(ResultListTest, ClearRemovesAllEntriesAndKeepsTheFields) {
  SetEntries(*form.ListBox1, {"a", "b", "c"});
  // One entry is selected so that a clear that removed only the selection would leave two behind
  // and fail.
  form.ListBox1->item(1)->setSelected(true);

  form.Button9->click();

  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_EQ(Edit1(), "mean before");
  EXPECT_EQ(Edit4(), "deviation before");
  // The list is emptied at once, with no box asking for confirmation.
  EXPECT_TRUE(boxes.Shown.empty());
}

}  // namespace
